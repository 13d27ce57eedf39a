/*
 * Checks how the settings of one desktop card are kept in an ini file of their own. Each test
 * builds the settings object on the same path inside the fixture's cache directory, so a second
 * object sees what an earlier one left in the file. The tests cover a missing file, a full round
 * trip through the setters, and values in the file that cannot be used as they are.
 */
#include "tests/support/SettingsTestFixture.h"

#include "core/QDeskSettingManger.h"

#include <QFileInfo>

class DeskSettingsTest : public SettingsTest
{
protected:
    QString partition() const { return cacheDir() + QStringLiteral("desktop_custom_1.ini"); }
};

TEST_F(DeskSettingsTest, MissingFileReadsTheDefaultsAndWritesNothing)
{
    // A value other than zero, so the skin check below shows that a card without its own skin
    // takes the shared setting.
    QSettingManager::instance()->setCardSkinId(3);
    QDeskSettingManger desk(partition());
    EXPECT_EQ(desk.pos(), QPoint(0, 0));
    EXPECT_EQ(desk.size(), QSize(300, 400));
    EXPECT_EQ(desk.skin(), 3); // the skin of all cards
    EXPECT_EQ(desk.title(), QString());
    EXPECT_EQ(desk.filterType(), 0);
    EXPECT_FALSE(desk.fixed());
    EXPECT_TRUE(desk.expanded());
    EXPECT_EQ(desk.itemStyle(), 0);
    EXPECT_EQ(desk.customs(), QCustomsData());
    EXPECT_FALSE(desk.isUnreadable());
    // A missing file is not valid, yet it does not count as unreadable either; the two states are
    // separate.
    EXPECT_FALSE(desk.isValid());
    // Setting the value that is already in effect must not create the file, even after a sync.
    desk.setExpanded(true); // unchanged
    desk.sync();
    EXPECT_FALSE(QFileInfo::exists(partition()));
}

TEST_F(DeskSettingsTest, SettersWriteTheirKeysAndTheFileReadsBack)
{
    QCustomsData rules;
    rules.organizeDir = QStringLiteral("/srv/photos");
    rules.typeId = CustomTypeOwnList;
    rules.exts = QStringList{QStringLiteral(".jpg"), QStringLiteral(".png")};
    rules.keywords = QStringList{QStringLiteral("trip")};
    rules.hideTemp = false;
    rules.recentOnly = true;
    rules.recentDays = 7;
    {
        // The writing object ends with this block, so the values checked afterwards come from the
        // file and not from its members.
        QDeskSettingManger desk(partition());
        desk.setPos(QPoint(40, 50));
        desk.setSize(QSize(256, 300));
        // The comma matters: in ini files QSettings takes an unquoted comma as a list separator,
        // so the title must come back as one string.
        desk.setTitle(QStringLiteral("照片, 2024"));
        desk.setFilterType(CardFilterCustom);
        desk.setFixed(true);
        desk.setExpanded(false);
        desk.setItemStyle(1);
        desk.setJsonPath(cacheDir() + QStringLiteral("desktop_custom_1.json"));
        desk.setCustoms(rules);
    }
    // Reads the file without the class under test, which pins the stored key names and formats. A
    // mistake made alike in writing and reading would pass the round trip below. Extensions are
    // stored as one string joined by semicolons, and the filter type as its number.
    QSettings raw(partition(), QSettings::IniFormat);
    EXPECT_EQ(raw.value(QStringLiteral("Customs/Exts")).toString(), QStringLiteral(".jpg;.png"));
    EXPECT_EQ(raw.value(QStringLiteral("Generals/filterType")).toInt(), 32);

    QDeskSettingManger desk(partition());
    EXPECT_EQ(desk.pos(), QPoint(40, 50));
    EXPECT_EQ(desk.size(), QSize(256, 300));
    EXPECT_EQ(desk.title(), QStringLiteral("照片, 2024"));
    EXPECT_TRUE(desk.fixed());
    EXPECT_FALSE(desk.expanded());
    EXPECT_EQ(desk.itemStyle(), 1);
    EXPECT_EQ(desk.jsonPath(), cacheDir() + QStringLiteral("desktop_custom_1.json"));
    EXPECT_EQ(desk.customs(), rules);
    EXPECT_TRUE(desk.isValid());
}

TEST_F(DeskSettingsTest, BrokenValuesReadAsDefaults)
{
    struct Case
    {
        QByteArray line;
        std::function<bool(const QDeskSettingManger &)> holds;
    };
    // RecentDays must be at least 1: 0 and -5 read as 30, while 1 is kept. The last case is a
    // well-formed value, and it differs from the default of true, so it shows that the line is
    // really read.
    const QList<Case> cases = {
        {"[Customs]\nRecentDays=0\n", [](const QDeskSettingManger &d) { return d.customs().recentDays == 30; }},
        {"[Customs]\nRecentDays=-5\n", [](const QDeskSettingManger &d) { return d.customs().recentDays == 30; }},
        {"[Customs]\nRecentDays=1\n", [](const QDeskSettingManger &d) { return d.customs().recentDays == 1; }},
        {"[Generals]\nsize=300x400\n", [](const QDeskSettingManger &d) { return d.size() == QSize(300, 400); }},
        {"[Generals]\nfixed=perhaps\n", [](const QDeskSettingManger &d) { return !d.fixed(); }},
        {"[Generals]\nexpanded=0\n", [](const QDeskSettingManger &d) { return !d.expanded(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        // Rewrites the file for each case. Where the case opens [Generals] again, its key joins
        // the group that is already there.
        ASSERT_TRUE(m_dir.writeFile(partition(), "[Generals]\nfilterType=1\n" + c.line));
        QDeskSettingManger desk(partition());
        EXPECT_TRUE(c.holds(desk)) << c.line.constData();
    }
}
