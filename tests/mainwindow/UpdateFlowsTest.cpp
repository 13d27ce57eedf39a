// The update-check results, the auto-shutdown notice and the .NET request.
#include "tests/mainwindow/MainWindowFixture.h"

#include "account/QDialogUpdate.h"
#include "account/QUpdateManager.h"
#include "mainwindow/QMainNaviBar.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/QPushButtonLw.h"
#include "widgets/QStyleImageButton.h"
#include "widgets/frameless/QProgressMessageDialog.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

namespace {

using UpdateFlows = MainWindowTest;
using Outcome = MainWindow::UpdateOutcome;

} // namespace

// Tests updates at three levels: the plain decision function, the window's slot fed with made-up
// results, and whole checks and downloads against a local HTTP server. In the last, the server
// hands out a check reply, a release description and a package, while two flags let the test hold
// or fail the download. Dialog and message hooks play the user, and the fixture's process recorder
// shows whether the updater was started. The update manager is shared by all tests here, so its
// flags are set before use and the download fixture clears them again afterwards.
TEST(UpdateOutcome, DecisionTable)
{
    const struct
    {
        // In the rows, ret is the result of the check, negative on failure; kind is 0 when nothing
        // was found; mode is 0 for an automatic check and 1 for one the user asked for.
        int ret, kind, mode;
        bool cancelled, promptAllowed;
        Outcome outcome;
    } cases[] = {
        {-1, 0, 0, false, true, Outcome::Silent},     // an automatic check fails silently
        {-1, 0, 1, false, true, Outcome::FailureBox}, // a user check reports its failure
        {-1, 0, 1, true, true, Outcome::Silent},      // ... unless its dialog was closed
        {0, 0, 0, false, true, Outcome::Silent},
        {0, 0, 1, false, true, Outcome::LatestBox},
        {0, 0, 1, true, true, Outcome::Silent},
        {0, 1, 0, false, true, Outcome::Prompt},    // the first automatic find prompts
        {0, 1, 0, false, false, Outcome::MarkOnly}, // later automatic ones only mark
        {0, 1, 1, false, false, Outcome::Prompt},   // a user check always prompts
        {0, 2, 1, true, true, Outcome::MarkOnly},   // closed dialog: only the mark
    };
    for (const auto &c : cases) {
        // Names the row in a failure message, as all rows share one expectation.
        SCOPED_TRACE(testing::Message()
                     << c.ret << " " << c.kind << " " << c.mode << " " << c.cancelled << " " << c.promptAllowed);
        EXPECT_EQ(MainWindow::updateOutcome(c.ret, c.kind, c.mode, c.cancelled, c.promptAllowed), c.outcome);
    }
}

TEST(UpdateOutcome, AutoShutdownNotice)
{
    // 90500 ms is 90 whole seconds, so 1 minute 30; the half second is dropped.
    EXPECT_EQ(MainWindow::autoShutdownNotice(0, 2, 90500), QStringLiteral("您的电脑将在1分30秒后自动关机"));
    // Exactly 120 seconds leaves no rest, and the seconds part is left out instead of reading 0.
    EXPECT_EQ(MainWindow::autoShutdownNotice(0, 2, 120000), QStringLiteral("您的电脑将在2分钟后自动关机"));
    // A first value of 5 adds the word for idle time, and a second value of 3 names locking the
    // screen instead of shutting down.
    EXPECT_EQ(MainWindow::autoShutdownNotice(5, 3, 61000), QStringLiteral("您的电脑将在空闲1分1秒后自动锁屏"));
    // A second value of 0 has no action word, so the sentence ends early; a first value of 9 adds
    // no idle wording.
    EXPECT_EQ(MainWindow::autoShutdownNotice(9, 0, 60000), QStringLiteral("您的电脑将在1分钟后自动"));
}

TEST_F(UpdateFlows, ResultsReachTheUserAsTheTableSays)
{
    MainWindow window;
    QUpdateManager *updates = QUpdateManager::instance();
    updates->mode = 0;
    window.slotUpdateCheckResult(-1);
    EXPECT_TRUE(messages.isEmpty());
    updates->mode = 1;
    // A code other than -1 shows that the box prints the value it was given.
    window.slotUpdateCheckResult(-7);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].text, QStringLiteral("检查更新失败，错误码：-7。"));

    updates->mode = 0;
    updates->updateState = 1;
    updates->currentRecord.title = QStringLiteral("3.08.001");
    // A found release is shown in the update dialog; the user says "later".
    QStringList shown;
    dialogAnswer = [&](QDialogEx *dialog) {
        if (auto *update = qobject_cast<QDialogUpdate *>(dialog))
            shown << update->titleLabel()->text();
        return int(QDialogEx::ResultClosed);
    };
    window.slotUpdateCheckResult(0);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0], QStringLiteral("3.08.001"));
    // Still just the failure box from before: a found release uses the update dialog, not a
    // message box.
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(window.naviBar()->versionButton()->imageStyle()->badgeShown);
    EXPECT_EQ(window.naviBar()->versionButton()->imageStyle()->badgeCount, -1);
    // A second automatic find prompts no more; a user check does.
    window.slotUpdateCheckResult(0);
    // The first automatic find used up the prompt, so this one gives MarkOnly; mode 1 below
    // prompts regardless.
    EXPECT_EQ(shown.size(), 1);
    updates->mode = 1;
    window.slotUpdateCheckResult(0);
    EXPECT_EQ(shown.size(), 2);
    // The hook refers to the local list `shown`, so it is removed once the dialogs are done.
    dialogAnswer = nullptr;

    window.startDotnetDownload();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[1].text, QStringLiteral("本系统无需安装 .Net Framework，工具可直接运行。"));
}

namespace {

// The same bytes are written to the install folder and hashed into the release description, so the
// installed updater already matches and its unusable URL is not needed.
const QByteArray kUpdater = "#!/bin/sh\necho updater\n";
// 65536 equal bytes; the description's size and MD5 are computed from this constant and so stay in
// step with it.
const QByteArray kPackage(64 * 1024, 'p');

QByteArray md5Hex(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

// The main window against an API host that has a release of one file,
// "pack.dat": its download waits while `m_holdDownload` is set and fails
// (404) while `m_missingPackage` is.
class UpdateDownloads : public MainWindowTest
{
protected:
    // The handlers run on the server's threads, not the test's. They ask for the base URL on each
    // request, so adding the routes does not depend on the address being known.
    void addRoutes(httplib::Server &server) override
    {
        // First stage of a check: the reply carries no release data itself, only the address of
        // the description.
        server.Get("/client/update", [this](const httplib::Request &, httplib::Response &res) {
            res.set_content("{\"code\":0,\"data\":{\"xml\":\"" + m_server.baseUrl().toStdString()
                                + "/desc.xml\",\"must\":0}}",
                            "application/json");
        });
        server.Get("/desc.xml", [this](const httplib::Request &, httplib::Response &res) {
            const QByteArray url = m_server.baseUrl().toUtf8() + "/files/pack.dat";
            const QByteArray xml =
                "<?xml version=\"1.0\" encoding=\"utf-8\"?><config><appid>norvo</appid><version>3.08.001"
                "</version><forceupdate>0</forceupdate><updater><name>updater</name><md5>"
                + md5Hex(kUpdater) + "</md5><url>https://127.0.0.1/none</url></updater><file><url>" + url
                + "</url><name>pack.dat</name><md5>" + md5Hex(kPackage) + "</md5><size>"
                + QByteArray::number(kPackage.size()) + "</size></file></config>";
            res.set_content(xml.toStdString(), "text/xml");
        });
        server.Get("/files/pack.dat", [this](const httplib::Request &, httplib::Response &res) {
            // Waits at most 4000 times 5 ms, about 20 seconds, so a test that stops early cannot
            // block the server thread for good.
            for (int i = 0; i < 4000 && m_holdDownload.load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // Read after the hold, so a test could still decide the outcome while the download
            // waits.
            if (m_missingPackage) {
                res.status = 404;
                return;
            }
            res.set_content(kPackage.toStdString(), "application/octet-stream");
        });
    }

    void SetUp() override
    {
        MainWindowTest::SetUp();
        // A skip here leaves out the test body, but TearDown still runs and has to cope with a
        // half-prepared fixture.
        if (!QFileInfo(MainWindow::updaterPath()).isFile())
            GTEST_SKIP() << "the updater is not built";
        m_scope.dir.writeFile(QStringLiteral("updater"), kUpdater);
        m_scope.dir.writeFile(QStringLiteral("config/app_manifest_x86.json"),
                              "{\"schemaVersion\":1,\"manifestVersion\":\"99.0.0\",\"files\":[\"pack.dat\"]}");
        // An earlier test may have left these set, and a finished or cancelled download would
        // change the course of the next check.
        QUpdateManager *updates = QUpdateManager::instance();
        updates->downloadDone = false;
        updates->backgroundDownload = false;
        updates->userCancelled = false;
    }

    void TearDown() override
    {
        // The order matters: the held request is released first, then the download is told to
        // stop, and the flags are cleared only once the manager is idle, since work still running
        // could set them again. The base fixture goes last.
        m_holdDownload = false;
        QUpdateManager *updates = QUpdateManager::instance();
        Q_EMIT updates->sigExitDownload();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !updates->downloading && !updates->checking; }, 20000));
        updates->downloadDone = false;
        updates->backgroundDownload = false;
        updates->userCancelled = false;
        updates->updateState = 0;
        MainWindowTest::TearDown();
    }

    // Starts of other programs are ignored, so the tests can count updater launches exactly.
    QList<testsupport::ProcessRecorder::Start> updaterStarts() const
    {
        QList<testsupport::ProcessRecorder::Start> out;
        for (const auto &start : m_processes.starts) {
            if (start.program == MainWindow::updaterPath())
                out << start;
        }
        return out;
    }

    // Written by the test's thread and read by the server's, hence atomic.
    std::atomic<bool> m_holdDownload{false};
    std::atomic<bool> m_missingPackage{false};
};

// Finds the download's dialog by its background button, passing over progress dialogs without one
// and those hidden in the background. Null means it is not up yet, which the callers poll for.
QProgressMessageDialog *downloadDialog(MainWindow &window)
{
    for (QProgressMessageDialog *dialog : window.findChildren<QProgressMessageDialog *>()) {
        if (dialog->isVisible() && dialog->backgroundButton())
            return dialog;
    }
    return nullptr;
}

} // namespace

TEST_F(UpdateDownloads, UpdateNowWhileTheDownloadRunsStartsTheUpdaterOnceItEnds)
{
    MainWindow window;
    QUpdateManager *updates = QUpdateManager::instance();
    // Held before the check starts, so the download cannot finish before the test has looked at
    // its dialog.
    m_holdDownload = true;
    int offered = 0;
    dialogAnswer = [&](QDialogEx *dialog) {
        if (qobject_cast<QDialogUpdate *>(dialog))
            ++offered;
        return 0; // "立即更新"
    };
    Q_EMIT window.sigMainTask(QMainTask{1, 0, -1, -1});
    ASSERT_TRUE(QTest::qWaitFor([&] { return downloadDialog(window) != nullptr; }, 20000));
    EXPECT_EQ(offered, 1);
    EXPECT_TRUE(updates->downloading);
    EXPECT_TRUE(updaterStarts().isEmpty()) << "not before the package is whole";

    m_holdDownload = false;
    // Waiting for both conditions makes sure the launch is seen after the download has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !updaterStarts().isEmpty() && !updates->downloading; }, 20000));
    settle();
    // Counted after the events have settled, so that a second launch would be noticed too.
    EXPECT_EQ(updaterStarts().size(), 1);
    EXPECT_TRUE(window.isQuitting());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(UpdateDownloads, CancelAfterABackgroundDownloadKeepsThePackageForLater)
{
    MainWindow window;
    QUpdateManager *updates = QUpdateManager::instance();
    m_holdDownload = true;
    dialogAnswer = [](QDialogEx *) { return 0; };
    Q_EMIT window.sigMainTask(QMainTask{1, 0, -1, -1});
    ASSERT_TRUE(QTest::qWaitFor([&] { return downloadDialog(window) != nullptr; }, 20000));
    downloadDialog(window)->backgroundButton()->click();
    EXPECT_TRUE(updates->backgroundDownload);

    // Set before the download is released, because the question box opens as soon as the package
    // is complete.
    messageAnswer = 7; // "取消"
    m_holdDownload = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.isEmpty() && !updates->downloading; }, 20000));
    settle();
    EXPECT_EQ(messages.first().text, QStringLiteral("更新包已在后台下载完成，是否立即更新？"));
    EXPECT_TRUE(updaterStarts().isEmpty());
    EXPECT_FALSE(window.isQuitting());
    // This flag survives the refusal and lets the later check go to the updater without another
    // download.
    EXPECT_TRUE(updates->downloadDone);

    // A later check finds the package there and updates from it.
    Q_EMIT window.sigMainTask(QMainTask{1, 0, -1, -1});
    // The dialog hook still answers 0, so the offer is accepted; the server's hold is already off.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !updaterStarts().isEmpty(); }, 20000));
    EXPECT_EQ(updaterStarts().size(), 1);
    EXPECT_TRUE(window.isQuitting());
}

TEST_F(UpdateDownloads, UpdateNowAfterAFailedDownloadSaysItFailed)
{
    MainWindow window;
    QUpdateManager *updates = QUpdateManager::instance();
    m_missingPackage = true;
    // The automatic check's prompt stays open until its download failed.
    bool waited = false;
    dialogAnswer = [&](QDialogEx *dialog) {
        // Waiting inside the answer keeps the prompt open while events go on, so the download
        // fails before the user's choice is returned.
        if (qobject_cast<QDialogUpdate *>(dialog))
            waited = QTest::qWaitFor([&] { return !updates->downloading; }, 30000);
        return 0;
    };
    updates->startCheck(0);
    // Longer than the 30 seconds allowed inside the prompt, so the outer wait does not give up
    // first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.isEmpty(); }, 40000));
    // True only if the prompt appeared and the download ended within its wait.
    EXPECT_TRUE(waited);
    EXPECT_FALSE(updates->downloadDone);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first().title, QStringLiteral("下载更新"));
    EXPECT_EQ(messages.first().text, QStringLiteral("下载失败，错误码：-1"));
    EXPECT_EQ(messages.first().flags, 0x10);
    EXPECT_TRUE(updaterStarts().isEmpty());
    EXPECT_FALSE(window.isQuitting());
}

TEST_F(UpdateDownloads, APackagedInstallIsToldOfEachReleaseOnce)
{
    // The install folder as a system package leaves it.
    const QString install = m_scope.dir.path();
    // Removes write permission even for the owner. It has to come after SetUp, which writes the
    // updater and the manifest into this folder.
    ASSERT_TRUE(QFile::setPermissions(install, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup
                                                   | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    int offered = 0;
    dialogAnswer = [&](QDialogEx *dialog) {
        if (qobject_cast<QDialogUpdate *>(dialog))
            ++offered;
        return -1; // "以后再说"
    };
    QUpdateManager *updates = QUpdateManager::instance();
    // Two starts of the program, each with its automatic check.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        MainWindow window;
        // Clears the once-per-run memory of the prompt, as a new process would, so only the saved
        // notice can hold back the second offer.
        MainWindow::resetUpdatePromptForTests();
        // Created before the check starts, so the result cannot slip past it.
        QSignalSpy results(updates, &QUpdateManager::sigUpdateCheckResult);
        updates->startCheck(0);
        ASSERT_TRUE(results.wait(20000));
        settle();
        // The mark has to appear on both starts, although the dialog is offered on the first
        // alone.
        EXPECT_TRUE(window.naviBar()->versionButton()->imageStyle()->badgeShown);
    }
    // Makes the folder writable again so that it can be cleaned up.
    QFile::setPermissions(install, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(offered, 1);
    // The saved notice is the release's version from the description, so a release with another
    // version would be offered again.
    EXPECT_EQ(QSettingManager::instance()->packagedUpdateNotice(), QStringLiteral("3.08.001"));
}
