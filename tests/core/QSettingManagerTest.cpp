/*
 * Drives the settings manager as a program would: a test puts an ini text in place, obtains the
 * manager through instance() or restart(), changes it through its setters and reads the result
 * back both from the getters and from the file. A saved change is recognised by the file's inode,
 * which differs after a save because the file is replaced. The text has to be written before the
 * manager starts, and sync() comes before most checks of the file because setters may leave the
 * write pending. The usage logger, shortcut binder and mount source are static hooks shared by the
 * whole process, so a test that installs one also removes it.
 */
#include "tests/support/SettingsTestFixture.h"

#include "core/QSettingManager.h"
#include "core/QStaticManager.h"
#include "platform/base/autostart.h"
#include "platform/base/mounts.h"
#include "platform/base/process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <algorithm>
#include <functional>

namespace {

// Must equal the name under which setAutoRun() creates its entry: AutostartEntry derives the
// file's path from this constant and then reads what the manager wrote there.
const QString kTask = QStringLiteral("Norvo");

} // namespace

TEST_F(SettingsTest, FreshInstallGetsEveryDefault)
{
    QSettingManager *s = QSettingManager::instance();
    // Fatal, because the comparisons that follow read this file and would otherwise fail one by
    // one for the same cause.
    ASSERT_TRUE(QFileInfo::exists(settingsFile()));
    // Every key the table declares with a written default is in the file.
    const auto defaults = s->settingsTable().writtenDefaults();
    // Both sides are compared as text, since an ini file gives booleans and numbers back as
    // strings: a default of false matches the stored word "false".
    for (const auto &entry : defaults)
        EXPECT_EQ(stored(entry.first).toString(), entry.second.toString()) << entry.first.toStdString();
    // The defaults the rest of the suite and the other programs rely on.
    struct Key
    {
        const char *key;
        QVariant value;
    };
    // Spelled out by hand and not taken from settingsTable(), so a default changed in the table
    // fails here even though the loop above, which compares the table with the file, would still
    // pass.
    const Key keys[] = {
        {"Generals/FirstClientLaunch", true},
        {"Generals/QuitWhenClose", false},
        {"Generals/EnableHighDpi", true},
        {"Generals/FrequentMaxCount", 30},
        {"Shortcut/QuickOpen", QStringLiteral("Alt+Space")},
        {"Shortcut/FrequentPanel", QStringLiteral("Alt+X")},
        {"Shortcut/DesktopPeek", QStringLiteral("Ctrl+Space")},
        {"Generals/AutoInitSearchIndex", true},
        {"Desktop/Enable", false},
        {"Desktop/FastOpenDir", true},
        {"Desktop/FastOpenDeep", 5},
        {"Desktop/NaverNotice", false},
        {"Desktop/CardAutoFold", false},
        {"Desktop/EyeGuard", false},
        {"Desktop/EyeColorMode", 0},
        {"Desktop/EyeColorValue", 0},
        {"Desktop/CloseTodoNaverNotice", false},
        {"Desktop/UncollectTipShown", false},
        {"Desktop/UncollectPosCustomized", false},
        {"Desktop/TodoEnabled", true},
        {"Desktop/DeskIconSize", 4},
        {"Desktop/AutoCollect", true},
        {"Desktop/HideEmptyTypePartitions", false},
        {"Desktop/DoubleClickHidePartitions", false},
        {"Desktop/CleanHideTipShown", false},
        {"Desktop/BlurBackground", true},
        {"Desktop/ShowFileExt", false},
        {"Desktop/HideLinkIcon", false},
        {"Desktop/TodoLeftWidth", 160},
        {"Desktop/AutoWallpaperSkin", false},
        {"Desktop/CardSkinId", 0},
        {"Desktop/CardRadius", 8},
        {"Desktop/CardShadowVisible", true},
        {"Generals/TestBuild", false},
        {"Generals/FrequentManualSize", false},
    };
    for (const Key &k : keys) {
        const auto row = std::find_if(defaults.begin(), defaults.end(),
                                      [&k](const auto &entry) { return entry.first == QLatin1String(k.key); });
        // Stops the test before row is dereferenced, which would be undefined for the end iterator
        // of a key missing from the table.
        ASSERT_NE(row, defaults.end()) << k.key;
        EXPECT_EQ(row->second.toString(), k.value.toString()) << k.key;
    }
    // Keys whose default is worked out when used are not written.
    EXPECT_FALSE(stored(QStringLiteral("Generals/DataPath")).isValid());
    // isValid() tells a missing key from one stored as 0 or as an empty string, so this fails even
    // if a harmless-looking zero were written.
    EXPECT_FALSE(stored(QStringLiteral("Generals/FrequentX")).isValid());
    // The folder-menu extension reads the text form.
    EXPECT_TRUE(m_dir.readFile(QStringLiteral("config/settings.ini")).contains("Enable=false"));

    EXPECT_TRUE(s->isFirstClientLaunch());
    EXPECT_TRUE(s->enableHighDpi());
    EXPECT_EQ(s->deskIconSize(), 4);
    EXPECT_EQ(s->quickOpenShortcut(), QKeySequence(Qt::ALT | Qt::Key_Space));
    EXPECT_EQ(s->desktopPeekShortcut(), QKeySequence(Qt::CTRL | Qt::Key_Space));
    EXPECT_EQ(s->launchMode(), 0);
    EXPECT_FALSE(s->isStartHidden());
    EXPECT_FALSE(s->isTestBuild());

    // A second start finds every key and writes nothing.
    const qulonglong before = inode(settingsFile());
    // An unchanged inode shows that neither the second start nor the reset saved anything. The
    // comparison comes after the reset, so a save made while the instance is being dropped would
    // show as well.
    restart();
    QSettingManager::resetInstanceForTests();
    EXPECT_EQ(inode(settingsFile()), before);
}

// An explicit FirstClientLaunch value wins. Without one, ordinary settings such as Desktop/Enable
// mean the program has run before, while an empty file or one holding just a [Server] section
// still counts as a first launch.
TEST_F(SettingsTest, FirstLaunchFollowsWhatTheFileHolds)
{
    struct Case
    {
        QByteArray file;
        bool first;
    };
    const Case cases[] = {
        {"", true},
        {"[Desktop]\nEnable=true\n", false},
        {"[Generals]\nFirstClientLaunch=true\nQuitWhenClose=true\n", true},
        // Host settings placed by a deployment before the first run.
        {"[Server]\nApiHost=127.0.0.1:8443\n", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        ASSERT_TRUE(m_dir.writeFile(QStringLiteral("config/settings.ini"), c.file));
        EXPECT_EQ(restart()->isFirstClientLaunch(), c.first) << c.file.constData();
    }
}

TEST_F(SettingsTest, BrokenValuesReadAsDefaultsAndDamagedFileIsKept)
{
    const QByteArray text = "[Desktop]\nDeskIconSize=42\nEnable=maybe\nCardRadius=abc\nTodoEnabled=0\n"
                            "[Shortcut]\nQuickOpen=\n[Generals\nFrequentMaxCount=12\n";
    ASSERT_TRUE(m_dir.writeFile(QStringLiteral("config/settings.ini"), text));
    // Another reader got there first (QSettings reports a parse error once).
    QStaticManager::instance()->reloadServerSettings();
    // Taken after the reload above on purpose: the manager must notice the damage and keep the
    // copy even though QSettings has already given its one parse error to the other reader.
    QSettingManager *s = QSettingManager::instance();
    EXPECT_EQ(s->deskIconSize(), 4);
    EXPECT_FALSE(s->isDesktopManagerEnabled());
    EXPECT_EQ(s->cardRadius(), 8);
    EXPECT_FALSE(s->todoEnabled());
    EXPECT_TRUE(s->quickOpenShortcut().isEmpty()); // cleared on purpose
    // The file did not parse cleanly: its old form stays beside it.
    EXPECT_EQ(m_dir.readFile(QStringLiteral("config/settings.ini.broken")), text);
}

TEST_F(SettingsTest, SettersWriteOnceAndSignalOnce)
{
    QSettingManager *s = QSettingManager::instance();
    struct Case
    {
        const char *key;
        // Run twice per case, first to make the change and then to repeat it, so it must set a
        // fixed value and not toggle one.
        std::function<void()> change;
        QVariant value;
        const char *signal; // null: the key has no signal
        QVariantList args;
    };
    // Each value here differs from the default of a fresh install, for example 9 against 4 for
    // DeskIconSize. A new row needs the same, because setting the current value writes nothing and
    // the first inode check would fail. The lambdas hold the pointer s, so the manager must not be
    // replaced while the list is in use.
    const QList<Case> cases = {
        {"Generals/EnableHighDpi",
         [s] { s->setEnableHighDpi(false); },
         false,
         SIGNAL(sigHighDpiStateChanged(bool)),
         {false}},
        {"Generals/QuitWhenClose", [s] { s->setQuitWhenClose(true); }, true, nullptr, {}},
        {"Desktop/TodoEnabled",
         [s] { s->setTodoEnabled(false); },
         false,
         SIGNAL(sigDesktopTodoEnabled(bool)),
         {false}},
        {"Desktop/DeskIconSize", [s] { s->setDeskIconSize(9); }, 9, SIGNAL(sigDesktopIconSizeChanged(int)), {9}},
        {"Desktop/AutoWallpaperSkin", [s] { s->setAutoWallpaperSkin(true); }, true, nullptr, {}},
        {"Desktop/CardSkinId",
         [s] { s->setCardSkinId(7); },
         7,
         SIGNAL(sigDesktopCardSkinStateChanged(int, bool)),
         {7, false}},
        {"Desktop/BlurBackground",
         [s] { s->setBlurBackground(false); },
         false,
         SIGNAL(sigDesktopBlurChanged(bool)),
         {false}},
        {"Desktop/ShowFileExt", [s] { s->setShowFileExt(true); }, true, SIGNAL(sigShowFileExtChanged()), {}},
        {"Desktop/HideLinkIcon", [s] { s->setHideLinkIcon(true); }, true, SIGNAL(sigHideLinkIconChanged()), {}},
        {"Desktop/AutoCollect",
         [s] { s->setAutoCollect(false); },
         false,
         SIGNAL(sigDesktopAutoCollect(bool)),
         {false}},
        {"Desktop/HideEmptyTypePartitions",
         [s] { s->setHideEmptyTypePartitions(true); },
         true,
         SIGNAL(sigHideEmptyTypePartitionsChanged(bool)),
         {true}},
        {"Desktop/DoubleClickHidePartitions",
         [s] { s->setDoubleClickHidePartitions(true); },
         true,
         SIGNAL(sigDesktopDoubleClickHidePartitionsChanged(bool)),
         {true}},
        {"Desktop/CardAutoFold",
         [s] { s->setCardAutoFold(true); },
         true,
         SIGNAL(sigDesktopCardAutoFoldChanged()),
         {}},
        {"Desktop/CardRadius", [s] { s->setCardRadius(12); }, 12, SIGNAL(sigDesktopCardRadiusChanged(int)), {12}},
        {"Desktop/CardShadowVisible",
         [s] { s->setCardShadowVisible(false); },
         false,
         SIGNAL(sigDesktopCardShadowVisible(bool)),
         {false}},
        {"Desktop/EyeColorValue", [s] { s->setEyeColorValue(900); }, 900, nullptr, {}},
        {"Desktop/FastOpenDeep", [s] { s->setFastOpenDeep(3); }, 3, nullptr, {}},
        {"Desktop/TodoLeftWidth", [s] { s->setTodoLeftWidth(200); }, 200, nullptr, {}},
        {"Generals/FirstClientLaunch", [s] { s->setFirstClientLaunch(false); }, false, nullptr, {}},
        {"Generals/FrequentManualSize", [s] { s->setFrequentManualSize(true); }, true, nullptr, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        // Created before change() runs, because a spy records just the emissions that follow its
        // construction. Keys without a signal get no spy and are checked through the file alone.
        std::unique_ptr<QSignalSpy> spy(c.signal ? new QSignalSpy(s, c.signal) : nullptr);
        qulonglong before = inode(settingsFile());
        c.change();
        // Forces the pending write out now; without it the inode could still be the old one when
        // it is compared.
        s->sync();
        EXPECT_NE(inode(settingsFile()), before);
        EXPECT_EQ(stored(QLatin1String(c.key)).toString(), c.value.toString());
        if (spy) {
            // Fatal so that at(0) below is not reached with an empty list of emissions.
            ASSERT_EQ(spy->count(), 1);
            // Compares the whole argument list, so a signal without parameters has to match an
            // empty list, and the card skin signal has to carry both 7 and false.
            EXPECT_EQ(spy->at(0), c.args);
        }
        // The same value again: neither a write nor a signal.
        before = inode(settingsFile());
        // The inode was taken again just above, after the first write, so the repeat is measured
        // on its own. The spy is not cleared, which is why its count must stay at 1.
        c.change();
        s->sync();
        EXPECT_EQ(inode(settingsFile()), before);
        if (spy)
            EXPECT_EQ(spy->count(), 1);
    }
    // The values survive a restart.
    s = restart();
    // s now comes from restart(), so these values were read from the file and are not left over in
    // the earlier instance.
    EXPECT_FALSE(s->enableHighDpi());
    EXPECT_EQ(s->deskIconSize(), 9);
    EXPECT_EQ(s->cardSkinId(), 7);
    EXPECT_FALSE(s->isFirstClientLaunch());
}

TEST_F(SettingsTest, IconSizeOutsideItsRangeChangesNothing)
{
    QSettingManager *s = QSettingManager::instance();
    QSignalSpy spy(s, &QSettingManager::sigDesktopIconSizeChanged);
    const qulonglong before = inode(settingsFile());
    // 10 and -1 lie just outside the accepted range of 0 to 9, and 4 is the value already in
    // force. One spy and one inode cover the three calls, so a trace left by one of them fails the
    // test.
    for (int size : {10, -1, 4})
        s->setDeskIconSize(size);
    s->sync();
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(s->deskIconSize(), 4);
    EXPECT_EQ(inode(settingsFile()), before);
}

TEST_F(SettingsTest, StoredIconSizeOutsideItsRangeReadsAsDefault)
{
    // The same range as the setter's: a value it would refuse reads as 4.
    struct Case
    {
        const char *stored;
        int read;
    };
    // Tests both edges from both sides: 0 and 9 are read as they stand, while -1 and 10 fall back
    // to 4. If the setter's range is changed, the range used for reading has to change with it.
    const Case cases[] = {{"10", 4}, {"-1", 4}, {"9", 9}, {"0", 0}, {"3", 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        // Builds a complete file for the case, for example "[Desktop]\nDeskIconSize=9\n", and puts
        // it in place before restart() so that the new manager reads it.
        ASSERT_TRUE(m_dir.writeFile(QStringLiteral("config/settings.ini"),
                                    QByteArray("[Desktop]\nDeskIconSize=") + c.stored + "\n"));
        EXPECT_EQ(restart()->deskIconSize(), c.read) << c.stored;
    }
}

TEST_F(SettingsTest, DesktopManagerSwitchLogsAndSignalsOnce)
{
    QList<QPair<int, QString>> events;
    // The hook is static and the lambda refers to the local list events, so it has to be removed
    // before this test returns.
    QSettingManager::setUsageEventLogger([&events](int id, const QString &comment) {
        events.append({id, comment});
    });
    QSettingManager *s = QSettingManager::instance();
    QSignalSpy spy(s, &QSettingManager::sigDesktopManagerStateChanged);
    s->setDesktopManagerEnabled(true);
    // Repeats the state already set. Three calls therefore give two signals and two log entries,
    // one for on and one for off.
    s->setDesktopManagerEnabled(true);
    s->setDesktopManagerEnabled(false);
    // Removed before the ASSERT lines below: a failed one returns from the test at once and would
    // leave the hook pointing at a dead list.
    QSettingManager::setUsageEventLogger(nullptr);

    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0), QVariant(true));
    EXPECT_EQ(spy.at(1).at(0), QVariant(false));
    ASSERT_EQ(events.size(), 2);
    // Both directions share the id 102005; the comment text is what separates switching on from
    // switching off.
    EXPECT_EQ(events.at(0), qMakePair(102005, QStringLiteral("开启桌面管理")));
    EXPECT_EQ(events.at(1), qMakePair(102005, QStringLiteral("关闭桌面管理")));
}

TEST_F(SettingsTest, SkinPreviewWritesNothing)
{
    QSettingManager *s = QSettingManager::instance();
    QSignalSpy spy(s, &QSettingManager::sigDesktopCardSkinStateChanged);
    // A preview sends the same signal as setCardSkinId(), with true as its second argument where
    // the setter sends false. Listeners can tell the two apart by it, and the stored skin id stays
    // 0.
    s->notifyCardSkinChanged(3, true);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0), (QVariantList{3, true}));
    EXPECT_EQ(s->cardSkinId(), 0);
    EXPECT_EQ(stored(QStringLiteral("Desktop/CardSkinId")).toInt(), 0);
}

TEST_F(SettingsTest, HotKeysNeedTheBindersConsent)
{
    QSettingManager *s = QSettingManager::instance();
    QSignalSpy spy(s, &QSettingManager::sigHotkeyChanged);
    QList<int> asked;
    bool accept = false;
    // The lambda refers to asked and accept, so flipping accept later changes the answer without
    // installing a new binder. It also means that the hook must be gone before these locals are.
    QSettingManager::setShortcutBinder([&](int kind, const QKeySequence &) {
        asked << kind;
        return accept;
    });
    const QKeySequence ctrlF(Qt::CTRL | Qt::Key_F);
    // The binder is asked before anything is stored, so a refusal leaves both the old key and the
    // signal count untouched.
    s->setQuickOpenShortcut(ctrlF); // refused
    EXPECT_EQ(s->quickOpenShortcut(), QKeySequence(Qt::ALT | Qt::Key_Space));
    EXPECT_EQ(spy.count(), 0);
    accept = true;
    s->setQuickOpenShortcut(ctrlF);
    s->setFrequentPanelShortcut(QKeySequence(Qt::ALT | Qt::Key_X)); // unchanged: not even asked
    s->setDesktopPeekShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Space));
    QSettingManager::setShortcutBinder(nullptr);

    // Kind 0 appears twice, for the refused and the accepted Ctrl+F, and kind 2 once for the peek
    // key. The panel key, kind 1, is missing because Alt+X was already its value. Two of the three
    // questions were accepted, hence two signals.
    EXPECT_EQ(asked, (QList<int>{0, 0, 2}));
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(stored(QStringLiteral("Shortcut/QuickOpen")).toString(), QStringLiteral("Ctrl+F"));
    EXPECT_EQ(stored(QStringLiteral("Shortcut/DesktopPeek")).toString(), QStringLiteral("Ctrl+Shift+Space"));
    EXPECT_EQ(restart()->quickOpenShortcut(), ctrlF);
}

TEST_F(SettingsTest, FrequentGeometry)
{
    // The stored rectangle has no size and is therefore not valid, so the manager falls back to
    // the four separate keys and gives (10, 20, 300, 400).
    ASSERT_TRUE(m_dir.writeFile(QStringLiteral("config/settings.ini"),
                                "[Generals]\nFrequentGeometry=@Rect(0 0 0 0)\n"
                                "FrequentX=10\nFrequentY=20\nFrequentW=300\nFrequentH=400\n"));
    QSettingManager *s = QSettingManager::instance();
    EXPECT_EQ(s->frequentGeometry(), QRect(10, 20, 300, 400));

    const qulonglong before = inode(settingsFile());
    // A width of 0 makes a QRect invalid. Storing it would lose the usable geometry, so the setter
    // ignores it.
    s->setFrequentGeometry(QRect(5, 5, 0, 100));     // not valid
    s->setFrequentGeometry(QRect(10, 20, 300, 400)); // unchanged
    s->sync();
    EXPECT_EQ(inode(settingsFile()), before);

    // A change is on disk at once, without waiting for a flush.
    s->setFrequentGeometry(QRect(1, 2, 30, 40));
    EXPECT_EQ(stored(QStringLiteral("Generals/FrequentGeometry")).toRect(), QRect(1, 2, 30, 40));
    // The separate keys are kept in step with the rectangle: QRect(1, 2, 30, 40) has width 30 and
    // height 40. Otherwise the fallback tested above would bring back an outdated size.
    EXPECT_EQ(stored(QStringLiteral("Generals/FrequentW")).toInt(), 30);
    EXPECT_EQ(stored(QStringLiteral("Generals/FrequentH")).toInt(), 40);
}

TEST_F(SettingsTest, CommandLineFold)
{
    struct Case
    {
        QStringList args;
        int launchMode;
        bool hidden;
        bool highDpi;
        bool testBuild;
        bool desktopOn;
        // Used by the cases that name no file of their own; those start with the desktop organiser
        // off.
        const char *file = "[Generals]\nTestBuild=false\n";
    };
    const char *organiserOn = "[Generals]\nTestBuild=false\n[Desktop]\nEnable=true\n";
    // The last DesktopManager argument decides, so Enable followed by Disable ends as off and not
    // hidden. Starting hidden depends on the command line and not on the stored switch: "auto"
    // with the organiser already on leaves the window shown. An empty highdpi value counts as off,
    // "testbuild=x" does not switch the flag on, and "Auto" with a capital leaves the launch mode
    // at 0.
    const Case cases[] = {
        {{}, 0, false, true, false, false},
        {{"auto"}, 1, false, true, false, false},
        {{"SELF_RESTART_SLIENT"}, 2, false, true, false, false},
        {{"auto", "SELF_RESTART_SLIENT"}, 2, false, true, false, false},
        {{"DesktopManager=Enable"}, 0, true, true, false, true},
        {{"DesktopManager=Enable", "DesktopManager=Disable"}, 0, false, true, false, false},
        {{"DesktopManager=Disable"}, 0, false, true, false, false, organiserOn},
        {{"DesktopManager=Disable", "DesktopManager=Enable"}, 0, true, true, false, true, organiserOn},
        {{"auto"}, 1, false, true, false, true, organiserOn},
        {{"highdpi=0"}, 0, false, false, false, false},
        {{"highdpi="}, 0, false, false, false, false},
        {{"HighDpi=0", "highdpi=1=2"}, 0, false, true, false, false},
        {{"testbuild=1"}, 0, false, true, true, false},
        {{"testbuild=x", "NewCustomCard=/tmp/x", "Auto"}, 0, false, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        ASSERT_TRUE(m_dir.writeFile(QStringLiteral("config/settings.ini"), c.file));
        QSettingManager *s = restart();
        // The program name goes first, as in argv, so the options under test start at the second
        // element.
        s->parseCommandLine(QStringList{QStringLiteral("norvo")} + c.args);
        EXPECT_EQ(s->launchMode(), c.launchMode);
        EXPECT_EQ(s->isStartHidden(), c.hidden);
        EXPECT_EQ(s->enableHighDpi(), c.highDpi);
        EXPECT_EQ(s->isTestBuild(), c.testBuild);
        EXPECT_EQ(s->isDesktopManagerEnabled(), c.desktopOn);
        s->sync();
        // The test-build flag lives in this process only.
        EXPECT_EQ(stored(QStringLiteral("Generals/TestBuild")).toBool(), false);
        // High DPI and the organiser switch are saved, unlike the test-build flag, so the file
        // must agree with the same expectations as the getters.
        EXPECT_EQ(stored(QStringLiteral("Generals/EnableHighDpi")).toBool(), c.highDpi);
        EXPECT_EQ(stored(QStringLiteral("Desktop/Enable")).toBool(), c.desktopOn);
    }
}

TEST_F(SettingsTest, TestBuildIsReadOnce)
{
    ASSERT_TRUE(m_dir.writeFile(QStringLiteral("config/settings.ini"), "[Generals]\nTestBuild=true\n"));
    QSettingManager *s = QSettingManager::instance();
    EXPECT_TRUE(s->isTestBuild());
    // Goes through the generic setValue(), which changes the key but not the flag the running
    // manager has already taken, so isTestBuild() keeps its first answer.
    s->setValue(QStringLiteral("Generals/TestBuild"), false);
    EXPECT_TRUE(s->isTestBuild());
}

TEST_F(SettingsTest, FolderHelpers)
{
    const QString root = m_dir.path();
    // The whole tree goes first, so the folders found at the end of the test must have been made
    // by the helpers.
    QDir(root).removeRecursively();
    EXPECT_EQ(QSettingManager::appSubDir(1), root + QStringLiteral("/apps/"));
    EXPECT_EQ(QSettingManager::appSubDir(2), root + QStringLiteral("/config/"));
    EXPECT_EQ(QSettingManager::appSubDir(3), root + QStringLiteral("/cache/"));
    EXPECT_EQ(QSettingManager::appSubDir(4), root + QStringLiteral("/data/"));
    // Numbers outside 1 to 4 give the root folder without a trailing slash, while the subfolders
    // end with one. Code that appends a file name has to allow for that difference.
    EXPECT_EQ(QSettingManager::appSubDir(0), root);
    EXPECT_EQ(QSettingManager::appSubDir(5), root);
    EXPECT_EQ(QSettingManager::desktopCacheDir(), root + QStringLiteral("/cache/desktopmgr/"));
    for (const char *sub : {"apps", "config", "cache", "data", "cache/desktopmgr"})
        EXPECT_TRUE(QFileInfo(m_dir.filePath(QLatin1String(sub))).isDir()) << sub;
}

// Replaces the machine's mount table, so that the choice of drive does not depend on the disks of
// the computer running the tests.
class DataFolderTest : public SettingsTest
{
protected:
    void TearDown() override
    {
        // Done here and not at the end of each test, because TearDown() runs even after a failed
        // ASSERT has cut the test short.
        platform::setMountSource(nullptr);
        SettingsTest::TearDown();
    }
    // One local file system, mounted at `mountPoint`, with plenty of room.
    static void fakeDrive(const QString &mountPoint)
    {
        // Captures the path by value: the lambda is called long after fakeDrive() has returned and
        // its reference parameter may be gone.
        platform::setMountSource([mountPoint] {
            // The small volume comes first in the list with 1000 bytes free, so code that took the
            // first entry instead of the roomiest would choose a path that does not exist.
            platform::MountInfo small;
            small.mountPoint = QStringLiteral("/nonexistent-small");
            small.device = QStringLiteral("/dev/small");
            small.fileSystemType = QStringLiteral("ext4");
            small.freeBytes = 1000;
            small.writable = true;
            // Starts as a copy, so both volumes are writable ext4 and differ in mount point,
            // device and free space alone; the choice can then rest on the room left.
            platform::MountInfo big = small;
            big.mountPoint = mountPoint;
            big.device = QStringLiteral("/dev/big");
            // 2 to the power 40 bytes, one tebibyte. The cast is needed because shifting a 32-bit
            // int by 40 is undefined.
            big.freeBytes = qint64(1) << 40;
            return QList<platform::MountInfo>{small, big};
        });
    }
};

TEST_F(DataFolderTest, DataFolderOnTheLargestDriveIsStoredOnce)
{
    const QString drive = m_dir.scratchPath();
    fakeDrive(drive);
    QSettingManager *s = QSettingManager::instance();
    const QString expected = drive + QStringLiteral("/NorvoData");
    // The first call does the work: it picks the roomiest volume, makes the folder there and keeps
    // the path for later.
    EXPECT_EQ(s->dataPath(), expected);
    EXPECT_TRUE(QFileInfo(expected).isDir());
    s->sync();
    EXPECT_EQ(stored(QStringLiteral("Generals/DataPath")).toString(), expected);

    // Stored now: answered without touching the disk.
    QDir(expected).removeRecursively();
    EXPECT_EQ(s->dataPath(), expected);
    EXPECT_FALSE(QFileInfo::exists(expected));

    // Unlike dataPath(), this makes the folder it returns, including the parent that was removed a
    // few lines above.
    EXPECT_EQ(s->downloadDir(), expected + QStringLiteral("/download/"));
    EXPECT_TRUE(QFileInfo(expected + QStringLiteral("/download")).isDir());
}

TEST_F(DataFolderTest, FallbackWhenTheDriveRefusesTheFolder)
{
    // A "drive" where no folder can be made, whoever asks.
    const QString blocked = m_dir.scratchPath() + QStringLiteral("/not-a-folder");
    // A regular file stands where the mount point should be, so making a folder below it fails
    // even for root, which a permission bit would not ensure.
    ASSERT_TRUE(m_dir.writeFile(blocked, "x"));
    fakeDrive(blocked);
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");

    QSettingManager *s = QSettingManager::instance();
    const QString path = s->dataPath();
    // The slash is part of the prefix, so a neighbouring folder whose name merely begins like
    // dataHome does not pass.
    EXPECT_TRUE(path.startsWith(dataHome + QLatin1Char('/'))) << path.toStdString();
    EXPECT_NE(path, dataHome);
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_TRUE(QFileInfo(path).isWritable());

    // A stored folder that can no longer be made is replaced for downloads.
    s->setDataPath(blocked + QStringLiteral("/NorvoData"));
    const QString download = s->downloadDir();
    // The folder just set cannot be made, so the manager falls back to the same path as before and
    // stores it in place of the unusable one, as the last check shows.
    EXPECT_EQ(download, path + QStringLiteral("/download/"));
    EXPECT_TRUE(QFileInfo(download).isDir());
    s->sync();
    EXPECT_EQ(stored(QStringLiteral("Generals/DataPath")).toString(), path);
}

TEST_F(SettingsTest, AutostartEntry)
{
    const QString entry = platform::logonTaskPath(kTask);
    // Stops the test before an entry is created unless its path lies under XDG_CONFIG_HOME.
    ASSERT_TRUE(entry.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
    QSettingManager *s = QSettingManager::instance();
    EXPECT_FALSE(s->autoRunState());

    s->setAutoRun(true);
    // Switching on twice must leave one entry, which the file count below confirms.
    s->setAutoRun(true);
    EXPECT_TRUE(s->autoRunState());
    EXPECT_TRUE(s->isAutoRun());
    EXPECT_EQ(QDir(QFileInfo(entry).path()).entryList(QDir::Files).size(), 1);
    // The newline in front of "Exec=" keeps the TryExec line from matching. From
    // "TryExec=/a\nExec=/a auto\n" the first section() leaves "/a auto\n" and the second cuts at
    // the line end, giving "/a auto".
    const QStringList command = platform::splitDesktopExec(QString::fromUtf8(m_dir.readFile(entry))
                                                               .section(QStringLiteral("\nExec="), 1)
                                                               .section(QLatin1Char('\n'), 0, 0));
    // The entry passes "auto", the argument that parseCommandLine() turns into launch mode 1.
    EXPECT_EQ(command, (QStringList{platform::currentExecutablePath(), QStringLiteral("auto")}));
    // Skipped once the program is removed, shown with the suite's icon.
    const platform::DesktopEntry written = platform::DesktopEntry::fromFile(entry);
    EXPECT_EQ(written.value(QStringLiteral("TryExec")), platform::currentExecutablePath());
    EXPECT_EQ(written.icon(), QStringLiteral("norvo"));
    EXPECT_TRUE(restart()->autoRunState()); // asked once at start

    // Another copy of the program owns the entry: off for this one, and replaced.
    ASSERT_TRUE(platform::createLogonTask(kTask, QStringLiteral("/opt/elsewhere/norvo")));
    // A new start is needed because the manager looks at the entry once when it starts and would
    // not notice one replaced behind its back.
    s = restart();
    // An entry of the right name exists, but its command starts another path, so the name alone
    // does not count as on.
    EXPECT_FALSE(s->autoRunState());
    s->setAutoRun(true);
    EXPECT_TRUE(s->isAutoRun());

    s->setAutoRun(false);
    EXPECT_FALSE(s->autoRunState());
    EXPECT_FALSE(QFileInfo::exists(entry));
    s->setAutoRun(false); // nothing there: quietly off
    EXPECT_FALSE(s->isAutoRun());
}

TEST_F(SettingsTest, WritesReplaceTheFileWhole)
{
    // QSettings writes a temporary file and renames it over the old one, so
    // a crash mid-write leaves the old file or the new one.
    QSettingManager *s = QSettingManager::instance();
    EXPECT_TRUE(s->isAtomicSyncRequired());
    const qulonglong before = inode(settingsFile());
    s->setCardRadius(3);
    s->sync();
    EXPECT_NE(inode(settingsFile()), before);
    // Without an explicit flush, the event loop writes the change soon.
    s->setCardRadius(4);
    // Delivers the events posted to s and to no other object, so the delayed write has to be
    // posted to the manager itself.
    QCoreApplication::sendPostedEvents(s);
    EXPECT_EQ(stored(QStringLiteral("Desktop/CardRadius")).toInt(), 4);
    // No temporary file is left beside it.
    QStringList left = QDir(m_dir.filePath(QStringLiteral("config"))).entryList(QDir::Files | QDir::Hidden);
    // A lock file may or may not be there and is not a leftover copy of the settings. Hidden files
    // are listed too, so a temporary file with a leading dot would be found.
    left.removeAll(QStringLiteral("settings.ini.lock"));
    EXPECT_EQ(left, QStringList{QStringLiteral("settings.ini")});
}
