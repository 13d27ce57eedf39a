/*
 * Runs the update check against a local HTTPS host and a throw-away install folder, and exercises
 * the parsing and download task on its own. The check tests build an UpdateServer first, put files
 * and a manifest into its folder, set the replies and then call runCheck(). That call returns at
 * the result signal, while a download may still go on, so later states are awaited with waitFor().
 * QUpdateManager is one shared instance whose fields carry over from test to test. The task tests
 * skip it: they go from loadDescription() to parseUpdateConfig() and, where files are fetched, to
 * downloadFiles(), in that order.
 */
#include "account/QTaskUpdate.h"
#include "account/QUpdateManager.h"
#include "core/Crypto.h"
#include "tests/account/UpdateServer.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <thread>

namespace {

// Stands for the current updater. Where these bytes are installed and the description names their
// MD5, the check has no updater to fetch and goes straight on to the files.
const QByteArray kUpdater = "#!/bin/sh\necho updater v2\n";

// A `file` element.
QByteArray fileXml(const QByteArray &name, const QString &url, const QByteArray &md5, qint64 size,
                   const QByteArray &extra = QByteArray())
{
    // The values go in without XML escaping, so names and URLs must not contain & or <. `extra`
    // lands inside the element after the size; the archive cases pass their <unzip> list there.
    return "<file><url>" + url.toUtf8() + "</url><name>" + name + "</name><md5>" + md5 + "</md5><size>"
           + QByteArray::number(size) + "</size>" + extra + "</file>";
}

QByteArray descriptionXml(const QByteArray &version, const QByteArray &body, const QByteArray &updaterMd5)
{
    // The updater's URL is a fixed placeholder. Tests that want the updater fetched replace that
    // exact text with an address of the test server, so changing it here means changing those
    // replacements as well.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><config><appid>norvo</appid><version>" + version
           + "</version><forceupdate>0</forceupdate><updater><name>updater</name><md5>" + updaterMd5
           + "</md5><url>https://127.0.0.1/none</url></updater>" + body + "</config>";
}

QByteArray note(const QByteArray &ver, const QByteArray &text)
{
    // The `ver` attribute and the version in the title line of `text` are independent, which lets
    // a test make the two disagree.
    return "<version ver=\"" + ver + "\">" + text + "</version>";
}

// The manifest below config/ that limits the update to `files`.
void writeManifest(testsupport::TempInstallDir &dir, const QStringList &files)
{
    // Backslashes are doubled for JSON: the name sub\added.dat is written as sub\\added.dat and
    // reads back with one. The separator comes before each name but the first, so an empty list
    // gives a valid empty array.
    QByteArray list;
    for (const QString &f : files)
        list += (list.isEmpty() ? "\"" : ",\"") + f.toUtf8().replace("\\", "\\\\") + "\"";
    dir.writeFile(QStringLiteral("config/app_manifest_x86.json"),
                  "{\"schemaVersion\":1,\"manifestVersion\":\"99.0.0\",\"files\":[" + list + "]}");
}

int runCheck(int mode = 1)
{
    // The spy exists before the check starts, so no result is missed. wait() counts only signals
    // that arrive while it waits, hence this relies on startCheck() reporting later and not inside
    // the call. A timeout returns 1, which differs from the 0 and the negative codes the tests
    // expect.
    QUpdateManager *updates = QUpdateManager::instance();
    QSignalSpy results(updates, &QUpdateManager::sigUpdateCheckResult);
    updates->startCheck(mode);
    if (!results.wait(20000))
        return 1;
    return results.first().first().toInt();
}

QStringList filesBelow(const QString &folder)
{
    // QDirIterator gives no fixed order, so the paths are sorted before they are compared with a
    // literal list. They are relative to `folder` and use forward slashes; hidden files are left
    // out by the filter.
    QStringList out;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

bool waitFor(const std::function<bool()> &done, int ms = 20000)
{
    // qWait() keeps the event loop running between the polls, so queued signals from other threads
    // are delivered meanwhile. `done` is called many times and must have no side effects. The last
    // call decides, so a condition that comes true just at the deadline still counts.
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QTest::qWait(20);
    return done();
}

} // namespace

TEST(UpdateCheck, FailuresGiveTheirCodesAndLeaveTheRecordsAlone)
{
    UpdateServer server;
    ASSERT_TRUE(server.isValid());
    server.dir().writeFile(QStringLiteral("updater"), kUpdater);
    // A description that would pass, used by the cases whose fault lies in the reply, so nothing
    // else can cause their code.
    const QByteArray good = descriptionXml("3.08.001", "", UpdateServer::md5(kUpdater));
    const QByteArray noUpdater = "<config><version>3.08.001</version></config>";
    // An unfinished reply: the cases append an address and close the string and both objects
    // themselves.
    const QByteArray descAt = "{\"code\":0,\"data\":{\"xml\":\"";
    // The codes follow the stages of a check: transport, JSON, the server's own code, the
    // description, the updater. Everything wrong with the description shares -4, whether its
    // address is absent, is not https, names another host, or leads to text without a config root.
    struct Case
    {
        const char *what;
        int status;
        QByteArray body;
        QByteArray description;
        int expected;
    } cases[] = {
        {"status 500", 500, server.defaultCheckBody(0), good, -1},
        {"no JSON", 200, "<html>", good, -2},
        {"server code", 200, "{\"code\":7,\"message\":\"no\"}", good, -3},
        {"no address", 200, "{\"code\":0,\"data\":{}}", good, -4},
        {"not XML", 200, server.defaultCheckBody(0), "no xml at all", -4},
        {"no config root", 200, server.defaultCheckBody(0), "<other/>", -4},
        {"plain http", 200, descAt + server.url("/desc.xml").replace("https:", "http:").toUtf8() + "\"}}", good,
         -4},
        {"another host", 200, descAt + "https://example.invalid/desc.xml\"}}", good, -4},
        {"no updater", 200, server.defaultCheckBody(0), noUpdater, -5},
    };
    QUpdateManager *updates = QUpdateManager::instance();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Removed in each round, so a file found below was written by this case and not by an
        // earlier test.
        QFile::remove(server.dir().filePath(QStringLiteral("cache/update_temp/updateconfig.xml")));
        server.setCheck(c.status, c.body);
        server.setDescription(c.description);
        // Written straight into the shared manager as a marker. A check that fails must not touch
        // the record a previous one left, so the title has to survive.
        updates->currentRecord.title = QStringLiteral("kept");
        EXPECT_EQ(runCheck(), c.expected);
        // The result signal does not prove that the flag is down yet. The next case starts its own
        // check, which must not meet one that is still running.
        EXPECT_TRUE(waitFor([&] { return !updates->checking; }));
        EXPECT_EQ(updates->updateInfo().title, QStringLiteral("kept"));
        // The description is on the disk, unchanged, once it was obtained.
        const bool saved = c.expected == -5;
        // Only the last case gets as far as saving. The others expect an empty array, which is
        // what reading the absent file has to give; "no xml at all" and <other/> are thus rejected
        // before anything is written.
        EXPECT_EQ(server.dir().readFile(QStringLiteral("cache/update_temp/updateconfig.xml")),
                  saved ? c.description : QByteArray());
    }
}

TEST(UpdateCheck, AFailedWriteOfTheDescriptionIsReported)
{
    UpdateServer server;
    ASSERT_TRUE(server.isValid());
    server.dir().writeFile(QStringLiteral("updater"), kUpdater);
    // The reply, the description and the updater are in order here, which leaves the write as the
    // only step that can fail.
    server.setDescription(descriptionXml("3.08.001", "", UpdateServer::md5(kUpdater)));
    // A file where the folder must go.
    QDir(server.dir().filePath(QStringLiteral("cache/update_temp"))).removeRecursively();
    server.dir().writeFile(QStringLiteral("cache/update_temp"), "in the way");
    EXPECT_EQ(runCheck(), QUpdateManager::DescriptionFailed);
}

TEST(UpdateCheck, ANewerReleaseDownloadsExactlyTheChangedFiles)
{
    UpdateServer server;
    ASSERT_TRUE(server.isValid());
    testsupport::TempInstallDir &dir = server.dir();
    dir.writeFile(QStringLiteral("updater"), kUpdater);
    dir.writeFile(QStringLiteral("same.dll"), "same");
    dir.writeFile(QStringLiteral("changed.dll"), "old");
    // The CRC-32 of "123456789" is the well-known check value 0xCBF43926, which the pack.zip entry
    // below names for this file.
    dir.writeFile(QStringLiteral("pack/item.txt"), "123456789");
    const QByteArray changed = "new changed content";
    const QByteArray added(5000, 'a');
    server.serve("changed.dll", {changed});
    server.serve("added.dat", {added});
    // This file and the next must not be fetched. They are served all the same, so a wrong request
    // would succeed and show in the counters instead of ending as a failed download.
    server.serve("same.dll", {"same"});
    server.serve("notlisted.dll", {"x"});
    // Of the seven entries two remain: changed.dll, whose MD5 differs, and sub\added.dat, which is
    // not installed. The upper-case MD5 of changed.dll must still verify after the download, so
    // the comparison ignores case.
    QByteArray files =
        fileXml("same.dll", server.url("/files/same.dll"), UpdateServer::md5("same"), 4)
        + fileXml("changed.dll", server.url("/files/changed.dll"), UpdateServer::md5(changed).toUpper(),
                  changed.size())
        + fileXml("sub\\added.dat", server.url("/files/added.dat"), UpdateServer::md5(added), added.size())
        + fileXml("notlisted.dll", server.url("/files/notlisted.dll"), "00", 1)
        + fileXml("..\\outside.dll", server.url("/files/changed.dll"), "00", 1)
        + fileXml("/etc/absolute", server.url("/files/changed.dll"), "00", 1)
        + fileXml("pack.zip", server.url("/files/changed.dll"), "00", 1,
                  "<unzip><item crc=\"0xCBF43926\">pack\\item.txt</item></unzip>"); // matches: not offered
    // The text before the bracket becomes the title and the bracketed date the subtitle. The line
    // beginning with 说明： and the blank line are dropped, which leaves two changes. The 3.07.009
    // note goes to the history and is marked as the current one.
    const QByteArray notes =
        "<lastchanges>" + note("3.08.001", "版本:3.08.001 [2026-12-01]\n修复托盘图标\n说明：内部\n\n更快的搜索")
        + note("3.07.009", "版本:3.07.009 [2026-10-01]\n上一版") + "</lastchanges>";
    server.setDescription(descriptionXml("3.08.001", notes + files, UpdateServer::md5(kUpdater)));
    // The names that leave the folder are listed on purpose: being in the manifest must not be
    // enough, and it is their paths that rule them out. notlisted.dll is the one entry left out.
    writeManifest(dir,
                  {"same.dll", "changed.dll", "sub\\added.dat", "..\\outside.dll", "/etc/absolute", "pack.zip"});

    QUpdateManager *updates = QUpdateManager::instance();
    // Both spies are set up before the check, because the download follows from it and could
    // report before a later spy was connected.
    QSignalSpy finished(updates, &QUpdateManager::sigDownloadFinished);
    QSignalSpy progress(updates, &QUpdateManager::sigShowProgress);
    ASSERT_EQ(runCheck(1), 0);
    // The states seen in these tests are 0 for nothing new, 1 for an update the user may put off
    // and 2 for a forced one.
    EXPECT_EQ(updates->updateState, 1);
    const UpdateRecord record = updates->updateInfo();
    EXPECT_EQ(record.title, QStringLiteral("版本:3.08.001"));
    EXPECT_EQ(record.subtitle, QStringLiteral("2026-12-01"));
    EXPECT_EQ(record.changes, (QStringList{QStringLiteral("修复托盘图标"), QStringLiteral("更快的搜索")}));
    EXPECT_TRUE(record.highlighted);
    // 19 bytes of changed.dll plus 5000 of added.dat make 5019; entries that were not selected add
    // nothing.
    EXPECT_EQ(record.packageSize, changed.size() + added.size());
    ASSERT_EQ(updates->historyInfo().size(), 1);
    EXPECT_TRUE(updates->historyInfo().first().isCurrent);

    ASSERT_TRUE(waitFor([&] { return !finished.isEmpty(); }));
    EXPECT_EQ(finished.first().first().toInt(), 0);
    // The flag is awaited separately, since the finished signal may be seen before the manager has
    // cleared it.
    EXPECT_TRUE(waitFor([&] { return !updates->downloading; }));
    EXPECT_TRUE(updates->downloadDone);
    // The backslash in sub\added.dat has become a real sub folder, and the saved description lies
    // beside the downloads.
    EXPECT_EQ(filesBelow(dir.filePath(QStringLiteral("cache/update_temp"))),
              (QStringList{QStringLiteral("changed.dll"), QStringLiteral("sub/added.dat"),
                           QStringLiteral("updateconfig.xml")}));
    EXPECT_EQ(dir.readFile(QStringLiteral("cache/update_temp/changed.dll")), changed);
    EXPECT_EQ(server.requestsOf("same.dll"), 0);
    EXPECT_EQ(server.requestsOf("notlisted.dll"), 0);
    // The last report arrives queued from the download's thread.
    ASSERT_TRUE(waitFor([&] {
        return !progress.isEmpty() && progress.last().first().value<QUpdateProgressInfo>().percent == 100.f;
    }));
    // fileIndex counts from 1, so the last report reads 2 of 2. The name is given without its
    // folder.
    const auto last = progress.last().first().value<QUpdateProgressInfo>();
    EXPECT_EQ(last.percent, 100.f);
    EXPECT_EQ(last.fileCount, 2);
    EXPECT_EQ(last.fileIndex, 2);
    EXPECT_EQ(last.fileName, QStringLiteral("added.dat"));

    // Forced by the reply once files differ.
    server.setCheck(200, server.defaultCheckBody(1));
    // A fresh spy, because `finished` already holds the first download's signal and would satisfy
    // the wait at once.
    QSignalSpy again(updates, &QUpdateManager::sigDownloadFinished);
    EXPECT_EQ(runCheck(1), 0);
    EXPECT_EQ(updates->updateState, 2);
    ASSERT_TRUE(waitFor([&] { return !again.isEmpty(); }));
    // The installed changed.dll is still the old one, so the file is offered again. Its copy in
    // update_temp has the right MD5, however, and the counter stays at the one request of the
    // first round.
    EXPECT_EQ(server.requestsOf("changed.dll"), 1) << "a verified download is not fetched again";
}

TEST(UpdateCheck, AnOutdatedUpdaterIsReplacedAndAWrongOneFailsTheCheck)
{
    UpdateServer server;
    ASSERT_TRUE(server.isValid());
    server.dir().writeFile(QStringLiteral("updater"), "old updater");
    server.serve("updater", {kUpdater});
    // This version brings no new release, as the state of 0 below shows. The updater is therefore
    // brought up to date even when there is nothing else to install.
    QByteArray xml = descriptionXml("3.07.009", "", UpdateServer::md5(kUpdater));
    xml.replace("https://127.0.0.1/none", server.url("/files/updater").toUtf8());
    server.setDescription(xml);
    EXPECT_EQ(runCheck(), 0);
    EXPECT_EQ(server.dir().readFile(QStringLiteral("updater")), kUpdater);
    // The right bytes are not enough: the replaced updater has to be startable as a program.
    EXPECT_TRUE(QFileInfo(server.dir().filePath(QStringLiteral("updater"))).isExecutable());
    EXPECT_EQ(QUpdateManager::instance()->updateState, 0);

    // A download that does not have its MD5 never replaces the installed one.
    server.dir().writeFile(QStringLiteral("updater"), "old updater");
    // replace() changes `xml` itself and hands back a reference to it. The server still sends
    // kUpdater, but the description now announces another MD5, so the download cannot verify.
    server.setDescription(xml.replace(UpdateServer::md5(kUpdater), UpdateServer::md5("other")));
    EXPECT_EQ(runCheck(), QUpdateManager::UpdaterFailed);
    EXPECT_EQ(server.dir().readFile(QStringLiteral("updater")), QByteArray("old updater"));
    // Hidden files are included in the listing, so a temporary download left beside the updater
    // would be found too.
    EXPECT_EQ(QDir(server.dir().path()).entryList({QStringLiteral("*updater*")}, QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("updater")});
    xml = descriptionXml("3.08.001", "", "x");
    server.setDescription(xml.replace("<name>updater</name>", "<name>..\\updater</name>"));
    EXPECT_EQ(runCheck(), QUpdateManager::UpdaterFailed);
}

// An install the user may not write is the system package manager's: the
// check tells what is new, but neither the updater nor a file is fetched.
TEST(UpdateCheck, AnInstallTheUserCannotWriteHearsOfTheReleaseButFetchesNothing)
{
    UpdateServer server;
    ASSERT_TRUE(server.isValid());
    testsupport::TempInstallDir &dir = server.dir();
    dir.writeFile(QStringLiteral("updater"), "old updater");
    dir.writeFile(QStringLiteral("changed.dll"), "old");
    const QByteArray changed = "new changed content";
    server.serve("updater", {kUpdater});
    server.serve("changed.dll", {changed});
    // Both the updater and changed.dll are outdated and both are served, so in a writable folder
    // this same description would lead to two downloads.
    QByteArray xml = descriptionXml(
        "3.08.001",
        "<lastchanges>" + note("3.08.001", "版本:3.08.001 [2026-12-01]\n更快的搜索") + "</lastchanges>"
            + fileXml("changed.dll", server.url("/files/changed.dll"), UpdateServer::md5(changed), changed.size()),
        UpdateServer::md5(kUpdater));
    xml.replace("https://127.0.0.1/none", server.url("/files/updater").toUtf8());
    server.setDescription(xml);
    writeManifest(dir, {"changed.dll"});
    // Kept so that the folder can be made writable again; otherwise its contents could not be
    // removed at the end.
    const QFile::Permissions mode = QFile::permissions(dir.path());
    // Read and enter for everybody, write for nobody. Only the top folder changes; folders below
    // it keep their own permissions.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup
                                                      | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    QUpdateManager *updates = QUpdateManager::instance();
    // The results are copied first and compared only after the permissions are restored. No
    // assertion stands in between, so none can leave the test with the folder still locked.
    const int result = runCheck(1);
    const int state = updates->updateState;
    const UpdateRecord record = updates->updateInfo();
    QFile::setPermissions(dir.path(), mode);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(record.title, QStringLiteral("版本:3.08.001"));
    EXPECT_EQ(dir.readFile(QStringLiteral("updater")), QByteArray("old updater"));
    // No request was even tried, and the outdated updater does not turn the result into
    // UpdaterFailed as it can in a writable install.
    EXPECT_EQ(server.requestsOf("updater"), 0);
    EXPECT_EQ(server.requestsOf("changed.dll"), 0);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("cache/update_temp/changed.dll"))));
    EXPECT_FALSE(updates->downloading);
}

TEST(UpdateCheck, ReleaseNotesAreSplitIntoTitleSubtitleAndChanges)
{
    // Lines are trimmed before they are judged, so " 二 " gives "二". Without a closing bracket the
    // subtitle runs to the end of the line, and "[a]]b]" becomes "ab" because every closing
    // bracket is dropped. Without an opening bracket title and subtitle stay empty, the first line
    // is used up and the rest still counts. Only text that is blank throughout returns false.
    struct Case
    {
        QString text, title, subtitle;
        QStringList changes;
        bool ok;
    } cases[] = {
        {"  版本:3.08.001 [2026-12-01]\n一\n说明：x\n\n 二 \n", "版本:3.08.001", "2026-12-01", {"一", "二"}, true},
        {"版本:3.08.001 [open", "版本:3.08.001", "open", {}, true},
        {"版本:3.08.001 [a]]b]", "版本:3.08.001", "ab", {}, true},
        {"no bracket\nline", "", "", {"line"}, true},
        {"  \n ", "", "", {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QString title, subtitle;
        QStringList changes;
        EXPECT_EQ(QTaskUpdate::parseReleaseNote(c.text, &title, &subtitle, &changes), c.ok);
        // After a false return the outputs are not looked at; callers should not rely on them
        // either.
        if (!c.ok)
            continue;
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(subtitle, c.subtitle);
        EXPECT_EQ(changes, c.changes);
    }
}

TEST(UpdateCheck, HistoryIsSortedUniqueLimitedAndFiltered)
{
    // No server is needed: the notes are parsed from memory, and only an install folder has to
    // exist.
    testsupport::TempInstallDir dir;
    QByteArray notes;
    for (int i = 0; i < 25; ++i) {
        // Gives 25 distinct versions: i = 0 is 3.00.010, i = 9 is 3.00.019, i = 10 is 3.01.010 and
        // i = 24 is 3.02.014.
        const QByteArray v = "3.0" + QByteArray::number(i / 10) + ".0" + QByteArray::number(10 + i % 10);
        notes += note(v, "版本:" + v + " [d]\nchange " + v);
    }
    // Three notes that must not add a record: one repeats the title of i = 0 under another `ver`,
    // one has a title that is too old, and one has no bracket and so no title.
    notes += note("3.07.009", "版本:3.00.010 [duplicate title]\nx");
    notes += note("1.0", "版本:1.01.000 [too old]\nx");
    notes += note("3.9", "no title line\nx");
    QTaskUpdate task;
    ASSERT_TRUE(task.loadDescription("<config><version>3.07.009</version><lastchanges>" + notes
                                     + "</lastchanges></config>"));
    EXPECT_EQ(task.parseUpdateConfig(), 0) << "the same version brings nothing";
    const QList<UpdateRecord> history = task.history();
    // The 20 newest remain: five of 3.02, ten of 3.01 and five of 3.00, from 3.02.014 down to
    // 3.00.015.
    ASSERT_EQ(history.size(), 20);
    EXPECT_EQ(history.first().title, QStringLiteral("版本:3.02.014"));
    QStringList titles;
    for (const UpdateRecord &r : history) {
        EXPECT_FALSE(titles.contains(r.title));
        titles << r.title;
        EXPECT_FALSE(r.highlighted);
        // A size and the highlight belong to the record of a new release; history entries carry
        // neither.
        EXPECT_EQ(r.packageSize, 0);
    }
    QStringList sorted = titles;
    // Comparing plain strings is enough here because the numbers are padded with zeros to a fixed
    // width. With 3.2 and 3.10 it would give the wrong order.
    std::sort(sorted.begin(), sorted.end(), std::greater<QString>());
    EXPECT_EQ(titles, sorted);
    EXPECT_FALSE(titles.contains(QStringLiteral("版本:1.01.000")));
}

TEST(UpdateCheck, FileSelectionComparesMd5AndArchiveItemsByCrc)
{
    testsupport::TempInstallDir dir;
    // As above, the unsafe names are in the manifest, so it is their form that excludes them.
    writeManifest(dir, {"plain.dll", "new.dll", "a.zip", "a\\..\\..\\plain.dll", "C:\\plain.dll"});
    dir.writeFile(QStringLiteral("item.txt"), "123456789");
    dir.writeFile(QStringLiteral("plain.dll"), "plain");
    EXPECT_EQ(fileCrc32(dir.filePath(QStringLiteral("item.txt"))), 0xCBF43926u);
    // An absent file yields 0 and not an error, so a CRC of 0 does not tell that a file was read.
    EXPECT_EQ(fileCrc32(dir.filePath(QStringLiteral("missing"))), 0u);
    const QByteArray plainMd5 = UpdateServer::md5("plain");
    // `expected` is the number of files selected. An empty MD5 matches nothing, so that file is
    // always offered. An archive is taken once a single item differs or is absent, yet dropped
    // entirely if an item points outside the folder. 0x1CBF43926 has the right lower 32 bits:
    // cutting it to 32 bits would wrongly call the item unchanged.
    struct Case
    {
        const char *what;
        QByteArray file;
        int expected;
    } cases[] = {
        {"same MD5, any case", fileXml("plain.dll", "u", plainMd5.toUpper(), 5), 0},
        {"other MD5", fileXml("plain.dll", "u", UpdateServer::md5("x"), 5), 1},
        {"missing local file", fileXml("new.dll", "u", plainMd5, 5), 1},
        {"no MD5 given", fileXml("plain.dll", "u", "", 5), 1},
        {"dot-dot", fileXml("a\\..\\..\\plain.dll", "u", "", 5), 0},
        {"absolute", fileXml("C:\\plain.dll", "u", "", 5), 0},
        {"archive, items match (hex crc)",
         fileXml("a.zip", "u", "", 5, "<unzip><item crc=\"0xCBF43926\">item.txt</item></unzip>"), 0},
        {"archive, item differs", fileXml("a.zip", "u", "", 5, "<unzip><item crc=\"1\">item.txt</item></unzip>"),
         1},
        {"archive, second item missing",
         fileXml("a.zip", "u", "", 5,
                 "<unzip><item crc=\"0xCBF43926\">item.txt</item><item crc=\"7\">gone.txt</item></unzip>"),
         1},
        {"archive, crc above 32 bits",
         fileXml("a.zip", "u", "", 5, "<unzip><item crc=\"0x1CBF43926\">item.txt</item></unzip>"), 1},
        {"archive, an item leaves the folder",
         fileXml("a.zip", "u", "", 5, "<unzip><item crc=\"1\">..\\..\\item.txt</item></unzip>"), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTaskUpdate task;
        ASSERT_TRUE(task.loadDescription("<config><version>9.0.0</version>" + c.file + "</config>"));
        EXPECT_EQ(task.parseUpdateConfig(), c.expected);
        // Each entry announces 5 bytes, so the sum is 5 for a selected file and 0 otherwise. The
        // URL "u" is never opened, as this test only selects.
        EXPECT_EQ(task.totalBytes(), c.expected * 5);
    }

    // With a manifest only the files it lists are considered.
    writeManifest(dir, {"listed.dll"});
    QTaskUpdate task;
    ASSERT_TRUE(task.loadDescription("<config><version>9.0.0</version>" + fileXml("listed.dll", "u", "", 2)
                                     + fileXml("other.dll", "u", "", 3) + "</config>"));
    ASSERT_EQ(task.parseUpdateConfig(), 1);
    EXPECT_EQ(task.entries().first().name, QStringLiteral("listed.dll"));
    EXPECT_EQ(task.entries().first().targetPath, dir.filePath(QStringLiteral("cache/update_temp/listed.dll")));
}

TEST(UpdateCheck, DownloadsSkipPresentFilesRetryThreeTimesAndStopOnRequest)
{
    UpdateServer server;
    ASSERT_TRUE(server.isValid());
    const QByteArray good = "good content";
    const QByteArray big(40 * 1024, 'b');
    server.serve("present", {good});
    // The first two answers are wrong and the third is right, so the last attempt succeeds.
    // "broken" has three wrong ones and uses up the attempts before its good answer would come.
    server.serve("flaky", {good, 2});
    server.serve("broken", {good, 3});
    // 40 KiB in pieces of 1 KiB every 50 ms take about 2 seconds, so the stop after 300 ms falls
    // in the middle of the transfer.
    server.serve("slow", {big, 0, true});
    // Placed in the download folder and not in the install folder: the file is still selected as
    // missing, but downloadFiles() finds a verified copy and sends no request.
    server.dir().writeFile(QStringLiteral("cache/update_temp/present"), good);
    writeManifest(server.dir(), {"present", "flaky", "broken", "slow"});
    struct Case
    {
        const char *name;
        int expected;
        int requests;
    } cases[] = {
        {"present", QTaskUpdate::DownloadOk, 0},
        {"flaky", QTaskUpdate::DownloadOk, 3},
        {"broken", QTaskUpdate::DownloadFailed, 3},
        {"slow", QTaskUpdate::DownloadStopped, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray content = QByteArray(c.name) == "slow" ? big : good;
        QTaskUpdate task;
        QSignalSpy progress(&task, &QTaskUpdate::sigShowProgress);
        ASSERT_TRUE(task.loadDescription(
            "<config><version>9.0.0</version>"
            + fileXml(c.name, server.url("/files/") + c.name, UpdateServer::md5(content), content.size())
            + "</config>"));
        ASSERT_EQ(task.parseUpdateConfig(), 1);
        // downloadFiles() blocks this thread, so the stop has to come from another one. That
        // thread refers to `task` and is joined before the task goes out of scope.
        std::thread stopper;
        if (c.expected == QTaskUpdate::DownloadStopped)
            stopper = std::thread([&task] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                task.requestStop();
            });
        EXPECT_EQ(task.downloadFiles(), c.expected);
        if (stopper.joinable())
            stopper.join();
        EXPECT_EQ(server.requestsOf(c.name), c.requests);
        const bool ok = c.expected == QTaskUpdate::DownloadOk;
        // One report per finished file, also for one that was already there; a failed or stopped
        // file sends none.
        EXPECT_EQ(progress.size(), ok ? 1 : 0);
        if (ok)
            EXPECT_EQ(progress.first().first().value<QUpdateProgressInfo>().percent, 100.f);
        // A failed or stopped file never carries the right content; it fails
        // its MD5 next time and is fetched again.
        EXPECT_EQ(server.dir().readFile(QStringLiteral("cache/update_temp/") + c.name) == content, ok);
    }
}

TEST(UpdateCheck, AnAutomaticCheckLeavesTheUsersDownloadRunning)
{
    UpdateServer server;
    ASSERT_TRUE(server.isValid());
    server.dir().writeFile(QStringLiteral("updater"), kUpdater);
    // 200 pieces at 50 ms each last about 10 seconds, which keeps the download running through the
    // wait below.
    const QByteArray big(200 * 1024, 'b');
    server.serve("slow", {big, 0, true});
    server.setDescription(
        descriptionXml("3.08.001", fileXml("slow", server.url("/files/slow"), UpdateServer::md5(big), big.size()),
                       UpdateServer::md5(kUpdater)));
    writeManifest(server.dir(), {"slow"});
    QUpdateManager *updates = QUpdateManager::instance();
    QSignalSpy finished(updates, &QUpdateManager::sigDownloadFinished);
    ASSERT_EQ(runCheck(1), 0);
    // The check's result comes before the download has its task, so the pointer is polled before
    // it is used.
    ASSERT_TRUE(waitFor([&] { return updates->activeTask() != nullptr; }));
    QTaskUpdate *task = updates->activeTask();
    updates->startCheck(0); // the hourly check
    QTest::qWait(200);
    // The same pointer and the unchanged mode show that the automatic check neither replaced the
    // task nor took over the user's check.
    EXPECT_EQ(updates->activeTask(), task);
    EXPECT_EQ(updates->mode, 1);
    EXPECT_FALSE(task->stopRequested());

    // The user cancels: the task stops and says so.
    Q_EMIT updates->sigExitDownload();
    ASSERT_TRUE(waitFor([&] { return !finished.isEmpty(); }));
    EXPECT_EQ(finished.first().first().toInt(), QTaskUpdate::DownloadStopped);
    EXPECT_TRUE(waitFor([&] { return !updates->downloading; }));
    // A stopped download ends like a finished one, with the signal and a cleared `downloading`;
    // only this flag and the code tell the two apart.
    EXPECT_FALSE(updates->downloadDone);
}

TEST(UpdateCheck, TwoTasksNeverDownloadIntoTheFolderAtOnce)
{
    UpdateServer server;
    ASSERT_TRUE(server.isValid());
    // Ten pieces of 50 ms hold the folder for about half a second, longer than the two waits of
    // 100 ms below together.
    const QByteArray slow(10 * 1024, 's');
    const QByteArray quick = "quick";
    server.serve("slow", {slow, 0, true});
    server.serve("quick", {quick});
    writeManifest(server.dir(), {"slow", "quick"});
    // Prepares a task up to the point where only downloadFiles() is left. It runs on the main
    // thread before any worker starts.
    auto prepare = [&](QTaskUpdate &task, const char *name, const QByteArray &content) {
        return task.loadDescription(
                   "<config><version>9.0.0</version>"
                   + fileXml(name, server.url("/files/") + name, UpdateServer::md5(content), content.size())
                   + "</config>")
               && task.parseUpdateConfig() == 1;
    };
    QTaskUpdate first, second, third;
    ASSERT_TRUE(prepare(first, "slow", slow));
    ASSERT_TRUE(prepare(second, "quick", quick));
    ASSERT_TRUE(prepare(third, "quick", quick));
    std::atomic<qint64> firstEnded{0}, secondEnded{0};
    // Plain integers will do, since each is written by one thread and read only after that thread
    // was joined.
    int firstResult = 1, secondResult = 1;
    QElapsedTimer clock;
    clock.start();
    std::thread a([&] {
        firstResult = first.downloadFiles();
        firstEnded = clock.nsecsElapsed();
    });
    // A head start, so the first task holds the folder before the second one asks for it.
    QTest::qWait(100);
    std::thread b([&] {
        secondResult = second.downloadFiles();
        secondEnded = clock.nsecsElapsed();
    });
    // A task waiting for the folder still stops on request.
    std::thread c([&] { EXPECT_EQ(third.downloadFiles(), QTaskUpdate::DownloadStopped); });
    QTest::qWait(100);
    // Sent while the slow transfer is still under way, so the third task is stopped in its wait
    // and not during a transfer.
    third.requestStop();
    c.join();
    a.join();
    b.join();
    EXPECT_EQ(firstResult, QTaskUpdate::DownloadOk);
    EXPECT_EQ(secondResult, QTaskUpdate::DownloadOk);
    // "quick" is a single short answer and would end long before "slow" if the two overlapped.
    EXPECT_GE(secondEnded.load(), firstEnded.load()) << "the second download waited for the first";
}

TEST(UpdateCheck, AnAutomaticCheckDuringTheUsersCheckKeepsItsAnswer)
{
    UpdateServer server;
    ASSERT_TRUE(server.isValid());
    // A failing check ends without a download, so the one result is all that should follow.
    server.setCheck(500, "down");
    QUpdateManager *updates = QUpdateManager::instance();
    QSignalSpy results(updates, &QUpdateManager::sigUpdateCheckResult);
    updates->startCheck(1);
    // Called before the event loop runs again, so the first check cannot have ended. The second
    // call must neither lower the mode to 0 nor hide the progress.
    updates->startCheck(0);
    EXPECT_EQ(updates->mode, 1);
    EXPECT_TRUE(updates->showProgress);
    ASSERT_TRUE(waitFor([&] { return !results.isEmpty() && !updates->checking; }));
    // Leaves time for a second, unwanted result to arrive before the count is taken.
    QTest::qWait(100);
    EXPECT_EQ(results.size(), 1);
}
