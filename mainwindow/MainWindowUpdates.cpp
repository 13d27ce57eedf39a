// The user-facing end of the background jobs: update check results and the
// update download, the server message list, the .NET runtime request of a
// tool, and the auto-shutdown countdown notice.
#include "MainWindow.h"
#include "mainwindow/DialogQueue.h"
#include "mainwindow/MainWindowLog.h"

#include "account/QDialogUpdate.h"
#include "account/QUpdateManager.h"
#include "core/ImageHelpers.h"
#include "core/Manager/QMessageFetcher.h"
#include "core/QSettingManager.h"
#include "mainwindow/QMainNaviBar.h"
#include "mainwindow/QSystemTray.h"
#include "platform/base/userfolders.h"
#include "tools/shutdown/QAutoShutdownManager.h"
#include "widgets/QProgressLw.h"
#include "widgets/frameless/MessageDialog.h"
#include "widgets/frameless/QProgressMessageDialog.h"

#include <QLabel>

namespace {

const char kCurrentVersion[] = "3.07.009";

// Set until a check of this process reached the update prompt.
bool g_promptAllowed = true;

// Up to date: the update window in its history mode shows the installed
// version and the earlier releases, without the buttons of an update.
void showUpdateHistory(QWidget *parent, const QList<UpdateRecord> &history)
{
    QDialogUpdate dialog(parent);
    dialog.newVersionText = QString::fromLatin1(kCurrentVersion);
    dialog.currentVersionText.clear();
    dialog.refreshHeader();
    dialog.historyRecords = history;
    dialog.buildHistoryRecords();
    dialog.setPackageSizeText(QString());
    dialog.setPageMode(0);
    dialog.exec();
}

} // namespace

// Uses its arguments alone. A failure (ret other than 0) is looked at first, then updateKind 0 for
// up to date; both stay silent unless the user asked (mode 1) and has not cancelled. With a
// release found, say ret 0 and updateKind 1, mode 1 gives Prompt even when promptAllowed is false,
// mode 0 then gives MarkOnly, and a cancelled check gives MarkOnly in either mode.
MainWindow::UpdateOutcome MainWindow::updateOutcome(int ret, int updateKind, int mode, bool cancelled,
                                                    bool promptAllowed)
{
    const bool reports = !cancelled && mode == 1;
    if (ret != 0)
        return reports ? UpdateOutcome::FailureBox : UpdateOutcome::Silent;
    if (updateKind == 0)
        return reports ? UpdateOutcome::LatestBox : UpdateOutcome::Silent;
    if (cancelled || (mode == 0 && !promptAllowed))
        return UpdateOutcome::MarkOnly;
    return UpdateOutcome::Prompt;
}

// g_promptAllowed lives as long as the process and is set back to true only here.
void MainWindow::resetUpdatePromptForTests()
{
    g_promptAllowed = true;
}

void MainWindow::slotUpdateCheckResult(int ret)
{
    // The progress window goes before any result box opens; the cleared pointer makes the next
    // user check build a new one.
    if (m_checkProgressDialog) {
        m_checkProgressDialog->result = 7;
        m_checkProgressDialog->close();
        m_checkProgressDialog = nullptr;
    }
    QUpdateManager *updates = QUpdateManager::instance();
    QSettingManager *settings = QSettingManager::instance();
    // The system's package manager brings a release to an install the user
    // cannot update: automatic checks tell of each release once, not at
    // every start.
    const bool packaged = !platform::installFolderUpdatable();
    const QString release = updates->updateInfo().title;
    // Holds back only automatic checks (mode 0). If the stored notice equals the title of the
    // release just found, the bar is marked without a prompt; a different title prompts again,
    // provided g_promptAllowed is still set.
    const bool toldAlready = updates->mode == 0 && packaged && release == settings->packagedUpdateNotice();
    const UpdateOutcome outcome = updateOutcome(ret, updates->updateState, updates->mode, m_updateCheckCancelled,
                                                g_promptAllowed && !toldAlready);
    switch (outcome) {
    case UpdateOutcome::Silent: return;
    case UpdateOutcome::FailureBox:
        MessageDialog::showMessage(this, tr("检查更新失败，错误码：%1。").arg(ret), tr("检查更新"), 0x10,
                                   tr("确定"));
        return;
    case UpdateOutcome::LatestBox:
        // The second button answers 7 and asks for the history, which is not opened while an
        // update window exists as a child of this one.
        if (MessageDialog::showMessage(this, tr("当前已经是最新版本！"), tr("检查更新"), 0x44, tr("确定"),
                                       tr("更新历史"))
                == 7
            && !findChild<QDialogUpdate *>())
            showUpdateHistory(this, updates->historyInfo());
        return;
    case UpdateOutcome::MarkOnly: m_naviBar->markUpdateAvailable(); return;
    case UpdateOutcome::Prompt: break;
    }
    m_naviBar->markUpdateAvailable();
    // Cleared before the box is queued, so a second automatic result that arrives while it waits
    // only marks the navigation bar.
    g_promptAllowed = false;
    if (packaged)
        settings->setPackagedUpdateNotice(release);
    // After a box that is open already, one at a time.
    m_dialogQueue->post([this] {
        if (m_quitting)
            return;
        showAndActivate();
        showUpdateDialog();
    });
}

void MainWindow::showUpdateDownloadProgress()
{
    if (!m_updateProgressDialog) {
        m_updateProgressDialog = new QProgressMessageDialog(this, tr("下载更新"));
        m_updateProgressDialog->hasBackgroundButton = true;
        m_updateProgressDialog->buildBody();
        m_updateProgressDialog->messageLabel()->setText(tr("正在下载更新包，请稍侯..."));
        m_updateProgressDialog->targetLabel()->setText(QString());
        m_updateProgressDialog->setProgress(0);
        m_updateProgressDialog->progressBar()->setAnimated(true);
        m_updateProgressDialog->setCloseButtonHidden(false);
        m_updateProgressDialog->expandDetails();
        connect(m_updateProgressDialog, &QProgressMessageDialog::signalCancelOrCloseBtnClicked, this,
                &MainWindow::slotDownloadCancelOrCloseBtnClicked);
        // Hides without closing: the pointer stays set, which lets startUserUpdateCheck bring the
        // same window back.
        connect(m_updateProgressDialog, &QProgressMessageDialog::signalBackgroundBtnClicked, this, [this] {
            QUpdateManager::instance()->backgroundDownload = true;
            if (m_updateProgressDialog)
                m_updateProgressDialog->hide();
        });
    }
    m_updateProgressDialog->show();
}

void MainWindow::slotUpdateProgress(QUpdateProgressInfo info)
{
    if (!m_updateProgressDialog || QUpdateManager::instance()->backgroundDownload)
        return;
    m_updateProgressDialog->messageLabel()->setText(tr("正在下载更新，请稍候..."));
    // With percent 42.5 the text ends in 42.50% while the bar gets 42, as the int conversion cuts
    // the fraction.
    m_updateProgressDialog->targetLabel()->setText(
        QStringLiteral("%1 , %2%").arg(info.speedText).arg(double(info.percent), 0, 'f', 2));
    m_updateProgressDialog->setProgress(int(info.percent));
    // A negative total counts as 0; converted to quint64 unclamped it would become a huge size.
    m_updateProgressDialog->setMessage(
        tr("%1/%2 %3").arg(info.fileIndex).arg(info.fileCount).arg(info.fileName),
        tr("总大小：%1").arg(formatByteSize(quint64(qMax<qint64>(0, info.totalSize)))));
}

void MainWindow::slotUpdateDownloadFinished(int ret)
{
    QUpdateManager *updates = QUpdateManager::instance();
    // Must be read before the pointer is cleared below, or a download watched in the foreground
    // would count as not shown and end without the updater starting.
    const bool shown = updates->backgroundDownload || m_updateProgressDialog;
    if (m_updateProgressDialog) {
        m_updateProgressDialog->result = 7;
        m_updateProgressDialog->close();
        m_updateProgressDialog = nullptr;
    }
    if (updates->showProgress && !updates->userCancelled && shown) {
        if (ret == 0 && updates->backgroundDownload) {
            const int answer = MessageDialog::showMessage(this, tr("更新包已在后台下载完成，是否立即更新？"),
                                                          tr("下载更新"), 0x24, tr("立即更新"), tr("取消"));
            // With the flag left set and the window pointer null, startUserUpdateCheck passes its
            // background branch and, if downloadDone is set, goes on to report the waiting
            // package.
            if (answer == 7)
                return; // the package waits; the background flag stays
            launchUpdater();
        } else if (ret == 0) {
            launchUpdater();
        } else {
            MessageDialog::showMessage(this, tr("下载失败，错误码：%1").arg(ret), tr("下载更新"), 0x10,
                                       tr("确定"));
        }
    }
    updates->backgroundDownload = false;
}

void MainWindow::slotDownloadCancelOrCloseBtnClicked(int type)
{
    Q_UNUSED(type);
    // Whatever the type, the download is given up. userCancelled is set before the signal goes
    // out, so that a finish reported in answer to it shows no box and starts no updater.
    m_updateProgressDialog = nullptr;
    QUpdateManager *updates = QUpdateManager::instance();
    updates->userCancelled = true;
    Q_EMIT updates->sigExitDownload();
    updates->showProgress = false;
}

void MainWindow::startDotnetDownload()
{
    // The tools run on the system's own runtime here: nothing is downloaded
    // or installed, and the user is told so.
    showAndActivate();
    MessageDialog::showMessage(this, tr("本系统无需安装 .Net Framework，工具可直接运行。"),
                               tr("下载 .Net Framework"), 0x40, QObject::tr("确定"));
}

void MainWindow::slotDatabaseLoadFinished()
{
    m_messageFetcher->fetchNow();
}

void MainWindow::slotMessagesListResult(QList<MessageNode> lsMsgs)
{
    m_messageFetcher->slotMessagesListResult(lsMsgs);
}

// Rounds down to whole seconds and leaves out a zero seconds part: 90500 ms gives 90 s, so 1
// minute 30 seconds, while 60000 ms gives the text with minutes only. timeType 3 selects the
// wording for an idle computer. A taskType outside 0 to 5 leaves the action empty instead of
// reading past the table.
QString MainWindow::autoShutdownNotice(int taskType, int timeType, int msecLeft)
{
    // QT_TR_NOOP only marks the words for translation; tr() looks them up at each call, so the
    // static table does not fix the language.
    static const char *const words[] = {QT_TR_NOOP("关机"), QT_TR_NOOP("重启"),     QT_TR_NOOP("注销"),
                                        QT_TR_NOOP("休眠"), QT_TR_NOOP("关闭电源"), QT_TR_NOOP("锁屏")};
    const QString action = taskType >= 0 && taskType < 6 ? tr(words[taskType]) : QString();
    const int seconds = msecLeft / 1000;
    const int minutes = seconds / 60;
    const int rest = seconds - minutes * 60;
    if (timeType == 3) {
        return rest > 0 ? tr("您的电脑将在空闲%1分%2秒后自动%3").arg(minutes).arg(rest).arg(action)
                        : tr("您的电脑将在空闲%1分钟后自动%2").arg(minutes).arg(action);
    }
    return rest > 0 ? tr("您的电脑将在%1分%2秒后自动%3").arg(minutes).arg(rest).arg(action)
                    : tr("您的电脑将在%1分钟后自动%2").arg(minutes).arg(action);
}

void MainWindow::slotAutoShutdownNotify(int nMsecLeft)
{
    QAutoShutdownManager *shutdown = QAutoShutdownManager::instance();
    // A notice that arrives when no task is running shows no balloon.
    if (!shutdown->running)
        return;
    m_trayIcon->showBalloon(tr("自动关机助手"),
                            autoShutdownNotice(shutdown->taskType, shutdown->timeType, nMsecLeft), 800);
}
