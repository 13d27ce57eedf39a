/*
 * Runs the partition preview's count on its own thread against real temporary folders and checks
 * what it reports and when. Each test builds a filter and hands it to a helper, which starts the
 * task, waits for the thread to end and copies the one signal into a plain struct. The checks
 * cover the matching rules, the minimum delay before a report, the immediate answer when there is
 * no folder to scan, and the silence after a cancel.
 */
#include "desktop/monitor/QTaskScanPartitionPreview.h"

#include "tests/desktop/DesktopFolderFixture.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

namespace {

// The defaults are values a good count does not give, so a field that was never filled shows up in
// the first check.
struct Result
{
    qulonglong reqId = 0;
    int files = -1;
    int folders = -1;
    bool truncated = true;
    qint64 afterMs = -1;
};

// Runs one count and waits for its result (none when it never comes).
bool runPreview(const CustomsFilter &filter, Result *out, bool cancelAfterStart = false)
{
    auto *task = new QTaskScanPartitionPreview;
    task->setRequest(7, filter);
    QElapsedTimer timer;
    bool got = false;
    // The direct connection runs the lambda on the emitting thread. A queued one would need this
    // thread's event loop, which is blocked in wait(), and the result would never arrive. Reading
    // the captured variables after wait() is in order because the thread has ended by then.
    QObject::connect(
        task, &QTaskScanPartitionPreview::sigScanFinished, task,
        [&](qulonglong id, int files, int folders, bool truncated) {
            *out = {id, files, folders, truncated, timer.elapsed()};
            got = true;
        },
        Qt::DirectConnection);
    timer.start();
    task->start();
    if (cancelAfterStart)
        task->cancel();
    // Waited for on the thread itself: a signal spy's wait misses an end
    // that came before the wait began, as a quick count's can.
    EXPECT_TRUE(task->wait(5000));
    delete task;
    return got;
}

TEST(PartitionPreview, CountsWhatThePartitionWouldShow)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    for (const char *name :
         {"plan.pdf", "plan.docx", "Plan-old.pdf", "notes.pdf", "~$plan.docx", "plan.tmp", ".plan-hidden.pdf"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(touchFile(tmp.filePath(name)));
    }
    for (const char *name : {"plans", "Planning", "photos", ".plan-cache"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(QDir().mkpath(tmp.filePath(name)));
    }
    ASSERT_TRUE(touchFile(tmp.filePath("plans/plan-inside.pdf")));
    ASSERT_TRUE(QFile::link(tmp.filePath("plan.pdf"), tmp.filePath("plan-link.pdf")));

    QCustomsData rules;
    rules.organizeDir = tmp.path();
    rules.typeId = CustomTypeOwnList;
    rules.exts = QStringList{QStringLiteral(".pdf")};
    rules.keywords = QStringList{QStringLiteral("plan")};
    Result r;
    ASSERT_TRUE(runPreview(makeCustomsFilter(rules), &r));
    EXPECT_EQ(r.reqId, 7u);
    EXPECT_EQ(r.files, 3) << "plan.pdf, Plan-old.pdf and the link; not .docx, notes, hidden or nested";
    EXPECT_EQ(r.folders, 2) << "plans and Planning; folders skip the extension rule";
    EXPECT_FALSE(r.truncated);
    EXPECT_GE(r.afterMs, QTaskScanPartitionPreview::ReportDelayMs);

    // The extension list still holds .pdf, yet plan.docx is counted below: this type ignores the
    // list. Of eight files, the hidden one, ~$plan.docx and plan.tmp drop out, leaving five.
    rules.keywords.clear();
    rules.typeId = CustomTypeAll;
    ASSERT_TRUE(runPreview(makeCustomsFilter(rules), &r));
    EXPECT_EQ(r.files, 5) << "every visible file but the temporary ones";
    EXPECT_EQ(r.folders, 3);
}

TEST(PartitionPreview, MissingFolderAtOnceAndAbandonedCountSilent)
{
    CustomsFilter filter;
    Result r;
    ASSERT_TRUE(runPreview(filter, &r));
    EXPECT_EQ(r.files, 0);
    EXPECT_EQ(r.folders, 0);
    EXPECT_LT(r.afterMs, QTaskScanPartitionPreview::ReportDelayMs); // not held back by the report delay

    filter.organizeDir = QStringLiteral("/no/such/folder/here");
    ASSERT_TRUE(runPreview(filter, &r));
    EXPECT_EQ(r.files + r.folders, 0);

    QTemporaryDir tmp;
    ASSERT_TRUE(touchFile(tmp.filePath("a.txt")));
    filter.organizeDir = tmp.path();
    // A count over an existing folder is held back by the report delay, so the cancel arrives
    // before a result is due.
    EXPECT_FALSE(runPreview(filter, &r, true));
}

} // namespace
