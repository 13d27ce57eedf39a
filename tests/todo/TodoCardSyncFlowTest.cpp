/*
 * Tests the rules by which the card picks its sync tasks, with neither a window nor a real
 * manager. FakeControl notes each task the flow starts and keeps it running until the test ends
 * it; RecordingView keeps the page, the button state and the toasts. A test calls an entry of the
 * flow, looks at what was started, then calls finish(), which reports the end and lets the flow
 * start what it had queued. A request made during a running task must wait and must not start a
 * second one.
 */
#include "todo/ITodoSyncView.h"
#include "todo/QTodoCardSyncFlow.h"
#include "todo/data/ITodoSyncControl.h"
#include "todo/data/TodoErrors.h"

#include <QStringList>

#include <utility>

#include <gtest/gtest.h>

namespace {

// A manager whose tasks run until the test ends them.
class FakeControl : public ITodoSyncControl
{
public:
    bool isSyncing() const override { return syncing; }
    bool isDirty() const override { return dirty; }
    void clearDirty() override { dirty = false; }
    // Does not refuse while a task runs, so a flow that starts two at once shows up as an extra
    // entry in started.
    int startSyncTask(int mode) override
    {
        started << mode;
        syncing = true;
        return 0;
    }
    // Starts nothing while a task runs or when nothing has changed. The result tells the caller
    // whether a task was started.
    bool syncIfDirty() override
    {
        if (syncing || !dirty)
            return false;
        startSyncTask(3);
        dirty = false;
        return true;
    }
    bool lastTaskKeptLocal() const override { return keptLocal; }
    bool isLoggedIn() const override { return loggedIn; }
    // Hands the names over and leaves an empty list, so a second call reports nothing.
    QStringList takeDamagedFiles() override { return std::exchange(damaged, QStringList()); }

    // A local edit, as QTodoManager::saveChanges does it.
    void edit()
    {
        // The mark is set even while a task runs. In that case no save is started and the mark
        // alone remembers the edit.
        dirty = true;
        if (!syncing)
            startSyncTask(0);
    }

    bool syncing = false;
    bool dirty = false;
    // Tells which side a failed sync left in place: true for the local to-dos, false for the
    // server's.
    bool keptLocal = true;
    bool loggedIn = false;
    QStringList damaged;
    // The modes in the order they were started: 0 saves, 1 loads, 2 is the user's own sync and 3
    // sends unsent changes.
    QList<int> started;
};

// The page and the button hold their latest state only, while toasts and login requests add up
// until a test clears them.
class RecordingView : public ITodoSyncView
{
public:
    void showLoadingPage() override { loading = true; }
    void showMainPage() override { loading = false; }
    void setSyncSpinning(bool on) override { spinning = on; }
    void showSyncToast(const QString &text) override { toasts << text; }
    void requestLoginForSync() override { ++loginRequests; }

    bool loading = false;
    bool spinning = false;
    QStringList toasts;
    int loginRequests = 0;
};

class TodoCardSyncFlowTest : public ::testing::Test
{
protected:
    // Ends the running task the way the manager reports it.
    void finish(int ret = 0)
    {
        ASSERT_TRUE(control.syncing);
        // Cleared before the flow is told, because taskFinished may start the queued task at once,
        // which sets it again. Cleared afterwards, it would hide that new task.
        control.syncing = false;
        flow.taskFinished(ret, control.started.last());
    }
    // The card's start, with its first load done.
    void started()
    {
        flow.start();
        finish();
        // The first load is dropped from the record, so a test sees only the tasks it caused.
        control.started.clear();
    }

    FakeControl control;
    RecordingView view;
    // Declared last because it takes pointers to both fakes; it is also destroyed before them.
    QTodoCardSyncFlow flow{&control, &view};
};

} // namespace

TEST_F(TodoCardSyncFlowTest, StartShowsLoadingUntilTheFirstLoadEnds)
{
    flow.start();
    EXPECT_EQ(control.started, QList<int>{1});
    EXPECT_TRUE(view.loading);
    EXPECT_FALSE(view.spinning) << "the first load does not spin the button";
    finish();
    EXPECT_FALSE(view.loading);
    EXPECT_TRUE(view.toasts.isEmpty());
}

TEST_F(TodoCardSyncFlowTest, LoginDuringASaveReloadsWhenTheSaveEnds)
{
    started();
    control.edit();
    ASSERT_EQ(control.started, QList<int>{0});
    control.loggedIn = true;
    // 3 reports a login and 4 a logout; both ask for a load.
    flow.userStatusChanged(3);
    EXPECT_TRUE(view.loading) << "the loading page shows at once";
    EXPECT_TRUE(view.spinning);
    EXPECT_EQ(control.started, QList<int>{0}) << "no second task while the save runs";
    EXPECT_TRUE(flow.reloadPending());

    // Ends the save. The flow starts the waiting load inside this call, so the page and the button
    // never fall back in between.
    finish();
    EXPECT_EQ(control.started, (QList<int>{0, 1}));
    EXPECT_TRUE(view.loading) << "the reload keeps the loading page";
    EXPECT_TRUE(view.spinning);
    finish();
    EXPECT_FALSE(view.loading);
    EXPECT_FALSE(view.spinning);
    EXPECT_TRUE(view.toasts.isEmpty());
}

TEST_F(TodoCardSyncFlowTest, LogoutReloadsWithoutSpinning)
{
    started();
    // loggedIn is still false here, so the load shows its page but the button stays still.
    flow.userStatusChanged(4);
    EXPECT_EQ(control.started, QList<int>{1});
    EXPECT_TRUE(view.loading);
    EXPECT_FALSE(view.spinning);
    for (int other : {0, 1, 2})
        flow.userStatusChanged(other);
    EXPECT_EQ(control.started, QList<int>{1}) << "only 3 and 4 reload";
}

TEST_F(TodoCardSyncFlowTest, GroupChangeDuringASaveSyncsWhenTheSaveEnds)
{
    control.loggedIn = true;
    started();
    control.edit(); // the group was added and saved
    flow.requestSync();
    EXPECT_EQ(control.started, QList<int>{0});
    EXPECT_TRUE(flow.syncPending());

    // The save was mode 0 and left the dirty mark set, so the queued request now starts mode 3 and
    // the mark is cleared.
    finish();
    EXPECT_EQ(control.started, (QList<int>{0, 3}));
    EXPECT_FALSE(control.dirty) << "the card clears the mark of the sync it started";
    EXPECT_TRUE(view.spinning);
    EXPECT_FALSE(flow.syncPending());
    finish();
    EXPECT_FALSE(view.spinning);
    EXPECT_TRUE(view.toasts.isEmpty()) << "only the user's own sync reports";
}

TEST_F(TodoCardSyncFlowTest, GroupChangeWithNoTaskRunningSyncsAtOnce)
{
    started();
    // Sets the mark without edit(), which would also start a save and so lead to the queued case.
    control.dirty = true;
    flow.requestSync();
    EXPECT_EQ(control.started, QList<int>{3});
    EXPECT_FALSE(control.dirty);
    EXPECT_FALSE(view.spinning) << "a guest's sync does not spin the button";
}

TEST_F(TodoCardSyncFlowTest, SyncButtonWhileATaskRunsIsQueued)
{
    control.loggedIn = true;
    started();
    control.edit();
    flow.syncButtonPressed();
    EXPECT_TRUE(view.loading);
    EXPECT_TRUE(view.spinning);
    EXPECT_EQ(control.started, QList<int>{0});

    // Only the save ends here. Its end must not bring the success toast, which belongs to the
    // user's sync that starts now.
    finish();
    EXPECT_EQ(control.started, (QList<int>{0, 2})) << "the user's sync runs after the save";
    EXPECT_TRUE(view.loading);
    EXPECT_TRUE(view.toasts.isEmpty());
    finish();
    EXPECT_FALSE(view.loading);
    EXPECT_EQ(view.toasts, QStringList{QStringLiteral("待办同步完成~")});
}

TEST_F(TodoCardSyncFlowTest, SyncButtonWithoutLoginAsksTheMainWindow)
{
    started();
    // Without a login the press becomes a login request: no task starts and the loading page stays
    // away.
    flow.syncButtonPressed();
    EXPECT_EQ(view.loginRequests, 1);
    EXPECT_TRUE(control.started.isEmpty());
    EXPECT_FALSE(view.loading);
}

TEST_F(TodoCardSyncFlowTest, UserSyncResultToasts)
{
    struct Case
    {
        int ret;
        bool keptLocal;
        QString toast;
    };
    const QList<Case> cases = {
        {0, true, QStringLiteral("待办同步完成~")},
        {todoerror::kTransport, true, QStringLiteral("待办同步失败，已保留本地数据")},
        {todoerror::kServerCode, false, QStringLiteral("待办同步失败，已载入云端数据，请稍后重试")},
        {todoerror::kUserConflict, true, QStringLiteral("云端待办属于其他账号，未同步，已保留本地数据")},
    };
    control.loggedIn = true;
    started();
    for (const Case &c : cases) {
        view.toasts.clear();
        flow.syncButtonPressed();
        // Set while the task runs, because the flow needs it only at the end to choose between the
        // two failure texts. The kServerCode case has false and so names the cloud data as the one
        // loaded.
        control.keptLocal = c.keptLocal;
        finish(c.ret);
        EXPECT_EQ(view.toasts, QStringList{c.toast}) << c.ret;
        EXPECT_FALSE(view.loading) << "a failed sync keeps the list shown";
    }
}

TEST_F(TodoCardSyncFlowTest, LoadMeetingAnotherAccountsCopySaysSo)
{
    control.loggedIn = true;
    flow.start();
    // A load is silent when it works; this error is told even though the user did not press the
    // button.
    finish(todoerror::kUserConflict);
    EXPECT_EQ(view.toasts, QStringList{QStringLiteral("云端待办属于其他账号，未同步，已保留本地数据")});
}

TEST_F(TodoCardSyncFlowTest, LeavingSyncsOnlyUnsynchronisedChanges)
{
    control.loggedIn = true;
    started();
    flow.cardLeft();
    EXPECT_TRUE(control.started.isEmpty()) << "nothing to synchronise";
    EXPECT_FALSE(view.spinning);

    // Marks a change with no task running, so that leaving can start the sync at once.
    control.dirty = true;
    flow.cardLeft();
    EXPECT_EQ(control.started, QList<int>{3});
    EXPECT_TRUE(view.spinning);
}

TEST_F(TodoCardSyncFlowTest, ADamagedDocumentIsToldOnceInPlaceOfTheSyncResult)
{
    // Mode 1 is a guest's load, which has no result toast, and mode 2 is the user's sync, which
    // has one. The same flow and view serve both rounds, so the toasts are cleared first.
    for (const int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        control.loggedIn = mode == 2;
        view.toasts.clear();
        const auto runTask = [&] {
            if (mode == 1)
                flow.start();
            else
                flow.syncButtonPressed();
            finish();
        };
        control.damaged = QStringList{QStringLiteral("desktop_todo_guest.json.broken")};
        runTask();
        EXPECT_EQ(view.toasts,
                  QStringList{QTodoCardSyncFlow::damagedText({QStringLiteral("desktop_todo_guest.json.broken")})});
        EXPECT_FALSE(view.loading);
        runTask();
        // The first run gave the damage text alone. The second adds nothing for the load, which
        // leaves 1, and the sync's result for the button, which makes 2.
        EXPECT_EQ(view.toasts.size(), control.loggedIn ? 2 : 1) << "told once; later only the sync's result";
    }
}

TEST_F(TodoCardSyncFlowTest, ASaveRefusedForTheDocumentsSizeIsTold)
{
    started();
    control.edit();
    // Ends the save with the error for a document above the size limit. A plain save shows no
    // page, so the toast is the only sign the user gets.
    finish(todoerror::kTooLarge);
    EXPECT_EQ(view.toasts, QStringList{QTodoCardSyncFlow::tooLargeText()});
    control.edit();
    finish(0);
    EXPECT_EQ(view.toasts.size(), 1) << "a save that worked says nothing";
}
