/*
 * Builds the search window with its title bar and tray icon, and steers how it is shown, hidden,
 * remembered and closed. Tray clicks, both kinds of menu and messages from another start end in
 * the same few methods, chiefly showAndActivate() and runTrayOperation(). A hidden start keeps the
 * tray icon away until the window is first asked for. Moves and resizes are saved after a short
 * rest, and quitting writes what is still waiting before the search view is shut down. Once
 * m_quitting is set, showAndActivate() does nothing.
 */
#include "MainWindow.h"

#include "CommandLine.h"
#include "QSettingManager.h"
#include "QSystemTray.h"
#include "QViewQuickSearch.h"
#include "SearchAppLog.h"

#include "widgets/QRoundWidget.h"
#include "widgets/frameless/QDialogEx.h"
#include "widgets/frameless/QFramelessWindowHelper.h"
#include "widgets/menu/FacileMenu.h"
#include "widgets/menu/FacileMenuItem.h"

#include "platform/windowmanager.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace searchapp {

MainWindow *mainWindowPointer = nullptr;

namespace {

constexpr int kSaveDelayMs = 300;
constexpr int kMessageDelayMs = 10;
// The moment above other windows after showAndActivate: from, to (ms).
constexpr int kAboveOnMs = 100;
constexpr int kAboveOffMs = 200;
constexpr int kTrayMenuWidth = 160;

// The window's texts belong to the context "MainWindow".
QString translate(const char *text)
{
    return QCoreApplication::translate("MainWindow", text);
}

// These numbers travel through the menus as plain integers, as a captured value in the QMenu and
// as the "operation" property in the FacileMenu.
enum TrayOperation { ShowWindow = 0, ResetPosition = 1, Quit = 2 };

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    // Set before the widgets are built, so code running during construction already finds the
    // pointer, though the window behind it is unfinished.
    mainWindowPointer = this;
    setWindowTitle(translate("诺沃搜索"));

    auto *central = new QWidget(this);
    central->setContentsMargins(0, 0, 0, 0);
    central->setAttribute(Qt::WA_NoSystemBackground);
    central->setAutoFillBackground(false);
    setCentralWidget(central);

    m_helper = new QFramelessWindowHelper(this);
    m_helper->setResizable(true);
    m_helper->doubleClickMaximize = true;
    setMinimumSize(kMinimumWidth, kMinimumHeight);

    m_trayIcon = new QSystemTray(this);
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, &MainWindow::slotTrayIconActivated);
    // A StatusNotifier host shows the menu the icon exports, with the
    // entries of the program's own.
    if (m_trayIcon->isStatusNotifierItem()) {
        auto *menu = new QMenu(this);
        const auto add = [this, menu](const QString &text, int operation) {
            menu->addAction(text, this, [this, operation] {
                // Waits for the next turn of the event loop, so the menu has finished with its
                // click before the operation runs. With the window as context, nothing runs once
                // it is destroyed.
                QTimer::singleShot(0, this, [this, operation] { runTrayOperation(operation); });
            });
        };
        add(translate("显示窗口"), ShowWindow);
        add(translate("重置窗口位置"), ResetPosition);
        menu->addSeparator();
        add(translate("退出"), Quit);
        m_trayIcon->setContextMenu(menu);
    }
    // On a silent start the icon is created but not shown; showAndActivate() shows it later.
    m_hiddenStart = QSettingManager::instance()->silentInit();
    if (!m_hiddenStart)
        m_trayIcon->show();

    buildTitleBar();

    // One white rounded backing under the title bar and the panel: at a
    // fractional scale their antialiased edges meet on one device pixel row,
    // which would otherwise let the transparent window shine through.
    m_backing = new QRoundWidget(QColor(0xFF, 0xFF, 0xFF), 8, 8, 8, 8, central);
    auto *backingLayout = new QVBoxLayout(m_backing);
    backingLayout->setSpacing(0);
    backingLayout->setContentsMargins(0, 0, 0, 0);

    m_panel = new QRoundWidget(QColor(0xFF, 0xFF, 0xFF), 0, 0, 8, 8, m_backing);
    QRoundWidget *panel = m_panel;
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setSpacing(0);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    m_quickSearchView = new QViewQuickSearch(panel);
    panelLayout->addWidget(m_quickSearchView);
    backingLayout->addWidget(m_titleBar, 0);
    // The stretch of 1 against 0 gives extra height to the panel, while the title bar keeps its
    // own.
    backingLayout->addWidget(panel, 1);

    m_centralLayout = new QVBoxLayout(central);
    m_centralLayout->setSpacing(0);
    // This margin is the transparent band around the backing; slotShowMaximized() removes and
    // restores it.
    m_centralLayout->setContentsMargins(kShadowMargin, kShadowMargin, kShadowMargin, kShadowMargin);
    m_centralLayout->addWidget(m_backing);

    connect(m_helper, &QFramelessWindowHelper::sigShowMaximized, this, &MainWindow::slotShowMaximized);
    connect(m_helper, &QFramelessWindowHelper::sigTitlebarBtnClicked, this, &MainWindow::slotTitlebarBtnClicked);
    connect(m_helper, &QFramelessWindowHelper::sigPosChanged, this, &MainWindow::slotPosChanged);
    connect(m_helper, &QFramelessWindowHelper::sigResized, this, &MainWindow::slotSizeChanged);
    connect(m_quickSearchView, &QViewQuickSearch::sigViewModeChanged, this, &MainWindow::slotViewModeChanged);
    connect(m_quickSearchView, &QViewQuickSearch::sigCompactGeometryNeeded, this,
            &MainWindow::slotCompactGeometryNeeded);
    connectScreens();

    // Applies the stored mode by a direct call, after the widgets are built and the signals
    // connected.
    slotViewModeChanged(QSettingManager::instance()->searchShowMode());
}

MainWindow::~MainWindow()
{
    // If another window has since taken the pointer, it has to stay as it is.
    if (mainWindowPointer == this)
        mainWindowPointer = nullptr;
}

QWidget *MainWindow::titleBar() const
{
    return m_titleBar;
}

void MainWindow::buildTitleBar()
{
    QFramelessWindowHelper::TitleBarOptions options;
    options.title = translate("诺沃搜索");
    options.height = kTitleBarHeight;
    options.buttons = QFramelessWindowHelper::MenuButton | QFramelessWindowHelper::MinButton
                      | QFramelessWindowHelper::MaxButton | QFramelessWindowHelper::CloseButton;
    options.iconSvgPath = QStringLiteral(":/Img/res/logo.svg");
    options.background = QColor(0xFF, 0xFF, 0xFF);
    m_titleBar = m_helper->createTitleBar(options);
}

// Puts a finished window back into the hidden state, so the icon the constructor may have shown is
// hidden again before indexing begins.
void MainWindow::beginHiddenStart()
{
    m_hiddenStart = true;
    m_trayIcon->hide();
    if (m_quickSearchView)
        m_quickSearchView->beginSilentIndex();
}

void MainWindow::slotReceiveMsgFromOtherInstance(const QString &msg)
{
    const InstanceRequest request = parseInstanceMessage(msg);
    switch (request.kind) {
    case InstanceRequest::Search:
        qCDebug(lcSearchApp) << "another start asks to search" << request.keyword;
        // The keyword is copied into the lambda because the request is gone when the timer fires.
        // The window is shown first and the keyword applied afterwards.
        QTimer::singleShot(kMessageDelayMs, this, [this, keyword = request.keyword] {
            showAndActivate();
            if (m_quickSearchView)
                m_quickSearchView->applyKeyword(keyword);
        });
        break;
    case InstanceRequest::Activate: QTimer::singleShot(kMessageDelayMs, this, &MainWindow::showAndActivate); break;
    case InstanceRequest::Ignore: break;
    }
}

void MainWindow::showAndActivate()
{
    // A message or timer may still arrive while the program is quitting; without this test it
    // would bring the window back.
    if (m_quitting)
        return;
    // Ends a hidden start once: the setting is cleared and the icon appears. Later calls skip this
    // block.
    if (m_hiddenStart) {
        m_hiddenStart = false;
        QSettingManager::instance()->setSilentInit(false);
        m_trayIcon->show();
    }
    // Also brings the window back from the minimised or maximised state, so the position check
    // that follows works on the normal window.
    showNormal();
    ensureOnScreen(false);
    raise();
    activateWindow();
    // Once above the windows that are kept on top, then back among the
    // normal ones.
    QTimer::singleShot(kAboveOnMs, this, [this] {
        // The id is 0 while no native window exists, so it is tested when the timer fires and not
        // when it is set.
        if (effectiveWinId() != 0)
            platform::setWindowKeepAbove(effectiveWinId(), true);
    });
    // Both delays count from the same call, so the window stays above the others for about 100 ms
    // (200 - 100). This delay must remain the longer one, or the window would be left on top.
    QTimer::singleShot(kAboveOffMs, this, [this] {
        if (effectiveWinId() != 0)
            platform::setWindowKeepAbove(effectiveWinId(), false);
    });
}

void MainWindow::slotShowMaximized(bool b)
{
    const int m = b ? 0 : kShadowMargin;
    m_centralLayout->setContentsMargins(m, m, m, m);
    // A maximised window has square corners.
    const int r = b ? 0 : 8;
    // The backing has all four corners, the title bar the upper two and the panel the lower two.
    // They change together, or a round corner of one layer would show against a square one of
    // another.
    m_backing->setRadius(r, r, r, r);
    m_titleBar->setRadius(r, r, 0, 0);
    m_panel->setRadius(0, 0, r, r);
}

void MainWindow::slotTitlebarBtnClicked(int nBtnId)
{
    switch (nBtnId) {
    // Closing only hides the window; the Quit entry of the menus is what leads to
    // quitApplication().
    case QFramelessWindowHelper::CloseButton:
    case QFramelessWindowHelper::ChromeCloseButton: hide(); break;
    case QFramelessWindowHelper::MaxButton:
        if (isMaximized())
            showNormal();
        else
            showMaximized();
        break;
    case QFramelessWindowHelper::MinButton: showMinimized(); break;
    case QFramelessWindowHelper::MenuButton:
        // The menu button offers the tray's menu, below the button.
        if (QWidget *button = m_helper->menuButton)
            openTrayMenu(button->mapToGlobal(QPoint(0, button->height())));
        break;
    default: break;
    }
}

// Each entry carries its operation number as a property, which slotActionTriggered() reads back.
// The signal is connected before the menu opens, so that the first click is heard.
FacileMenu *MainWindow::openTrayMenu(const QPoint &pos)
{
    auto *menu = new FacileMenu(this);
    menu->setFixedWidth(kTrayMenuWidth);
    menu->addTextAction(translate("显示窗口"))->setProperty("operation", int(ShowWindow));
    menu->addTextAction(translate("重置窗口位置"))->setProperty("operation", int(ResetPosition));
    menu->addSeparator();
    FacileMenuItem *quit = menu->addTextAction(translate("退出"));
    quit->setProperty("operation", int(Quit));
    quit->setTextColor(QColor(231, 76, 60));
    connect(menu, &FacileMenu::signalActionTriggered, this, &MainWindow::slotActionTriggered);
    menu->exec(pos);
    return menu;
}

void MainWindow::slotTrayIconActivated(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Context:
        // With a StatusNotifier host the exported menu is already in use, and opening this one as
        // well would show two.
        if (!m_trayIcon->isStatusNotifierItem())
            openTrayMenu(QCursor::pos());
        break;
    case QSystemTrayIcon::DoubleClick:
    case QSystemTrayIcon::Trigger: showAndActivate(); break;
    default: break;
    }
}

void MainWindow::slotActionTriggered(FacileMenuItem *pItem)
{
    // A missing property reads as 0, which is ShowWindow, so every entry with another meaning must
    // set its number.
    if (pItem)
        runTrayOperation(pItem->property("operation").toInt());
}

void MainWindow::runTrayOperation(int operation)
{
    switch (operation) {
    case ShowWindow: showAndActivate(); break;
    case ResetPosition:
        showNormal();
        // Passes true where showAndActivate() passes false; this entry also leaves out the moment
        // above other windows.
        ensureOnScreen(true);
        raise();
        activateWindow();
        break;
    // Deferred because quitApplication() closes open menus, and the click being handled may come
    // from one of them.
    case Quit: QTimer::singleShot(0, this, &MainWindow::quitApplication); break;
    default: break;
    }
}

// Each move restarts the 300 ms wait, so a drag is stored once it rests: moves at 0, 100 and 200
// ms cause one save at about 500 ms. The place is worked out when the timer fires.
void MainWindow::slotPosChanged(QPoint pos)
{
    m_pendingPos = pos;
    if (!m_posSaveTimer) {
        m_posSaveTimer = new QTimer(this);
        m_posSaveTimer->setSingleShot(true);
        m_posSaveTimer->setInterval(kSaveDelayMs);
        connect(m_posSaveTimer, &QTimer::timeout, this,
                [this] { QSettingManager::instance()->setSearchPos(placeToSave()); });
    }
    m_posSaveTimer->start();
}

void MainWindow::slotSizeChanged(QSize size)
{
    // Sizes taken in compact mode are not stored, so the saved size remains the last one from
    // outside it.
    if (m_compact)
        return;
    m_pendingSize = size;
    if (!m_sizeSaveTimer) {
        m_sizeSaveTimer = new QTimer(this);
        m_sizeSaveTimer->setSingleShot(true);
        m_sizeSaveTimer->setInterval(kSaveDelayMs);
        connect(m_sizeSaveTimer, &QTimer::timeout, this,
                [this] { QSettingManager::instance()->setSearchSize(m_pendingSize); });
    }
    m_sizeSaveTimer->start();
}

// An active timer means a change not yet stored. Without this, a move or resize less than 300 ms
// before quitting would be lost.
void MainWindow::flushPendingGeometry()
{
    QSettingManager *settings = QSettingManager::instance();
    if (m_posSaveTimer && m_posSaveTimer->isActive()) {
        settings->setSearchPos(placeToSave()); // writes only when it differs
        m_posSaveTimer->stop();
    }
    if (m_sizeSaveTimer && m_sizeSaveTimer->isActive()) {
        settings->setSearchSize(m_pendingSize);
        m_sizeSaveTimer->stop();
    }
}

// The order matters: menus and window go first, open questions are answered, waiting events are
// delivered, the geometry is stored, and only then is the view shut down.
void MainWindow::quitApplication()
{
    // Events are processed further down, so a second quit can arrive while the first is running;
    // the flag turns it away.
    if (m_quitting)
        return;
    m_quitting = true;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *menu = qobject_cast<FacileMenu *>(widget))
            menu->close();
    }
    hide();
    m_trayIcon->hide();
    // A question still open returns "No" to whoever waits for it.
    for (QDialog *dialog : findChildren<QDialog *>())
        dialog->done(QDialogEx::ResultNo);
    for (QDialogEx *dialog : findChildren<QDialogEx *>())
        dialog->closeWithNo();
    // Delivers what the steps above have queued, but no clicks or keys that could start something
    // new. It comes before the flush so that a move or resize reported meanwhile is stored too.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    flushPendingGeometry();
    // Left to the event loop so that code which was waiting for a dialog's answer gets the chance
    // to return before the view shuts down.
    QTimer::singleShot(0, this, [this] {
        if (m_quickSearchView)
            m_quickSearchView->shutdown();
        // Clearing the pointer makes the null tests in the other methods skip the view after its
        // shutdown.
        m_quickSearchView = nullptr;
        QCoreApplication::exit(0);
    });
}

} // namespace searchapp
