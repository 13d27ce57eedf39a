#include "QMainNaviBar.h"

#include "core/QSettingManager.h"
#include "core/QStaticManager.h"
#include "mainwindow/MainWindow.h"
#include "widgets/ColorLabel.h"
#include "widgets/QStyleImageButton.h"
#include "widgets/QTabButton.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
const char kIcons[] = ":/Img/res/colorsvg/";
} // namespace

QMainNaviBar::QMainNaviBar(QWidget *parent)
    : QRoundWidget(parent)
{
    setFixedWidth(200);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);

    auto *pages = new QVBoxLayout;
    pages->setSpacing(4);
    pages->setContentsMargins(0, 0, 0, 0);
    const struct
    {
        const char *text;
        const char *icon;
    } pageButtons[] = {{QT_TR_NOOP("工作台"), "nav-workbench.svg"},
                       {QT_TR_NOOP("桌面整理"), "nav-desktop.svg"},
                       {QT_TR_NOOP("急救工具箱"), "nav-toolbox.svg"},
                       {QT_TR_NOOP("消息中心"), "nav-messages.svg"}};
    for (int id = 0; id < 4; ++id) {
        QTabButton *button = addPageButton(tr(pageButtons[id].text), id,
                                           QLatin1String(kIcons) + QLatin1String(pageButtons[id].icon));
        pages->addWidget(button, 0, Qt::AlignHCenter);
        if (id == 3)
            m_messageButton = button;
    }
    pages->addStretch();

    auto *preferences = new QHBoxLayout;
    preferences->setSpacing(0);
    preferences->setContentsMargins(0, 0, 0, 0);
    preferences->addSpacing(10);
    preferences->addWidget(addPageButton(tr("偏好设置"), 4, QLatin1String(kIcons) + QLatin1String("nav-settings.svg")));
    preferences->addStretch();

    m_versionButton = new QPushButtonLw(0, versionText(QSettingManager::instance()->isTestBuild()), QSize(180, 20), this);
    m_versionButton->setFocusPolicy(Qt::NoFocus);
    m_versionButton->setCursor(Qt::PointingHandCursor);
    m_versionButton->setImage(QStringLiteral(":/Img/res/logo_mark_white.svg"), QSize(20, 20), 1, 0, 10);
    QStyleImageButton *style = m_versionButton->imageStyle();
    style->insets = QMargins(12, 0, 0, 0);
    style->badgeShown = false;
    const char *versionColors[5] = {"#FFFFFF", "#AAFFFFFF", "#BBFFFFFF", "#FFFFFF", "#FFFFFF"};
    for (int i = 0; i < 5; ++i)
        style->setTextColor(i, QColor(QString::fromLatin1(versionColors[i])));
    auto *version = new QHBoxLayout;
    version->setSpacing(0);
    version->setContentsMargins(0, 0, 0, 0);
    version->addSpacing(10);
    version->addWidget(m_versionButton);
    version->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addSpacing(20);
    layout->addLayout(pages);
    layout->addStretch();
    layout->addWidget(createColorLabel(this, 1, QStringLiteral("#1FFFFFFF")), 1);
    layout->addSpacing(12);
    layout->addLayout(preferences);
    layout->addSpacing(30);
    layout->addLayout(version);
    layout->addSpacing(20);

    setRadius(0, 0, 0, 8);
    setBackgroundGradient(accentGradientStops(), 2);

    connect(m_group, &QButtonGroup::idClicked, this, &QMainNaviBar::sigTabChanged);
    connect(m_versionButton, &QPushButton::clicked, this, &QMainNaviBar::slotBtnVersionClicked);
}

QString QMainNaviBar::versionText(bool testBuild)
{
    return tr("%1 V%2").arg(testBuild ? tr("测试版") : tr("版本"), QStaticManager::instance()->shortVersion());
}

QTabButton *QMainNaviBar::addPageButton(const QString &text, int id, const QString &iconPath)
{
    auto *button = new QTabButton(iconPath, text, this);
    m_group->addButton(button, id);
    if (id == 0)
        button->setChecked(true);
    return button;
}

void QMainNaviBar::slotBtnVersionClicked()
{
    if (mainWindowPointer)
        Q_EMIT mainWindowPointer->sigMainTask(QMainTask{1, 0, -1, -1});
}
