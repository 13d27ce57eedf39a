// The province and city table behind the profile's region field: every
// row's name, size and ends in display order, the lookups and the names
// that repeat across provinces.
#include "core/RegionTable.h"
#include "core/QStaticManager.h"

#include <gtest/gtest.h>

TEST(RegionTable, EveryRowInDisplayOrder)
{
    struct Row
    {
        const char *province;
        int count;
        const char *first;
        const char *last;
    };
    const Row rows[] = {
        {"未知", 1, "未知", "未知"},        {"北京", 18, "通州", "海淀"},          {"上海", 19, "普陀", "崇明"},
        {"天津", 18, "武靖", "北辰"},       {"重庆", 40, "开县", "秀山"},          {"浙江", 11, "丽水", "湖州"},
        {"广东", 21, "珠海", "梅州"},       {"江苏", 13, "连云港", "苏州"},        {"山东", 17, "淄博", "德州"},
        {"福建", 9, "南平", "三明"},        {"安徽", 17, "淮南", "安庆"},          {"四川", 21, "宜宾", "攀枝花"},
        {"湖北", 17, "咸宁", "襄樊"},       {"河北", 11, "张家口", "石家庄"},      {"云南", 16, "德宏", "思茅"},
        {"黑龙江", 13, "鹤岗", "鸡西"},     {"吉林", 9, "松原", "辽源"},           {"辽宁", 13, "铁岭", "大连"},
        {"海南", 21, "保亭", "临高"},       {"湖南", 14, "郴州", "邵阳"},          {"河南", 17, "南阳", "周口"},
        {"贵州", 9, "毕节地", "安顺"},      {"江西", 11, "南昌", "宜春"},          {"广西", 14, "贺州", "崇左"},
        {"陕西", 10, "咸阳", "西安"},       {"山西", 11, "临汾", "吕梁"},          {"青海", 8, "黄南", "海西"},
        {"宁夏", 5, "石嘴山", "吴中"},      {"甘肃", 14, "兰州", "陇西"},          {"西藏", 7, "阿里地", "林芝地"},
        {"内蒙古", 12, "巴彦卓尔", "赤峰"}, {"新疆", 17, "伊犁", "喀什地"},        {"台湾", 19, "新竹", "彰化"},
        {"香港", 18, "油尖旺", "北"},       {"澳门", 7, "花地玛唐", "圣方济各堂"}, {"国外", 37, "德国", "其他"},
    };
    const QStringList &provinces = ProvinceList();
    const QMap<QString, QStringList> table = QStaticManager::instance()->regionMap();
    ASSERT_EQ(provinces.size(), int(std::size(rows)));
    ASSERT_EQ(table.size(), 36);
    int total = 0;
    for (int i = 0; i < provinces.size(); ++i) {
        const Row &r = rows[i];
        EXPECT_EQ(provinces.at(i), QString::fromUtf8(r.province)) << i;
        const QStringList cities = table.value(provinces.at(i));
        ASSERT_EQ(cities.size(), r.count) << r.province;
        EXPECT_EQ(cities.first(), QString::fromUtf8(r.first)) << r.province;
        EXPECT_EQ(cities.last(), QString::fromUtf8(r.last)) << r.province;
        EXPECT_EQ(QStringList(cities).removeDuplicates(), 0) << r.province;
        total += cities.size();
    }
    EXPECT_EQ(total, 535);
}

TEST(RegionTable, LookupsGoByProvinceOnly)
{
    const QMap<QString, QStringList> table = QStaticManager::instance()->regionMap();
    // Names outside the table, and near misses, have no cities.
    for (const char *name : {"", "浙江省", "Beijing", "北京 ", "杭州"})
        EXPECT_TRUE(table.value(QString::fromUtf8(name)).isEmpty()) << name;
    // A city may carry a province's name, and a city may sit under two provinces.
    EXPECT_TRUE(table.value(QStringLiteral("吉林")).contains(QStringLiteral("吉林")));
    EXPECT_TRUE(table.value(QStringLiteral("青海")).contains(QStringLiteral("海南")));
    EXPECT_TRUE(table.value(QStringLiteral("天津")).contains(QStringLiteral("河北")));
    EXPECT_TRUE(table.value(QStringLiteral("北京")).contains(QStringLiteral("朝阳")));
    EXPECT_TRUE(table.value(QStringLiteral("辽宁")).contains(QStringLiteral("朝阳")));
    // The map iterates in key order; the display order is the list's.
    EXPECT_NE(table.keys(), ProvinceList());
    QStringList sorted = ProvinceList();
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(table.keys(), sorted);
}
