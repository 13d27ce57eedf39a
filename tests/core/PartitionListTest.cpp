/*
 * Checks how the list of partition files is kept in the settings file and how the files themselves
 * are moved, judged and preserved. A test lays down ini and json files and, where needed, a
 * CardList as an earlier run would have left it, then lets the settings singleton or the migration
 * work on them. Results are read back from disk as well as from the live object, and restart()
 * stands for the next program start. Inode numbers taken before and after an operation show
 * whether a file was written again. The thread through the tests is that user data survives:
 * damaged files stay in place or are copied aside, not thrown away.
 */
#include "tests/support/SettingsTestFixture.h"

#include "core/PartitionList.h"
#include "core/QDeskSettingManger.h"
#include "core/QSettingManager.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Builds the text of a partition that organises a folder, kind 32 unless told otherwise. The
// TypeId line is fixed; a case that needs another number replaces it in the returned text.
QByteArray customIni(const QByteArray &organizeDir, const QByteArray &jsonPath = QByteArray(), int filterType = 32)
{
    return "[Generals]\nfilterType=" + QByteArray::number(filterType) + "\nsize=@Size(256 300)\nJsonPath="
           + jsonPath + "\n[Customs]\nOrganizeDir=" + organizeDir + "\nTypeId=0\n";
}

} // namespace

class PartitionListTest : public SettingsTest
{
protected:
    // Writes CardList as an earlier run left it (before the program starts).
    void storeCardList(const QStringList &paths)
    {
        // Uses a QSettings of its own, so the list gets into the file without passing through the
        // checks of the singleton. It is written out when the object goes out of scope.
        QSettings s(settingsFile(), QSettings::IniFormat);
        // Writing a shorter array does not remove the higher entries of an older one, so the group
        // is emptied first.
        s.remove(QStringLiteral("CardList"));
        s.beginWriteArray(QStringLiteral("CardList"), paths.size());
        for (int i = 0; i < paths.size(); ++i) {
            s.setArrayIndex(i);
            s.setValue(QStringLiteral("path"), paths.at(i));
        }
        s.endArray();
    }
    QStringList storedCardList()
    {
        // Reads the stored entries as they are; the singleton's cardList() would filter them.
        // Changes made through the singleton need its sync() before they are sure to show here.
        QSettings s(settingsFile(), QSettings::IniFormat);
        QStringList paths;
        const int n = s.beginReadArray(QStringLiteral("CardList"));
        for (int i = 0; i < n; ++i) {
            s.setArrayIndex(i);
            paths << s.value(QStringLiteral("path")).toString();
        }
        s.endArray();
        return paths;
    }
    // Joined without a separator, so cacheDir() has to end in a slash.
    QString cache(const QString &name) const { return cacheDir() + name; }
    QString config(const QString &name) const { return m_dir.filePath(QStringLiteral("config/")) + name; }
    bool exists(const QString &path) const { return QFileInfo::exists(path); }
};

TEST_F(PartitionListTest, OldFilesMoveOnceAndPathsFollow)
{
    // JsonPath names the item order in the old folder. Moving the files alone would leave it
    // pointing at nothing, so the migration must rewrite it as well.
    const QByteArray oldApp = "[Generals]\nfilterType=1\nsize=@Size(256 500)\nJsonPath="
                              + config(QStringLiteral("desktop_app.json")).toUtf8() + "\n";
    ASSERT_TRUE(m_dir.writeFile(QStringLiteral("config/desktop_app.ini"), oldApp));
    ASSERT_TRUE(m_dir.writeFile(QStringLiteral("config/desktop_app.json"), "[]"));
    ASSERT_TRUE(
        m_dir.writeFile(QStringLiteral("config/desktop_custom_5.ini"),
                        customIni("/srv/photos", config(QStringLiteral("desktop_custom_5.json")).toUtf8())));
    ASSERT_TRUE(m_dir.writeFile(QStringLiteral("config/desktop_custom_5.json"), "[1]"));
    ASSERT_TRUE(m_dir.writeFile(QStringLiteral("config/DESKTOP_todo_guest.json"), "{}"));
    ASSERT_TRUE(m_dir.writeFile(QStringLiteral("config/user.ini"), "[User]\n"));
    // Already copied by an earlier start that could not remove it: the old
    // copy goes, the new one stays.
    const QByteArray moved = "[Generals]\nfilterType=2\nsize=@Size(10 10)\n";
    ASSERT_TRUE(m_dir.writeFile(QStringLiteral("config/desktop_file.ini"), moved));
    ASSERT_TRUE(m_dir.writeFile(QStringLiteral("cache/desktopmgr/desktop_file.ini"), moved));
    // The second entry has a leading blank that must not keep it from being recognised. The third
    // repeats the file name of the second in another folder and is expected to drop out.
    storeCardList({config(QStringLiteral("desktop_app.ini")),
                   QStringLiteral(" ") + config(QStringLiteral("desktop_custom_5.ini")),
                   QStringLiteral("/elsewhere/desktop_custom_5.ini")});

    QSettingManager::instance();
    migratePartitionFiles();

    QStringList left = QDir(m_dir.filePath(QStringLiteral("config"))).entryList(QDir::Files);
    // The lock file may or may not be left behind, so it is taken out before the comparison. Of
    // the rest only settings.ini and user.ini stay, as neither belongs to a partition.
    left.removeAll(QStringLiteral("settings.ini.lock"));
    EXPECT_EQ(left, (QStringList{QStringLiteral("settings.ini"), QStringLiteral("user.ini")}));
    for (const char *name : {"desktop_app.ini", "desktop_app.json", "desktop_custom_5.ini",
                             "desktop_custom_5.json", "DESKTOP_todo_guest.json"})
        EXPECT_TRUE(exists(cache(QLatin1String(name)))) << name;
    EXPECT_EQ(m_dir.readFile(cache(QStringLiteral("desktop_file.ini"))), moved);
    EXPECT_EQ(m_dir.readFile(cache(QStringLiteral(".migrated"))), "1");
    EXPECT_EQ(storedCardList(), (QStringList{cache(QStringLiteral("desktop_app.ini")),
                                             cache(QStringLiteral("desktop_custom_5.ini"))}));
    EXPECT_EQ(QSettings(cache(QStringLiteral("desktop_app.ini")), QSettings::IniFormat)
                  .value(QStringLiteral("Generals/JsonPath"))
                  .toString(),
              cache(QStringLiteral("desktop_app.json")));
    EXPECT_EQ(QSettings(cache(QStringLiteral("desktop_custom_5.ini")), QSettings::IniFormat)
                  .value(QStringLiteral("Generals/JsonPath"))
                  .toString(),
              cache(QStringLiteral("desktop_custom_5.json")));

    // The next start has nothing to move and nothing to write.
    const qulonglong settingsInode = inode(settingsFile());
    // Replacing a file gives it a new inode, so an unchanged number shows that the second start
    // did not rewrite it, not even with equal content.
    const qulonglong appInode = inode(cache(QStringLiteral("desktop_app.ini")));
    restart();
    migratePartitionFiles();
    // The instance ends before the inodes are compared, so that a write made on its way out would
    // be noticed too.
    QSettingManager::resetInstanceForTests();
    EXPECT_EQ(inode(settingsFile()), settingsInode);
    EXPECT_EQ(inode(cache(QStringLiteral("desktop_app.ini"))), appInode);
}

TEST_F(PartitionListTest, Dedupe)
{
    struct Case
    {
        QStringList in;
        QStringList out;
    };
    // Blanks around a path are trimmed, empty entries dropped, and the first spelling wins. Full
    // paths compare without regard to case. For desktop_*.ini the file name alone decides, so
    // /a/desktop_app.ini shuts out /b/Desktop_App.ini; other names, and json files, may repeat in
    // different folders.
    const Case cases[] = {
        {{"/c/desktop_custom_1.ini", "/C/DESKTOP_CUSTOM_1.INI"}, {"/c/desktop_custom_1.ini"}},
        {{"/a/desktop_app.ini", "/b/Desktop_App.ini", "/b/other.ini"}, {"/a/desktop_app.ini", "/b/other.ini"}},
        {{"", "  ", " /x/a.ini ", "/x/a.ini", "/y/a.ini"}, {"/x/a.ini", "/y/a.ini"}},
        {{"/x/desktop_a.json", "/y/desktop_a.json"}, {"/x/desktop_a.json", "/y/desktop_a.json"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dedupeCardPaths(c.in), c.out) << c.in.join(QLatin1Char('|')).toStdString();
}

TEST_F(PartitionListTest, SweepKeepsRepairsAndDeletesOnlyWhatItOwns)
{
    // Lies outside the partition folder but is named as the JsonPath of desktop_custom_6.ini, so
    // clearing away that partition must not reach it.
    const QString victim = m_dir.scratchPath() + QStringLiteral("/victim.json");
    ASSERT_TRUE(m_dir.writeFile(victim, "precious"));
    const QString outside = m_dir.scratchPath() + QStringLiteral("/desktop_custom_8.ini");
    struct File
    {
        QString path;
        QByteArray content;
    };
    // Each file is one reason to accept or doubt an entry: a blank or missing organise folder, a
    // custom name with kind 1, a companion that lies elsewhere or belongs to desktop_app, text
    // that does not parse, an empty file, an unexpected TypeId. Each must still hold these exact
    // bytes at the end.
    const QList<File> files = {
        {cache("desktop_custom_1.ini"), customIni("/srv/a")}, // valid custom
        {cache("desktop_custom_2.ini"), customIni("   ")},    // blank folder
        {cache("desktop_custom_2.json"), "[]"},
        {cache("desktop_custom_3.ini"), customIni("/srv/c", cache("desktop_custom_3.json").toUtf8(), 1)},
        {cache("desktop_custom_3.json"), "[]"},
        {cache("desktop_mine.ini"), "[Generals]\nfilterType=1\nsize=@Size(0 10)\n"}, // invalid, not custom
        {cache("desktop_custom_4.ini"), "[Generals\nfilterType=32\n"},               // does not parse
        {cache("desktop_custom_5.ini"), ""},                                         // cut off
        {cache("desktop_custom_6.ini"), customIni("", victim.toUtf8())},             // companion elsewhere
        {cache("desktop_custom_7.ini"), customIni("", cache("desktop_app.json").toUtf8())},
        {cache("desktop_app.json"), "[]"},
        {outside, customIni("")}, // outside the folder
        {m_dir.scratchPath() + "/desktop_custom_8.json", "[]"},
        {cache("desktop_x.ini"), customIni("/srv/x")}, // 32 under another name
        {cache("desktop_y.ini"), customIni("/srv/y", QByteArray(), 32).replace("TypeId=0", "TypeId=7")},
        {cache("desktop_y.json"), "[]"},
    };
    for (const File &f : files)
        ASSERT_TRUE(m_dir.writeFile(f.path, f.content)) << f.path.toStdString();
    storeCardList({cache("desktop_custom_1.ini"), cache("desktop_custom_2.ini"), cache("desktop_custom_3.ini"),
                   cache("desktop_mine.ini"), cache("desktop_gone.ini"), cache("desktop_custom_4.ini"),
                   cache("desktop_custom_5.ini"), cache("desktop_custom_6.ini"), cache("desktop_custom_7.ini"),
                   outside, cache("desktop_app.ini"), QStringLiteral("  "), cache("desktop_x.ini"),
                   cache("desktop_y.ini")});

    // A card read the broken file before (QSettings reports a parse error once).
    {
        QDeskSettingManger card(cache("desktop_custom_4.ini"));
    }

    // Order is kept, and four entries go: desktop_mine (invalid and not a custom partition),
    // desktop_gone (no such file), the one outside the folder, and the blank one. desktop_app.ini
    // stays although it has no file, because a built-in partition works without one. The damaged
    // custom files stay listed too.
    const QStringList expected = {cache("desktop_custom_1.ini"), cache("desktop_custom_2.ini"),
                                  cache("desktop_custom_3.ini"), cache("desktop_custom_4.ini"),
                                  cache("desktop_custom_5.ini"), cache("desktop_custom_6.ini"),
                                  cache("desktop_custom_7.ini"), cache("desktop_app.ini"),
                                  cache("desktop_x.ini"),        cache("desktop_y.ini")};
    // Reading the list is what triggers the sweep; sync() then brings the shortened list to disk.
    EXPECT_EQ(QSettingManager::instance()->cardList(), expected);
    QSettingManager::instance()->sync();
    EXPECT_EQ(storedCardList(), expected);

    // Nothing is deleted; a partition that reads but is unusable is kept
    // aside as "<name>.broken" as well.
    const QStringList unusableFiles = {cache("desktop_custom_2.ini"), cache("desktop_custom_3.ini"),
                                       cache("desktop_custom_6.ini"), cache("desktop_custom_7.ini"),
                                       cache("desktop_y.ini")};
    for (const File &f : files) {
        SCOPED_TRACE(f.path.toStdString());
        EXPECT_EQ(m_dir.readFile(f.path), f.content);
        const bool unusable = unusableFiles.contains(f.path);
        // An absent file reads as empty, so the empty value stands for "no copy was made".
        EXPECT_EQ(m_dir.readFile(f.path + QStringLiteral(".broken")), unusable ? f.content : QByteArray());
    }
    EXPECT_TRUE(exists(victim));
    EXPECT_EQ(m_dir.readFile(cache("desktop_custom_4.ini")), "[Generals\nfilterType=32\n");

    // Clean now: the next read writes nothing.
    const qulonglong before = inode(settingsFile());
    EXPECT_EQ(QSettingManager::instance()->cardList(), expected);
    QSettingManager::instance()->sync();
    EXPECT_EQ(inode(settingsFile()), before);
}

TEST_F(PartitionListTest, DocumentsAndTheFolderFilePairExcludeEachOther)
{
    struct Case
    {
        QStringList listed;
        QStringList kept;
    };
    const QString d = QStringLiteral("desktop_docs.ini"), fo = QStringLiteral("desktop_folder.ini"),
                  fi = QStringLiteral("desktop_file.ini"), a = QStringLiteral("desktop_app.ini");
    // What counts is which files are listed, not their order. A complete folder and file pair
    // pushes out docs, even when docs comes first; half a pair gives way to docs, even when it
    // comes first, as in {fi, d}.
    const Case cases[] = {
        {{a, d, fo, fi}, {a, fo, fi}}, {{d, fo, a}, {d, a}}, {{fi, d}, {d}}, {{fo, fi}, {fo, fi}}, {{d}, {d}},
    };
    for (const Case &c : cases) {
        QStringList listed, kept;
        for (const QString &n : c.listed)
            listed << cache(n);
        for (const QString &n : c.kept)
            kept << cache(n);
        // A built-in file left in the old folder is dropped too.
        listed << config(QStringLiteral("desktop_todo.ini"));
        // Each case gets a fresh instance, so nothing remembered from the previous list can affect
        // the result.
        QSettingManager *s = restart();
        s->setCardList(listed);
        EXPECT_EQ(s->cardList(), kept) << c.listed.join(QLatin1Char(' ')).toStdString();
    }
}

TEST_F(PartitionListTest, AddAndRemove)
{
    ASSERT_TRUE(m_dir.writeFile(cache("desktop_custom_1.ini"), customIni("/srv/a")));
    ASSERT_TRUE(m_dir.writeFile(cache("desktop_custom_2.ini"), customIni("/srv/b")));
    QSettingManager *s = QSettingManager::instance();
    s->addCard(cache("desktop_app.ini"));
    s->addCard(cache("desktop_custom_1.ini"));
    s->addCard(cache("desktop_custom_2.ini"));
    // An empty path is ignored and leaves no blank entry behind.
    s->addCard(QString());
    s->sync();
    EXPECT_EQ(storedCardList(), (QStringList{cache("desktop_app.ini"), cache("desktop_custom_1.ini"),
                                             cache("desktop_custom_2.ini")}));

    // Taken after the sync above, so any change of inode comes from the three calls below, none of
    // which alters the list.
    const qulonglong before = inode(settingsFile());
    s->addCard(cache("desktop_custom_1.ini"));    // already listed
    s->removeCard(cache("desktop_custom_9.ini")); // not listed
    s->removeCard(QString());
    s->sync();
    EXPECT_EQ(inode(settingsFile()), before);

    s->removeCard(cache("desktop_custom_1.ini"));
    EXPECT_EQ(s->cardList(), (QStringList{cache("desktop_app.ini"), cache("desktop_custom_2.ini")}));
    EXPECT_TRUE(exists(cache("desktop_custom_1.ini"))); // the list forgets, the file stays
    // There is no sync() after the removal: ending the instance has to store it.
    EXPECT_EQ(restart()->cardList(), (QStringList{cache("desktop_app.ini"), cache("desktop_custom_2.ini")}));
}

TEST_F(PartitionListTest, PartitionSettingsFile)
{
    {
        // Without a file the defaults apply. A missing file is not valid, but not unreadable
        // either, which tells it apart from a damaged one, and merely looking at it must not
        // create it.
        QDeskSettingManger missing(cache("desktop_none.ini"));
        EXPECT_EQ(missing.size(), QSize(300, 400));
        EXPECT_TRUE(missing.expanded());
        EXPECT_FALSE(missing.fixed());
        EXPECT_TRUE(missing.customs().hideTemp);
        EXPECT_EQ(missing.customs().recentDays, 30);
        EXPECT_EQ(missing.filterType(), 0);
        EXPECT_FALSE(missing.isValid());
        EXPECT_FALSE(missing.isUnreadable());
    }
    EXPECT_FALSE(exists(cache("desktop_none.ini")));

    ASSERT_TRUE(m_dir.writeFile(cache("desktop_custom_1.ini"),
                                "[Generals]\nfilterType=32\ntitle=Work\n[Customs]\nOrganizeDir=\"  \"\n"
                                "Exts=\";;.pdf;;.doc;\"\nRecentDays=0\nTypeId=3\n"));
    {
        QDeskSettingManger desk(cache("desktop_custom_1.ini"));
        // The stored text is ";;.pdf;;.doc;", and the empty pieces between the semicolons are
        // dropped. RecentDays=0 is out of range and falls back to the default of 30.
        EXPECT_EQ(desk.customs().exts, (QStringList{".pdf", ".doc"}));
        EXPECT_EQ(desk.customs().recentDays, 30);
        EXPECT_FALSE(desk.isValid()); // blank organise folder
        const qulonglong before = inode(desk.path());
        // Setting the value it already has is no change, so the sync() writes nothing. The later
        // title differs only in letter case and does count as a change.
        desk.setTitle(QStringLiteral("Work"));
        desk.sync();
        EXPECT_EQ(inode(desk.path()), before);
        desk.setTitle(QStringLiteral("work"));
        // customs() hands out a copy; the edit takes effect only through setCustoms(), and
        // isValid() follows at once, before anything is stored.
        QCustomsData rules = desk.customs();
        rules.organizeDir = QStringLiteral("/srv/work");
        desk.setCustoms(rules);
        EXPECT_TRUE(desk.isValid());
    }
    // The block above ended without a sync(), so these values can be here only because the object
    // saved them when it was destroyed. typeId is still 3 because the whole set of rules was read,
    // changed in one field and handed back.
    QDeskSettingManger reread(cache("desktop_custom_1.ini"));
    EXPECT_EQ(reread.title(), QStringLiteral("work"));
    EXPECT_EQ(reread.customs().organizeDir, QStringLiteral("/srv/work"));
    EXPECT_EQ(reread.customs().typeId, 3);

    // The path must match exactly: other letter case, a doubled slash or the old folder makes it
    // an ordinary file.
    EXPECT_TRUE(isBuiltinCardFile(cache("desktop_todo.ini")));
    EXPECT_FALSE(isBuiltinCardFile(cache("Desktop_Todo.ini")));
    EXPECT_FALSE(isBuiltinCardFile(cacheDir() + QStringLiteral("/desktop_todo.ini")));
    EXPECT_FALSE(isBuiltinCardFile(config(QStringLiteral("desktop_todo.ini"))));

    ASSERT_TRUE(m_dir.writeFile(cache("desktop_docs.INI.split.bak"), "x"));
    ASSERT_TRUE(m_dir.writeFile(cache("desktop_docs.json.split.bak"), "x"));
    // The extra suffix is added to both the ini name and its companion. The companion's name is
    // found by replacing .INI, in whatever case, with .json.
    removeCardFiles(cache("desktop_docs.INI"), QStringLiteral(".split.bak"));
    EXPECT_FALSE(exists(cache("desktop_docs.INI.split.bak")));
    EXPECT_FALSE(exists(cache("desktop_docs.json.split.bak")));
}

TEST_F(PartitionListTest, MigrationNeverDeletesTheOldFileWhenItHoldsData)
{
    const QByteArray good = "[Generals]\nfilterType=1\nsize=@Size(256 500)\ntitle=Apps\nfixed=true\n"
                            "pos=@Point(40 80)\nexpanded=false\nitemStyle=1\n";
    const QByteArray otherGood = "[Generals]\nfilterType=1\nsize=@Size(300 300)\n";
    struct Case
    {
        const char *what;
        const char *name;
        QByteArray oldFile;
        QByteArray newFile;
        QByteArray inUse;  // the partition folder's file afterwards
        bool oldKept;      // the old folder's file is still there
        QByteArray broken; // what is kept as "<name>.broken" (empty: nothing)
    };
    // The file in the partition folder wins when it holds usable data, otherwise the old one takes
    // its place and any non-empty loser is kept as .broken. The old file goes once its content is
    // in use or if it is empty. It stays when both hold data or when it is damaged. An item order
    // of "[]" is data, so it is not overwritten by "[1,2]".
    const Case cases[] = {
        {"empty new file", "desktop_app.ini", good, "", good, false, ""},
        {"damaged new file", "desktop_app.ini", good, "[Generals\nfilterType=", good, false,
         "[Generals\nfilterType="},
        {"new file without a kind", "desktop_app.ini", good, "[Generals]\ntitle=x\n", good, false,
         "[Generals]\ntitle=x\n"},
        {"the same file", "desktop_app.ini", good, good, good, false, ""},
        {"both hold a partition", "desktop_app.ini", good, otherGood, otherGood, true, ""},
        {"empty old file", "desktop_app.ini", "", good, good, false, ""},
        {"damaged old file", "desktop_app.ini", "[Generals\n", good, good, true, ""},
        {"empty item order", "desktop_app.json", "[1,2]", "", "[1,2]", false, ""},
        {"both hold an item order", "desktop_app.json", "[1,2]", "[]", "[]", true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QLatin1String(c.name);
        // Most cases share one file name, so the remains of the previous case, its .broken copy
        // included, would otherwise be taken for results of this one.
        for (const QString &path : {config(name), cache(name), cache(name + QStringLiteral(".broken"))})
            QFile::remove(path);
        ASSERT_TRUE(m_dir.writeFile(config(name), c.oldFile));
        ASSERT_TRUE(m_dir.writeFile(cache(name), c.newFile));
        // The files have to be in place before the new start, since the migration decides by what
        // it finds on disk.
        restart();
        migratePartitionFiles();
        EXPECT_EQ(m_dir.readFile(cache(name)), c.inUse);
        EXPECT_EQ(exists(config(name)), c.oldKept);
        if (c.oldKept)
            EXPECT_EQ(m_dir.readFile(config(name)), c.oldFile);
        EXPECT_EQ(m_dir.readFile(cache(name + QStringLiteral(".broken"))), c.broken);
    }
}
