// The frequent-items store: frequent.json, order keys, look-ups ignoring
// case, the icon cache and files of other shapes.

#include "tests/tools/QuickAccessTestUtil.h"
#include "tools/quickaccess/store/FrequentIconCache.h"

#include <QFileInfo>
#include <QSignalSpy>

namespace {

// Checks the store of frequent items against its two kinds of files, the list in
// config/frequent.json and the icon PNGs in cache/QuickIcon. The tests work from both ends: some
// add, rename and remove items through the store and then read the stored JSON, others write the
// JSON by hand and call load() before asking the store. Items are addressed by their index, which
// is both their identity in look-ups and their order when nextItem() walks the list. The last test
// calls the icon cache functions directly.
class FrequentManagerTest : public testsupport::QuickAccessFixture
{
protected:
    QFrequentManager *store() const { return QFrequentManager::instance(); }
    QString cacheDir() const { return install.filePath(QStringLiteral("cache/QuickIcon")); }
    // Sorted by name, so that whole lists can be compared. The shared folder.png is counted too,
    // and a cache folder that doesn't exist gives an empty list.
    QStringList cachedPngs() const
    {
        return QDir(cacheDir()).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    }
    // Replaces only the file on disk; the tests call load() afterwards to make the store take it
    // up.
    bool writeList(const QByteArray &json) const
    {
        return install.writeFile(QStringLiteral("config/frequent.json"), json);
    }
    QByteArray fileText() const { return install.readFile(QStringLiteral("config/frequent.json")); }
};

} // namespace

// A new item gets the highest index plus one. After the reorder the three items hold 0, 1 and 2,
// so maxIndex() is 2 and the next item gets 3, the same number the third item had before.
TEST_F(FrequentManagerTest, TheFirstItemGetsIndexOneAndAReorderRenumbersFromZero)
{
    QSignalSpy added(store(), &QFrequentManager::sigFrequentNewData);
    EXPECT_EQ(store()->addPathItem(QString(), makeFolder(QStringLiteral("a")), 1), 1);
    EXPECT_EQ(store()->addSpecialItem(FrequentSpecialComputer, QStringLiteral("此电脑"), 0), 2);
    EXPECT_EQ(store()->addItem(3, -1, QStringLiteral("工具"), QString(), 0), 3);
    ASSERT_EQ(added.size(), 3);
    // The signal's first argument is the index of the new item, the same number that addItem()
    // returned.
    EXPECT_EQ(added.at(2).at(0).toInt(), 3);
    const QJsonObject first = storedList().at(0).toObject();
    EXPECT_EQ(first.value(QStringLiteral("oriname")).toString(), QStringLiteral("a"));
    EXPECT_EQ(first.value(QStringLiteral("flowindex")).toInt(), 1);
    EXPECT_EQ(first.value(QStringLiteral("clientid")).toInt(), -1);

    // The panel rewrites the list in its order with indexes 0..n-1.
    QJsonArray reordered;
    const QJsonArray list = storedList();
    for (int i = 0; i < 3; ++i) {
        // Taking the entries from the back reverses the list: the third item gets index 0, the
        // second 1 and the first 2.
        QJsonObject o = list.at(2 - i).toObject();
        o.insert(QStringLiteral("index"), i);
        reordered.append(o);
    }
    store()->setFrequentJson(QJsonDocument(reordered).toJson().toStdString());
    EXPECT_EQ(storedNames(), (QStringList{QStringLiteral("工具"), QStringLiteral("此电脑"), QStringLiteral("a")}));
    EXPECT_EQ(store()->maxIndex(), 2);
    EXPECT_EQ(store()->addPathItem(QString(), makeFolder(QStringLiteral("b")), 1), 3);
}

TEST_F(FrequentManagerTest, PathsMatchIgnoringCaseAndKindsAreListedOnce)
{
    const QString folder = makeFolder(QStringLiteral("Projects"));
    ASSERT_EQ(store()->addPathItem(QString(), folder, 1), 1);
    // -1 means not added: the same path in capitals counts as a duplicate.
    EXPECT_EQ(store()->addPathItem(QString(), folder.toUpper(), 1), -1);
    EXPECT_EQ(store()->addSpecialItem(FrequentSpecialComputer, QStringLiteral("此电脑"), 0), 2);
    // A special item has no path, so its kind is what makes it a duplicate.
    EXPECT_EQ(store()->addSpecialItem(FrequentSpecialComputer, QStringLiteral("此电脑"), 0), -1);
    EXPECT_TRUE(store()->containsSpecialType(FrequentSpecialComputer));
    EXPECT_FALSE(store()->containsSpecialType(FrequentSpecialControlPanel));
    EXPECT_FALSE(store()->containsClientId(3));
    store()->addItem(3, -1, QStringLiteral("工具"), QString(), 0);
    EXPECT_TRUE(store()->containsClientId(3));
    EXPECT_EQ(store()->count(), 3);

    // Renaming and removing find the item by path, again in another case than the stored one.
    store()->renameItem(folder.toLower(), QStringLiteral("工程"));
    EXPECT_EQ(store()->itemByIndex(1).name, QStringLiteral("工程"));
    store()->removeByPath(folder.toUpper());
    // Saved before the list is read back, so that the count of 2 is checked both in memory and in
    // the file.
    store()->save();
    EXPECT_EQ(store()->count(), 2);
    EXPECT_EQ(storedList().size(), 2);
    // Removing an item takes away the list entry only; the user's folder has to stay.
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

// A refused item must leave no trace: no entry, no signal, and not even an empty frequent.json.
TEST_F(FrequentManagerTest, AMissingPathIsNotAdded)
{
    QSignalSpy added(store(), &QFrequentManager::sigFrequentNewData);
    EXPECT_EQ(store()->addPathItem(QString(), scratch(QStringLiteral("gone")), 0), -1);
    EXPECT_EQ(store()->count(), 0);
    EXPECT_TRUE(added.isEmpty());
    EXPECT_FALSE(QFile::exists(QFrequentManager::filePath()));
}

TEST_F(FrequentManagerTest, RemovingDeletesOnlyTheIconsNoOtherItemUses)
{
    const QString folder = makeFolder(QStringLiteral("docs"));
    const QString program = makeProgram(QStringLiteral("bin/tool"));
    // Two files with the same name and the same bytes in different folders, so that their icons
    // end up in one cached PNG.
    const QString twinA = makeFile(QStringLiteral("a/report.txt"), "same words\n");
    const QString twinB = makeFile(QStringLiteral("b/report.txt"), "same words\n");
    for (const QString &path : {folder, program, twinA, twinB}) {
        SCOPED_TRACE(path.toStdString());
        // The last argument is 1 for a folder and 0 for a file, in line with the other tests.
        ASSERT_GT(store()->addPathItem(QString(), path, QFileInfo(path).isDir() ? 1 : 0), 0);
    }
    store()->addSpecialItem(FrequentSpecialControlPanel, QStringLiteral("控制面板"), 0);
    store()->addItem(4, -1, QStringLiteral("工具"), QString(), 0);
    QList<QFrequentData> records;
    // The six additions got the indexes 1 to 6, so records.at(0) is the folder, 1 the program, 2
    // and 3 the twins, 4 the special item and 5 the tool. They are copied before the removals,
    // since afterwards the store can't be asked for them.
    for (int index = 1; index <= 6; ++index)
        records.append(store()->itemByIndex(index));
    // Identical files share one PNG; the folder has the shared folder icon.
    EXPECT_EQ(records.at(2).iconPath, records.at(3).iconPath);
    EXPECT_EQ(QFileInfo(records.at(0).iconPath).fileName(), QStringLiteral("folder.png"));
    // Three files for six items: folder.png, the program's icon and the one the twins share. The
    // special item and the tool have none.
    EXPECT_EQ(cachedPngs().size(), 3) << qPrintable(cachedPngs().join(QLatin1Char(' ')));

    struct Step
    {
        // Position in records, not the item's index: record 0 has index 1.
        int record;
        int pngsLeft;
    };
    // Folder: folder.png stays. Tool and special item: no file. First twin:
    // the shared PNG stays for the second; the second twin takes it; the program its own.
    for (const Step &step : {Step{0, 3}, Step{5, 3}, Step{4, 3}, Step{2, 3}, Step{3, 2}, Step{1, 1}}) {
        store()->removeItems({records.at(step.record)});
        EXPECT_EQ(cachedPngs().size(), step.pngsLeft) << "after removing record " << step.record;
    }
    // folder.png outlives its last user, since it is shared by all folders and not owned by an
    // item.
    EXPECT_EQ(cachedPngs(), QStringList{QStringLiteral("folder.png")});
    EXPECT_EQ(storedList().size(), 0);
}

TEST_F(FrequentManagerTest, AnUnreachableFileShowsItsCachedIcon)
{
    const QString file = makeFile(QStringLiteral("notes.txt"));
    ASSERT_EQ(store()->addPathItem(QString(), file, 0), 1);
    const QFrequentData first = store()->itemByIndex(1);
    ASSERT_FALSE(first.icon.isNull());
    ASSERT_TRUE(QFile::exists(first.iconPath));
    EXPECT_EQ(QFileInfo(first.iconPath).absolutePath(), QFileInfo(cacheDir()).absoluteFilePath());
    // The icon's path is stored with the item, which is how the cached picture can be found once
    // the file itself is gone.
    EXPECT_EQ(storedList().at(0).toObject().value(QStringLiteral("iconpath")).toString(), first.iconPath);

    // From here on the icon can't be made from the file, so the look-up has to fall back on the
    // cached PNG.
    QFile::remove(file);
    const QFrequentData later = store()->itemByIndex(1);
    EXPECT_FALSE(later.icon.isNull());
    EXPECT_EQ(later.iconPath, first.iconPath);

    // Neither the file nor a cached icon: no icon, and no cache file is made.
    ASSERT_TRUE(writeList(QStringLiteral("[{\"clientid\":-1,\"specialtype\":-1,\"name\":\"\",\"oriname\":\"x\","
                                         "\"path\":\"%1\",\"flowindex\":0,\"index\":4}]")
                              .arg(scratch(QStringLiteral("never-there.txt")))
                              .toUtf8()));
    store()->load();
    const QStringList before = cachedPngs();
    // nextItem() returns the entry with the lowest index above its argument, so -1 asks for the
    // first one, here index 4.
    const QFrequentData missing = store()->nextItem(-1);
    EXPECT_EQ(missing.index, 4);
    EXPECT_TRUE(missing.icon.isNull());
    EXPECT_TRUE(missing.iconPath.isEmpty());
    EXPECT_EQ(cachedPngs(), before);
}

// The stored entry is out of date in two ways, with an old name and an icon of its own. Reading it
// must put both right, in the item and in the file, and remove the icon that is no longer used.
TEST_F(FrequentManagerTest, AShortcutToAFolderUsesTheFolderIcon)
{
    const QString folder = makeFolder(QStringLiteral("target"));
    const QString link = scratch(QStringLiteral("link-to-target"));
    ASSERT_TRUE(QFile::link(folder, link));
    const QString stale = QDir(cacheDir()).filePath(QStringLiteral("0123456789abcdef0123456789abcdef.png"));
    QDir().mkpath(cacheDir());
    // The temporary QFile closes at the end of the statement and leaves an empty file, which is
    // enough to see whether it gets deleted.
    QFile(stale).open(QIODevice::WriteOnly);
    ASSERT_TRUE(writeList(QStringLiteral("[{\"clientid\":-1,\"specialtype\":-1,\"name\":\"\",\"oriname\":\"old\","
                                         "\"path\":\"%1\",\"flowindex\":0,\"iconpath\":\"%2\",\"index\":1}]")
                              .arg(link, stale)
                              .toUtf8()));
    store()->load();
    const QFrequentData item = store()->itemByIndex(1);
    EXPECT_TRUE(item.isShortcut);
    EXPECT_TRUE(item.isDir);
    // The item keeps the link's own name but takes its kind and icon from the target folder.
    EXPECT_EQ(item.linkTarget, folder);
    EXPECT_EQ(item.oriName, QStringLiteral("link-to-target"));
    EXPECT_EQ(QFileInfo(item.iconPath).fileName(), QStringLiteral("folder.png"));
    EXPECT_EQ(QFileInfo(storedList().at(0).toObject().value(QStringLiteral("iconpath")).toString()).fileName(),
              QStringLiteral("folder.png"));
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_FALSE(item.icon.isNull());
}

TEST_F(FrequentManagerTest, NamesComeFromTheFiles)
{
    // A file's name ends at its first dot, so "report.final.docx" gives "report", while a folder
    // keeps its dots. A launcher shows the Name entry of its file, where the Chinese one wins over
    // the plain one; without a Name it falls back on the file name.
    struct Case
    {
        QString path;
        QString name;
    };
    const QList<Case> cases = {
        {makeFile(QStringLiteral("report.final.docx")), QStringLiteral("report")},
        {makeFolder(QStringLiteral("my.folder")), QStringLiteral("my.folder")},
        {makeLauncher(QStringLiteral("editor.app.desktop"), QStringLiteral("Text Editor")),
         QStringLiteral("Text Editor")},
        {makeFile(QStringLiteral("bare.desktop"), "[Desktop Entry]\nType=Application\nExec=/bin/true\n"),
         QStringLiteral("bare")},
        {makeFile(QStringLiteral("zh.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Notes\nName[zh_CN]=便笺\n"),
         QStringLiteral("便笺")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(frequentDisplayName(QFileInfo(c.path)), c.name) << qPrintable(c.path);
}

TEST_F(FrequentManagerTest, LoadingRefreshesTheNamesOfFoldersAndShortcutsOnly)
{
    const QString folder = makeFolder(QStringLiteral("Music"));
    const QString launcher = makeLauncher(QStringLiteral("player.desktop"), QStringLiteral("Player"));
    const QString file = makeFile(QStringLiteral("song.mp3"));
    // The text starts with a comment line, which strict JSON doesn't allow; load() has to accept
    // it and still find all three entries.
    const QByteArray text =
        QStringLiteral("// written by hand\n[{\"path\":\"%1\",\"oriname\":\"old\",\"index\":1,\"clientid\":-1},"
                       "{\"path\":\"%2\",\"oriname\":\"old\",\"index\":2,\"clientid\":-1},"
                       "{\"path\":\"%3\",\"oriname\":\"old\",\"index\":3,\"clientid\":-1}]")
            .arg(folder, launcher, file)
            .toUtf8();
    ASSERT_TRUE(writeList(text));
    store()->load();
    EXPECT_EQ(store()->count(), 3);
    // Without "specialtype" and "flowindex" the defaults apply.
    const QFrequentData music = store()->nextItem(-1);
    EXPECT_EQ(music.oriName, QStringLiteral("Music"));
    EXPECT_EQ(music.specialType, FrequentSpecialNone);
    EXPECT_EQ(music.flowIndex, 0);
    EXPECT_EQ(store()->nextItem(1).oriName, QStringLiteral("Player"));
    // A plain file keeps the stored name "old", although its own name would give "song".
    EXPECT_EQ(store()->nextItem(2).oriName, QStringLiteral("old"));
    // Past the last entry nextItem() returns an item with index -1, which ends a walk through the
    // list.
    EXPECT_EQ(store()->nextItem(3).index, -1);
}

// nextItem() goes on to a strictly higher index, so of two entries with index 1 the later one is
// never reached: after 0 comes "first", and after 1 the walk is over.
TEST_F(FrequentManagerTest, ARepeatedIndexShowsOnlyTheFirstEntry)
{
    ASSERT_TRUE(writeList(
        "[{\"clientid\":7,\"name\":\"first\",\"index\":1},{\"clientid\":8,\"name\":\"second\",\"index\":1},"
        "{\"name\":\"no keys\"}]"));
    store()->load();
    EXPECT_EQ(store()->nextItem(-1).name, QStringLiteral("no keys")); // a missing index reads as 0
    // A missing client id reads as 0, not as the -1 that path items are stored with.
    EXPECT_EQ(store()->nextItem(-1).clientId, 0);
    const QFrequentData next = store()->nextItem(0);
    EXPECT_EQ(next.name, QStringLiteral("first"));
    EXPECT_EQ(next.clientId, 7);
    EXPECT_EQ(store()->nextItem(1).index, -1);
}

TEST_F(FrequentManagerTest, AReorderTextThatIsNoListIsIgnored)
{
    store()->addPathItem(QString(), makeFolder(QStringLiteral("kept")), 1);
    const QByteArray before = fileText();
    // 1001 arrays inside each other: the brackets match, but the store is expected to refuse the
    // text like the broken ones.
    const QByteArray deep = QByteArray(1001, '[') + QByteArray(1001, ']');
    for (const QByteArray &text : {QByteArray(), QByteArray("{\"index\":0}"), QByteArray("3"),
                                   QByteArray("not json"), QByteArray("[1,"), deep}) {
        store()->setFrequentJson(text.toStdString());
        // Compared byte by byte, so even rewriting the same list in another layout would fail.
        EXPECT_EQ(fileText(), before) << text.left(40).constData();
        EXPECT_EQ(store()->count(), 1) << text.left(40).constData();
    }
}

// One wrong element spoils the whole list: a valid object followed by a word loads as 0 items, not
// as 1. The file's bytes are kept under the name ending in .broken, so nothing the user had is
// lost when the next change writes a new list.
TEST_F(FrequentManagerTest, AFileOfAnotherShapeIsKeptBesideTheNewOne)
{
    const QByteArray deep = QByteArray(1001, '[') + QByteArray(1001, ']');
    for (const QByteArray &text :
         {QByteArray("{\"a\":1}"), QByteArray("[1,2]"), QByteArray("[{\"path\":\"/x\"} ,"),
          QByteArray("[{\"index\":1}, \"word\"]"), deep}) {
        SCOPED_TRACE(text.left(40).constData());
        // Drops the list of the round before; otherwise its item would still be in memory and the
        // new one wouldn't get index 1.
        store()->resetForTests();
        ASSERT_TRUE(writeList(text));
        store()->load();
        EXPECT_EQ(store()->count(), 0) << text.left(40).constData();
        // Each round expects its own text here, so a later broken file replaces the copy kept from
        // an earlier one.
        EXPECT_EQ(install.readFile(QStringLiteral("config/frequent.json.broken")), QByteArray(text));
        // The next change writes a new list; the user's old file stays beside it.
        ASSERT_EQ(store()->addPathItem(QString(), makeFolder(QStringLiteral("new")), 1), 1);
        EXPECT_EQ(storedList().size(), 1);
        EXPECT_EQ(install.readFile(QStringLiteral("config/frequent.json.broken")), QByteArray(text));
    }
}

// removeCachedIcon() returns true only when it has deleted a file. It refuses a path outside the
// cache, the shared folder icon and an empty path, so a list edited by hand can't make it delete a
// user's picture.
TEST_F(FrequentManagerTest, OnlyFilesOfTheCacheAreDeleted)
{
    const QString outside = makeFile(QStringLiteral("precious.png"));
    EXPECT_FALSE(removeCachedIcon(outside));
    EXPECT_TRUE(QFile::exists(outside));
    const QString inside = QDir(iconCacheDir()).filePath(QStringLiteral("abc.png"));
    QFile(inside).open(QIODevice::WriteOnly);
    const QString folderIcon = folderIconCachePath();
    // The picture is asked for before the file is looked for, as folder.png is expected on disk
    // once it has been used.
    EXPECT_FALSE(folderIconPixmap().isNull());
    ASSERT_TRUE(QFile::exists(folderIcon));
    EXPECT_FALSE(removeCachedIcon(folderIcon));
    EXPECT_FALSE(removeCachedIcon(QString()));
    // The same call succeeds for an ordinary file in the cache, which shows that the refusals
    // above depend on the path.
    EXPECT_TRUE(removeCachedIcon(inside));
    EXPECT_FALSE(QFile::exists(inside));
    EXPECT_TRUE(QFile::exists(folderIcon));
}
