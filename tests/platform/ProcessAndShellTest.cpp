/*
 * Checks how programs are started and how desktop entries become command lines. Most shell tests
 * put a recording backend in place of the real one, so a call goes through the shell functions and
 * ends as a stored program name and argument list. The backend is a shared setting, held by a
 * scope object for the length of a test. One process test uses the real backend and starts an
 * actual program.
 */
#include "platform/base/process.h"
#include "platform/shell.h"
#include "tests/support/TempInstallDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Records every start; nothing is run.
class RecordingProcesses final : public platform::ProcessBackend
{
public:
    struct Start
    {
        QString program;
        QStringList arguments;
    };
    QList<Start> starts;

    // Drops the working directory and reports success for anything, so a failure seen by a test
    // comes from the shell code and not from here. The caller may pass no pid pointer.
    bool startDetached(const QString &program, const QStringList &arguments, const QString &, qint64 *pid) override
    {
        starts.append({program, arguments});
        if (pid)
            *pid = 4242;
        return true;
    }
    QList<platform::ProcessInfo> runningProcesses() override { return {}; }
    bool terminate(qint64, bool) override { return false; }
};

// The backend is set as a plain pointer. It is withdrawn in the destructor's body, which runs
// before rec is destroyed, so no later call reaches a dead recorder.
struct BackendScope
{
    RecordingProcesses rec;
    BackendScope() { platform::setProcessBackend(&rec); }
    ~BackendScope() { platform::setProcessBackend(nullptr); }
};

} // namespace

TEST(Process, FileArgumentsNeverLookLikeOptions)
{
    // A leading dash would be read as an option by the started program. "./" keeps the meaning of
    // a relative name, while an absolute path already starts with a slash. Blanks need no quoting,
    // as arguments travel as a list.
    EXPECT_EQ(platform::fileArgument(QStringLiteral("-rf")), QStringLiteral("./-rf"));
    EXPECT_EQ(platform::fileArgument(QStringLiteral("/tmp/-x")), QStringLiteral("/tmp/-x"));
    EXPECT_EQ(platform::fileArgument(QStringLiteral("a b")), QStringLiteral("a b"));
}

TEST(Process, RealStartAndListingByExecutable)
{
    qint64 pid = 0;
    // Sleeps long enough to be still running when the list is read; it is ended below without
    // waiting for the five seconds.
    ASSERT_TRUE(platform::startDetached(QStringLiteral("/bin/sleep"), {QStringLiteral("5")}, QString(), &pid));
    ASSERT_GT(pid, 0);
    bool found = false;
    for (const platform::ProcessInfo &p : platform::processes().runningProcesses())
        found = found || p.pid == pid;
    EXPECT_TRUE(found);
    EXPECT_TRUE(platform::processes().terminate(pid, true));
    EXPECT_FALSE(platform::startDetached(QStringLiteral("/nonexistent/program")));
    EXPECT_FALSE(platform::currentExecutablePath().isEmpty());
}

TEST(Shell, DesktopExecExpansionTable)
{
    const QStringList files{QStringLiteral("/tmp/a b.txt"), QStringLiteral("/tmp/c.txt")};
    // Not a URL: a scheme starts with a letter, so this stays a file name.
    const QString optionLike = QStringLiteral("-x://y");
    // A relative name is expected as an absolute path, which also removes the leading dash.
    const QString optionLikeFile = QFileInfo(optionLike).absoluteFilePath();
    // %U and %F expand to one argument per file, %U as encoded URLs. %f takes just the first file
    // and may sit inside a word, as in --open=. %d disappears, "100%%" becomes "100%", and an
    // unclosed quote gives an empty list instead of a partial command.
    struct Case
    {
        const char *exec;
        QStringList expected;
        QStringList files = {}; // empty: the two above
    } cases[] = {
        {"gedit %U",
         {QStringLiteral("gedit"), QStringLiteral("file:///tmp/a%20b.txt"), QStringLiteral("file:///tmp/c.txt")}},
        {"gedit %f", {QStringLiteral("gedit"), QStringLiteral("/tmp/a b.txt")}},
        {"\"/opt/my app/run\" --open=%f",
         {QStringLiteral("/opt/my app/run"), QStringLiteral("--open=/tmp/a b.txt")}},
        {"viewer %F %d 100%%",
         {QStringLiteral("viewer"), QStringLiteral("/tmp/a b.txt"), QStringLiteral("/tmp/c.txt"),
          QStringLiteral("100%")}},
        {"sh -c \"echo \\\"$HOME\\\"\"",
         {QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("echo \"$HOME\"")}},
        {"broken \"quote", {}},
        {"viewer %U",
         {QStringLiteral("viewer"), QStringLiteral("https://example.org/a"),
          QUrl::fromLocalFile(optionLikeFile).toString(QUrl::FullyEncoded)},
         {QStringLiteral("https://example.org/a"), optionLike}},
        {"viewer %F", {QStringLiteral("viewer"), optionLikeFile}, {optionLike}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(platform::expandDesktopExec(QString::fromUtf8(c.exec), c.files.isEmpty() ? files : c.files),
                  c.expected)
            << c.exec;
}

TEST(Shell, OpenWithReadsTheExecLineAsTheEntryFileHasItAndStartsOncePerFileForOneFileCodes)
{
    testsupport::TempInstallDir dir;
    BackendScope scope;
    const QString a = dir.scratchPath() + QStringLiteral("/a b.txt");
    const QString b = dir.scratchPath() + QStringLiteral("/c.txt");
    const QString entry = dir.scratchPath() + QStringLiteral("/tool.desktop");
    using Commands = QList<QStringList>;
    // Exec lines are unescaped twice, first as a value of the entry file and then by the quoting
    // rules. The four backslashes after "C:" become two and then one, and \s turns into a blank
    // inside the quoted program. A comma must not split the value. %f and %u start the program
    // once per file, %F and %U once for all, and a line without a file code starts once and passes
    // no files.
    struct Case
    {
        const char *exec; // as written in the file
        QStringList files;
        Commands expected; // program and arguments of each start
    } cases[] = {
        {R"("/opt/my app/run" --x,y %F)", {a, b}, {{"/opt/my app/run", "--x,y", a, b}}},
        {R"(env WINEPREFIX="/home/u/.wine x" wine "C:\\\\Games\\\\x.exe" %U)",
         {a},
         {{"env", "WINEPREFIX=/home/u/.wine x", "wine", "C:\\Games\\x.exe",
           QUrl::fromLocalFile(a).toString(QUrl::FullyEncoded)}}},
        {R"("/opt/run\sfast" %f)", {a}, {{"/opt/run fast", a}}},
        {"viewer --open=%f", {a, b}, {{"viewer", "--open=" + a}, {"viewer", "--open=" + b}}},
        {"viewer %u",
         {a, b},
         {{"viewer", QUrl::fromLocalFile(a).toString(QUrl::FullyEncoded)},
          {"viewer", QUrl::fromLocalFile(b).toString(QUrl::FullyEncoded)}}},
        {"viewer %f %%f", {a, b}, {{"viewer", a, "%f"}, {"viewer", b, "%f"}}},
        {"viewer %i %c %k", {}, {{"viewer", "--icon", "tool-icon", "Tool", entry}}},
        {"viewer", {a, b}, {{"viewer"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.exec);
        // The entry is rewritten under the same path in each round, so its content has to be read
        // afresh at every call.
        ASSERT_TRUE(
            dir.writeFile(entry, QByteArray("[Desktop Entry]\nType=Application\nName=Tool\nIcon=tool-icon\nExec=")
                                     + c.exec + "\n"));
        // One recorder serves all rounds, and starts left from the last would be counted again.
        scope.rec.starts.clear();
        EXPECT_TRUE(platform::shellOpenWith(entry, c.files));
        Commands started;
        for (const auto &start : scope.rec.starts)
            started.append(QStringList{start.program} + start.arguments);
        EXPECT_EQ(started, c.expected);
    }
}

TEST(Shell, OpenAndOpenWithGoThroughTheProcessBackend)
{
    testsupport::TempInstallDir dir;
    BackendScope scope;
    const QString file = dir.scratchPath() + QStringLiteral("/-report.txt");
    ASSERT_TRUE(dir.writeFile(file, "x"));

    EXPECT_TRUE(platform::shellOpen(file));
    // The recorder accepts everything, so this has to fail before a start is attempted.
    EXPECT_FALSE(platform::shellOpen(dir.scratchPath() + QStringLiteral("/missing")));
    EXPECT_FALSE(platform::shellOpen(QStringLiteral("-x://y"))); // no URL, no such file: xdg-open never sees it

    // An entry given by bare file name is looked up in this folder, unlike the full path used in
    // the test above.
    const QString apps = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications");
    QDir().mkpath(apps);
    ASSERT_TRUE(dir.writeFile(apps + QStringLiteral("/viewer.desktop"),
                              "[Desktop Entry]\nType=Application\nName=Viewer\nExec=viewer --x,y %F\n"));
    EXPECT_TRUE(platform::shellOpenWith(QStringLiteral("viewer.desktop"), {file}));
    EXPECT_FALSE(platform::shellOpenWith(QStringLiteral("absent.desktop"), {file}));

    // Five calls led to two starts; the three that failed left no record. The size is asserted
    // first because at() needs valid positions.
    ASSERT_EQ(scope.rec.starts.size(), 2);
    EXPECT_EQ(scope.rec.starts.at(0).program, QStringLiteral("xdg-open"));
    // The path is absolute, so the dash in the file name needs no "./" in front.
    EXPECT_EQ(scope.rec.starts.at(0).arguments, QStringList{file});
    EXPECT_EQ(scope.rec.starts.at(1).program, QStringLiteral("viewer"));
    EXPECT_EQ(scope.rec.starts.at(1).arguments, (QStringList{QStringLiteral("--x,y"), file}));
}
