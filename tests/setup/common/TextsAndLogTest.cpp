// String bundles and the updater's log.

#include "SkinFixture.h"

#include "setup/common/UpdateLog.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <sys/stat.h>

// Checks the two shared helpers of the setup programs: the string table that turns a bundle's XML
// into texts by id, and the log that writes one stamped line per message. The lookup tests open a
// SkinScope for one program and then ask GetLangString, while the parse rules are tested on raw
// bytes through StringTable directly. Both helpers are process-wide instances, so a test that
// changes one puts it back: the table is reset, the log is closed. The log tests open it in a
// folder, write, close, and then judge the file on disk.
TEST(SetupTexts, BundleLookupsTrimAndMissAsEmpty)
{
    SkinScope scope(SetupProgram::Uninstaller);
    EXPECT_EQ(GetLangString(QStringLiteral("ClientName")), QStringLiteral("诺沃宝盒"));
    EXPECT_EQ(GetLangString(QStringLiteral("UNINT_FAILED_MESSAGEBOX_TEXT")),
              QStringLiteral("读取安装信息失败，您可以手动删除安装文件！"));
    EXPECT_EQ(GetLangString(QStringLiteral("QUIT_WARNING_MESSAGEBOX_OK")), QStringLiteral("卸载"));
    EXPECT_EQ(GetLangString(QStringLiteral("NoSuchId")), QString());
    EXPECT_EQ(GetLangString(QString()), QString());
    EXPECT_TRUE(LoadLangBundle());
}

TEST(SetupTexts, UpdaterBundleHoldsEveryIdOfItsTable)
{
    SkinScope scope(SetupProgram::Updater);
    // Pairs of id and text, both UTF-8. Texts are compared as stored, so the %d of
    // cmd_open_failed_d must come back unformatted.
    const char *const table[][2] = {
        {"box_newest_version", "当前已是最新版本！"},
        {"box_get_config_failed", "获取配置文件失败！"},
        {"box_title_get_config_failed", "获取配置文件"},
        {"box_update_failed_goto_offical_site", "更新失败，请至官网下载最新安装包！"},
        {"box_exit_reboot", "退出诺沃宝盒失败，请重启电脑后重试！"},
        {"box_close_tool", "继续更新会强行退出正在运行的诺沃宝盒，您确定要更新吗？"},
        {"box_damaged_journal", "上次的更新记录已损坏，已另存，更新继续。"},
        {"ok", "确定"},
        {"cancel", "取消"},
        {"update", "更新"},
        {"retry", "重试"},
        {"goto_offical_site", "去官网"},
        {"start_it_now", "立即体验"},
        {"cmd_open_failed_d", "启动程序失败,错误码:(%d)"},
    };
    for (const auto &row : table)
        EXPECT_EQ(GetLangString(QString::fromUtf8(row[0])), QString::fromUtf8(row[1])) << row[0];
}

TEST(SetupTexts, ParseRules)
{
    // A later duplicate wins, a String without id has the empty key, white
    // space is kept in the map and trimmed on lookup.
    const QByteArray bundle =
        "\xEF\xBB\xBF<StringBundle><String id=\"a\">one</String><String id=\"a\">\n\t two \r\n</String>"
        "<String>nameless</String><Other id=\"b\">x</Other></StringBundle>";
    // The input starts with a UTF-8 byte order mark, which must not stop the parse.
    const auto map = StringTable::Parse(bundle);
    // (XML line ends arrive as line feeds)
    EXPECT_EQ(map.value(QStringLiteral("a")), QStringLiteral("\n\t two \n"));
    EXPECT_EQ(StringTable::Trim(map.value(QStringLiteral("a"))), QStringLiteral("two"));
    EXPECT_EQ(map.value(QString()), QStringLiteral("nameless"));
    EXPECT_FALSE(map.contains(QStringLiteral("b")));
    // Malformed XML gives an empty map, not the entries read before the error: "a" is dropped
    // although its text was seen.
    EXPECT_TRUE(StringTable::Parse("<StringBundle><String id=\"a\">broken").isEmpty());
    EXPECT_EQ(StringTable::Trim(QStringLiteral(" \f\v x y \t")), QStringLiteral("x y"));

    // A bundle that cannot be read gives empty texts.
    StringTable::instance().Reset();
    // The Reset before this drops texts that an earlier test may have loaded; otherwise the lookup
    // of "ok" could succeed from them and hide the failed load.
    EXPECT_FALSE(StringTable::instance().Load(QStringLiteral(":/no/such/bundle.xml")));
    EXPECT_EQ(StringTable::instance().Get(QStringLiteral("ok")), QString());
    StringTable::instance().Reset();
}

TEST(UpdateLogTest, LineFormat)
{
    const QDateTime early(QDate(2026, 3, 5), QTime(9, 7, 4, 31));
    const QDateTime late(QDate(2026, 3, 5), QTime(9, 7, 4, 250));
    // Milliseconds are padded to two digits, not three: 5 becomes 05, 31 stays 31 and 250 stays
    // 250. A parser of the log must accept both widths.
    EXPECT_EQ(UpdateLog::formatLine(early, 0, "abc"), QByteArray("20260305-090704-31: abc\n"));
    EXPECT_EQ(UpdateLog::formatLine(late, 0, "abc"), QByteArray("20260305-090704-250: abc\n"));
    EXPECT_EQ(UpdateLog::formatLine(early, 1, "abc"), QByteArray("20260305-090704-31: [ERROR]abc\n"));
    EXPECT_EQ(UpdateLog::formatLine(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 5)), 0, ""),
              QByteArray("20261231-235959-05: \n"));
    // A message that ends in a line end of its own still makes one line.
    for (const char *text : {"abc\n", "abc\r\n", "abc\n\r\n"})
        EXPECT_EQ(UpdateLog::formatLine(early, 0, text), QByteArray("20260305-090704-31: abc\n")) << text;
}

// What an update did is the user's alone, whatever the umask.
TEST(UpdateLogTest, TheLogIsReadableByItsUserAlone)
{
    QTemporaryDir dir;
    // With 022 a plainly created file would be readable by group and others, so only a mode set by
    // the log itself can pass. The umask belongs to the whole process and is restored before the
    // assertion, which may leave the test early.
    const mode_t savedMask = ::umask(022);
    UpdateLog &log = UpdateLog::instance();
    const bool opened = log.openIn(dir.path());
    ::umask(savedMask);
    ASSERT_TRUE(opened);
    const QString name = log.fileName();
    log.close();
    // Qt also reports the rights of the current user as the User flags; they are masked out so
    // that only owner, group and others are compared.
    EXPECT_EQ(QFileInfo(name).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner);
}

TEST(UpdateLogTest, StartsEmptyCutsLongMessagesAndKeepsLinesWhole)
{
    QTemporaryDir dir;
    const QString cache = dir.filePath(QStringLiteral("cache"));
    {
        QDir().mkpath(cache);
        QFile old(cache + QStringLiteral("/updater.log"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("left over from the last run\r\n");
    }
    UpdateLog &log = UpdateLog::instance();
    ASSERT_TRUE(log.openIn(cache));
    log.write(0, "arg%d: %s", 0, "/replace");
    // 2000 characters exceed what one message may hold; the check below expects 1023 of them after
    // the 7 characters of "[ERROR]".
    log.write(1, "%s", QByteArray(2000, 'x').constData());
    QList<QThread *> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop changes it while the threads run; the log is
        // shared by reference, which is the point of the test.
        threads.append(QThread::create([t, &log] {
            for (int i = 0; i < 50; ++i)
                log.write(0, "thread %d line %d", t, i);
        }));
        threads.last()->start();
    }
    // Every thread must have ended before it is deleted and before the log is closed and counted.
    for (QThread *t : threads) {
        t->wait();
        delete t;
    }
    const QString name = log.fileName();
    log.close();
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), 2 + 200 + 1); // the last split part is empty
    EXPECT_TRUE(lines[0].endsWith(": arg0: /replace"));
    EXPECT_FALSE(lines[0].contains("left over"));
    const int tag = lines[1].indexOf("[ERROR]");
    ASSERT_GT(tag, 0);
    EXPECT_EQ(lines[1].size() - tag - 7, 1023);
    // The anchors make a line fail if another thread's text is mixed into it. The order of lines
    // between threads is not fixed, so only their shape is checked.
    static const QRegularExpression re(QStringLiteral("^\\d{8}-\\d{6}-\\d{2,3}: thread \\d line \\d+$"));
    for (int i = 2; i < 202; ++i)
        EXPECT_TRUE(re.match(QString::fromLatin1(lines[i])).hasMatch()) << lines[i].constData();
}

TEST(UpdateLogTest, KeepsThePreviousRunOnly)
{
    QTemporaryDir dir;
    const QString state = dir.filePath(QStringLiteral("state/norvo")); // parents missing too
    UpdateLog &log = UpdateLog::instance();
    // Each open moves the last run's file to updater.log.old, replacing the one there: after the
    // third, "third" is current, "second" is old and "first" is gone.
    for (const char *run : {"first", "second", "third"}) {
        ASSERT_TRUE(log.openIn(state)) << run;
        log.write(0, "%s", run);
        log.close();
    }
    QFile current(state + QStringLiteral("/updater.log"));
    QFile previous(state + QStringLiteral("/updater.log.old"));
    ASSERT_TRUE(current.open(QIODevice::ReadOnly));
    ASSERT_TRUE(previous.open(QIODevice::ReadOnly));
    const QByteArray now = current.readAll();
    const QByteArray before = previous.readAll();
    EXPECT_TRUE(now.endsWith(": third\n")) << now.constData();
    EXPECT_TRUE(before.endsWith(": second\n")) << before.constData();
    EXPECT_FALSE(before.contains("first"));
    EXPECT_EQ(QDir(state).entryList(QDir::Files).size(), 2);
}

TEST(UpdateLogTest, AFolderThatCannotBeMadeMakesWritesNoOps)
{
    UpdateLog &log = UpdateLog::instance();
    // Folders cannot be created below /proc, even by root, so this open fails whoever runs the
    // test. The write and close that follow must then be harmless.
    EXPECT_FALSE(log.openIn(QStringLiteral("/proc/no/such/folder")));
    log.write(0, "nothing");
    EXPECT_TRUE(log.fileName().isEmpty());
    log.close();
}
