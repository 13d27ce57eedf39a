// The main-task dispatcher: requests that other parts of the program raise
// with sigMainTask, run here from the event loop.
#include "MainWindow.h"

#include "account/QDialogLogin.h"
#include "account/QDialogUpdate.h"
#include "account/QUpdateManager.h"
#include "cards/QDialogSkin.h"
#include "core/ImageHelpers.h"
#include "core/QSettingManager.h"
#include "desktop/DesktopHost.h"
#include "platform/base/userfolders.h"
#include "platform/windowmanager.h"
#include "widgets/QProgressLw.h"
#include "widgets/frameless/MessageDialog.h"
#include "widgets/frameless/QProgressMessageDialog.h"

#include <QLabel>

QProgressMessageDialog *MainWindow::checkProgressDialog() const
{
    return m_checkProgressDialog;
}

void MainWindow::slotMainTask(QMainTask task)
{
    // The skin dialog opens without bringing the main window forward.
    if (task.taskId == QMainTask::SkinDialog) {
        runSkinDialog();
        return;
    }
    showAndActivate();
    if (task.taskId == QMainTask::UpdateCheck)
        startUserUpdateCheck();
    else if (task.taskId == QMainTask::Login)
        QDialogLogin::execLogin(this);
}

void MainWindow::runSkinDialog()
{
    QSettingManager *settings = QSettingManager::instance();
    DesktopHost *host = DesktopHost::instance();
    const bool wasOpen = findSkinDialog() != nullptr;
    const bool wasAuto = settings->autoWallpaperSkin();
    const int skinBefore = settings->cardSkinId();
    if (!wasOpen && host)
        host->suspendForSkinDialog();
    const bool pinned = host && host->isPinnedTop();

    bool applied = false;
    if (QDialogSkin *open = findSkinDialog()) {
        open->show();
        // Above the partitions that are pinned on top, without the focus.
        if (pinned)
            platform::setWindowKeepAbove(open->winId(), true);
        open->raise();
        open->activateWindow();
    } else {
        QDialogSkin dialog(nullptr);
        if (pinned)
            dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
        applied = dialog.exec() == 0 && dialog.applied;
    }
    if (wasOpen)
        return;
    // A preview that was not applied is undone on every card.
    if (!applied)
        settings->notifyCardSkinChanged(settings->cardSkinId(), false);
    if (host)
        host->updateWallpaperSkin(wasAuto, skinBefore != settings->cardSkinId());
}

void MainWindow::startUserUpdateCheck()
{
    QUpdateManager *updates = QUpdateManager::instance();
    m_updateCheckCancelled = false;
    if (updates->backgroundDownload && m_updateProgressDialog) {
        // The download the user sent to the background comes back instead
        // of a new check, and now reports as one the user asked for.
        updates->mode = 1;
        updates->showProgress = true;
        updates->backgroundDownload = false;
        m_updateProgressDialog->show();
        return;
    }
    if (updates->downloadDone) {
        // The package is there already: report as for a finished check.
        updates->mode = 1;
        updates->showProgress = true;
        slotUpdateCheckResult(QUpdateManager::CheckSucceeded);
        return;
    }
    if (updates->checking) {
        // The running check now reports like one the user asked for.
        updates->mode = 1;
        updates->showProgress = true;
    } else {
        updates->startCheck(1);
    }

    if (!m_checkProgressDialog) {
        m_checkProgressDialog = new QProgressMessageDialog(this, tr("检查更新"));
        m_checkProgressDialog->cancelEnabled = true;
        m_checkProgressDialog->hasCancelButton = true;
        m_checkProgressDialog->hasBackgroundButton = false;
        m_checkProgressDialog->buildBody();
        m_checkProgressDialog->messageLabel()->setText(tr("正在检查更新，请稍侯..."));
        m_checkProgressDialog->targetLabel()->setText(QString());
        m_checkProgressDialog->setProgress(100);
        m_checkProgressDialog->progressBar()->setAnimated(true);
        // Its one button only closes it; the check goes on and its result
        // is then not shown.
        connect(m_checkProgressDialog, &QProgressMessageDialog::signalCancelOrCloseBtnClicked, this, [this] {
            m_checkProgressDialog = nullptr;
            m_updateCheckCancelled = true;
        });
    }
    m_checkProgressDialog->show();
}

void MainWindow::showUpdateDialog()
{
    QUpdateManager *updates = QUpdateManager::instance();
    const UpdateRecord record = updates->updateInfo();
    QDialogUpdate dialog(this);
    dialog.newVersionText = record.title;
    dialog.refreshHeader();
    dialog.currentRecord = record;
    dialog.buildCurrentRecord();
    dialog.historyRecords = updates->historyInfo();
    dialog.buildHistoryRecords();
    dialog.setPackageSizeText(formatByteSize(quint64(qMax<qint64>(0, record.packageSize))));
    dialog.setPageMode(updates->updateState);
    const QString refusal = updateRefusal();
    dialog.setUpdateRefused(refusal);
    if (dialog.exec() != 0 || !refusal.isEmpty())
        return;
    updates->mode = 1;
    updates->showProgress = true;
    if (updates->downloading) {
        // The download's end starts the updater (slotUpdateDownloadFinished).
        showUpdateDownloadProgress();
    } else if (updates->downloadDone) {
        launchUpdater();
    } else {
        MessageDialog::showMessage(this, tr("下载失败，错误码：-1"), tr("下载更新"), 0x10, tr("确定"));
    }
}
