/*
 * Keeps a fixed table of skin presets and paints a card background from one of its rows. A lookup
 * by id picks the row, its stops become Qt gradient stops, and the base gradient is filled first
 * with the header band blended over it. The name and key queries share that lookup, so they fall
 * back to the first row for an unknown id just as painting does; hasSkin() is the one call that
 * tells the cases apart. The table is constant, so the lookups need no set-up call.
 */
#include "QSkinManager.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

struct Rgba
{
    unsigned char r, g, b;
    float alpha; // 0..1

    // Rounds to the nearest step instead of truncating: alpha .43 gives 109.65, plus .5 is 110.15,
    // so 110. The clamp keeps an alpha outside 0..1 from producing an invalid QColor.
    QColor toColor() const
    {
        const int a = int(std::floor(alpha * 255.0f + 0.5f));
        return QColor(r, g, b, std::clamp(a, 0, 255));
    }
};

struct Stop
{
    float position;
    Rgba color;
};

// angle < 0: vertical (top to bottom); otherwise degrees, 0 up, 90 right.
struct SkinRow
{
    int id;
    const char *key;
    const char *name;
    float angle;
    // Room for up to three stops; only the first baseCount are read, so the count must match the
    // entries filled in. The header stops follow the same rule, and a headerCount of 0 means no
    // band.
    Stop base[3];
    int baseCount;
    Stop header[3];
    int headerCount;
    Rgba border;
};

// Fills two SkinRow fields at once: the header stops, fading one colour from alpha a to 0, and
// headerCount, the trailing 2. A row using it must not give a count of its own.
#define FADE(r, g, b, a) {{0, {r, g, b, a}}, {1, {r, g, b, 0}}}, 2

// Row order is the order skinIds() reports and is not id order: 15 stands before 13, and 29 before
// 28. Never index the table by id. The first row is also the fallback of rowFor().
const SkinRow kSkins[] = {
    {0, "quiet-glass", "默然玻璃", 168, {{0, {29, 36, 34, .43f}}, {1, {15, 22, 20, .48f}}}, 2,
     FADE(238, 249, 245, .11f), {255, 255, 255, .16f}},
    {1, "midnight", "午夜蓝", 168, {{0, {31, 48, 91, .56f}}, {1, {15, 24, 50, .55f}}}, 2,
     FADE(120, 150, 255, .08f), {120, 150, 255, .22f}},
    {2, "amber", "琥珀暖", 168, {{0, {123, 75, 39, .53f}}, {1, {66, 38, 25, .52f}}}, 2,
     FADE(255, 190, 110, .08f), {255, 190, 110, .24f}},
    {3, "mist-gray", "薄雾灰", 168, {{0, {79, 84, 88, .54f}}, {1, {55, 61, 66, .52f}}}, 2,
     FADE(255, 255, 255, .05f), {255, 255, 255, .14f}},
    {4, "cyan-mist", "青霭", 168, {{0, {24, 75, 76, .52f}}, {1, {13, 52, 55, .53f}}}, 2,
     FADE(100, 200, 185, .08f), {100, 200, 185, .22f}},
    {5, "sandalwood", "檀褐", 168, {{0, {87, 58, 44, .53f}}, {1, {49, 33, 26, .58f}}}, 2,
     FADE(190, 140, 100, .08f), {190, 140, 100, .22f}},
    {6, "enamel-bloom", "珐琅花", 168, {{0, {66, 44, 81, .54f}}, {1, {40, 28, 58, .53f}}}, 2,
     {{0, {255, 165, 195, .09f}}, {.52f, {175, 145, 255, .1f}}, {1, {145, 185, 255, 0}}}, 3,
     {205, 165, 230, .28f}},
    {7, "moss-trace", "苔痕", 172, {{0, {41, 62, 44, .55f}}, {1, {21, 38, 27, .54f}}}, 2,
     FADE(140, 185, 130, .1f), {140, 185, 130, .28f}},
    {8, "frost-porcelain", "霜瓷", 168, {{0, {67, 83, 102, .6f}}, {1, {43, 55, 71, .62f}}}, 2,
     FADE(210, 225, 240, .14f), {180, 205, 230, .32f}},
    {9, "cinnabar-seal", "朱砂印", 168, {{0, {80, 34, 33, .57f}}, {1, {42, 18, 22, .59f}}}, 2,
     FADE(190, 70, 55, .12f), {200, 90, 70, .32f}},
    {10, "graphite-core", "石墨芯", 155,
     {{0, {48, 52, 58, .63f}}, {.55f, {25, 29, 34, .62f}}, {1, {34, 38, 44, .63f}}}, 3,
     FADE(255, 255, 255, .07f), {160, 170, 185, .22f}},
    {11, "pomelo-haze", "柚雾", 168, {{0, {94, 72, 29, .54f}}, {1, {54, 46, 22, .54f}}}, 2,
     {{0, {255, 220, 120, .12f}}, {1, {190, 210, 90, 0}}}, 2, {230, 195, 80, .3f}},
    {12, "starfield", "星瀚", 165, {{0, {28, 40, 83, .58f}}, {1, {17, 23, 51, .54f}}}, 2,
     FADE(130, 160, 255, .12f), {145, 170, 245, .3f}},
    {15, "gilt-flow", "流金纹", 168, {{0, {108, 76, 34, .57f}}, {1, {57, 38, 21, .54f}}}, 2,
     FADE(255, 205, 120, .13f), {225, 185, 105, .32f}},
    {13, "rain-silk", "霁雨丝", -1, {{0, {35, 62, 81, .54f}}, {1, {23, 42, 56, .53f}}}, 2,
     FADE(165, 205, 240, .11f), {165, 200, 235, .27f}},
    {14, "brocade-grid", "织锦格", 168, {{0, {60, 40, 66, .88f}}, {1, {35, 24, 45, .92f}}}, 2,
     FADE(215, 175, 115, .1f), {205, 165, 105, .28f}},
    {16, "aurora-belt", "极光带", 168, {{0, {18, 38, 62, .8f}}, {1, {9, 23, 42, .86f}}}, 2,
     {{0, {75, 205, 175, .1f}}, {.55f, {105, 155, 240, .08f}}, {1, {170, 125, 235, 0}}}, 3,
     {126, 209, 209, .45f}},
    {17, "sakura-petal", "樱落", 168,
     {{0, {103, 55, 73, .77f}}, {.55f, {55, 30, 49, .73f}}, {1, {46, 29, 48, .82f}}}, 3,
     {{0, {255, 185, 210, .18f}}, {.7f, {255, 160, 195, .04f}}, {1, {255, 160, 195, 0}}}, 3,
     {249, 183, 212, .45f}},
    {18, "pearl-mist", "珍珠雾", 168, {{0, {53, 47, 78, .79f}}, {1, {26, 34, 57, .84f}}}, 2,
     {{0, {237, 219, 250, .13f}}, {.45f, {209, 196, 243, .07f}}, {1, {176, 219, 231, 0}}}, 3,
     {213, 204, 242, .4f}},
    {19, "rose-lattice", "蔷薇窗", 168, {{0, {72, 40, 52, .47f}}, {1, {48, 26, 36, .39f}}}, 2,
     FADE(232, 160, 180, .12f), {230, 155, 175, .3f}},
    {20, "moonlace", "月光蕾丝", 168, {{0, {46, 60, 92, .84f}}, {1, {21, 28, 56, .89f}}}, 2,
     FADE(210, 200, 245, .12f), {202, 213, 243, .39f}},
    {21, "velvet-ribbon", "丝绒结", 168, {{0, {83, 28, 48, .6f}}, {1, {43, 16, 33, .62f}}}, 2,
     FADE(230, 100, 150, .16f), {220, 120, 155, .32f}},
    {22, "kintsugi", "金缮", 168, {{0, {28, 22, 20, .72f}}, {1, {12, 10, 10, .68f}}}, 2,
     FADE(180, 140, 60, .1f), {200, 160, 80, .38f}},
    {23, "prism-abyss", "棱镜渊", 168, {{0, {22, 16, 53, .93f}}, {1, {8, 9, 27, .94f}}}, 2,
     FADE(120, 90, 220, .14f), {181, 153, 244, .49f}},
    {24, "cat-nook", "猫窝角", 168, {{0, {255, 248, 240, .74f}}, {1, {253, 224, 206, .68f}}}, 2,
     {{0, {255, 252, 248, .23f}}, {1, {255, 244, 236, 0}}}, 2, {231, 111, 81, .32f}},
    {25, "ivy-trail", "青藤绕", 168, {{0, {239, 248, 233, .73f}}, {1, {207, 232, 201, .68f}}}, 2,
     {{0, {244, 250, 242, .23f}}, {1, {234, 244, 230, 0}}}, 2, {95, 150, 90, .34f}},
    {26, "blossom-ledge", "樱枝台", 168, {{0, {255, 245, 250, .75f}}, {1, {252, 221, 234, .68f}}}, 2,
     {{0, {255, 248, 251, .23f}}, {1, {255, 238, 244, 0}}}, 2, {232, 121, 160, .32f}},
    {27, "foam-edge", "浪花边", 168, {{0, {230, 245, 255, .69f}}, {1, {190, 225, 245, .62f}}}, 2,
     {{0, {244, 250, 255, .28f}}, {1, {232, 244, 252, 0}}}, 2, {59, 157, 214, .34f}},
    {29, "paper-mountains", "暮山纸境", 164, {{0, {37, 40, 64, .89f}}, {1, {66, 43, 62, .86f}}}, 2,
     {}, 0, {225, 148, 137, .41f}},
    {28, "sand-garden", "金羊纳福", 148, {{0, {249, 233, 200, .88f}}, {1, {226, 177, 143, .84f}}}, 2,
     {}, 0, {164, 84, 61, .5f}},
};

#undef FADE

// Returns a reference into the static table, so the result stays valid for the whole run.
const SkinRow &rowFor(int id)
{
    for (const SkinRow &row : kSkins) {
        if (row.id == id)
            return row;
    }
    return kSkins[0];
}

QGradientStops toStops(const Stop *stops, int count)
{
    QGradientStops out;
    for (int i = 0; i < count; ++i)
        out << QGradientStop(stops[i].position, stops[i].color.toColor());
    return out;
}

QLinearGradient angledGradient(const QRectF &r, float angle)
{
    if (angle < 0)
        return QLinearGradient(r.topLeft(), r.bottomLeft());
    const double theta = double(angle) * M_PI / 180.0;
    const double d = std::abs(std::sin(theta)) * r.width() / 2 + std::abs(std::cos(theta)) * r.height() / 2;
    const QPointF v(d * std::sin(theta), -d * std::cos(theta));
    return QLinearGradient(r.center() - v, r.center() + v);
}

} // namespace

QSkinManager *QSkinManager::instance()
{
    static QSkinManager manager;
    return &manager;
}

QList<int> QSkinManager::skinIds()
{
    QList<int> ids;
    for (const SkinRow &row : kSkins)
        ids << row.id;
    return ids;
}

bool QSkinManager::hasSkin(int id)
{
    for (const SkinRow &row : kSkins) {
        if (row.id == id)
            return true;
    }
    return false;
}

QString QSkinManager::skinName(int id)
{
    return QString::fromUtf8(rowFor(id).name);
}

QString QSkinManager::skinKey(int id)
{
    return QString::fromLatin1(rowFor(id).key);
}

// A header below 1 asks for the default of 36. The lower bound is applied last and so wins: height
// 20 with header 0 gives 20, height 200 with header 50 gives 50, and height 0 still gives 1.
int cardSkinHeaderHeight(int rectHeight, int header)
{
    const int wanted = header < 1 ? 36 : header;
    return std::max(1, std::min(rectHeight, wanted));
}

void paintCardSkin(int skinId, QPainter *painter, const QRect &rect, int radius, int header)
{
    if (!painter || rect.isEmpty())
        return;
    const SkinRow &row = rowFor(skinId);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    const QRectF r(rect);
    // A negative radius is drawn as square corners.
    const double rad = std::max(0, radius);
    QPainterPath shape;
    shape.addRoundedRect(r, rad, rad);

    QLinearGradient base = angledGradient(r, row.angle);
    base.setStops(toStops(row.base, row.baseCount));
    painter->fillPath(shape, base);

    if (row.headerCount > 0) {
        const int hb = cardSkinHeaderHeight(rect.height(), header);
        const QRectF band(r.left(), r.top(), r.width(), hb);
        QLinearGradient g(band.topLeft(), band.bottomLeft());
        g.setStops(toStops(row.header, row.headerCount));
        // Intersecting keeps a clip the caller has set and cuts the band to the rounded top
        // corners; restore() below takes it off again.
        painter->setClipPath(shape, Qt::IntersectClip);
        painter->fillRect(band, g);
    }
    painter->restore();
}
