/*
 * Checks how the search program reads and writes config/settings.ini below the fixture's m_install
 * folder, and which fixed values it gives to log upload and crash reporting. QSettingManager is a
 * singleton that keeps its values in memory, so a test that wants a changed file to be read calls
 * resetInstanceForTests() and then instance() again. Other programs' keys live in the same file,
 * so the tests also read it back through a separate QSettings. The last test makes saves fail on
 * purpose and checks that neither the file nor the new value is lost.
 */
#include "SearchAppFixture.h"

#include "platform/base/atomicfile.h"
#include "platform/base/process.h"
#include "search/app/CrashReporting.h"
#include "search/app/QStaticManager.h"

#include <QSettings>

using searchapp::QSettingManager;
using searchapp::QStaticManager;

using SearchSettings = SearchAppTest;

TEST_F(SearchSettings, NothingSavedGivesTheDefaultsAndCreatesTheConfigFolder)
{
    // Removed before the first instance() call, since that call is what has to create the folder
    // again.
    QDir(m_install.filePath(QStringLiteral("config"))).removeRecursively();
    QSettingManager *s = QSettingManager::instance();
    EXPECT_TRUE(QFileInfo(m_install.filePath(QStringLiteral("config"))).isDir());
    EXPECT_EQ(QDir::cleanPath(s->fileName()), m_install.filePath(QStringLiteral("config/settings.ini")));
    EXPECT_TRUE(s->enableHighDpi());
    EXPECT_FALSE(s->silentInit());
    EXPECT_EQ(s->searchPos(), QPoint(0, 0));
    EXPECT_EQ(s->searchSize(), QSize(640, 520));
    EXPECT_EQ(s->searchShowMode(), 0);
    EXPECT_TRUE(s->keyword().isEmpty());
    EXPECT_FALSE(s->testBuild());
}

TEST_F(SearchSettings, SavedValuesAreReadAndBrokenOnesGiveTheirDefaults)
{
    struct Case
    {
        QByteArray ini;
        QPoint pos;
        QSize size;
        int mode;
        bool highDpi;
    };
    // Text that does not parse gives the default of its own key. A size counts as a whole: with a
    // width of -5 or 40000 the valid height 300 is dropped too and 640 x 520 is used, while 0 x 0
    // is accepted.
    const Case cases[] = {
        {"[Generals]\nSearchPos=@Point(120 -40)\nSearchSize=@Size(900 "
         "700)\nSearchShowMode=1\nEnableHighDpi=false\n",
         QPoint(120, -40), QSize(900, 700), 1, false},
        {"[Generals]\nSearchPos=somewhere\nSearchSize=big\nSearchShowMode=detail\nEnableHighDpi=maybe\n",
         QPoint(0, 0), QSize(640, 520), 0, true},
        {"[Generals]\nSearchSize=@Size(-5 300)\n", QPoint(0, 0), QSize(640, 520), 0, true},
        {"[Generals]\nSearchSize=@Size(40000 300)\n", QPoint(0, 0), QSize(640, 520), 0, true},
        {"[Generals]\nSearchSize=@Size(0 0)\n", QPoint(0, 0), QSize(0, 0), 0, true},
        {"\xff\xfe garbage [[[\n", QPoint(0, 0), QSize(640, 520), 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ini.toStdString());
        // Without the reset, instance() would return the object of the previous case with the
        // values it already holds.
        QSettingManager::resetInstanceForTests();
        ASSERT_TRUE(m_install.writeFile(QStringLiteral("config/settings.ini"), c.ini));
        QSettingManager *s = QSettingManager::instance();
        EXPECT_EQ(s->searchPos(), c.pos) << c.ini.constData();
        EXPECT_EQ(s->searchSize(), c.size) << c.ini.constData();
        EXPECT_EQ(s->searchShowMode(), c.mode) << c.ini.constData();
        EXPECT_EQ(s->enableHighDpi(), c.highDpi) << c.ini.constData();
    }
}

TEST_F(SearchSettings, SettersWriteOnlyTheirOwnKeysAndKeepWhatTheOrganiserWrote)
{
    ASSERT_TRUE(m_install.writeFile(QStringLiteral("config/settings.ini"),
                                    "[Desktop]\nEnable=true\n[Generals]\nQuitWhenClose=true\n"));
    QSettingManager *s = QSettingManager::instance();
    s->setSearchPos(QPoint(30, 40));
    s->setSearchSize(QSize(800, 600));
    s->setSearchShowMode(1);
    {
        // The organiser writes meanwhile.
        QSettings organiser(m_install.filePath(QStringLiteral("config/settings.ini")), QSettings::IniFormat);
        // Written to disk when organiser is destroyed at the end of this block, and therefore
        // before the next setSearchPos().
        organiser.setValue(QStringLiteral("Desktop/CardRadius"), 12);
    }
    // The manager has not seen CardRadius, so this save must take in what the file holds now;
    // writing back only its own older picture would lose the key.
    s->setSearchPos(QPoint(31, 40));

    // From here on the values come from the file and not from the memory of the first instance.
    QSettingManager::resetInstanceForTests();
    QSettingManager *again = QSettingManager::instance();
    EXPECT_EQ(again->searchPos(), QPoint(31, 40));
    EXPECT_EQ(again->searchSize(), QSize(800, 600));
    EXPECT_EQ(again->searchShowMode(), 1);

    QSettings file(m_install.filePath(QStringLiteral("config/settings.ini")), QSettings::IniFormat);
    EXPECT_EQ(file.value(QStringLiteral("Desktop/Enable")).toString(), QStringLiteral("true"));
    EXPECT_EQ(file.value(QStringLiteral("Desktop/CardRadius")).toInt(), 12);
    EXPECT_EQ(file.value(QStringLiteral("Generals/QuitWhenClose")).toString(), QStringLiteral("true"));
    // A value that was never set is not written, so reading a default does not fix it in the file.
    EXPECT_FALSE(file.contains(QStringLiteral("Generals/EnableHighDpi")));
    EXPECT_EQ(file.value(QStringLiteral("Generals/SearchPos")).toPoint(), QPoint(31, 40));

    // Unchanged values are not written again.
    QFile::remove(m_install.filePath(QStringLiteral("config/settings.ini")));
    // The file was deleted just before, so any write, even of the same value, would bring it back
    // and be noticed.
    again->setSearchPos(QPoint(31, 40));
    again->setSearchShowMode(1);
    EXPECT_FALSE(QFileInfo::exists(m_install.filePath(QStringLiteral("config/settings.ini"))));
}

TEST_F(SearchSettings, TheCommandLineLivesInMemoryOnly)
{
    QSettingManager *s = QSettingManager::instance();
    EXPECT_TRUE(
        s->parseCommandLine({QStringLiteral("-silentinit"), QStringLiteral("-k"), QStringLiteral(" foo ")}));
    EXPECT_TRUE(s->silentInit());
    // The value after -k is stored without the blanks around it.
    EXPECT_EQ(s->keyword(), QStringLiteral("foo"));
    // sync() would write anything pending; that no file appears shows that the command line values
    // are not kept as settings.
    s->sync();
    EXPECT_FALSE(QFileInfo::exists(m_install.filePath(QStringLiteral("config/settings.ini"))));
}

TEST_F(SearchSettings, FixedValuesAndCrashLogsNeverTravelInTheClear)
{
    QStaticManager *statics = QStaticManager::instance();
    EXPECT_EQ(statics->version(), QStringLiteral("2.01.001"));
    EXPECT_EQ(statics->productTitle(true), QStringLiteral("诺沃搜索2.01"));
    EXPECT_EQ(statics->productTitle(false), QStringLiteral("诺沃搜索"));
    EXPECT_EQ(statics->logUploadUrl(), QStringLiteral("https://api.norvo.cn/api/common/uploadLogFile"));

    // A test build reads its test host over HTTPS too.
    struct Case
    {
        QByteArray ini;
        QString url;
    };
    // The test host is used only if it is a plain host with an optional port. A value with a
    // scheme, a path, a user part or a query falls back to the built-in test host, and the result
    // uses HTTPS in each case.
    const Case cases[] = {
        {"[Generals]\nTestBuild=true\n", QStringLiteral("https://test-api.norvo.cn/api/common/uploadLogFile")},
        {"[Generals]\nTestBuild=true\n[Server]\nTestApiHost=127.0.0.1:8443\n",
         QStringLiteral("https://127.0.0.1:8443/api/common/uploadLogFile")},
        {"[Generals]\nTestBuild=true\n[Server]\nTestApiHost=http://evil/x\n",
         QStringLiteral("https://test-api.norvo.cn/api/common/uploadLogFile")},
        {"[Generals]\nTestBuild=true\n[Server]\nTestApiHost=user@evil.example\n",
         QStringLiteral("https://test-api.norvo.cn/api/common/uploadLogFile")},
        {"[Generals]\nTestBuild=true\n[Server]\nTestApiHost=evil.example?x=\n",
         QStringLiteral("https://test-api.norvo.cn/api/common/uploadLogFile")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ini.toStdString());
        QSettingManager::resetInstanceForTests();
        ASSERT_TRUE(m_install.writeFile(QStringLiteral("config/settings.ini"), c.ini));
        // The same statics object answers for every case although the setting manager was
        // replaced, so it must fetch the manager at each call and not hold on to an old one.
        EXPECT_EQ(statics->logUploadUrl(), c.url) << c.ini.constData();
    }
    // Generals/TestBuild is read on the first call only.
    ASSERT_TRUE(m_install.writeFile(QStringLiteral("config/settings.ini"), "[Generals]\nTestBuild=false\n"));
    // There is no reset before this call, so the manager still holds TestBuild=true from the last
    // case, whatever the file says now.
    EXPECT_TRUE(statics->logUploadUrl().startsWith(QStringLiteral("https://test-api.norvo.cn/")));
}

TEST_F(SearchSettings, TheCrashStepWritesSearchDumpsAndHandsTheReporterItsNineValues)
{
    const platform::CrashHandlerConfig config = searchapp::crashHandlerConfig();
    EXPECT_EQ(config.dumpFolder, m_install.filePath(QStringLiteral("cache/DumpFile")));
    EXPECT_EQ(config.dumpPrefix, QStringLiteral("search_"));
    EXPECT_EQ(config.reporterPath, m_install.filePath(QStringLiteral("Zephra")));
    // The lists are compared position by position, so the order is part of what is checked.
    // "%DUMP%" has to stay in the configuration as literal text, because no dump exists yet when
    // it is built.
    const QStringList expected{QStringLiteral("%DUMP%"),
                               platform::currentExecutablePath(),
                               QStringLiteral("https://api.norvo.cn/api/common/uploadLogFile"),
                               QStringLiteral("2.01.001"),
                               QStringLiteral("1"),
                               QStringLiteral("0"),
                               QStringLiteral("诺沃搜索"),
                               QStringLiteral("0xFF4A6CF7")};
    EXPECT_EQ(config.reporterArguments, expected);
}

// A setter whose save meets a full disk or lost writes leaves the shared
// file as it was and keeps the value, which the next save writes.
TEST_F(SearchSettings, AFailedSaveKeepsTheSharedFile)
{
    const QString file = m_install.filePath(QStringLiteral("config/settings.ini"));
    ASSERT_TRUE(m_install.writeFile(QStringLiteral("config/settings.ini"), "[Desktop]\nEnable=true\n"));
    QSettingManager *s = QSettingManager::instance();
    int mode = 0;
    for (const auto fault : {platform::WriteFault::DiskFull, platform::WriteFault::LostWrite}) {
        // mode is 1 and then 2, so the stored value is 1 and then 0. It changes in each pass,
        // which matters because an unchanged value is not written.
        s->setSearchShowMode(++mode % 2);
        // Read after the successful save above, so it is exactly what the failing save has to
        // leave in place.
        const QByteArray before = m_install.readFile(QStringLiteral("config/settings.ini"));
        platform::setWriteFaultForTesting(fault, 4);
        s->setSearchPos(QPoint(10, mode));
        // Cleared at once, so that only setSearchPos() meets the fault and the save further down
        // can succeed.
        platform::setWriteFaultForTesting(platform::WriteFault::None);
        EXPECT_EQ(m_install.readFile(QStringLiteral("config/settings.ini")), before);
        // Apart from settings.ini nothing may remain in the folder, not even a hidden temporary
        // file of the failed save.
        EXPECT_EQ(QDir(m_install.filePath(QStringLiteral("config"))).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("settings.ini")});
        EXPECT_EQ(s->searchPos(), QPoint(10, mode));

        // Sets a different key, yet this save must also write the position that failed before. In
        // the first pass the file then holds the position (10, 1) and the size 700 x 501.
        s->setSearchSize(QSize(700, 500 + mode));
        const QSettings after(file, QSettings::IniFormat);
        EXPECT_EQ(after.value(QStringLiteral("Generals/SearchPos")).toPoint(), QPoint(10, mode));
        EXPECT_EQ(after.value(QStringLiteral("Generals/SearchSize")).toSize(), QSize(700, 500 + mode));
        EXPECT_EQ(after.value(QStringLiteral("Desktop/Enable")).toString(), QStringLiteral("true"));
    }
}
