/*
 * Checks how the files of a folder become desktop items, how these are sorted, and how a new
 * listing is repaired from an earlier one. The ordering tests use hand-made items, while the
 * FolderListing tests create real files, links and launchers in a temporary folder.
 * listFolderItems returns items already in the order of fileDataLessThan. mergePreviousListing
 * then changes such a listing in place, carrying over items or shortcut targets that the new walk
 * could not see.
 */
#include "core/ImageHelpers.h"
#include "core/QFileData.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

namespace {

// Fills in only the path, the base name and the folder flag. The suffix field stays unset, so the
// ordering tests show that the order does not depend on it being filled.
QFileData entry(const QString &path, const QString &baseName, bool dir = false)
{
    QFileData d;
    d.path = path;
    d.baseName = baseName;
    d.isDir = dir;
    return d;
}

QFileData fileNamed(const QString &name)
{
    // Cuts at the last dot, so "x10.txt" gets the base name "x10", and a name without a dot is
    // kept whole.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return entry(QStringLiteral("/d/") + name, dot < 0 ? name : name.left(dot));
}

QStringList paths(const QList<QFileData> &items)
{
    QStringList out;
    for (const QFileData &d : items)
        out << d.path;
    return out;
}

} // namespace

// Every item of the table sorts strictly before every later one.
TEST(DesktopItems, ItemOrderTable)
{
    QFileData special =
        entry(QStringLiteral("::{645FF040-5081-101B-9F08-00AA002F954E}"), QStringLiteral("回收站"), true);
    special.isSpecial = true;
    QFileData appLink = entry(QStringLiteral("/d/App.desktop"), QStringLiteral("App"));
    appLink.isLink = true;
    // The capitals show that the target's suffix is compared in any case. With the class and
    // suffix equal to those of setup.exe, the names decide, and "App" comes before "setup".
    appLink.linkTarget = QStringLiteral("/opt/app/Run.EXE");

    // Class comes first, then suffix, then name. That is why "zeta" stands before "alpha.v2": its
    // empty suffix sorts ahead of ".v2", although its name would come later.
    const QList<QFileData> ordered = {
        special,                                                                // special items first
        entry(QStringLiteral("/d/zeta"), QStringLiteral("zeta"), true),         // folders next
        entry(QStringLiteral("/d/alpha.v2"), QStringLiteral("alpha.v2"), true), // a folder's dot is a suffix key
        appLink,                                // a shortcut takes its target's class
        fileNamed(QStringLiteral("setup.exe")), // programs
        fileNamed(QStringLiteral("b.doc")),     // office, ".doc" before ".docx"
        fileNamed(QStringLiteral("a.docx")),
        fileNamed(QStringLiteral("北京.txt")),  // same suffix: by name, Chinese
        fileNamed(QStringLiteral("上海.txt")),  // names first and by pinyin,
        fileNamed(QStringLiteral("Apple.txt")), // others in any case
        fileNamed(QStringLiteral("banana.txt")),
        fileNamed(QStringLiteral("x2.txt")), // numbers by value
        fileNamed(QStringLiteral("x10.txt")),
        fileNamed(QStringLiteral("photo.png")), // images
        fileNamed(QStringLiteral("Makefile")),  // other: no suffix first
        fileNamed(QStringLiteral("data.xyz")),
    };
    for (int i = 0; i < ordered.size(); ++i) {
        // Compares all 256 ordered pairs, also each item with itself, which must give false.
        // std::sort relies on such a strict order and may misbehave without it.
        for (int j = 0; j < ordered.size(); ++j) {
            SCOPED_TRACE(qPrintable(ordered[i].path + QStringLiteral(" / ") + ordered[j].path));
            EXPECT_EQ(fileDataLessThan(ordered[i], ordered[j]), i < j);
        }
    }

    QList<QFileData> shuffled = ordered;
    // Starting from the reverse order forces the sort to move items. No two entries are equal, so
    // only one result is possible, even though std::sort is not stable.
    std::reverse(shuffled.begin(), shuffled.end());
    std::sort(shuffled.begin(), shuffled.end(), fileDataLessThan);
    EXPECT_EQ(paths(shuffled), paths(ordered));

    // Names that differ only in case are equal for the order.
    EXPECT_FALSE(fileDataLessThan(fileNamed(QStringLiteral("A.txt")), fileNamed(QStringLiteral("a.txt"))));
    // Checked in both directions, because two items count as equal only when neither is less than
    // the other.
    EXPECT_FALSE(fileDataLessThan(fileNamed(QStringLiteral("a.txt")), fileNamed(QStringLiteral("A.txt"))));
    EXPECT_FALSE(fileDataLessThan(fileNamed(QStringLiteral("x.TXT")), fileNamed(QStringLiteral("x.txt"))));
}

TEST(DesktopItems, FolderKeys)
{
    // A relative path is resolved against the current folder, which depends on where the tests are
    // started.
    const QString cwd = QDir::currentPath();
    const struct
    {
        QString in;
        QString out;
    } cases[] = {
        {QString(), QString()},
        {QStringLiteral("/"), QStringLiteral("/")},
        {QStringLiteral("///"), QStringLiteral("/")},
        {QStringLiteral("/tmp/Box"), QStringLiteral("/tmp/Box")},
        {QStringLiteral("/tmp/box//"), QStringLiteral("/tmp/box")},
        {QStringLiteral("rel/x/"), cwd + QStringLiteral("/rel/x")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(normalizeDirPath(c.in), c.out) << qPrintable(c.in);
    // Letter case is kept, because these can be two different folders on a case-sensitive file
    // system.
    EXPECT_NE(normalizeDirPath(QStringLiteral("/tmp/Box")), normalizeDirPath(QStringLiteral("/tmp/box")));
}

// Gives each test a temporary folder of its own, which is removed with its contents when the test
// ends. The helpers take bare names and turn them into full paths in that folder, the form in
// which items store them.
class FolderListing : public ::testing::Test
{
protected:
    // A fatal failure here makes googletest skip the test body, so no test runs without a folder.
    void SetUp() override { ASSERT_TRUE(m_tmp.isValid()); }

    QString path(const QString &name) const { return m_tmp.path() + QLatin1Char('/') + name; }
    void write(const QString &name, const QByteArray &content = QByteArray("x"))
    {
        QFile f(path(name));
        // ASSERT needs a function returning void, and on failure it leaves only this helper, not
        // the calling test.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // Returns a pointer into the caller's list, or null when the name is absent. The list must be
    // a variable that stays alive and unchanged while the pointer is in use; a temporary would
    // leave it dangling.
    const QFileData *find(const QList<QFileData> &items, const QString &name) const
    {
        for (const QFileData &d : items)
            if (d.path == path(name))
                return &d;
        return nullptr;
    }

    QTemporaryDir m_tmp;
};

TEST_F(FolderListing, ListsDirectEntriesAsItems)
{
    write(QStringLiteral("Report.PDF"), "12345");
    write(QStringLiteral("summary.pdf"));
    write(QStringLiteral(".hidden"));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("folder.v2/inner"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("folder.v2")), path(QStringLiteral("to-folder"))));
    // The target is never created, so this link is broken from the start.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("gone.txt")), path(QStringLiteral("broken.txt"))));
    write(QStringLiteral("Shell.desktop"), "[Desktop Entry]\nType=Application\nExec=sh\n");
    // A named pipe is neither a file nor a folder. Like the hidden file, it must be missing from
    // the result.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("pipe"))).constData(), 0600), 0);

    // The extra slashes must not end up in the item paths, which are compared below with paths
    // built using a single slash.
    const QList<QFileData> items = listFolderItems(m_tmp.path() + QStringLiteral("//"));
    EXPECT_EQ(paths(items), (QStringList{path("folder.v2"), path("to-folder"), path("Report.PDF"),
                                         path("summary.pdf"), path("broken.txt"), path("Shell.desktop")}))
        << "folders first (a link to one too, by its target's suffix), then by class: .pdf, .txt, the "
           "launcher of a program without suffix";

    const QFileData *pdf = find(items, QStringLiteral("Report.PDF"));
    ASSERT_TRUE(pdf);
    EXPECT_FALSE(pdf->isDir);
    EXPECT_FALSE(pdf->isLink);
    EXPECT_EQ(pdf->baseName, QStringLiteral("Report"));
    // The stored suffix keeps its dot and its letter case. Only sorting ignores case, which is why
    // Report.PDF comes before summary.pdf by name.
    EXPECT_EQ(pdf->suffix, QStringLiteral(".PDF"));
    EXPECT_EQ(pdf->size, 5);
    EXPECT_EQ(pdf->lastModified, QFileInfo(pdf->path).lastModified().toMSecsSinceEpoch());
    EXPECT_FALSE(pdf->isSpecial);
    EXPECT_DOUBLE_EQ(pdf->ratio, 1.0);

    const QFileData *folder = find(items, QStringLiteral("folder.v2"));
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder->isDir);
    // A folder's name is not cut at the dot, unlike a file's.
    EXPECT_EQ(folder->baseName, QStringLiteral("folder.v2"));
    EXPECT_EQ(folder->size, 0);

    const QFileData *link = find(items, QStringLiteral("to-folder"));
    ASSERT_TRUE(link);
    EXPECT_TRUE(link->isLink);
    // The folder flag follows the target, so a link to a folder has both flags set.
    EXPECT_TRUE(link->isDir);
    EXPECT_EQ(link->linkTarget, path(QStringLiteral("folder.v2")));

    const QFileData *broken = find(items, QStringLiteral("broken.txt"));
    ASSERT_TRUE(broken);
    // A broken link is still listed, as a non-folder, and keeps the target it points to.
    EXPECT_TRUE(broken->isLink);
    EXPECT_FALSE(broken->isDir);
    EXPECT_EQ(broken->linkTarget, path(QStringLiteral("gone.txt")));

    const QFileData *launcher = find(items, QStringLiteral("Shell.desktop"));
    ASSERT_TRUE(launcher);
    EXPECT_TRUE(launcher->isLink);
    // The program is named without a path and looked up, so the expected value is looked up as
    // well: its place differs between systems.
    EXPECT_EQ(launcher->linkTarget, QStandardPaths::findExecutable(QStringLiteral("sh")));
    EXPECT_EQ(launcher->baseName, QStringLiteral("Shell"));

    // A missing folder and an empty path both give an empty list, so the list alone does not tell
    // a lost folder from an empty one.
    EXPECT_TRUE(listFolderItems(path(QStringLiteral("missing"))).isEmpty());
    EXPECT_TRUE(listFolderItems(QString()).isEmpty());
}

TEST_F(FolderListing, LaunchersAreShownByTheirNameInTheUsersLanguage)
{
    write(QStringLiteral("baidu.desktop"), "[Desktop Entry]\nType=Link\nName=Baidu\nName[zh_CN]=百度\n"
                                           "URL=https://www.baidu.com/\n");
    write(QStringLiteral("pcmanfm.desktop"),
          "[Desktop Entry]\nType=Application\nName=File Manager PCManFM\n"
          "Name[de]=Dateimanager PCManFM\nName[zh_CN]=文件管理器 PCManFM\nExec=sh\n");
    write(QStringLiteral("unnamed.desktop"), "[Desktop Entry]\nType=Application\nExec=sh\n");
    write(QStringLiteral("notes.txt"));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("pcmanfm.desktop")), path(QStringLiteral("fm-link.desktop"))));
    // Saved because the loop below overwrites the variable for the whole process.
    const QByteArray language = qgetenv("LANGUAGE");
    struct Case
    {
        const char *language;
        const char *file;
        QString shown;
    };
    const Case cases[] = {
        {"zh_CN", "baidu.desktop", "百度"},
        {"zh_CN", "pcmanfm.desktop", "文件管理器 PCManFM"},
        {"de", "pcmanfm.desktop", "Dateimanager PCManFM"},
        {"de", "baidu.desktop", "百度"},                   // no German name: the program's own language
        {"de", "fm-link.desktop", "Dateimanager PCManFM"}, // a symbolic link to a launcher
        {"zh_CN", "unnamed.desktop", "unnamed"},
        {"zh_CN", "notes.txt", "notes"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.file);
        // Set before the listing, since the shown name is chosen while the item is built and then
        // stored in baseName.
        qputenv("LANGUAGE", c.language);
        const QList<QFileData> items = listFolderItems(m_tmp.path());
        const QFileData *item = find(items, QString::fromLatin1(c.file));
        ASSERT_TRUE(item);
        EXPECT_EQ(item->baseName, c.shown);
        QFileData single;
        // An item built singly must get the same name as one from a folder listing, or its label
        // would depend on how it was loaded.
        ASSERT_TRUE(fileDataForEntry(QFileInfo(path(QString::fromLatin1(c.file))), &single));
        EXPECT_EQ(single.baseName, c.shown);
    }
    // Without this the language of the last row would carry over into later tests.
    qputenv("LANGUAGE", language);
    // A bare file name is only cut: renaming computes with those.
    EXPECT_EQ(displayFileName(QStringLiteral("baidu.desktop")), QStringLiteral("baidu"));
}

TEST_F(FolderListing, NoSuffixInsideADottedFolder)
{
    // The last dot of the full path lies in the folder's name. A search over the whole path would
    // give the suffix ".dir/noext".
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("my.dir"))));
    write(QStringLiteral("my.dir/noext"));
    const QList<QFileData> items = listFolderItems(path(QStringLiteral("my.dir")));
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.first().suffix, QString());
    EXPECT_EQ(fileDataSuffixKey(items.first()), QString());
    EXPECT_EQ(items.first().baseName, QStringLiteral("noext"));
}

TEST_F(FolderListing, StopRequestEndsTheWalk)
{
    for (int i = 0; i < 5; ++i)
        write(QStringLiteral("f%1").arg(i));
    QList<QFileData> out;
    int asked = 0;
    // The callback returns false twice and true on the third call, so the walk ends with two of
    // the five files. Items found before the stop stay in the list.
    appendFolderItems(m_tmp.path(), out, [&asked] { return ++asked > 2; });
    EXPECT_EQ(out.size(), 2);
}

TEST_F(FolderListing, RepairAgainstThePreviousListing)
{
    write(QStringLiteral("kept.txt"));
    write(QStringLiteral("deleted.txt"));
    const QList<QFileData> before = listFolderItems(m_tmp.path());
    ASSERT_EQ(before.size(), 2);

    // A file that has gone is dropped while its folder exists.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("deleted.txt"))));
    QList<QFileData> fresh = listFolderItems(m_tmp.path());
    // In the cases of this test the result is true when the fresh listing needed nothing from the
    // old one, and false when items were carried over.
    EXPECT_TRUE(mergePreviousListing(m_tmp.path(), fresh, before));
    EXPECT_EQ(paths(fresh), QStringList{path(QStringLiteral("kept.txt"))});

    // An item that exists but is missing from the fresh listing (a walk cut
    // short) is carried over, and the listing re-sorted.
    write(QStringLiteral("a.exe"));
    const QList<QFileData> withProgram = listFolderItems(m_tmp.path());
    // Programs sort before text files, so the last item is kept.txt and a.exe is the missing one.
    // Simply appending it would leave the wrong order.
    QList<QFileData> partial = {withProgram.last()};
    EXPECT_FALSE(mergePreviousListing(m_tmp.path(), partial, withProgram));
    EXPECT_EQ(paths(partial), paths(withProgram));

    // When the folder itself has gone, the last known items stay.
    const QString sub = path(QStringLiteral("sub"));
    ASSERT_TRUE(QDir().mkpath(sub));
    QFile(sub + QStringLiteral("/one.txt")).open(QIODevice::WriteOnly);
    const QList<QFileData> subBefore = listFolderItems(sub);
    ASSERT_EQ(subBefore.size(), 1);
    ASSERT_TRUE(QDir(sub).removeRecursively());
    // Listing the removed folder gives an empty list, so every item checked below comes from the
    // earlier listing.
    QList<QFileData> subFresh = listFolderItems(sub);
    EXPECT_FALSE(mergePreviousListing(sub, subFresh, subBefore));
    EXPECT_EQ(paths(subFresh), paths(subBefore));

    // A hidden entry is never carried over.
    QFileData hidden = entry(path(QStringLiteral(".dot")), QStringLiteral(""));
    write(QStringLiteral(".dot"));
    QList<QFileData> none;
    EXPECT_TRUE(mergePreviousListing(m_tmp.path(), none, {hidden}));
    EXPECT_TRUE(none.isEmpty());
}

TEST(DesktopItems, ShortcutKeepsItsLastKnownTarget)
{
    QFileData before = entry(QStringLiteral("/d/Work.desktop"), QStringLiteral("Work"));
    before.isLink = true;
    before.isDir = true;
    before.linkTarget = QStringLiteral("/net/share/work");
    // Size and modification time are those of the shortcut file itself. While they match, the
    // shortcut counts as unchanged and its old target may still be used.
    before.size = 120;
    before.lastModified = 1000;

    // The old target is kept only if the shortcut file is unchanged and the new reading adds
    // nothing: no target, or the same one. Size 121 instead of 120 means that the file was edited,
    // so even an empty target is taken as it is.
    const struct
    {
        const char *what;
        QString freshTarget;
        qint64 freshSize;
        bool keepsOld;
    } cases[] = {
        {"target not resolved now", QString(), 120, true},
        {"same target, unreachable", QStringLiteral("/net/share/work"), 120, true},
        {"the shortcut file changed", QString(), 121, false},
        {"a new target that exists", QStringLiteral("/"), 120, false},
        {"a different missing target", QStringLiteral("/net/other"), 120, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFileData now = before;
        // An unreachable target cannot be recognised as a folder, so the new item starts without
        // the flag.
        now.isDir = false;
        now.linkTarget = c.freshTarget;
        now.size = c.freshSize;
        QList<QFileData> fresh = {now};
        mergePreviousListing(QStringLiteral("/d"), fresh, {before});
        ASSERT_EQ(fresh.size(), 1);
        EXPECT_EQ(fresh.first().linkTarget, c.keepsOld ? before.linkTarget : c.freshTarget);
        // The folder flag returns together with the old target. Restoring only one of them would
        // show the shortcut to a folder as a plain file.
        EXPECT_EQ(fresh.first().isDir, c.keepsOld);
    }
}
