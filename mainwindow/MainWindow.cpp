// Construction of the main window, the services it starts, the post-start
// step, the first show and the application-wide tooltip handling.
#include "MainWindow.h"
#include "mainwindow/DialogQueue.h"
#include "mainwindow/MainWindowCardRequests.h"
#include "mainwindow/MainWindowLog.h"
#include "mainwindow/MainWindowTodoHost.h"

#include "account/QDialogLogin.h"
#include "account/QUpdateManager.h"
#include "account/QViewMessage.h"
#include "core/DesktopWindowHelpers.h"
#include "core/Manager/QMessageFetcher.h"
#include "core/Manager/QSqliteManager.h"
#include "core/Manager/QUserManager.h"
#include "core/QLogWorker.h"
#include "core/QSettingManager.h"
#include "core/QShortcutManager.h"
#include "core/QStaticManager.h"
#include "desktop/DesktopHost.h"
#include "desktop/EyeGuard.h"
#include "desktop/monitor/QDesktopManager.h"
#include "mainwindow/QMainNaviBar.h"
#include "mainwindow/QSystemTray.h"
#include "mainwindow/QViewDesktop.h"
#include "mainwindow/QViewGuide.h"
#include "mainwindow/QViewSetting.h"
#include "mainwindow/QViewTools.h"
#include "mainwindow/QViewWork.h"
#include "platform/base/process.h"
#include "platform/windowmessages.h"
#include "tools/QToolManager.h"
#include "tools/quickaccess/QDialogQuickAccess.h"
#include "tools/quickaccess/store/QFrequentManager.h"
#include "tools/shutdown/QAutoShutdownManager.h"
#include "tools/shutdown/QDialogShutdownFloat.h"
#include "widgets/QIconEngineLw.h"
#include "widgets/QRoundWidget.h"
#include "widgets/frameless/QFramelessWindowHelper.h"
#include "widgets/frameless/QProgressMessageDialog.h"
#include "widgets/tips/QTooltipsEx.h"

#include <QDate>
#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <memory>

MainWindow *mainWindowPointer = nullptr;

namespace {

constexpr int kHourMs = 3600000;
constexpr int kPostStartDelayMs = 1000;
const char kLogo[] = ":/Img/res/logo.svg";

// The last global mouse position the application saw: where tooltips show.
QPoint g_lastMousePos;

QString productTitle()
{
    return QStaticManager::instance()->productTitle(false);
}

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    mainWindowPointer = this;
    qRegisterMetaType<QMainTask>("QMainTask");
    // The login dialog opened from anywhere belongs to this window.
    QDialogLogin::setDefaultParent(this);
    new MainWindowTodoHost(this); // the to-do card's requests
    setObjectName(QString::fromLatin1(WindowClassName));
    setWindowTitle(productTitle());
    m_cardRequests = std::make_unique<MainWindowCardRequests>(this);
    m_dialogQueue = new DialogQueue(this);

    buildWindow();
    connectServices();
    startServices();
}

MainWindow::~MainWindow()
{
    setEyeGuardTemperature(-1);
    if (m_publishedWindow)
        platform::withdrawWindow(m_publishedWindow);
    if (m_framelessHelper) {
        // The helper is no child of the window: it goes with it here.
        m_framelessHelper->detach();
        delete m_framelessHelper;
        m_framelessHelper = nullptr;
    }
    if (mainWindowPointer == this)
        mainWindowPointer = nullptr;
}

void MainWindow::buildWindow()
{
    auto *central = new QWidget(this);
    central->setContentsMargins(0, 0, 0, 0);
    central->setAttribute(Qt::WA_NoSystemBackground);
    central->setAutoFillBackground(false);
    setCentralWidget(central);

    m_framelessHelper = new QFramelessWindowHelper(this, ShadowMargin);
    m_framelessHelper->setResizable(false);
    m_framelessHelper->titleDragEnabled = true;
    m_framelessHelper->doubleClickMaximize = false;
    m_framelessHelper->setFixedContentSize(ContentWidth, ContentHeight);

    m_trayIcon = new QSystemTray(this);
    m_trayIcon->setIcon(QIcon(new QIconEngineLw(QString::fromLatin1(kLogo))));
    m_trayIcon->setToolTip(productTitle());
    connect(m_trayIcon, SIGNAL(activated(QSystemTrayIcon::ActivationReason)), this,
            SLOT(slotTrayIconActivated(QSystemTrayIcon::ActivationReason)));
    // A StatusNotifier host shows the menu the icon exports; an embedded
    // icon asks for the program's own (slotTrayIconActivated).
    if (m_trayIcon->isStatusNotifierItem())
        m_trayIcon->setContextMenu(createTrayContextMenu());
    m_trayIcon->show();

    QFramelessWindowHelper::TitleBarOptions title;
    title.title = productTitle();
    title.boldTitle = false;
    title.height = 36;
    title.buttons = QFramelessWindowHelper::MenuButton | QFramelessWindowHelper::MinButton
                    | QFramelessWindowHelper::CloseButton;
    title.iconSvgPath = QString::fromLatin1(kLogo);
    title.background = QColor(QStringLiteral("#FFFFFF"));
    QRoundWidget *titleBar = m_framelessHelper->createTitleBar(title);

    m_naviBar = new QMainNaviBar(central);

    m_pageStack = new QStackedWidget(central);

    auto *body = new QHBoxLayout;
    body->setSpacing(0);
    body->setContentsMargins(0, 0, 0, 0);
    body->addWidget(m_naviBar, 1);
    body->addWidget(m_pageStack, 1);
    m_rootLayout = new QVBoxLayout(central);
    m_rootLayout->setSpacing(0);
    m_rootLayout->setContentsMargins(ShadowMargin, ShadowMargin, ShadowMargin, ShadowMargin);
    m_rootLayout->addWidget(titleBar, 1);
    m_rootLayout->addLayout(body, 0);

    // While the tour runs, the boxes the program opens by itself wait.
    m_dialogQueue->setBusyWhile([this] { return m_guide && m_guide->isActive(); });
}

void MainWindow::buildPages()
{
    if (m_workPage)
        return;
    QWidget *central = centralWidget();
    m_workPage = new QViewWork(central);
    m_pageStack->addWidget(m_workPage);
    m_desktopPage = new QViewDesktop(central);
    m_pageStack->addWidget(m_desktopPage);
    m_pageStack->addWidget(new QViewTools(central));
    m_messagePage = new QViewMessage(nullptr, central);
    m_pageStack->addWidget(m_messagePage);
    m_settingsPage = new QViewSetting(central);
    m_pageStack->addWidget(m_settingsPage);
    m_guide = new QViewGuide(this, m_workPage, m_pageStack);
}

MainWindow *MainWindow::withPages() const
{
    auto *self = const_cast<MainWindow *>(this);
    self->buildPages();
    return self;
}

QStackedWidget *MainWindow::pageStack() const
{
    return withPages()->m_pageStack;
}

QViewWork *MainWindow::workPage() const
{
    return withPages()->m_workPage;
}

QViewDesktop *MainWindow::desktopPage() const
{
    return withPages()->m_desktopPage;
}

QViewSetting *MainWindow::settingsPage() const
{
    return withPages()->m_settingsPage;
}

QViewMessage *MainWindow::messagePage() const
{
    return withPages()->m_messagePage;
}

QViewGuide *MainWindow::guide() const
{
    return withPages()->m_guide;
}

void MainWindow::setVisible(bool visible)
{
    if (visible && !(windowState() & Qt::WindowMinimized))
        buildPages();
    QMainWindow::setVisible(visible);
}

void MainWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange && !(windowState() & Qt::WindowMinimized) && isVisible())
        buildPages();
    QMainWindow::changeEvent(event);
}

void MainWindow::connectServices()
{
    connect(m_framelessHelper, &QFramelessWindowHelper::sigShowMaximized, this, &MainWindow::slotShowMaximized);
    connect(m_framelessHelper, &QFramelessWindowHelper::sigTitlebarBtnClicked, this,
            &MainWindow::slotTitlebarBtnClicked);
    connect(m_naviBar, &QMainNaviBar::sigTabChanged, this, &MainWindow::slotNavTabChanged);
    connect(this, &MainWindow::sigMenuActionClicked, this, &MainWindow::slotMenuActionClicked,
            Qt::QueuedConnection);
    connect(this, &MainWindow::sigMainTask, this, &MainWindow::slotMainTask, Qt::QueuedConnection);
    connect(&m_logTimer, &QTimer::timeout, this, &MainWindow::slotLogTimeout);
    QUpdateManager *updates = QUpdateManager::instance();
    connect(updates, &QUpdateManager::sigUpdateCheckResult, this, &MainWindow::slotUpdateCheckResult);
    connect(updates, &QUpdateManager::sigShowProgress, this, &MainWindow::slotUpdateProgress);
    connect(updates, &QUpdateManager::sigDownloadFinished, this, &MainWindow::slotUpdateDownloadFinished);
    connect(QAutoShutdownManager::instance(), &QAutoShutdownManager::sigAutoShutdownNotify, this,
            &MainWindow::slotAutoShutdownNotify);
    // The server's message list: fetched once the first database load has
    // finished (later loads fetch nothing), merged, and fetched again an hour
    // after each reply. Created before startServices asks for the load.
    m_messageFetcher = new QMessageFetcher(nullptr, nullptr, this);
    QShortcutManager *shortcuts = QShortcutManager::instance();
    connect(shortcuts, &QShortcutManager::sigShortcutQuickSearch, this, &MainWindow::slotShortcutQuickSearch);
    connect(shortcuts, &QShortcutManager::sigShortcutFrequentPanel, this, [] {
        QLogWorker::logEvent(102003, QStringLiteral("快捷访问-工作台"));
        QDialogQuickAccess::instance()->showPanel();
    });
    connect(shortcuts, &QShortcutManager::sigRegisterConflict, this, &MainWindow::slotShortcutRegConflict);
    connect(QSettingManager::instance(), &QSettingManager::sigDesktopEyeGuardValueChanged, this,
            &MainWindow::slotEyeGuardValueChanged);
    connect(QSettingManager::instance(), &QSettingManager::sigDesktopManagerStateChanged, this,
            &MainWindow::slotDesktopManagerStateChanged);

    // Other programs (the uninstaller) reach the window by its class name.
    m_publishedWindow =
        platform::publishWindow(QString::fromLatin1(WindowClassName), productTitle(),
                                [this](const platform::WindowMessage &m) { return handleWindowMessage(m); });
}

void MainWindow::startServices()
{
    QSettingManager *settings = QSettingManager::instance();

    // With a stored login token the automatic login starts 100 ms later.
    QUserManager::instance()->startAutoLogin();
    // The message store loads on its own thread.
    Q_EMIT QSqliteManager::instance()->signalLoadData();
    // A daily auto-shutdown task of an earlier run is armed again.
    if (QAutoShutdownManager::instance()->resumeDailyTask())
        QDialogShutdownFloat::instance()->showFloat();
    QFrequentManager::instance()->load();
    QDesktopManager::instance()->startMonitor();

    // The usage-event reporter: from here on the settings' switch of the
    // desktop organiser is reported too (before, its event is dropped).
    QSettingManager::setUsageEventLogger(&QLogWorker::logEvent);
    QLogWorker::instance()->startThread();
    QLogWorker::logEvent(101000, QStringLiteral("主程序启动"));

    m_logTimer.setInterval(kHourMs);
    m_logTimer.start();
    QTimer::singleShot(kPostStartDelayMs, this, &MainWindow::delayedInit);

    if (settings->eyeGuard())
        setEyeGuardTemperature(eyeGuardTemperature(settings->eyeColorMode(), settings->eyeColorValue()));

    const bool silentStart =
        (settings->launchMode() == 2 && settings->isDesktopManagerEnabled()) || settings->isStartHidden();
    if (silentStart) {
        m_framelessHelper->centerOnPrimaryScreen();
        minimizeToTrayLater();
    }

    if (settings->isDesktopManagerEnabled()) {
        clearDesktopIconSelection();
        if (DesktopHost *host = DesktopHost::instance())
            host->setManagerEnabled(true);
    }
}

void MainWindow::delayedInit()
{
    buildPages();
    QUpdateManager::instance()->startCheck(0);
    m_updateTimer = new QTimer(this);
    m_updateTimer->setInterval(kHourMs);
    // Not while the download of an update is on screen.
    connect(m_updateTimer, &QTimer::timeout, this, [this] {
        if (!m_updateProgressDialog)
            QUpdateManager::instance()->startCheck(0);
    });
    m_updateTimer->start();

    // A registered menu extension is registered again, so that it names the
    // library of this version.
    if (QViewSetting::isShellExtensionRegistered())
        QViewSetting::setShellExtensionRegistered(true);

    QShortcutManager::instance()->registerShortcuts();

    if (QSettingManager::instance()->autoInitSearchIndex()) {
        // The search program starts hidden and builds its index.
        if (!platform::startDetached(QToolManager::searchProgramPath(), {QStringLiteral("-silentinit")}))
            qCWarning(lcMainWindow) << "could not start" << QToolManager::searchProgramPath();
    }
}

void MainWindow::slotNavTabChanged(int nPage)
{
    pageStack()->setCurrentIndex(nPage);
}

void MainWindow::slotEyeGuardValueChanged(int nValue)
{
    setEyeGuardTemperature(nValue);
}

void MainWindow::slotDesktopManagerStateChanged(bool bEnable)
{
    if (DesktopHost *host = DesktopHost::instance())
        host->setManagerEnabled(bEnable);
}

void MainWindow::slotLogTimeout()
{
    // The stored day starts at 0/0/0, so the first tick (an hour after the
    // start) always logs.
    const QDate today = QDate::currentDate();
    if (today.year() > m_loggedYear || today.month() > m_loggedMonth || today.day() > m_loggedDay) {
        QLogWorker::logEvent(101000, QStringLiteral("跨日期运行-主程序启动"));
        m_loggedYear = today.year();
        m_loggedMonth = today.month();
        m_loggedDay = today.day();
    }
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_firstShow)
        return;
    m_firstShow = false;
    m_framelessHelper->centerOnPrimaryScreen();
    // The very first launch walks the user through the first-run guide,
    // unless the desktop organiser is on already (its first step is to turn
    // it on).
    QSettingManager *settings = QSettingManager::instance();
    if (settings->takeFirstClientLaunch() && !settings->isDesktopManagerEnabled())
        QTimer::singleShot(10, this, &MainWindow::startGuideInTurn);
}

void MainWindow::startGuideInTurn()
{
    // After the boxes before it, and never over a page that another command
    // asked for: then it waits until the workbench shows again.
    m_dialogQueue->post([this] {
        if (m_quitting || !m_guide)
            return;
        if (m_pageStack->currentIndex() != 0) {
            auto connection = std::make_shared<QMetaObject::Connection>();
            *connection =
                connect(m_pageStack, &QStackedWidget::currentChanged, this, [this, connection](int page) {
                    if (page != 0)
                        return;
                    disconnect(*connection);
                    startGuideInTurn();
                });
            return;
        }
        m_guide->start();
    });
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ToolTip: {
        // Consumed in every case, so the standard tooltip never shows.
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && !widget->toolTip().isEmpty()) {
            m_tooltipShown = true;
            QTooltipsEx::showText(widget->toolTip(), g_lastMousePos, QMargins(), 2000, 0);
        }
        return true;
    }
    case QEvent::MouseMove: g_lastMousePos = static_cast<QMouseEvent *>(event)->globalPos(); break;
    case QEvent::Leave:
        if (m_tooltipShown)
            QTooltipsEx::hideText();
        break;
    default: break;
    }
    return QMainWindow::eventFilter(watched, event);
}
