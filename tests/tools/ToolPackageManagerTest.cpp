// Opening tools through the package manager against the local server: the
// download with its progress dialog, the start of the installed program, the
// questions and messages of each outcome, and the requests made while a
// download runs.

#include "core/QLogWorker.h"
#include "tests/tools/ToolTestUtil.h"
#include "tools/QToolManager.h"
#include "tools/QToolPackageManager.h"
#include "tools/data/DotnetRuntime.h"
#include "tools/data/PackagePaths.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/frameless/QProgressMessageDialog.h"
#include "widgets/tips/QTooltipsEx.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>

using namespace tooltest;

namespace {

const QString kTitle = QStringLiteral("急救工具箱");

// Gives each test its own local server, main window and recording host, and a new package manager.
// The members go in reverse order, so the host, which points to mainWindow, is gone before the
// window is.
class ToolPackageManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isValid());
        // The manager is a singleton that remembers which tools are ready. Without the reset, a
        // tool opened by an earlier test could skip its download here.
        QToolPackageManager::resetInstanceForTests();
        host.window = &mainWindow;
    }
    void TearDown() override
    {
        // The runtime check is set for the whole process, so a test's replacement is taken out
        // again before the next test runs.
        setDotNetRuntimeCheck({});
        QToolPackageManager::resetInstanceForTests();
    }
    QToolPackageManager *manager() { return QToolPackageManager::instance(); }
    QString installed(const QString &name) const
    {
        // Uses the mapping from package names to paths that the tools code provides, so backslash
        // names such as apps\netfix\netfix need no conversion in the tests.
        return packageTargetPath(QToolPackageManager::installDir(), name);
    }
    // The served script writes its arguments and its folder to this file beside itself. The file's
    // existence is therefore the sign that the program ran.
    QString argumentsFile() const { return QFileInfo(installed(kProgram)).absolutePath() + "/arguments.txt"; }
    // Runs `act` once while the download dialog shows stage 1.
    void whileDownloading(const std::function<void()> &act)
    {
        // openTool does not return until the download has ended, but it keeps handling events
        // meanwhile. The timer fires inside that wait, so whileDownloading has to be called before
        // openTool.
        auto *poll = new QTimer(&mainWindow);
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, act] {
            QProgressMessageDialog *dialog = manager()->progressDialog();
            if (dialog && dialog->messageLabel()->text() == QStringLiteral("正在下载组件，请稍候...")) {
                // Deferred on purpose: deleting the timer at once would destroy this lambda, and
                // the copy of `act` it holds, while it is still running.
                poll->deleteLater();
                act();
            }
        });
        // Stage 1 has to last longer than one 20 ms tick to be noticed, which is what the slow
        // library is for.
        poll->start(20);
    }
    void serveSlowLibrary(int kib = 40)
    {
        // The default of 40 gives 40 * 1024 = 40960 bytes. The file takes the place of the
        // package's own shared library, so call this after addNetFixPackage.
        ServedFile slow{QByteArray(kib * 1024, 'z')};
        slow.slow = true;
        server.addFile(kSharedLib, slow);
    }

    PackageServer server;
    QWidget mainWindow;
    RecordingHost host;
};

// Records what the progress dialog shows after each report of the task:
// the reports reach the manager as queued calls, and each one is followed
// by another (the next report, or the end), so the dialog is read just
// before every call the manager receives. A poll by time would miss a stage
// as short as the deploy.
class LabelTexts : public QObject
{
public:
    struct Text
    {
        QString name;
        QString text;
    };
    // Watches the manager instance given here. After a reset of the singleton a new LabelTexts
    // would be needed.
    explicit LabelTexts(QObject *manager) { manager->installEventFilter(this); }
    const QList<Text> &texts() const { return m_texts; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Qt delivers a queued call as a MetaCall event, and a filter sees it before the receiver
        // does. The labels therefore still show the result of the previous report.
        if (event->type() == QEvent::MetaCall) {
            // The dialog is null before the download opens it and after the end closes it. Calls
            // that arrive then are not recorded.
            if (QProgressMessageDialog *dialog = QToolPackageManager::instance()->progressDialog()) {
                m_texts.append({QStringLiteral("message"), dialog->messageLabel()->text()});
                m_texts.append({QStringLiteral("target"), dialog->targetLabel()->text()});
            }
        }
        // The base class returns false, so the manager still receives the call. Returning true
        // would swallow the report and the run would stall.
        return QObject::eventFilter(watched, event);
    }

private:
    QList<Text> m_texts;
};

// Finds the title by the start of its text among all labels of the dialog. An empty string means
// that no label matched.
QString dialogTitle(QWidget *dialog)
{
    for (QLabel *label : dialog->findChildren<QLabel *>()) {
        if (label->text().startsWith(QStringLiteral("下载「")))
            return label->text();
    }
    return QString();
}

} // namespace

TEST_F(ToolPackageManagerTest, OpeningAToolDownloadsItWithProgressAndStartsIt)
{
    addNetFixPackage(server);
    serveSlowLibrary();
    QStringList messages;
    QStringList targets;
    QString title;
    // Title and visibility are read while the download runs, because the dialog no longer exists
    // once openTool has returned.
    whileDownloading([&] {
        QProgressMessageDialog *dialog = manager()->progressDialog();
        title = dialogTitle(dialog);
        EXPECT_TRUE(dialog->isVisible());
        // The picture is saved only when the variable names a folder. No check depends on it.
        const QString dir = qEnvironmentVariable("NORVO_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            dialog->grab().save(QDir(dir).filePath(QStringLiteral("tool_package_progress.png")));
    });
    // Installed before openTool, so that the first report is seen too.
    LabelTexts shown(manager());
    MessageAnswers answers(1);

    EXPECT_TRUE(manager()->openTool(kNetFix, &mainWindow, kTitle));
    // Messages are kept once each, since only their presence matters. Targets keep every reading,
    // because the last one is checked.
    for (const LabelTexts::Text &t : shown.texts()) {
        if (t.name == QLatin1String("message") && !messages.contains(t.text))
            messages << t.text;
        if (t.name == QLatin1String("target"))
            targets << t.text;
    }
    EXPECT_TRUE(answers.texts.isEmpty()) << answers.texts.join('|').toStdString();
    EXPECT_EQ(title, QStringLiteral("下载「网络修复」组件"));
    EXPECT_TRUE(messages.contains(QStringLiteral("正在下载组件，请稍候...")));
    EXPECT_TRUE(messages.contains(QStringLiteral("正在部署，请稍候...")));
    ASSERT_FALSE(targets.isEmpty());
    EXPECT_TRUE(targets.last().endsWith(QStringLiteral(".00%")) || targets.last().contains(QStringLiteral(".")))
        << targets.last().toStdString();
    EXPECT_EQ(manager()->progressDialog(), nullptr);
    EXPECT_FALSE(manager()->isBusy());
    EXPECT_GE(host.activations, 1);

    // The installed program ran with the client version, in its own folder.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(argumentsFile()); }));
    QFile recorded(argumentsFile());
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(recorded.readAll()),
              QStringLiteral("NorvoVersion=3.07.009\n") + QFileInfo(installed(kProgram)).absolutePath() + "\n");
    // The server sends bytes without a file mode, so the execute permission has to be set during
    // installation.
    EXPECT_TRUE(QFileInfo(installed(kProgram)).isExecutable());

    // A second open needs no download: the tool is known to be ready.
    QFile::remove(argumentsFile());
    // Taken before the second open, so an unchanged count shows that not even the description was
    // asked for again. The single download of the program is the one from the first open.
    const int descriptionRequests = server.descriptionRequests();
    EXPECT_TRUE(manager()->openTool(kNetFix, &mainWindow, kTitle));
    EXPECT_EQ(server.descriptionRequests(), descriptionRequests);
    EXPECT_EQ(server.downloadsOf(kProgram), 1);
    EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(argumentsFile()); }));
}

TEST_F(ToolPackageManagerTest, AToolThatNeedsANewerClientAsksToUpgrade)
{
    addNetFixPackage(server);
    // The client reports itself as 3.07.009, so a minimum of 3.08.000 is just out of its reach.
    server.setToolManifest(R"({"platform": "linux-x86_64", "minClientVersion": "3.08.000",
        "tools": [{"toolId": 4, "name": "网络修复", "entry": "apps\\netfix\\netfix", "files": ["apps\\netfix\\netfix"]}]})");
    // The order matters because host.updateChecks adds up over both rounds: it is still 0 after
    // answer 7 and becomes 1 after answer 6.
    for (const int answer : {7, 6}) {
        SCOPED_TRACE(answer);
        QToolPackageManager::resetInstanceForTests();
        MessageAnswers answers(answer);
        EXPECT_FALSE(manager()->openTool(kNetFix, &mainWindow, kTitle));
        ASSERT_EQ(answers.texts.size(), 1);
        EXPECT_EQ(answers.texts.at(0),
                  QStringLiteral("当前客户端版本较低，请升级至 3.08.000 或以上版本后再使用此工具。"));
        EXPECT_EQ(answers.flags.at(0), 0x44);
        EXPECT_EQ(answers.titles.at(0), kTitle);
        // Lets an update check that was queued rather than called directly reach the host before
        // the count is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(host.updateChecks, answer == 6 ? 1 : 0);
    }
    EXPECT_EQ(server.downloadsOf(kProgram), 0);
    EXPECT_FALSE(QFileInfo::exists(installed(kProgram)));
}

TEST_F(ToolPackageManagerTest, CancellingTheDownloadEndsItQuietly)
{
    addNetFixPackage(server);
    // 400 KiB instead of 40, so the transfer is still under way when the click arrives.
    serveSlowLibrary(400);
    whileDownloading([&] { manager()->progressDialog()->cancelButton()->click(); });
    MessageAnswers answers(1);
    EXPECT_FALSE(manager()->openTool(kNetFix, &mainWindow, kTitle));
    // The user chose to cancel, so openTool returns false without any message box.
    EXPECT_TRUE(answers.texts.isEmpty());
    EXPECT_FALSE(manager()->isBusy());
    server.stopSlowTransfers();
    EXPECT_FALSE(QFileInfo::exists(installed(kSharedLib)));
}

TEST_F(ToolPackageManagerTest, AFailedDownloadNamesTheFile)
{
    addNetFixPackage(server);
    ServedFile broken{QByteArray("resources")};
    // A file gets three attempts. Two wrong replies would still be made good by the third, so it
    // takes three to make the download fail.
    broken.wrongServes = 3;
    server.addFile(kResources, broken);
    MessageAnswers answers(1);
    EXPECT_FALSE(manager()->openTool(kNetFix, &mainWindow, kTitle));
    ASSERT_EQ(answers.texts.size(), 1);
    EXPECT_EQ(answers.texts.at(0), QStringLiteral("组件下载失败（apps\\netfix\\netfix.rcc），请检查网络后重试。"));
    EXPECT_EQ(answers.flags.at(0), 0x10);
    // The message belongs to the widget that was passed to openTool.
    EXPECT_EQ(answers.parents.at(0), &mainWindow);
}

// The caller's widget may close while its download is awaited.
TEST_F(ToolPackageManagerTest, AParentThatGoesDuringTheWaitIsNotUsedAfterIt)
{
    addNetFixPackage(server);
    serveSlowLibrary();
    ServedFile broken{QByteArray("resources")};
    // The failure forces a message box after the wait, which is the moment when a stale parent
    // pointer would be used.
    broken.wrongServes = 3;
    server.addFile(kResources, broken);
    auto *panel = new QWidget;
    QPointer<QWidget> guard(panel);
    whileDownloading([&] { delete panel; });
    MessageAnswers answers(1);
    EXPECT_FALSE(manager()->openTool(kNetFix, panel, kTitle));
    // Shows that the panel really was deleted during the wait. Without this, the null parent below
    // would prove little.
    EXPECT_TRUE(guard.isNull());
    ASSERT_EQ(answers.texts.size(), 1);
    // The box is still shown, but without a parent, since the widget it would have belonged to is
    // gone.
    EXPECT_EQ(answers.parents.at(0), nullptr);
}

TEST_F(ToolPackageManagerTest, RequestsDuringADownloadStartNothing)
{
    addNetFixPackage(server);
    serveSlowLibrary();
    // Both start as true, so the checks below also fail if the lambda never ran.
    bool sameTool = true;
    bool otherTool = true;
    int activationsBefore = 0;
    QString tip;
    whileDownloading([&] {
        activationsBefore = host.activations;
        // These calls are nested: they run on the same thread, inside the wait of the outer
        // openTool, and have to return at once instead of waiting for the download themselves.
        sameTool = manager()->openTool(kNetFix, &mainWindow, kTitle);
        otherTool = manager()->openTool(5, &mainWindow, kTitle);
        tip = QTooltipsEx::instance(2)->text();
    });
    MessageAnswers answers(1);
    EXPECT_TRUE(manager()->openTool(kNetFix, &mainWindow, kTitle));
    EXPECT_FALSE(sameTool);
    EXPECT_FALSE(otherTool);
    // The tip names the tool being downloaded, number 4, and not tool 5, which was the last one
    // asked for.
    EXPECT_EQ(tip, QStringLiteral("正在下载「网络修复」组件，请等待当前下载完成"));
    EXPECT_GT(host.activations, activationsBefore);
    // One download in total: the nested requests neither restarted the running one nor queued
    // another.
    EXPECT_EQ(server.downloadsOf(kProgram), 1);
}

TEST_F(ToolPackageManagerTest, AToolBuiltForDotNetAsksWhenTheRuntimeIsMissing)
{
    server.addFile(QStringLiteral("apps\\diskclean\\diskclean"), {recordingScript()});
    server.addFile(QStringLiteral("apps\\diskclean\\diskclean.rcc"), {QByteArray("rcc")});
    server.writeDescription();
    const struct
    {
        QString version;
        int answer;
        QString question;
    } cases[] = {
        {QString(), 6,
         QStringLiteral("未检测到 .NET Framework 4.0 或更高版本，「 磁盘清理 」无法运行。是否立即下载并安装？")},
        {QStringLiteral("4.5"), 7,
         QStringLiteral("本机 .NET Framework 4.5 环境不完整，「 磁盘清理 」无法运行。是否立即下载并修复？")},
    };
    // Both rounds report an unusable runtime and differ in the version found. An empty version
    // leads to the offer to install, while 4.5 is named in the text and leads to the offer to
    // repair.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        // The lambda refers to the current case, so it is replaced in each round and removed after
        // the loop.
        setDotNetRuntimeCheck([&c](QString *version) {
            *version = c.version;
            return false;
        });
        // The host's counter runs on over the rounds, so each one compares with its own starting
        // value: answer 6 adds one download, answer 7 none.
        const int downloadsBefore = host.dotnetDownloads;
        MessageAnswers answers(c.answer);
        EXPECT_FALSE(manager()->openTool(2, &mainWindow, kTitle));
        ASSERT_EQ(answers.texts.size(), 1);
        EXPECT_EQ(answers.texts.at(0), c.question);
        EXPECT_EQ(answers.flags.at(0), 0x34);
        EXPECT_EQ(host.dotnetDownloads - downloadsBefore, c.answer == 6 ? 1 : 0);
    }
    // Here the runtime check answers "present": the tool starts.
    setDotNetRuntimeCheck({});
    EXPECT_TRUE(manager()->openTool(2, &mainWindow, kTitle));
}

// A program that changed after it was installed is not started.
TEST_F(ToolPackageManagerTest, AProgramThatNoLongerMatchesItsMd5IsNotStarted)
{
    addNetFixPackage(server);
    // Lives through both opens, so the single text expected at the end also shows that the first
    // open raised no message.
    MessageAnswers answers(1);
    ASSERT_TRUE(manager()->openTool(kNetFix, &mainWindow, kTitle));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(argumentsFile()); }));
    // With the first run's file gone, a new one could only come from a second start.
    QFile::remove(argumentsFile());
    // The changed program replaces the file instead of growing it: the shell
    // of the first start may still be reading the old one, and would run a
    // line added to it.
    const QString path = installed(kProgram);
    QFile original(path);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    // The added line changes the MD5 but leaves a script that works. If it were started, it would
    // create arguments.txt.
    const QByteArray changed = original.readAll() + "touch \"$(dirname \"$0\")/arguments.txt\"\n";
    original.close();
    QFile program(path + ".new");
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.write(changed);
    program.close();
    // Keeps the execute permission, so that the refusal can only be due to the changed content.
    ASSERT_TRUE(program.setPermissions(QFile(path).permissions()));
    // The system's rename replaces an existing target in one step, whereas QFile::rename refuses
    // when the target exists.
    ASSERT_EQ(::rename(QFile::encodeName(path + ".new").constData(), QFile::encodeName(path).constData()), 0);

    EXPECT_FALSE(manager()->openTool(kNetFix, &mainWindow, kTitle));
    ASSERT_EQ(answers.texts.size(), 1);
    EXPECT_EQ(answers.texts.at(0), QStringLiteral("打开「 网络修复 」失败。"));
    // A start that must not happen cannot be waited for, so a wrongly started script gets 300 ms
    // to leave its file.
    QThread::msleep(300);
    EXPECT_FALSE(QFileInfo::exists(argumentsFile()));
}

TEST_F(ToolPackageManagerTest, UsageEventsOfOpeningAndFetching)
{
    addNetFixPackage(server);
    serveSlowLibrary();
    // Runs before openTool, so that the events recorded during the call can be sent to the server.
    QLogWorker::instance()->startThread();
    whileDownloading([&] { manager()->progressDialog()->cancelButton()->click(); });
    EXPECT_FALSE(manager()->openTool(kNetFix, &mainWindow, kTitle));
    server.stopSlowTransfers();
    EXPECT_TRUE(waitUntil([&] { return server.events().size() >= 2; }));
    QLogWorker::instance()->stopThread();
    // Copied after the worker has stopped. The wait above accepts two or more events, and the
    // exact count here catches a surplus one.
    const QList<QJsonObject> events = server.events();
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events.at(0).value("eventId").toInt(), 106000);
    EXPECT_EQ(events.at(0).value("context").toObject().value("comment").toString(),
              QStringLiteral("高级工具-网络修复"));
    // The second event tells how the fetch ended. A cancel is reported with ret -1 and the reason
    // in the comment, although the task's own result for a cancel is -99.
    EXPECT_EQ(events.at(1).value("eventId").toInt(), 102101);
    EXPECT_EQ(events.at(1).value("context").toObject().value("ret").toInt(), -1);
    EXPECT_EQ(events.at(1).value("context").toObject().value("comment").toString(),
              QStringLiteral("clientid:4,name:网络修复,reason:userCanceled"));
}
