/*
 * Lays out the tool page from a fixed table of section titles and tool ids, turning each id into a
 * tile with the catalogue's data. A click hands the tile's tool id to the catalogue's open
 * function. User signals recolour the tiles after a login, and the constructor replays the current
 * status so that a page built late looks the same. That replay walks m_items, so it has to come
 * after the tiles are made.
 */
#include "QViewTools.h"

#include "core/Manager/QUserManager.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/QToolItem.h"
#include "mainwindow/SettingRows.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

QViewTools::QViewTools(QWidget *parent)
    : QRoundWidget(QColor(QStringLiteral("#F5F7FB")), 0, 0, 8, 0, parent)
{
    auto *content = new QWidget;
    settingrows::setUpContentWidget(content);
    auto *column = new QVBoxLayout(content);
    column->setSpacing(0);
    column->setContentsMargins(28, 24, 28, 24);
    auto *title = new QLabel(tr("急救工具箱"), content);
    title->setFixedHeight(30);
    title->setStyleSheet(QStringLiteral("color:#1A1E2E;font-size:20px;font-weight:700;"));
    auto *subtitle = new QLabel(tr("急用时·按场景找到对应工具"), content);
    subtitle->setFixedHeight(20);
    subtitle->setStyleSheet(QStringLiteral("color:#8B90A0;font-size:13px;"));
    column->addWidget(title);
    column->addSpacing(4);
    column->addWidget(subtitle);
    column->addSpacing(20);

    // The tile order follows this table. Each section has three places, and a negative id marks
    // one that stays empty. QT_TR_NOOP merely marks the titles for translation; the lookup happens
    // with tr in the loop.
    const struct
    {
        const char *title;
        int ids[3];
    } sections[] = {{QT_TR_NOOP("文件密码与权限"), {2, 6, 4}},
                    {QT_TR_NOOP("格式转换"), {3, 5, -1}},
                    {QT_TR_NOOP("系统辅助"), {7, 101, 100}}};
    bool first = true;
    for (const auto &section : sections) {
        if (!first)
            column->addSpacing(20);
        first = false;
        auto *head = new QHBoxLayout;
        head->setSpacing(0);
        head->setContentsMargins(0, 0, 0, 0);
        auto *bar = new QLabel(content);
        bar->setFixedSize(3, 14);
        bar->setStyleSheet(QStringLiteral("background-color:#4A6CF7; border-radius:1px;"));
        auto *label = new QLabel(tr(section.title), content);
        label->setFixedHeight(18);
        label->setStyleSheet(QStringLiteral("color:#8B90A0; font-weight:600;font-size:12px;"));
        head->addWidget(bar);
        head->addSpacing(8);
        head->addWidget(label);
        head->addStretch();
        column->addLayout(head);
        column->addSpacing(8);

        auto *grid = new QGridLayout;
        grid->setHorizontalSpacing(12);
        grid->setVerticalSpacing(12);
        for (int i = 0; i < 3; ++i) {
            if (section.ids[i] < 0)
                continue;
            auto *item = new QToolItem(toolcatalogue::toolInfo(section.ids[i]), this);
            m_items.append(item);
            connect(item, &QCardWidgetKx::clicked, this, &QViewTools::slotToolClicked);
            // Two columns filled row by row: index 0 goes to row 0, column 0, index 1 to row 0,
            // column 1, and index 2 to row 1, column 0.
            grid->addWidget(item, i / 2, i % 2);
        }
        column->addLayout(grid);
    }
    column->addStretch();

    auto *area = new QScrollArea(this);
    settingrows::setUpScrollArea(area, content, false);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(area, 1);

    connect(QUserManager::instance(), &QUserManager::sigUserStatusChanged, this,
            &QViewTools::slotUserStatusChanged);
    connect(QUserManager::instance(), &QUserManager::sigUserInfoChanged, this, &QViewTools::slotUserInfoChanged);
    // Built after a login began, the page starts from the status sent last.
    if (const int status = QUserManager::instance()->userStatus(); status >= 0)
        slotUserStatusChanged(status);
}

void QViewTools::slotUserStatusChanged(int status)
{
    // Status 3 stands for logged in, as slotUserInfoChanged shows by passing it. Other values
    // leave the colours unchanged.
    if (status != 3)
        return;
    for (QToolItem *item : qAsConst(m_items)) {
        item->setCardBackground(QColor(QStringLiteral("#fafbff")));
        item->setAccentColor(QColor(QStringLiteral("#4a6cf7")));
    }
}

void QViewTools::slotUserInfoChanged()
{
    if (QUserManager::instance()->profile().loggedIn)
        slotUserStatusChanged(3);
}

void QViewTools::slotToolClicked()
{
    // One slot serves all tiles, so the clicked one comes from sender(). A call from elsewhere
    // casts to null and opens nothing.
    if (auto *item = qobject_cast<QToolItem *>(sender()))
        toolcatalogue::openTool(item->info().toolId, mainWindowPointer, tr("急救工具箱"));
}
