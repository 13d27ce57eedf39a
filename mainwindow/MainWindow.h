#pragma once

// The one top-level window of the main program: a frameless 1060 x 680
// window with a title bar, the navigation bar on the left and a stack of five
// pages, plus the tray icon. Built once by the start-up, before the event
// loop runs, and kept until the process ends.
//
// Besides its pages it is the hub of the program: it connects the feature
// services to the user interface, starts the background services in a fixed
// order, runs a post-start step one second after construction, receives the
// messages of other instances and the quit requests of other programs,
// carries out the requests that other parts raise through sigMainTask, and
// shuts the program down (quitApplication, the single way out).
//
// Where the work lives: MainWindow.cpp builds the window and starts the
// services; MainWindowInstance.cpp handles other instances, other programs'
// window messages, bringing the window forward and the screens;
// MainWindowTasks.cpp the main-task dispatcher; MainWindowQuit.cpp the quit,
// the updater launch and the title-bar buttons; MainWindowTray.cpp the tray
// icon, the two menus and the hot keys. The boxes the program opens by
// itself (hot-key conflict, update prompt, first-run guide) take turns in
// its DialogQueue; the server's notices are fetched by its QMessageFetcher.
//
// Everything runs on the GUI thread. sigMenuActionClicked and sigMainTask
// are connected queued to the window itself, so an action always runs from
// the event loop after its emitter returned.

#include "account/UpdateTypes.h"
#include "core/MessageNode.h"
#include "mainwindow/QMainTask.h"

#include <QMainWindow>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QTimer>
#include <memory>

class DialogQueue;
class FacileMenu;
class QFramelessWindowHelper;
class QMainNaviBar;
class QMenu;
class QMessageFetcher;
class QProgressMessageDialog;
class MainWindowCardRequests;
class QScreen;
class QStackedWidget;
class QSystemTray;
class QVBoxLayout;
class QViewDesktop;
class QViewGuide;
class QViewMessage;
class QViewSetting;
class QViewWork;

namespace platform {
struct WindowMessage;
}

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // Menu actions carried by sigMenuActionClicked.
    enum MenuAction {
        MenuCheckUpdate = 0, // "检查更新"
        MenuFeedback = 1,    // "意见反馈"
        MenuAbout = 2,       // "关于诺沃"
        MenuHelp = 3,        // "帮助中心"
        MenuPreferences = 4, // "偏好设置"
        MenuQuit = 5,        // "退出"
    };

    // Sizes of the window: content, and with the 8 px shadow on every side.
    static constexpr int ContentWidth = 1060;
    static constexpr int ContentHeight = 680;
    static constexpr int ShadowMargin = 8;
    // The class under which the window is reachable by other programs'
    // window messages (the uninstaller's quit request).
    static constexpr const char *WindowClassName = "norvo";
    // WM_COPYDATA with this dwData asks the program to quit (the uninstaller).
    static constexpr quint32 QuitRequestCopyDataId = 0x11223344;

    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // The code handed to the event loop's exit: 0, or 1000 (restart) that the
    // preferences page sets before it quits after a change of the high-DPI
    // setting. The watchdog never runs for a quit with a code other than 0.
    int exitCode() const { return m_exitCode; }
    void setExitCode(int code) { m_exitCode = code; }
    bool isQuitting() const { return m_quitting; }

    // Shows the window normally and brings it to the front: once above the
    // windows kept on top (100 ms later) and back among the normal ones
    // (200 ms later). A modal dialog that blocks the window comes forward
    // with it and stays above it (it takes those two steps instead).
    void showAndActivate();
    // The modal dialog that blocks this window (its own, or one without an
    // owner), or null.
    QWidget *blockingDialog() const;
    // Ends the program: runs once (later calls return at once), stops the
    // services and threads in a fixed order, closes every dialog (a running
    // exec returns 7) and leaves the event loop with exitCode(). With
    // `force` and exit code 0 the shutdown watchdog runs alongside.
    void quitApplication(bool force);
    // The names of the quit steps in the order they ran (empty before a quit).
    QStringList quitSteps() const { return m_quitSteps; }
    // Hides the window to the tray, telling the user by a tray balloon
    // except on the first hide of a program started by autostart or by a
    // silent restart. Where the desktop has no notification area the
    // window is minimised to the task bar instead, without a balloon.
    void minimizeToTray();
    void minimizeToTrayLater();
    // Whether a hide to the tray shows the balloon: not on the first hide
    // when the launch mode is 1 ("auto") or 2 ("SELF_RESTART_SLIENT").
    static bool announcesHideToTray(bool firstHide, int launchMode);
    // Starts the updater with the saved update description and quits (no
    // watchdog). A missing updater is reported with the offer to visit the
    // web site; a failed start is reported too; in both cases the program
    // keeps running.
    void launchUpdater();
    // Shows the update dialog for the last check; "立即更新" starts the
    // updater once the download is verified.
    void showUpdateDialog();
    // The progress window of a running update download.
    void showUpdateDownloadProgress();
    static QString updaterPath();
    // Why this install cannot update itself (the system's package manager
    // updates it, or the user may not write the program folder); empty
    // when it can.
    static QString updateRefusal();

    // What the result of an update check leads to: ret the check's result,
    // updateKind 0 no update, mode 0 automatic / 1 asked by the user,
    // cancelled the user closed the check's progress dialog, promptAllowed
    // no check of this process has prompted yet (cleared by Prompt).
    enum class UpdateOutcome { Silent, FailureBox, LatestBox, MarkOnly, Prompt };
    static UpdateOutcome updateOutcome(int ret, int updateKind, int mode, bool cancelled, bool promptAllowed);
    // Test seam: the process's next automatic find prompts again, as in a
    // new process.
    static void resetUpdatePromptForTests();
    // The tray notice of the auto-shutdown countdown for `msecLeft`.
    static QString autoShutdownNotice(int taskType, int timeType, int msecLeft);
    // Called when a tool needs the .NET Framework 4.0 runtime.
    void startDotnetDownload();
    // "/replace", "/config", the update description path, the version.
    static QStringList updaterArguments();

    // A message of another program to this window (platform/windowmessages.h):
    // WM_COPYDATA with dwData QuitRequestCopyDataId quits (forced), whatever
    // its data block holds; everything else is left alone. Returns the
    // message's result (0).
    qint64 handleWindowMessage(const platform::WindowMessage &message);

    // Throws away a top-level widget's native window and builds a new one at
    // the same place and size; its open frameless dialogs are closed with 7.
    static void recreateNativeWindow(QWidget *widget);

    QSystemTray *trayIcon() const { return m_trayIcon; }
    QFramelessWindowHelper *framelessHelper() const { return m_framelessHelper; }
    QMainNaviBar *naviBar() const { return m_naviBar; }
    // The pages and the first-run guide over them. They are built on the
    // first call of one of these, the first show (not minimised), or the
    // post-start step, whichever comes first: a start that shows no window
    // (or only its task-bar entry) puts the cards on the desktop before it
    // builds them.
    QStackedWidget *pageStack() const;
    QViewWork *workPage() const;
    QViewDesktop *desktopPage() const;
    QViewSetting *settingsPage() const;
    QViewMessage *messagePage() const;
    QViewGuide *guide() const;
    bool pagesBuilt() const { return m_workPage != nullptr; }
    QMessageFetcher *messageFetcher() const { return m_messageFetcher; }
    // The dialogs the program opens by itself take turns here.
    DialogQueue *dialogQueue() const { return m_dialogQueue; }
    // The hourly automatic update check.
    QTimer *updateTimer() const { return m_updateTimer; }
    QProgressMessageDialog *checkProgressDialog() const;

Q_SIGNALS:
    void sigMenuActionClicked(int nAction);
    void sigMainTask(QMainTask task);

public Q_SLOTS:
    // "active", "DesktopManager=Enable", "DesktopManager=Disable" (exactly,
    // case-sensitive) and "NewCustomCard=<folder>" (prefix); each is acted on
    // 10 ms later, after the channel's handler returned.
    void slotReceiveMsgFromOtherInstance(const QString &msg);
    void slotScreenStateChanged(QScreen *screen);
    void slotAddScreenStateChanged(QScreen *screen);
    void slotRemoveScreenStateChanged(QScreen *screen);
    void slotShowMaximized(bool bMaximized);
    void slotTitlebarBtnClicked(int nBtnId);
    void slotNavTabChanged(int nPage);
    void slotTrayIconActivated(QSystemTrayIcon::ActivationReason reason);
    void slotMenuActionClicked(int nAction);
    void slotShortcutQuickSearch();
    void slotShortcutRegConflict(const QString &sText);
    void slotMainTask(QMainTask task);
    void slotLogTimeout();
    void slotUpdateCheckResult(int ret);
    void slotUpdateProgress(QUpdateProgressInfo info);
    void slotUpdateDownloadFinished(int ret);
    void slotDownloadCancelOrCloseBtnClicked(int type);
    // The message list: a fetch now, and the merge of a fetched list (which
    // arms the next fetch an hour later). The window's QMessageFetcher runs
    // both on its own schedule; these reach it from outside.
    void slotDatabaseLoadFinished();
    void slotMessagesListResult(QList<MessageNode> lsMsgs);
    void slotAutoShutdownNotify(int nMsecLeft);
    // Loads the eye-protection temperature (kelvin; below 1: neutral).
    void slotEyeGuardValueChanged(int nValue);
    void slotDesktopManagerStateChanged(bool bEnable);

protected:
    // Installed on the application: every tooltip shows in the program's own
    // bubble (the standard one never appears), the bubble hides on leave.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // The pages are built before the window first shows other than
    // minimised, and when it leaves the minimised state.
    void setVisible(bool visible) override;
    void changeEvent(QEvent *event) override;
    // A close from the window system (the task bar, the window menu) quits
    // at once, unlike the title bar's close button.
    void closeEvent(QCloseEvent *event) override;

private:
    void buildWindow();
    void buildPages();
    // This window with its pages built (for the const accessors).
    MainWindow *withPages() const;
    void connectServices();
    void startServices();
    void delayedInit();
    void startGuideInTurn();
    void screensChanged(QScreen *screen);
    void showMainMenu(bool fromTray);
    // The entries of the two main menus, in order; the tray's begins with
    // "偏好设置". A separator stands before "退出".
    QList<QPair<QString, int>> mainMenuEntries(bool fromTray) const;
    // The tray's menu as a QMenu, for a StatusNotifier host to show.
    QMenu *createTrayContextMenu();
    void openPreferencesPage();
    void runSkinDialog();
    void startUserUpdateCheck();

    QSystemTray *m_trayIcon = nullptr;
    QFramelessWindowHelper *m_framelessHelper = nullptr;
    QVBoxLayout *m_rootLayout = nullptr;
    QStackedWidget *m_pageStack = nullptr;
    QMainNaviBar *m_naviBar = nullptr;
    QViewWork *m_workPage = nullptr;
    QViewDesktop *m_desktopPage = nullptr;
    QViewSetting *m_settingsPage = nullptr;
    QViewMessage *m_messagePage = nullptr;
    QViewGuide *m_guide = nullptr;
    QMessageFetcher *m_messageFetcher = nullptr;
    DialogQueue *m_dialogQueue = nullptr;
    QTimer m_logTimer;
    QTimer *m_updateTimer = nullptr;
    QPointer<QProgressMessageDialog> m_checkProgressDialog;
    QPointer<QProgressMessageDialog> m_updateProgressDialog;
    bool m_updateCheckCancelled = false;
    bool m_tooltipShown = false;
    bool m_firstShow = true;
    int m_exitCode = 0;
    bool m_quitting = false;
    QStringList m_quitSteps;
    std::unique_ptr<MainWindowCardRequests> m_cardRequests;
    // The day of the last cross-day usage event.
    int m_loggedYear = 0;
    int m_loggedMonth = 0;
    int m_loggedDay = 0;
    quint64 m_publishedWindow = 0;
};

// The one main window of the process, set at the start of its construction
// (before any child or connection is made) and cleared when it is destroyed.
extern MainWindow *mainWindowPointer;
