// What the desktop organiser calls the items of a real desktop folder, from
// the process-wide manager's listing: launchers by their name in the user's
// language, the home folder as the desktops call it.
#include "desktop/monitor/QDesktopManager.h"

#include "core/QSettingManager.h"
#include "platform/fileicons.h"
#include "tests/desktop/DesktopFolderFixture.h"

#include <QSignalSpy>

namespace {

// Fills a real desktop folder with two launchers and a text file, lets the process-wide manager
// list it under a Chinese language setting, and compares the names it shows. The language and the
// organiser's switch have to be set before monitoring starts, as the listing is read from the
// folder afterwards.
class DesktopItemNames : public DesktopFolderFixture
{
protected:
    void SetUp() override
    {
        DesktopFolderFixture::SetUp();
        QSettingManager::resetInstanceForTests();
        // Kept so that TearDown can put it back; the variable belongs to the whole process and
        // would affect later tests.
        m_language = qgetenv("LANGUAGE");
        qputenv("LANGUAGE", "zh_CN");
    }
    void TearDown() override
    {
        qputenv("LANGUAGE", m_language);
        QSettingManager::resetInstanceForTests();
    }
    QByteArray m_language;
};

TEST_F(DesktopItemNames, TheListingNamesLaunchersAndTheHomeFolderAsTheDesktopDoes)
{
    // Each launcher carries a plain and a Chinese name, so the name shown tells which one was
    // chosen.
    ASSERT_TRUE(touch(desktopPath("baidu.desktop"), "[Desktop Entry]\nType=Link\nName=Baidu\nName[zh_CN]=百度\n"
                                                    "URL=https://www.baidu.com/\n"));
    ASSERT_TRUE(touch(desktopPath("pcmanfm.desktop"), "[Desktop Entry]\nType=Application\nName=File Manager\n"
                                                      "Name[zh_CN]=文件管理器 PCManFM\nExec=sh\n"));
    ASSERT_TRUE(touch(desktopPath("readme.txt")));
    QDesktopManager *manager = QDesktopManager::instance();
    QSignalSpy changed(manager, &QDesktopManager::sigDesktopListChanged);
    QSettingManager::instance()->setDesktopManagerEnabled(true);
    manager->startMonitor();
    // The listing is filled in later, so the test waits until it holds the three files made above.
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager->hasListing() && fileNames(manager->listing()).size() == 3; },
                                10000));
    QHash<QString, QString> shown;
    // Special items such as the home folder are filed under their full path, the others under
    // their file name without the folder.
    for (const QFileData &item : manager->listing())
        shown.insert(item.isSpecial ? item.path : QFileInfo(item.path).fileName(), item.baseName);
    EXPECT_EQ(shown.value(QStringLiteral("baidu.desktop")), QStringLiteral("百度"));
    EXPECT_EQ(shown.value(QStringLiteral("pcmanfm.desktop")), QStringLiteral("文件管理器 PCManFM"));
    // A plain file has no name of its own inside, so it shows its file name without the extension.
    EXPECT_EQ(shown.value(QStringLiteral("readme.txt")), QStringLiteral("readme"));
    EXPECT_EQ(shown.value(platform::specialItemParsingName(platform::SpecialItem::Home)),
              QStringLiteral("主文件夹"));
    // The manager outlives this test, so it is stopped here, before TearDown resets the language
    // and the settings.
    manager->beginShutdown();
    manager->shutdown();
}

} // namespace
