/*
 * Checks the path from an SVG source to a tinted pixmap: load the text, replace currentColor,
 * build a state sheet or render, with a cache behind each stage. The caches are shared by the
 * process and keyed by source, colour, size and ratio, so the tests check the key formats as well
 * as the results. Failed loads and renders must leave no entry. Counts and evictions hold only
 * from empty caches, which the fixture provides.
 */
#include "widgets/SvgTint.h"

#include <QSvgRenderer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A horizontal stroke through the middle of a 24 x 24 box. Tests rely on its root attributes and
// on the stroke crossing (12, 12).
const QString kIcon =
    QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" "
                   "stroke=\"currentColor\"><path d=\"M4 12h16\"/></svg>");

class SvgTintTest : public ::testing::Test
{
protected:
    void SetUp() override { clearSvgCaches(); }
    void TearDown() override { clearSvgCaches(); }
};

TEST_F(SvgTintTest, KeysFollowTheirFormats)
{
    const QColor accent(0x4A, 0x6C, 0xF7);
    // The colour is lower case hex with alpha first, so opaque colours begin with ff.
    EXPECT_EQ(svgColorKey(QStringLiteral("a.svg"), accent), QStringLiteral("a.svg\nff4a6cf7"));
    // No leading zeros: a transparent black is just "0".
    EXPECT_EQ(svgColorKey(QStringLiteral("a.svg"), QColor(0, 0, 0, 0)), QStringLiteral("a.svg\n0"));
    EXPECT_EQ(svgColorKey(QStringLiteral("a.svg"), QColor(0, 0, 1, 0)), QStringLiteral("a.svg\n1"));

    struct Case
    {
        double ratio;
        const char *suffix;
    };
    // Ratios are shortened, 1.3333333 to 1.333 and 2.0 to 2, so values that differ only in later
    // digits share one entry.
    for (const Case &c : {Case{1.25, "|16x16@1.25"}, Case{2.0, "|16x16@2"}, Case{0.5, "|16x16@0.5"},
                          Case{1.3333333, "|16x16@1.333"}}) {
        const QString key = svgPixmapKey(QStringLiteral("a.svg"), accent, QSize(16, 16), c.ratio);
        EXPECT_TRUE(key.endsWith(QString::fromLatin1(c.suffix))) << key.toStdString();
    }

    EXPECT_EQ(joinColorKeys({QColor("#FFFFFF"), QColor("#804A6CF7")}), QStringLiteral("ffffffff,804a6cf7"));
    EXPECT_EQ(svgStateSheetKey(QStringLiteral("a.svg"), {QColor("#FFFFFF")}, 16),
              QStringLiteral("a.svg|ffffffff|16|flat-v3"));
}

TEST_F(SvgTintTest, CostsAreKilobytesRoundedUpAndAtLeastOne)
{
    struct Case
    {
        int keyLength;
        qint64 bytes;
        int cost;
    };
    // The cost is 2 bytes per key character plus the data, in started kilobytes. 513 characters
    // are 1026 bytes, so 2; 100 characters and 4096 bytes are 4296, so 5. The minimum of 1 keeps
    // an empty entry from being free.
    for (const Case &c : {Case{0, 0, 1}, Case{10, 100, 1}, Case{0, 1024, 1}, Case{0, 1025, 2}, Case{512, 0, 1},
                          Case{513, 0, 2}, Case{100, 4096, 5}}) {
        EXPECT_EQ(svgCacheCost(c.keyLength, c.bytes), c.cost) << c.keyLength << " " << c.bytes;
    }
    QPixmap pixmap(16, 16);
    // Rows are padded to whole 32-bit words: at depth 32, 16 pixels take 16 words or 64 bytes, and
    // 16 rows make 1024.
    EXPECT_EQ(pixmapByteCost(pixmap), qint64(16) * ((16 * pixmap.depth() + 31) / 32) * 4);
}

TEST_F(SvgTintTest, SourceCacheEvictsLeastRecentlyUsedAndSkipsOversizedEntries)
{
    // Each text costs about 391 KB (2 bytes per character plus the key).
    auto text = [](char fill) -> QString { return QStringLiteral("<svg>") + QString(100000, QLatin1Char(fill)); };
    // Two of these fit in the 1024 KB limit (782), three do not (1173), so loading the third must
    // push one out.
    const QString a = text('a'), b = text('b'), c = text('c');
    loadSvgSource(a);
    loadSvgSource(b);
    EXPECT_TRUE(svgSourceCache().contains(a));
    loadSvgSource(a); // touch a: b is now the least recently used
    loadSvgSource(c);
    EXPECT_TRUE(svgSourceCache().contains(a));
    EXPECT_FALSE(svgSourceCache().contains(b));
    EXPECT_TRUE(svgSourceCache().contains(c));
    EXPECT_LE(svgSourceCache().totalCost(), svgSourceCache().maxCost());

    // 300005 characters counted twice, as text and as key, at 2 bytes each make about 1172 KB,
    // more than the whole cache holds.
    const QString huge = QStringLiteral("<svg>") + QString(300000, QLatin1Char('h'));
    EXPECT_EQ(loadSvgSource(huge), huge);          // returned...
    EXPECT_FALSE(svgSourceCache().contains(huge)); // ...but not stored
    EXPECT_TRUE(svgSourceCache().contains(a));     // and nothing was evicted for it

    clearSvgCaches();
    EXPECT_EQ(svgSourceCache().totalCost(), 0);
    EXPECT_EQ(svgSourceCache().count(), 0);
}

TEST_F(SvgTintTest, SourceIsInlineTextOrFile)
{
    // Leading blanks must not make inline text look like a file path.
    const QString padded = QStringLiteral("  ") + kIcon;
    EXPECT_EQ(loadSvgSource(padded), padded); // blanks stay in the text
    EXPECT_EQ(loadSvgSource(QString()), QString());

    EXPECT_EQ(loadSvgSource(QStringLiteral("/nonexistent/icon.svg")), QString());
    // A failed read is not remembered, so a file that appears later can still be loaded.
    EXPECT_FALSE(svgSourceCache().contains(QStringLiteral("/nonexistent/icon.svg")));

    const QString resource = QStringLiteral(":/Img/res/colorsvg/icon-info.svg");
    EXPECT_TRUE(loadSvgSource(resource).contains(QStringLiteral("currentColor")));
    EXPECT_TRUE(svgSourceCache().contains(resource));
}

TEST_F(SvgTintTest, TintReplacesEveryCurrentColorCaseInsensitively)
{
    const QString svg = QStringLiteral(
        "<svg viewBox=\"0 0 24 24\" fill=\"CURRENTCOLOR\"><path style=\"stroke:currentColor\"/></svg>");
    const QString opaque = tintSvg(svg, QColor(0x4A, 0x6C, 0xF7));
    EXPECT_EQ(opaque.count(QStringLiteral("#4a6cf7")), 2);
    EXPECT_FALSE(opaque.contains(QStringLiteral("currentcolor"), Qt::CaseInsensitive));
    // The key holds the untinted source, so a lookup needs no tinting first.
    EXPECT_TRUE(tintedSvgCache().contains(svgColorKey(svg, QColor(0x4A, 0x6C, 0xF7))));

    const QString translucent = tintSvg(svg, QColor(0x4A, 0x6C, 0xF7, 128));
    // Alpha 128 is 80 in hex and goes in front, the #AARRGGBB order that Qt reads.
    EXPECT_TRUE(translucent.contains(QStringLiteral("fill=\"#804a6cf7\""))) << translucent.toStdString();

    // An invalid colour maps to the placeholder itself, so tinting with it would change nothing.
    EXPECT_EQ(svgColorName(QColor()), QStringLiteral("currentColor"));
}

TEST_F(SvgTintTest, InvalidColoursAndMissingFilesAreNotCached)
{
    EXPECT_EQ(tintSvg(kIcon, QColor()), kIcon);
    EXPECT_EQ(tintedSvgCache().count(), 0);

    EXPECT_EQ(tintSvg(QStringLiteral("/nonexistent/icon.svg"), Qt::red), QString());
    EXPECT_EQ(tintedSvgCache().count(), 0);
    EXPECT_TRUE(tintedSvgPixmap(QStringLiteral("/nonexistent/icon.svg"), Qt::red, QSize(16, 16), 1).isNull());
    EXPECT_EQ(svgPixmapCache().count(), 0);

    // The text loads and can be tinted, but it does not parse, so the failure comes only at the
    // rendering stage.
    const QString broken = QStringLiteral("<svg><path d=");
    EXPECT_TRUE(tintedSvgPixmap(broken, Qt::red, QSize(16, 16), 1).isNull());
    EXPECT_EQ(svgPixmapCache().count(), 0);
}

TEST_F(SvgTintTest, NominalSizeComesFromViewBoxThenAttributes)
{
    struct Case
    {
        const char *svg;
        QSize size;
    };
    // Width and height win when both are present; one alone is not enough. The viewBox counts only
    // with blanks between its numbers, so the comma form ends at the default of 24 x 24. Sizes are
    // rounded and kept at 1 or more: 16.6 x 0.2 becomes 17 x 1.
    const Case cases[] = {
        {"<svg viewBox=\"0 0 24 20\">", QSize(24, 20)},
        {"<svg VIEWBOX = ' -2 -2 16.6 0.2 '>", QSize(17, 1)},
        {"<svg width=\"32\" height=\"18.4\">", QSize(32, 18)},
        {"<svg viewBox=\"0,0,48,48\" width=\"10\" height=\"12\">", QSize(10, 12)},
        {"<svg viewBox=\"0,0,48,48\">", QSize(24, 24)},
        {"<svg width=\"32\">", QSize(24, 24)},
        {"<svg>", QSize(24, 24)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseSvgSize(QString::fromLatin1(c.svg)), c.size) << c.svg;
}

TEST_F(SvgTintTest, StateSheetStacksOneRowPerColour)
{
    // Equal colours still get a row each, because a row stands for a state and is found by its
    // position.
    const QList<QColor> colors = {QColor("#FFFFFF"), QColor("#FFFFFF"), QColor("#FFFFFF"), QColor("#FFFFFF"),
                                  QColor("#4A6CF7")};
    const SvgStateSheet sheet = buildSvgStateSheet(kIcon, colors);
    EXPECT_EQ(sheet.cellSize, 16);
    EXPECT_EQ(sheet.rows, 5);
    // Five rows of 16 make a height of 80, and row n begins at 16 * n.
    EXPECT_TRUE(sheet.svg.contains(QStringLiteral("viewBox=\"0 0 16 80\"")));
    for (int y : {0, 16, 32, 48, 64})
        EXPECT_TRUE(sheet.svg.contains(QStringLiteral("translate(0,%1.000000)").arg(y))) << y;
    // The root's paint attributes travel with each row; document ones do not.
    EXPECT_TRUE(sheet.svg.contains(QStringLiteral("<g fill=\"none\" stroke=\"#4a6cf7\">")));
    // The namespace belongs to the outer document only; a copy in every row would raise this
    // count.
    EXPECT_EQ(sheet.svg.count(QStringLiteral("xmlns")), 1);
    QSvgRenderer renderer(sheet.svg.toUtf8());
    EXPECT_TRUE(renderer.isValid());
    EXPECT_EQ(renderer.defaultSize(), QSize(16, 80));
    EXPECT_TRUE(svgStateSheetCache().contains(svgStateSheetKey(kIcon, colors, 16)));

    const QString wide = QStringLiteral("<svg viewBox=\"0 0 24 20\"><rect width=\"4\" height=\"4\"/></svg>");
    // The longer side decides the scale: 16 / 24 = 0.666667, so the drawing fits the square cell
    // without distortion.
    EXPECT_TRUE(buildSvgStateSheet(wide, {Qt::red}).svg.contains(QStringLiteral("scale(0.666667)")));

    const SvgStateSheet none = buildSvgStateSheet(kIcon, {});
    EXPECT_TRUE(none.svg.isEmpty());
    EXPECT_EQ(none.cellSize, 0);
    EXPECT_EQ(none.rows, 0);
    const SvgStateSheet missing = buildSvgStateSheet(QStringLiteral("/nonexistent.svg"), {Qt::red});
    EXPECT_EQ(missing.rows, 0);

    // A readable document without content still reports its cell size and row count, unlike a
    // missing file, which reports no rows.
    const SvgStateSheet empty = buildSvgStateSheet(QStringLiteral("<svg viewBox=\"0 0 8 8\"></svg>"), {Qt::red});
    EXPECT_TRUE(empty.svg.isEmpty());
    EXPECT_EQ(empty.cellSize, 16);
    EXPECT_EQ(empty.rows, 1);
    // Only the sheets with content, kIcon and wide, are stored; the empty and failed ones leave no
    // entry.
    EXPECT_EQ(svgStateSheetCache().count(), 2);
}

TEST_F(SvgTintTest, PixmapsRenderAtTheirRatioAndAreCachedUnderTheAskedOne)
{
    const QPixmap two = tintedSvgPixmap(kIcon, Qt::red, QSize(16, 16), 2.0);
    EXPECT_EQ(two.size(), QSize(32, 32));
    EXPECT_DOUBLE_EQ(two.devicePixelRatio(), 2.0);

    // Ratios below 1 are rendered at 1, but the entry is stored under the 0.5 asked for, so the
    // same request finds it again.
    const QPixmap half = tintedSvgPixmap(kIcon, Qt::red, QSize(16, 16), 0.5);
    EXPECT_EQ(half.size(), QSize(16, 16));
    EXPECT_DOUBLE_EQ(half.devicePixelRatio(), 1.0);
    EXPECT_TRUE(svgPixmapCache().contains(svgPixmapKey(kIcon, Qt::red, QSize(16, 16), 0.5)));

    const QPixmap again = tintedSvgPixmap(kIcon, Qt::red, QSize(16, 16), 2.0);
    // Equal cache keys mean both pixmaps share the same data, so the second call did not render
    // again.
    EXPECT_EQ(again.cacheKey(), two.cacheKey());

    // The pixel in the middle of the stroke carries the tint.
    const QImage image = tintedSvgPixmapSquare(kIcon, QColor(0, 0, 255), 24, 1).toImage();
    EXPECT_EQ(image.pixelColor(12, 12).blue(), 255);
    EXPECT_EQ(image.pixelColor(12, 12).red(), 0);

    EXPECT_TRUE(tintedSvgPixmap(kIcon, Qt::red, QSize(0, 16), 1).isNull());
    EXPECT_TRUE(tintedSvgPixmap(QString(), Qt::red, QSize(16, 16), 1).isNull());
}

} // namespace
