#include "QDialogSkin.h"

#include "core/QLogWorker.h"
#include "core/QSettingManager.h"
#include "widgets/ColorLabel.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/QRoundWidget.h"
#include "widgets/QSkinChipItemKx.h"
#include "widgets/layout/QFlowLayout.h"
#include "cards/skins/QSkinManager.h"
#include "widgets/frameless/QFramelessWindowHelper.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QRoundWidget *buildHeader(QDialogSkin *dialog)
{
    auto *header = new QRoundWidget(dialog);
    header->setFixedHeight(52);
    header->setRadius(8, 8, 0, 0);
    header->setBackgroundGradient({{0.0, QColor(QStringLiteral("#3d56d9"))},
                                   {0.42, QColor(QStringLiteral("#4a6cf7"))},
                                   {1.0, QColor(QStringLiteral("#6b8cff"))}},
                                  1);
    auto *title = new QLabel(QDialogSkin::tr("分区皮肤"), header);
    title->setStyleSheet(QStringLiteral("color:#FFFFFF;font-size:14px;font-weight:bold"));
    auto *subtitle = new QLabel(QDialogSkin::tr("应用 · 实机预览换装"), header);
    subtitle->setStyleSheet(QStringLiteral("color:#D1FFFFFF;font-size:10px;font-weight:400"));
    auto *text = new QVBoxLayout;
    text->setSpacing(0);
    text->setContentsMargins(0, 0, 0, 0);
    text->addStretch();
    text->addWidget(title);
    text->addSpacing(2);
    text->addWidget(subtitle);
    text->addStretch();
    QPushButtonKx *close = QPushButtonKx::createAuthCloseButton(header);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialogSkin::slotBtnCloseClicked);
    auto *row = new QHBoxLayout(header);
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    row->addSpacing(16);
    row->addLayout(text);
    row->addStretch();
    row->addWidget(close);
    row->addSpacing(16);
    return header;
}

} // namespace

QDialogSkin::QDialogSkin(QWidget *parent)
    : QDialogEx(parent, 8)
{
    QFramelessWindowHelper *frame = helper();
    frame->setResizable(false);
    frame->setFixedContentSize(520, 624);
    frame->titleHeight = 52;

    QRoundWidget *header = buildHeader(this);
    auto *body = new QRoundWidget(QColor(QStringLiteral("#FFFFFF")), 0, 0, 8, 8, centralContent());

    auto *section = new QRoundWidget(body);
    section->setRadius(12, 12, 12, 12);
    section->setBorderWidth(1);
    section->setBorderColor(QColor(QStringLiteral("#334A6BF7")));
    section->setBackgroundGradient({{0.0, QColor(QStringLiteral("#F8FAFF"))}, {1.0, QColor(QStringLiteral("#FFFFFF"))}},
                                   2);
    auto *sectionTitle = new QLabel(tr("免费皮肤"), section);
    sectionTitle->setStyleSheet(QStringLiteral("color:#1A1E2E;font-size:12px;font-weight:bold;"));
    auto *sectionHint = new QLabel(tr("点击即可预览"), section);
    sectionHint->setStyleSheet(QStringLiteral("color:#8B90A0;font-size:10px;"));
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(0);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->addWidget(sectionTitle);
    titleRow->addStretch();
    titleRow->addWidget(sectionHint);
    auto *flow = new QFlowLayout(QMargins(2, 2, 2, 2), 10, 6);
    auto *sectionColumn = new QVBoxLayout(section);
    sectionColumn->setContentsMargins(14, 12, 14, 12);
    sectionColumn->setSpacing(10);
    sectionColumn->addLayout(titleRow);
    sectionColumn->addLayout(flow);

    const int stored = QSettingManager::instance()->cardSkinId();
    for (int id : QSkinManager::skinIds()) {
        auto *chip = new QSkinChipItemKx(id, this);
        chip->applyChipStyle();
        if (!QSkinManager::skinKey(id).isEmpty())
            chip->setChipName(QSkinManager::skinName(id));
        chip->setAutoExclusive(true);
        m_chips.append(chip);
        flow->addWidget(chip);
        if (id == stored)
            m_selected = chip;
    }
    if (!m_selected && !m_chips.isEmpty())
        m_selected = m_chips.first();
    if (m_selected)
        m_selected->setChecked(true);
    for (QSkinChipItemKx *chip : qAsConst(m_chips))
        connect(chip, &QSkinChipItemKx::toggled, this, &QDialogSkin::slotSkinItemToggled);
    m_originalSkinId = m_selected ? m_selected->skinId() : -1;

    auto *later = new QPushButtonKx(tr("暂不设置"), QPushButtonKx::StyleOutline, body);
    later->setFixedSize(202, 38);
    m_okButton = new QPushButtonKx(tr("确认使用"), QPushButtonKx::StylePrimary, body);
    m_okButton->setFixedSize(274, 38);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(later);
    buttons->addStretch();
    buttons->addWidget(m_okButton);

    auto *column = new QVBoxLayout(body);
    column->setSpacing(0);
    column->setContentsMargins(16, 14, 16, 16);
    column->addWidget(section);
    column->addSpacing(10);
    column->addStretch();
    column->addWidget(createColorLabel(body, 1, QStringLiteral("#E8EAEF")), 1);
    column->addSpacing(10);
    column->addLayout(buttons);

    auto *root = new QVBoxLayout(centralContent());
    root->setSpacing(0);
    root->setContentsMargins(8, 8, 8, 8);
    root->addWidget(header);
    root->addWidget(body, 1);

    connect(m_okButton, &QPushButton::clicked, this, &QDialogSkin::slotBtnOKClicked);
    connect(later, &QPushButton::clicked, this, &QDialogSkin::slotBtnCloseClicked);
}

void QDialogSkin::slotBtnCloseClicked()
{
    result = -1;
    close();
}

void QDialogSkin::slotBtnOKClicked()
{
    applied = true;
    QSettingManager *settings = QSettingManager::instance();
    const int id = m_selected ? m_selected->skinId() : QSkinManager::skinIds().value(0);
    // Picking another skin by hand ends the automatic wallpaper skin.
    settings->setAutoWallpaperSkin(settings->autoWallpaperSkin() && id == m_originalSkinId);
    QLogWorker::logEvent(102007, QStringLiteral("皮肤设置"));
    if (id == settings->cardSkinId())
        settings->notifyCardSkinChanged(id, false);
    else
        settings->setCardSkinId(id);
    result = 0;
    close();
}

void QDialogSkin::slotSkinItemToggled(bool bChecked)
{
    if (!bChecked)
        return;
    auto *chip = qobject_cast<QSkinChipItemKx *>(sender());
    if (!chip)
        return;
    for (QSkinChipItemKx *other : qAsConst(m_chips)) {
        if (other != chip && other->isChecked()) {
            const QSignalBlocker blocker(other);
            other->setChecked(false);
        }
    }
    m_selected = chip;
    // Every card shows the skin at once, marked as a preview.
    QSettingManager::instance()->notifyCardSkinChanged(chip->skinId(), true);
}

QDialogSkin *findSkinDialog()
{
    const QWidgetList topLevels = QApplication::topLevelWidgets();
    for (QWidget *widget : topLevels) {
        if (auto *dialog = qobject_cast<QDialogSkin *>(widget))
            return dialog;
    }
    return nullptr;
}
