/*
 * Checks the table of skin presets: finding a row by id, the order of the rows, the colour
 * conversion and the drawings the rows name. The id of a row and its position are separate things,
 * since the order decides how the dialog lists the skins while the id is what gets looked up. The
 * last test loads each drawing from the resources and compares its view box with the expected
 * size.
 */
#include "cards/skins/QSkinManager.h"
#include "cards/skins/SkinPainter.h"

#include <QFile>
#include <QSet>
#include <QSvgRenderer>

#include <gtest/gtest.h>

namespace {

// The row holds a C string; as a QString it is compared by its text and not by its address.
QString key(const SkinPreset &p)
{
    return QString::fromLatin1(p.key);
}

} // namespace

TEST(SkinPresetTable, LookupByIdFallsBackToTheFirstRow)
{
    struct Case
    {
        int id;
        const char *key;
    };
    // 30 and -1 lie just outside the ids 0 to 29. Looking up 13 must give rain-silk although that
    // row is at position 14, so an index into the table would fail here.
    const Case cases[] = {
        {0, "quiet-glass"}, {30, "quiet-glass"}, {-1, "quiet-glass"},     {13, "rain-silk"}, {14, "brocade-grid"},
        {15, "gilt-flow"},  {28, "sand-garden"}, {29, "paper-mountains"}, {22, "kintsugi"},  {27, "foam-edge"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(key(QSkinManager::findSkinPreset(c.id)), QLatin1String(c.key)) << c.id;
}

TEST(SkinPresetTable, RowsKeepTheirOrderWhileSomeIdsAreSwapped)
{
    const QVector<SkinPreset> &rows = SkinPresetTable::rows();
    // The rows are indexed up to 29 below, so a shorter table has to stop the test.
    ASSERT_EQ(rows.size(), 30);
    // Rows 13 to 15 and 28 to 29 do not hold their own numbers: the skin
    // dialog lists gilt-flow before rain-silk and paper-mountains before
    // sand-garden.
    const struct
    {
        int row;
        int id;
        const char *key;
    } swapped[] = {
        {13, 15, "gilt-flow"},       {14, 13, "rain-silk"},   {15, 14, "brocade-grid"},
        {28, 29, "paper-mountains"}, {29, 28, "sand-garden"},
    };
    for (const auto &s : swapped) {
        EXPECT_EQ(rows[s.row].id, s.id) << s.row;
        EXPECT_EQ(key(rows[s.row]), QLatin1String(s.key)) << s.row;
    }
    // A set drops duplicates, so 30 entries after 30 rows prove that no id is used twice.
    QSet<int> ids;
    for (int row = 0; row < rows.size(); ++row) {
        ids.insert(rows[row].id);
        // Rows 0 to 12 and 16 to 27 hold their own position as id.
        if (row < 13 || (row > 15 && row < 28))
            EXPECT_EQ(rows[row].id, row);
    }
    EXPECT_EQ(ids.size(), 30);
    // skinIds() follows the rows and is not sorted: position 13 gives 15.
    EXPECT_EQ(QSkinManager::skinIds().mid(12, 4), (QList<int>{12, 15, 13, 14}));
    EXPECT_FALSE(QSkinManager::hasSkin(30));
    EXPECT_EQ(QSkinManager::skinName(13), QStringLiteral("霁雨丝"));
}

TEST(SkinPresetTable, ColourConversionRoundsHalfUpAndClamps)
{
    // 0.14 * 255 = 35.7 gives 36 and 0.5 * 255 = 127.5 goes up to 128. Values outside 0 to 1 end
    // at 0 or 255.
    const struct
    {
        float alpha;
        int a;
    } cases[] = {
        {0.0f, 0}, {1.0f, 255}, {0.14f, 36}, {0.52f, 133}, {0.16f, 41}, {0.5f, 128}, {1.5f, 255}, {-0.2f, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << &c - cases);
        const QColor color = SkinColor{10, 20, 30, c.alpha}.toColor();
        EXPECT_EQ(color.alpha(), c.a) << c.alpha;
        // The mask drops the alpha, which was checked above; 10, 20, 30 is 0A 14 1E in hex.
        EXPECT_EQ(color.rgb() & 0xFFFFFF, 0x0A141Eu);
    }
}

TEST(SkinPresetTable, EveryRowCarriesItsAccentAtTheSixAlphas)
{
    // The six accent entries are shades of one colour that differ in alpha, in this fixed order.
    const float alphas[6] = {1.0f, .14f, .2f, .25f, .52f, .31f};
    for (const SkinPreset &p : SkinPresetTable::rows()) {
        for (int i = 0; i < 6; ++i) {
            EXPECT_FLOAT_EQ(p.accentColors[size_t(i)].alpha, alphas[i]) << p.id;
            EXPECT_EQ(p.accentColors[size_t(i)].r, p.accentColors[0].r) << p.id;
        }
        EXPECT_FLOAT_EQ(p.radius, 8.0f);
        // The base gradient is the one layer that every row must have, also the two without header
        // band and glows.
        EXPECT_TRUE(p.baseGradient.isPresent()) << p.id;
        // Only the two last rows have no header band and no glows.
        EXPECT_EQ(p.headerGradient.isPresent(), p.id != 28 && p.id != 29) << p.id;
        EXPECT_EQ(p.glowCount > 0, p.id != 28 && p.id != 29) << p.id;
    }
    EXPECT_EQ(QSkinManager::findSkinPreset(13).baseGradient.kind, GradientVertical);
    EXPECT_EQ(QSkinManager::findSkinPreset(23).glowCount, 3);
    EXPECT_EQ(QSkinManager::findSkinPreset(6).cornerDecoration, CornerGlows);
}

// Every drawing a row names is compiled in, with the view box the painter
// keeps the proportions of.
TEST(SkinPresetTable, DrawingsExistWithTheirViewBoxes)
{
    const struct
    {
        const char *name;
        int w;
        int h;
    } drawings[] = {
        {"art-starfield.svg", 252, 150},     {"art-gilt.svg", 360, 108},
        {"art-brocade.svg", 240, 150},       {"art-aurora.svg", 360, 104},
        {"art-sakura.svg", 360, 136},        {"art-pearl-mist.svg", 252, 160},
        {"art-rose-lattice.svg", 230, 150},  {"art-moonlace.svg", 220, 118},
        {"art-velvet.svg", 360, 116},        {"art-prism.svg", 360, 220},
        {"art-cat-nook.svg", 211, 115},      {"art-cat-nook-compact.svg", 163, 86},
        {"art-blossom-ledge.svg", 360, 115}, {"art-paper-mountains.svg", 252, 198},
        {"art-sand-garden.svg", 252, 174},   {"tile-moss-trace.svg", 48, 42},
        {"tile-rain-silk.svg", 40, 72},      {"deco-vine-edge.svg", 160, 28},
        {"deco-vine-corner.svg", 64, 64},    {"deco-wave-edge.svg", 176, 44},
        {"deco-wave-corner.svg", 48, 44},
    };
    // Collects the names from all seven drawing fields. Rows may share a drawing, so a set is
    // used, and null fields are skipped.
    QSet<QString> named;
    for (const SkinPreset &p : SkinPresetTable::rows()) {
        for (const char *n : {p.tileSvg, p.artSvg, p.compactArtSvg, p.edgeStripSvg, p.edgeCornerSvg,
                              p.edgeBandCornerSvg, p.edgeArtSvg}) {
            if (n)
                named.insert(QString::fromLatin1(n));
        }
    }
    // The list above also has 21 entries. With each of them found in the set, a row that names a
    // drawing missing from the list would raise this count.
    EXPECT_EQ(named.size(), 21);
    for (const auto &d : drawings) {
        const QString name = QString::fromLatin1(d.name);
        EXPECT_TRUE(named.contains(name)) << d.name;
        QSvgRenderer renderer(skinArtPath(d.name));
        // A missing or unreadable file leaves the renderer invalid, and its view box would then
        // say nothing.
        ASSERT_TRUE(renderer.isValid()) << d.name;
        EXPECT_EQ(renderer.viewBoxF().size(), QSizeF(d.w, d.h)) << d.name;
    }
}
