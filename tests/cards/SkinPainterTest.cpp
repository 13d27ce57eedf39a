/*
 * Checks how skins are drawn, partly by painting into transparent images and partly by comparing
 * the numbers of the layout functions without painting. One helper paints through QSkinManager by
 * id, the other hands a preset straight to the layer painter so that a test can remove parts of it
 * first. Since the images start fully clear, an alpha of 0 means that nothing was drawn there. The
 * tile test also uses the pixmap cache, which the whole process shares.
 */
#include "cards/skins/SkinPainter.h"
#include "cards/skins/QSkinManager.h"

#include <QImage>
#include <QPainter>
#include <QPixmapCache>

#include <gtest/gtest.h>

namespace {

// The fixed default canvas lets two results be compared as whole images, including the area
// outside the card.
QImage paintSkin(int id, const QRect &rect, const QSize &canvas = QSize(320, 320), int header = 40)
{
    QImage image(canvas, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    QSkinManager::paintCardSkin(id, &p, rect, 8, header);
    return image;
}

// Takes the preset by value of its fields, not by id, so changed copies can be painted. The canvas
// is the size of the rectangle plus 2 px, so the rectangle should start at the origin: 120 x 80
// gives 122 x 82.
QImage paintLayers(const SkinPreset &preset, const QRect &rect, int header)
{
    QImage image(rect.size() + QSize(2, 2), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    SkinPaintOptions o;
    o.headerHeight = header;
    // Art and tiles are looked up below this folder, so it has to be set for a preset that names
    // drawings.
    o.resourceDir = QString::fromLatin1(kSkinResourceDir);
    paintSkinLayers(&p, rect, preset, o);
    return image;
}

} // namespace

TEST(SkinPainter, HeaderHeightFollowsTheLimitAndTheCard)
{
    // A limit of 0 stands for 36. The band is the smaller of limit and card height, but at least
    // 1: height 20 gives 20, height 100 with limit 50 gives 50, and height 0 still gives 1.
    const struct
    {
        int height;
        int limit;
        int band;
    } cases[] = {
        {100, 0, 36}, {20, 0, 20}, {100, 50, 50}, {1, 0, 1}, {1, 14, 1}, {0, 0, 1}, {300, 40, 40},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cardSkinHeaderHeight(c.height, c.limit), c.band) << c.height << " " << c.limit;
}

TEST(SkinPainter, DegenerateRectanglesAndUnknownIds)
{
    // Tiny cards paint; a rectangle with right < left paints nothing.
    paintSkin(0, QRect(5, 5, 1, 1));
    // The rectangle covers pixels 2 to 4, so (3, 3) is its middle. The header of 40 is far higher
    // than this card and must not stop it from painting.
    EXPECT_GT(paintSkin(0, QRect(2, 2, 3, 3)).pixelColor(3, 3).alpha(), 0);
    // The two-point constructor takes the corners as they are: the right edge 40 lies left of 50,
    // so the width is 40 - 50 + 1 = -9.
    const QImage none = paintSkin(0, QRect(QPoint(50, 10), QPoint(40, 60)));
    EXPECT_EQ(none, [] {
        QImage i(320, 320, QImage::Format_ARGB32_Premultiplied);
        i.fill(Qt::transparent);
        return i;
    }());
    // An id that no row has paints as the first row.
    EXPECT_EQ(paintSkin(999, QRect(10, 10, 200, 260)), paintSkin(0, QRect(10, 10, 200, 260)));
    // Guards the comparison above: if all skins painted alike, the fallback check would pass
    // without proving anything.
    EXPECT_NE(paintSkin(1, QRect(10, 10, 200, 260)), paintSkin(0, QRect(10, 10, 200, 260)));
    // The rounded corner stays clear, the inside is filled.
    const QImage card = paintSkin(24, QRect(0, 0, 100, 100));
    EXPECT_EQ(card.pixelColor(0, 0).alpha(), 0);
    EXPECT_GT(card.pixelColor(50, 50).alpha(), 100);
}

TEST(SkinPainter, BodyBandOnlyBelowTheHeader)
{
    SkinPreset withBody = QSkinManager::findSkinPreset(24);
    // Copied before the body gradient is removed, so the two presets differ in that one field.
    SkinPreset withoutBody = withBody;
    withoutBody.bodyGradient = SkinGradient();
    // Without the art, the comparison is left to the gradients and the other layers.
    withBody.artSvg = withoutBody.artSvg = nullptr;
    // A card exactly as high as the header has no body band.
    EXPECT_EQ(paintLayers(withBody, QRect(0, 0, 120, 36), 36), paintLayers(withoutBody, QRect(0, 0, 120, 36), 36));
    // 80 - 36 leaves 44 px below the header, where the body gradient has to show.
    EXPECT_NE(paintLayers(withBody, QRect(0, 0, 120, 80), 36), paintLayers(withoutBody, QRect(0, 0, 120, 80), 36));
}

TEST(SkinPainter, GradientDirections)
{
    // Both positions lie outside 0 to 1, the range a QGradient accepts, so the conversion has to
    // clamp them to the ends.
    const SkinStop stops[] = {{-0.5f, {255, 0, 0, 1}}, {2.0f, {0, 0, 255, 1}}};
    const QRectF b(0, 0, 100, 50);
    // Angles count clockwise from straight up: 90 runs from left to right through the middle, 180
    // from top to bottom. Kind 7 with angle 0 therefore runs upwards from (50, 50) to (50, 0).
    const struct
    {
        quint8 kind;
        float angle;
        QPointF start, end;
    } cases[] = {
        {GradientVertical, 0, {0, 0}, {0, 50}},
        {GradientHorizontal, 0, {0, 0}, {100, 0}},
        {GradientAngle, 90, {0, 25}, {100, 25}},
        {GradientAngle, 180, {50, 0}, {50, 50}},
        {7, 0, {50, 50}, {50, 0}}, // an unknown kind is an angle
    };
    for (const auto &c : cases) {
        // The loop binds by reference, so the distance from the start of the array is the index of
        // the case.
        SCOPED_TRACE(testing::Message() << "case " << &c - cases);
        const QLinearGradient g = skinLinearGradient(SkinGradient{c.kind, c.angle, stops, 2}, b);
        EXPECT_NEAR(g.start().x(), c.start.x(), 1e-9);
        EXPECT_NEAR(g.start().y(), c.start.y(), 1e-9);
        EXPECT_NEAR(g.finalStop().x(), c.end.x(), 1e-9);
        EXPECT_NEAR(g.finalStop().y(), c.end.y(), 1e-9);
        ASSERT_EQ(g.stops().size(), 2);
        EXPECT_EQ(g.stops()[0].first, 0.0); // positions clamped
        EXPECT_EQ(g.stops()[1].first, 1.0);
    }
}

TEST(SkinPainter, CompactArtForSmallCards)
{
    const SkinPreset cat = QSkinManager::findSkinPreset(24);
    const QString dir = QString::fromLatin1(kSkinResourceDir);
    // Body 38 high: the art would be 33 px high.
    EXPECT_TRUE(skinArtLayout(QRectF(0, 0, 300, 110), cat, 36, dir).path.endsWith("art-cat-nook-compact.svg"));
    // Either side being short is enough: this card is 300 high but only 110 wide.
    EXPECT_TRUE(skinArtLayout(QRectF(0, 0, 110, 300), cat, 36, dir).path.endsWith("art-cat-nook-compact.svg"));
    const SkinArtLayout full = skinArtLayout(QRectF(0, 0, 300, 300), cat, 40, dir);
    EXPECT_EQ(full.path, dir + QStringLiteral("art-cat-nook.svg"));
    // In the body, proportions kept (211 x 115 into 300 x 82), resting on
    // the body's bottom edge.
    EXPECT_NEAR(full.rect.height(), 82, 1e-6);
    // 211 x 115 brought to a height of 82 is about 150.5 wide, well inside the 300 available.
    EXPECT_NEAR(full.rect.width(), 211.0 * 82 / 115, 1e-6);
    // The art ends at 260, a header's height above the bottom of the card.
    EXPECT_NEAR(full.rect.bottom(), 300 - 40, 1e-6);
    EXPECT_EQ(full.rect.left(), 0);
    // Aligned right at the top, proportions kept.
    const SkinArtLayout star = skinArtLayout(QRectF(10, 10, 300, 300), QSkinManager::findSkinPreset(12), 40, dir);
    EXPECT_NEAR(star.rect.right(), 310, 1e-6);
    EXPECT_NEAR(star.rect.top(), 10, 1e-6);
    EXPECT_NEAR(star.rect.height(), 160.0, 1e-6); // 252 x 150 scaled into 300 x 160
    // 252 * 160 / 150 = 268.8, so here the height is the side that limits the scaling.
    EXPECT_NEAR(star.rect.width(), 252.0 * 160 / 150, 1e-6);
    // Without flags the art is stretched over the width at the top.
    const SkinArtLayout gilt = skinArtLayout(QRectF(0, 0, 280, 300), QSkinManager::findSkinPreset(15), 40, dir);
    EXPECT_EQ(gilt.rect, QRectF(0, 0, 280, 108));
}

TEST(SkinPainter, TilesAreRenderedOncePerRatio)
{
    // The cache outlives a single test; clearing it makes sure the entry found below comes from
    // this call.
    QPixmapCache::clear();
    const SkinPreset rain = QSkinManager::findSkinPreset(13);
    const QString dir = QString::fromLatin1(kSkinResourceDir);
    const QPixmap tile = loadSkinTile(dir, 1.5, rain);
    ASSERT_FALSE(tile.isNull());
    // 40 x 72 at a ratio of 1.5 is 60 x 108 device pixels.
    EXPECT_EQ(tile.size(), QSize(60, 108));
    EXPECT_EQ(tile.devicePixelRatio(), 1.5);
    // The key holds the logical size and the ratio separately, so the same tile gets one entry per
    // ratio.
    const QString key = skinTileCacheKey(dir + QStringLiteral("tile-rain-silk.svg"), 40, 72, 1.5);
    EXPECT_EQ(key, QStringLiteral("desktop-skin-tile::/skins/res/skins/tile-rain-silk.svg:40x72:1.5"));
    QPixmap cached;
    EXPECT_TRUE(QPixmapCache::find(key, &cached));
    // Equal cache keys mean that both pixmaps share the same content, not merely the same look.
    EXPECT_EQ(cached.cacheKey(), tile.cacheKey());
    // The ratio is written without trailing zeros: 1.0 becomes 1, while 1.25 stays as it is.
    EXPECT_EQ(skinTileCacheKey(QStringLiteral("p"), 1, 2, 1.0), QStringLiteral("desktop-skin-tile:p:1x2:1"));
    EXPECT_EQ(skinTileCacheKey(QStringLiteral("p"), 1, 2, 1.25), QStringLiteral("desktop-skin-tile:p:1x2:1.25"));

    // A tile that does not load: nothing cached, the built-in rain pattern.
    SkinPreset broken = rain;
    broken.tileSvg = "no-such-tile.svg";
    EXPECT_TRUE(loadSkinTile(dir, 1.0, broken).isNull());
    // With the gradients and glows gone, only the pattern can colour a pixel; otherwise the check
    // for a clear pixel at x = 41 would fail.
    broken.baseGradient = SkinGradient();
    broken.headerGradient = SkinGradient();
    broken.glowCount = 0;
    const QImage pattern = paintLayers(broken, QRect(0, 0, 100, 100), 36);
    EXPECT_GT(pattern.pixelColor(40, 50).alpha(), 0); // a rain line every 40 px
    EXPECT_EQ(pattern.pixelColor(41, 50).alpha(), 0);
}

TEST(SkinPainter, EdgeFrameOnACard)
{
    // The card spans 10 to 310 and 20 to 220. The pieces come in a fixed order: four corners, then
    // the top strip and the bottom strip.
    const QVector<SkinEdgePiece> pieces =
        skinEdgeLayout(QRectF(10, 20, 300, 200), QSkinManager::findSkinPreset(25));
    ASSERT_EQ(pieces.size(), 6);
    // The right corners start at 310 - 36 = 274, the lower ones at 220 - 36 = 184.
    const QRectF corners[4] = {{10, 20, 36, 36}, {274, 20, 36, 36}, {10, 184, 36, 36}, {274, 184, 36, 36}};
    // One drawing serves all corners: it is used as it is at the top left and mirrored in x, y or
    // both for the others.
    const bool mirrors[4][2] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(pieces[i].rect, corners[i]) << i;
        EXPECT_EQ(pieces[i].mirrorX, mirrors[i][0]) << i;
        EXPECT_EQ(pieces[i].mirrorY, mirrors[i][1]) << i;
        EXPECT_TRUE(pieces[i].path.endsWith("deco-vine-corner.svg"));
    }
    // The strip fills the gap between the corners, from 10 + 36 = 46 over 300 - 72 = 228 px, and
    // sits 2 px inside the edge.
    EXPECT_EQ(pieces[4].rect, QRectF(46, 22, 228, 18));
    EXPECT_EQ(pieces[5].rect, QRectF(46, 20 + 200 - 18 - 2, 228, 18));
    EXPECT_TRUE(pieces[5].mirrorY);
    EXPECT_EQ(pieces[4].stripWidth, 160);

    // The wave band of foam-edge rests on the bottom edge.
    const QVector<SkinEdgePiece> band = skinEdgeLayout(QRectF(0, 0, 300, 400), QSkinManager::findSkinPreset(27));
    ASSERT_EQ(band.size(), 3);
    EXPECT_EQ(band[0].rect, QRectF(0, 352, 300, 48));
    // The wave drawing is 176 x 44; brought to the band's height of 48 it is 176 * 48 / 44 = 192
    // wide.
    EXPECT_EQ(band[0].stripWidth, 192);
    // Corners 48 x 48 scaled to the band (52 wide), at most a quarter of the width.
    EXPECT_EQ(band[1].rect, QRectF(0, 352, 52, 48));
    // The second corner ends at the right edge: 300 - 52 = 248. A quarter of the width is 75, so
    // the cap does not act here.
    EXPECT_EQ(band[2].rect, QRectF(248, 352, 52, 48));
    EXPECT_TRUE(band[2].mirrorX);
    // A skin without edge drawings gives an empty list, not pieces with empty paths.
    EXPECT_TRUE(skinEdgeLayout(QRectF(0, 0, 300, 400), QSkinManager::findSkinPreset(0)).isEmpty());
}

TEST(SkinPainter, ResourcePaths)
{
    // A null or empty name gives an empty path whatever the folder is. A slash is put in only when
    // the folder is not empty and does not already end in a slash or backslash.
    const struct
    {
        const char *name;
        const char *folder;
        const char *path;
    } cases[] = {
        {nullptr, "x/", ""},          {"", "x/", ""},
        {"a.svg", "", "a.svg"},       {"a.svg", "x/", "x/a.svg"},
        {"a.svg", "x\\", "x\\a.svg"}, {"a.svg", "x", "x/a.svg"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << &c - cases);
        EXPECT_EQ(skinResourcePath(c.name, QString::fromLatin1(c.folder)), QLatin1String(c.path));
    }
    EXPECT_EQ(skinArtPath("a.svg"), QStringLiteral(":/skins/res/skins/a.svg"));
}

TEST(SkinPainter, RoundedPanelBorderOnlyWhenVisible)
{
    for (int alpha : {0, 255}) {
        SCOPED_TRACE(testing::Message() << alpha);
        QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        QSkinManager::drawRoundedPanel(&p, QRectF(5, 5, 30, 30), 4, QColor(0, 0, 255), QColor(255, 0, 0, alpha));
        // The pen is read after the call, so this relies on the panel leaving its pen set on the
        // painter.
        EXPECT_EQ(p.pen().style(), alpha ? Qt::SolidLine : Qt::NoPen);
        // Painting is finished before the pixels are read.
        p.end();
        EXPECT_EQ(image.pixelColor(20, 20), QColor(0, 0, 255));
        // (20, 5) lies on the top edge. Without a border it shows the blue fill, whose red is 0;
        // the loose limit allows for a border pixel mixed with the fill.
        EXPECT_EQ(image.pixelColor(20, 5).red() > 100, alpha != 0);
    }
}
