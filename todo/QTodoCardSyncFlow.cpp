/*
 * Decides, for each event on the to-do card, whether a load or sync starts at once or waits, and
 * what the view shows meanwhile. While a task runs, the entry points set a pending flag instead of
 * starting another. taskFinished uses up those flags one per ended task and returns early when it
 * starts a follow-up, so the main page and the toast appear only after the last task of such a
 * chain.
 */
#include "todo/QTodoCardSyncFlow.h"

#include "todo/ITodoSyncView.h"
#include "todo/data/ITodoSyncControl.h"
#include "todo/data/TodoErrors.h"
#include "todo/data/TodoLogging.h"

#include <QCoreApplication>

namespace {

// The class is no QObject, so this helper supplies the translation context; the texts are looked
// up under that fixed name.
QString tr(const char *text)
{
    return QCoreApplication::translate("QDialogDesktopTodo", text);
}

} // namespace

QTodoCardSyncFlow::QTodoCardSyncFlow(ITodoSyncControl *control, ITodoSyncView *view)
    : m_control(control)
    , m_view(view)
{}

// localKept matters only for failures without a text of their own; the codes tested first ignore
// it.
QString QTodoCardSyncFlow::resultText(int ret, bool localKept)
{
    if (ret == 0)
        return tr("待办同步完成~");
    if (ret == todoerror::kUserConflict)
        return tr("云端待办属于其他账号，未同步，已保留本地数据");
    if (ret == todoerror::kNoAccount)
        return tr("待办同步失败，请先登录账号");
    return localKept ? tr("待办同步失败，已保留本地数据") : tr("待办同步失败，已载入云端数据，请稍后重试");
}

QString QTodoCardSyncFlow::damagedText(const QStringList &brokenCopies)
{
    return tr("待办文件已损坏，已载入能读取的待办，原文件已另存为 %1")
        .arg(brokenCopies.join(QStringLiteral("、")));
}

QString QTodoCardSyncFlow::tooLargeText()
{
    return tr("待办数量已达上限，最近的修改未能保存，请删除一些待办");
}

QString QTodoCardSyncFlow::fullText()
{
    return tr("待办数量已达上限，请删除一些待办后再添加");
}

void QTodoCardSyncFlow::start()
{
    m_view->showLoadingPage();
    if (!m_control->isSyncing())
        m_control->startSyncTask(1);
}

// With a reload and a user sync both waiting, the first end starts mode 1, the end of that starts
// mode 2, and only then can the main page return.
void QTodoCardSyncFlow::taskFinished(int ret, int nCmd)
{
    qCDebug(lcTodo) << "to-do card: task finished" << ret << nCmd;
    const bool loggedIn = m_control->isLoggedIn();
    if (m_reloadPending) {
        m_reloadPending = false;
        if (loggedIn)
            m_view->setSyncSpinning(true);
        m_view->showLoadingPage();
        if (!m_control->isSyncing())
            m_control->startSyncTask(1);
        return;
    }
    if (m_userSyncPending) {
        m_userSyncPending = false;
        // If the user has logged out since the click, the request is dropped and the ended task is
        // reported as usual.
        if (loggedIn && !m_control->isSyncing()) {
            m_view->setSyncSpinning(true);
            m_view->showLoadingPage();
            m_control->startSyncTask(2);
            return;
        }
    }
    if (m_syncPending) {
        m_syncPending = false;
        if (!m_control->isSyncing() && m_control->isDirty()) {
            startCardSync();
            return;
        }
    }
    m_view->showMainPage();
    m_view->setSyncSpinning(false);
    // A damaged document is told once, in place of the sync's own result.
    const QStringList damaged = m_control->takeDamagedFiles();
    // The list is taken after the early returns because taking it empties it; a chained task would
    // otherwise swallow the notice.
    if (!damaged.isEmpty()) {
        m_view->showSyncToast(damagedText(damaged));
        return;
    }
    // Tested for every nCmd, so a plain save (mode 0) that was refused is reported too.
    if (ret == todoerror::kTooLarge) {
        m_view->showSyncToast(tooLargeText());
        return;
    }
    // The user's own sync says how it went; a load that found the account's
    // server copy under another account says so too, as nothing is uploaded
    // until that is resolved.
    if (nCmd == 2 || (nCmd == 1 && ret == todoerror::kUserConflict && loggedIn))
        m_view->showSyncToast(resultText(ret, m_control->lastTaskKeptLocal()));
}

void QTodoCardSyncFlow::userStatusChanged(int status)
{
    if (status != 3 && status != 4)
        return;
    if (m_control->isLoggedIn())
        m_view->setSyncSpinning(true);
    m_view->showLoadingPage();
    // The flag is a bool, so several status changes during one task lead to a single reload.
    if (m_control->isSyncing())
        m_reloadPending = true;
    else
        m_control->startSyncTask(1);
}

void QTodoCardSyncFlow::syncButtonPressed()
{
    if (!m_control->isLoggedIn()) {
        m_view->requestLoginForSync();
        return;
    }
    m_view->setSyncSpinning(true);
    m_view->showLoadingPage();
    if (m_control->isSyncing())
        m_userSyncPending = true;
    else
        m_control->startSyncTask(2);
}

void QTodoCardSyncFlow::requestSync()
{
    // Set before the test so that it survives the early return: when the running task ends,
    // taskFinished looks at the dirty mark again.
    m_syncPending = true;
    if (m_control->isSyncing() || !m_control->isDirty())
        return;
    m_syncPending = false;
    startCardSync();
}

void QTodoCardSyncFlow::cardLeft()
{
    // syncIfDirty must stay the first operand, as it is the call that starts the sync; behind
    // isLoggedIn it would be skipped for a logged-out user.
    if (m_control->syncIfDirty() && m_control->isLoggedIn())
        m_view->setSyncSpinning(true);
}

void QTodoCardSyncFlow::startCardSync()
{
    m_control->startSyncTask(3);
    // Cleared at the start, not at the end, so a mark set while the sync runs is not wiped here.
    m_control->clearDirty();
    if (m_control->isLoggedIn())
        m_view->setSyncSpinning(true);
}
