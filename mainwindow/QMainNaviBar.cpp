/*
 * Builds the navigation column and connects it to the rest of the program. Page clicks leave
 * through sigTabChanged, while the version and login clicks become QMainTask requests to the main
 * window. In the other direction, signals from QUserManager redraw the account card and signals
 * from QMessageManager update the badge of the message button. The account menu only emits
 * sigMenuActionClicked, and a queued connection brings the choice back to slotMenuActionClicked.
 * The flag m_syncing ties a refresh started from that menu to its result.
 */
#include "QMainNaviBar.h"

#include "account/QDialogUserInfo.h"
#include "account/QUserWidgetKx.h"
#include "core/Manager/QMessageManager.h"
#include "core/Manager/QUserManager.h"
#include "core/QSettingManager.h"
#include "core/QStaticManager.h"
#include "mainwindow/MainWindow.h"
#include "widgets/ColorLabel.h"
#include "widgets/DevicePixelRatio.h"
#include "widgets/QStyleImageButton.h"
#include "widgets/QTabButton.h"
#include "widgets/menu/FacileMenu.h"
#include "widgets/menu/FacileMenuItem.h"
#include "widgets/tips/QTooltipsEx.h"

#include <QButtonGroup>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// Common resource prefix; the page table and the preferences button append only a file name.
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
    // QT_TR_NOOP only marks the texts for translation; the tr call in the loop below translates
    // them. The position in the table is the button's id in the group, so reordering the rows
    // changes what sigTabChanged reports.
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
        // Kept because slotMessageChanged needs this button later to set its unread badge.
        if (id == 3)
            m_messageButton = button;
    }
    pages->addStretch();

    auto *preferences = new QHBoxLayout;
    preferences->setSpacing(0);
    preferences->setContentsMargins(0, 0, 0, 0);
    preferences->addSpacing(10);
    // Id 4 joins the same exclusive group although the button sits in another layout, so choosing
    // preferences unchecks the current page button.
    preferences->addWidget(
        addPageButton(tr("偏好设置"), 4, QLatin1String(kIcons) + QLatin1String("nav-settings.svg")));
    preferences->addStretch();

    m_versionButton =
        new QPushButtonLw(0, versionText(QSettingManager::instance()->isTestBuild()), QSize(180, 20), this);
    m_versionButton->setFocusPolicy(Qt::NoFocus);
    m_versionButton->setCursor(Qt::PointingHandCursor);
    m_versionButton->setImage(QStringLiteral(":/Img/res/logo_mark_white.svg"), QSize(20, 20), 1, 0, 10);
    QStyleImageButton *style = m_versionButton->imageStyle();
    style->insets = QMargins(12, 0, 0, 0);
    style->badgeShown = false;
    // One colour for each text colour index of the style. Eight-digit values start with the alpha:
    // #AAFFFFFF is white at 170 of 255, about two thirds opaque.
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
    m_accountCard = new QUserWidgetKx(this);
    m_accountCard->setCardState(QUserWidgetKx::StateGuest);
    m_accountCard->setLoadingKind(QUserWidgetKx::LoadingNone);
    layout->addWidget(m_accountCard);
    layout->addSpacing(12);
    layout->addLayout(pages);
    // Takes up spare height, so that the separator, the preferences button and the version button
    // stay towards the bottom.
    layout->addStretch();
    layout->addWidget(createColorLabel(this, 1, QStringLiteral("#1FFFFFFF")), 1);
    layout->addSpacing(12);
    layout->addLayout(preferences);
    layout->addSpacing(30);
    layout->addLayout(version);
    layout->addSpacing(20);

    setRadius(0, 0, 0, 8);
    setBackgroundGradient(accentGradientStops(), 2);

    // The group reports idClicked for a user's click or a click() call, not for setChecked, so the
    // initial check of id 0 does not announce a page change.
    connect(m_group, &QButtonGroup::idClicked, this, &QMainNaviBar::sigTabChanged);
    connect(m_versionButton, &QPushButton::clicked, this, &QMainNaviBar::slotBtnVersionClicked);
    connect(m_accountCard, &QUserWidgetKx::loginClicked, this, &QMainNaviBar::slotBtnLoginClicked);
    connect(m_accountCard, &QUserWidgetKx::cardClicked, this, &QMainNaviBar::slotBtnCardClicked);
    QUserManager *users = QUserManager::instance();
    connect(users, &QUserManager::sigUserStatusChanged, this, &QMainNaviBar::slotUserStatusChanged);
    connect(users, &QUserManager::sigUserInfoChanged, this, &QMainNaviBar::slotUserInfoChanged);
    connect(users, &QUserManager::sigUserInfoRefreshFinished, this, &QMainNaviBar::slotUserInfoRefreshFinished);
    // Queued so that the action runs after the menu item's callback has returned. Case 0 opens a
    // modal dialog, which would otherwise run inside that callback.
    connect(this, &QMainNaviBar::sigMenuActionClicked, this, &QMainNaviBar::slotMenuActionClicked,
            Qt::QueuedConnection);
    connect(QMessageManager::instance(), &QMessageManager::signalMesageChanged, this,
            &QMainNaviBar::slotMessageChanged);
}

QString QMainNaviBar::versionText(bool testBuild)
{
    return tr("%1 V%2").arg(testBuild ? tr("测试版") : tr("版本"), QStaticManager::instance()->shortVersion());
}

// Creates a button and enters it in the group under the id; placing it in a layout is left to the
// caller. Id 0 starts checked.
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
    // Task 1 is QMainTask::UpdateCheck. Without a main window the click has no effect.
    if (mainWindowPointer)
        Q_EMIT mainWindowPointer->sigMainTask(QMainTask{1, 0, -1, -1});
}

void QMainNaviBar::slotBtnLoginClicked()
{
    // Task 2 is QMainTask::Login, sent the same way as the update check.
    if (mainWindowPointer)
        Q_EMIT mainWindowPointer->sigMainTask(QMainTask{2, 0, -1, -1});
}

// Turns on the badge of the version button. The constructor starts with it off, and no method here
// turns it off again.
void QMainNaviBar::markUpdateAvailable()
{
    QStyleImageButton *style = m_versionButton->imageStyle();
    style->badgeShown = true;
    style->badgeCount = -1;
    m_versionButton->update();
}

// Puts the card back to its signed-out look for statuses 2 and 4. Account text, display name and
// avatar are cleared so that nothing of the previous user stays visible, and refreshContent comes
// last, once the values are in place.
void QMainNaviBar::showGuestCard()
{
    m_accountCard->setCardState(QUserWidgetKx::StateGuest);
    if (!m_accountCard->accountText().isEmpty())
        m_accountCard->setAccountText(QString());
    if (!m_accountCard->displayName().isEmpty())
        m_accountCard->setDisplayName(QString());
    m_accountCard->clearAvatar();
    m_accountCard->refreshContent();
}

// Maps the user manager's status to the card: 0 and 1 choose a loading display, 2 and 4 show the
// guest card, 3 fills in the user's data. Other values leave the card as it is.
void QMainNaviBar::slotUserStatusChanged(int status)
{
    QUserManager *users = QUserManager::instance();
    switch (status) {
    case 0: m_accountCard->setLoadingKind(QUserWidgetKx::LoadingManual); break;
    case 1: m_accountCard->setLoadingKind(QUserWidgetKx::LoadingAuto); break;
    case 2: showGuestCard(); break;
    case 3: {
        m_accountCard->setCardState(QUserWidgetKx::StateLoggedIn);
        const QString account = users->account(true);
        if (m_accountCard->accountText() != account)
            m_accountCard->setAccountText(account);
        const QString name = users->nickName();
        if (m_accountCard->displayName() != name)
            m_accountCard->setDisplayName(name);
        // The avatar is requested in device pixels for a 38-pixel side. A ratio of 1.5 gives 57; a
        // ratio of 1.25 gives 47.5, which int cuts to 47.
        const int side = int(38 * devicePixelRatioFor(nullptr));
        const QPixmap avatar = users->avatarPixmap(side, side);
        // A null pixmap clears the picture, so an earlier avatar does not remain beside the new
        // name.
        if (avatar.isNull())
            m_accountCard->clearAvatar();
        else
            m_accountCard->setAvatar(avatar);
        m_accountCard->refreshContent();
        break;
    }
    case 4:
        // Dropping the flag makes slotUserInfoRefreshFinished ignore a result that arrives after
        // this point, and enables the menu's sync entry again.
        m_syncing = false;
        showGuestCard();
        break;
    default: break;
    }
}

void QMainNaviBar::slotUserInfoChanged()
{
    // Runs the status 3 branch to reload name, account and avatar. That branch also sets the
    // logged-in state, so this slot suits only changes to a signed-in user.
    slotUserStatusChanged(3);
}

void QMainNaviBar::slotUserInfoRefreshFinished(int ret)
{
    // Only refreshes that the account menu started are reported here.
    if (!m_syncing)
        return;
    m_syncing = false;
    // Ends only the sync display. If a status change has meanwhile put up another loading kind,
    // that one is left alone.
    if (m_accountCard->loadingKind() == QUserWidgetKx::LoadingSync)
        m_accountCard->setLoadingKind(QUserWidgetKx::LoadingNone);
    showToast(ret == 0 ? tr("账号信息已同步") : tr("同步失败，请稍后重试"));
}

void QMainNaviBar::slotMessageChanged(MessageNode pNode)
{
    Q_UNUSED(pNode);
    // The total is read again from the manager instead of being counted from the node, so repeated
    // or combined signals cannot make the badge drift. With 3 unread the badge shows with count 3;
    // with 0 it is hidden and the count is -1.
    const int unread = QMessageManager::instance()->unreadCount();
    QStyleImageButton *style = m_messageButton->imageStyle();
    style->badgeShown = unread > 0;
    style->badgeCount = unread > 0 ? unread : -1;
    m_messageButton->update();
}

// The action numbers must match the cases in slotMenuActionClicked. The sync entry is disabled
// while a refresh is under way.
QList<QMainNaviBar::MenuEntry> QMainNaviBar::accountMenuEntries() const
{
    return {{tr("用户信息"), 0, true}, {tr("同步账号信息"), 2, !m_syncing}, {tr("退出登录"), 3, true}};
}

void QMainNaviBar::slotBtnCardClicked()
{
    auto *menu = new FacileMenu(this);
    const QList<MenuEntry> entries = accountMenuEntries();
    for (const MenuEntry &entry : entries) {
        // Sets the logout entry, action 3, apart from the others; it also gets a red text below.
        if (entry.action == 3)
            menu->addSeparator();
        // Copied into a local so that the callback captures the number by value and does not
        // depend on the loop's entry.
        const int action = entry.action;
        FacileMenuItem *item =
            menu->addTextAction(entry.text, [this, action] { Q_EMIT sigMenuActionClicked(action); });
        item->setEnabled(entry.enabled);
        if (action == 3)
            item->setTextColor(QColor(231, 76, 60));
    }
    menu->exec(QCursor::pos());
}

void QMainNaviBar::slotMenuActionClicked(int nAction)
{
    QUserManager *users = QUserManager::instance();
    switch (nAction) {
    case 0: {
        QDialogUserInfo dialog(mainWindowPointer);
        dialog.exec();
        break;
    }
    case 2:
        // Checked on arrival because the request was queued and the user may have been signed out
        // since the menu was opened.
        if (!users->profile().loggedIn)
            return;
        // Covers a request that still arrives during a sync, although the menu disables the entry
        // then.
        if (m_syncing) {
            showToast(tr("正在同步账号信息…"));
            return;
        }
        // Set before the refresh starts, so that a result reported during the call itself is still
        // recognised as ours.
        m_syncing = true;
        m_accountCard->setLoadingKind(QUserWidgetKx::LoadingSync);
        users->refreshUserInfo(false);
        break;
    case 3: users->logout(); break;
    default: break;
    }
}

void QMainNaviBar::showToast(const QString &text)
{
    QWidget *window = mainWindowPointer;
    if (!window)
        return;
    // The same paddings go into measuring and showing; otherwise the computed position would not
    // fit the real size. In a window 1000 wide, a tip of 200 starts at x = 400, which mapToGlobal
    // then turns into a screen position.
    const QMargins paddings(18, 11, 18, 11);
    const QSize tip = QTooltipsEx::measureText(2, text, paddings);
    const QPoint local((window->width() - tip.width()) / 2, (window->height() - tip.height()) / 2);
    QTooltipsEx::showText(text, window->mapToGlobal(local), paddings, 2000, 2);
}
