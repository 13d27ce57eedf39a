/*
 * Builds the fixed table of 30 skin presets that SkinPresetTable::rows() hands out, and turns a
 * preset colour into a QColor. Stop and glow arrays at file scope hold the raw numbers; angled()
 * and vertical() wrap stops as gradients, and row() or plainRow() feed them to makeRow(), which
 * fills the common columns. buildRows() then sets the extras of single skins (art, tile, edge,
 * palette, sheen) before appending each row. Presets hold pointers into these arrays together with
 * counts, so the arrays must live as long as the table does. The table is built once and is
 * constant afterwards.
 */
#include "SkinPreset.h"

#include <algorithm>
#include <cmath>

// Alpha is stored as a fraction and becomes 0..255 only here, rounding halves up: .43f gives
// 109.65, plus .5 is 110.15, floored to 110, while .5f gives 127.5 and so 128.
QColor SkinColor::toColor() const
{
    const float scaled = alpha * 255.0f;
    const int a = int(std::floor(scaled + 0.5f));
    // QColor treats a component outside 0..255 as an invalid colour, so an alpha slightly out of
    // range is pulled back: 1.1 would give 281 and is limited to 255, and a small negative one
    // becomes 0.
    return QColor(r, g, b, std::clamp(a, 0, 255));
}

namespace {

// A stop pair fading one colour from `a` to transparent.
#define SKIN_FADE(name, r, g, b, a) const SkinStop name[] = {{0.0f, {r, g, b, a}}, {1.0f, {r, g, b, 0.0f}}}

// Base gradients.
const SkinStop kBase0[] = {{0, {29, 36, 34, .43f}}, {1, {15, 22, 20, .48f}}};
// The number in the names of these arrays, here and in the header and glow tables, is the row's
// position in the table, not its id. The two differ in five rows: arrays 13, 14 and 15 belong to
// ids 15, 13 and 14, and kBase28 and kBase29 to ids 29 and 28.
const SkinStop kBase1[] = {{0, {31, 48, 91, .56f}}, {1, {15, 24, 50, .55f}}};
const SkinStop kBase2[] = {{0, {123, 75, 39, .53f}}, {1, {66, 38, 25, .52f}}};
const SkinStop kBase3[] = {{0, {79, 84, 88, .54f}}, {1, {55, 61, 66, .52f}}};
const SkinStop kBase4[] = {{0, {24, 75, 76, .52f}}, {1, {13, 52, 55, .53f}}};
const SkinStop kBase5[] = {{0, {87, 58, 44, .53f}}, {1, {49, 33, 26, .58f}}};
const SkinStop kBase6[] = {{0, {66, 44, 81, .54f}}, {1, {40, 28, 58, .53f}}};
const SkinStop kBase7[] = {{0, {41, 62, 44, .55f}}, {1, {21, 38, 27, .54f}}};
const SkinStop kBase8[] = {{0, {67, 83, 102, .6f}}, {1, {43, 55, 71, .62f}}};
const SkinStop kBase9[] = {{0, {80, 34, 33, .57f}}, {1, {42, 18, 22, .59f}}};
// The middle stop at .55 is the darkest, so the colour dips and then lightens again towards the
// end. A pair of stops could not do this.
const SkinStop kBase10[] = {{0, {48, 52, 58, .63f}}, {.55f, {25, 29, 34, .62f}}, {1, {34, 38, 44, .63f}}};
const SkinStop kBase11[] = {{0, {94, 72, 29, .54f}}, {1, {54, 46, 22, .54f}}};
const SkinStop kBase12[] = {{0, {28, 40, 83, .58f}}, {1, {17, 23, 51, .54f}}};
const SkinStop kBase13[] = {{0, {108, 76, 34, .57f}}, {1, {57, 38, 21, .54f}}};
const SkinStop kBase14[] = {{0, {35, 62, 81, .54f}}, {1, {23, 42, 56, .53f}}};
const SkinStop kBase15[] = {{0, {60, 40, 66, .88f}}, {1, {35, 24, 45, .92f}}};
const SkinStop kBase16[] = {{0, {18, 38, 62, .8f}}, {1, {9, 23, 42, .86f}}};
const SkinStop kBase17[] = {{0, {103, 55, 73, .77f}}, {.55f, {55, 30, 49, .73f}}, {1, {46, 29, 48, .82f}}};
const SkinStop kBase18[] = {{0, {53, 47, 78, .79f}}, {1, {26, 34, 57, .84f}}};
const SkinStop kBase19[] = {{0, {72, 40, 52, .47f}}, {1, {48, 26, 36, .39f}}};
const SkinStop kBase20[] = {{0, {46, 60, 92, .84f}}, {1, {21, 28, 56, .89f}}};
const SkinStop kBase21[] = {{0, {83, 28, 48, .6f}}, {1, {43, 16, 33, .62f}}};
const SkinStop kBase22[] = {{0, {28, 22, 20, .72f}}, {1, {12, 10, 10, .68f}}};
const SkinStop kBase23[] = {{0, {22, 16, 53, .93f}}, {1, {8, 9, 27, .94f}}};
const SkinStop kBase24[] = {{0, {255, 248, 240, .74f}}, {1, {253, 224, 206, .68f}}};
// From here to kBase27, and again in kBase29, the base is light. The rows that use these five
// gradients also call setPalette() with dark text colours; a base changed from dark to light needs
// the same. kBase28 is dark and its row has no palette.
const SkinStop kBase25[] = {{0, {239, 248, 233, .73f}}, {1, {207, 232, 201, .68f}}};
const SkinStop kBase26[] = {{0, {255, 245, 250, .75f}}, {1, {252, 221, 234, .68f}}};
const SkinStop kBase27[] = {{0, {230, 245, 255, .69f}}, {1, {190, 225, 245, .62f}}};
const SkinStop kBase28[] = {{0, {37, 40, 64, .89f}}, {1, {66, 43, 62, .86f}}};
const SkinStop kBase29[] = {{0, {249, 233, 200, .88f}}, {1, {226, 177, 143, .84f}}};

// Header bands.
SKIN_FADE(kHead0, 238, 249, 245, .11f);
// Expands to two stops of one colour, {0, {120, 150, 255, .08}} and {1, {120, 150, 255, 0}}. Bands
// that shift hue or need a middle stop do not fit the macro and are written out as arrays.
SKIN_FADE(kHead1, 120, 150, 255, .08f);
SKIN_FADE(kHead2, 255, 190, 110, .08f);
SKIN_FADE(kHead3, 255, 255, 255, .05f);
SKIN_FADE(kHead4, 100, 200, 185, .08f);
SKIN_FADE(kHead5, 190, 140, 100, .08f);
// Moves from pink through violet to blue; the last stop has alpha 0 like those of the other header
// bands, so the band ends without a visible edge.
const SkinStop kHead6[] = {{0, {255, 165, 195, .09f}}, {.52f, {175, 145, 255, .1f}}, {1, {145, 185, 255, 0}}};
SKIN_FADE(kHead7, 140, 185, 130, .1f);
SKIN_FADE(kHead8, 210, 225, 240, .14f);
SKIN_FADE(kHead9, 190, 70, 55, .12f);
SKIN_FADE(kHead10, 255, 255, 255, .07f);
const SkinStop kHead11[] = {{0, {255, 220, 120, .12f}}, {1, {190, 210, 90, 0}}};
SKIN_FADE(kHead12, 130, 160, 255, .12f);
SKIN_FADE(kHead13, 255, 205, 120, .13f);
SKIN_FADE(kHead14, 165, 205, 240, .11f);
SKIN_FADE(kHead15, 215, 175, 115, .1f);
const SkinStop kHead16[] = {{0, {75, 205, 175, .1f}}, {.55f, {105, 155, 240, .08f}}, {1, {170, 125, 235, 0}}};
const SkinStop kHead17[] = {{0, {255, 185, 210, .18f}}, {.7f, {255, 160, 195, .04f}}, {1, {255, 160, 195, 0}}};
const SkinStop kHead18[] = {{0, {237, 219, 250, .13f}}, {.45f, {209, 196, 243, .07f}}, {1, {176, 219, 231, 0}}};
SKIN_FADE(kHead19, 232, 160, 180, .12f);
SKIN_FADE(kHead20, 210, 200, 245, .12f);
SKIN_FADE(kHead21, 230, 100, 150, .16f);
SKIN_FADE(kHead22, 180, 140, 60, .1f);
SKIN_FADE(kHead23, 120, 90, 220, .14f);
const SkinStop kHead24[] = {{0, {255, 252, 248, .23f}}, {1, {255, 244, 236, 0}}};
const SkinStop kHead25[] = {{0, {244, 250, 242, .23f}}, {1, {234, 244, 230, 0}}};
const SkinStop kHead26[] = {{0, {255, 248, 251, .23f}}, {1, {255, 238, 244, 0}}};
const SkinStop kHead27[] = {{0, {244, 250, 255, .28f}}, {1, {232, 244, 252, 0}}};

// Glow stops and glows, in drawing order.
SKIN_FADE(kGs0, 255, 255, 255, .05f);
SKIN_FADE(kGs1, 110, 140, 255, .1f);
SKIN_FADE(kGs2, 255, 180, 90, .08f);
SKIN_FADE(kGs3, 255, 255, 255, .04f);
SKIN_FADE(kGs4, 120, 220, 200, .08f);
SKIN_FADE(kGs5, 190, 140, 100, .07f);
SKIN_FADE(kGs6a, 255, 175, 205, .1f);
SKIN_FADE(kGs6b, 175, 145, 255, .09f);
SKIN_FADE(kGs7, 140, 190, 120, .12f);
SKIN_FADE(kGs8a, 200, 220, 240, .16f);
SKIN_FADE(kGs8b, 255, 255, 255, .1f);
SKIN_FADE(kGs9, 200, 70, 55, .1f);
// The glow is already gone at .45; the stop at 1 repeats alpha 0 to keep the remainder
// transparent.
const SkinStop kGs10[] = {{0, {220, 230, 245, .07f}}, {.45f, {220, 230, 245, 0}}, {1, {220, 230, 245, 0}}};
SKIN_FADE(kGs11a, 255, 220, 100, .16f);
SKIN_FADE(kGs11b, 180, 210, 80, .08f);
SKIN_FADE(kGs12a, 130, 160, 255, .13f);
SKIN_FADE(kGs12b, 255, 225, 150, .09f);
SKIN_FADE(kGs13, 255, 205, 120, .12f);
// The list stops at .24 with alpha 0. Under QGradient's default pad spread the last colour carries
// on to the end, so nothing is tinted beyond that point.
const SkinStop kGs14[] = {{0, {185, 215, 250, .11f}}, {.24f, {185, 215, 250, 0}}};
SKIN_FADE(kGs15, 215, 175, 115, .1f);
SKIN_FADE(kGs16, 90, 200, 175, .09f);
SKIN_FADE(kGs17a, 255, 170, 200, .2f);
SKIN_FADE(kGs17b, 255, 140, 180, .1f);
SKIN_FADE(kGs18a, 220, 181, 231, .2f);
SKIN_FADE(kGs18b, 138, 213, 218, .13f);
SKIN_FADE(kGs19, 255, 170, 195, .11f);
SKIN_FADE(kGs20a, 187, 213, 249, .21f);
SKIN_FADE(kGs20b, 172, 155, 225, .09f);
SKIN_FADE(kGs21a, 220, 90, 140, .14f);
// Shared by two glows of kGlow21, so a change here alters both sides of that skin at once.
SKIN_FADE(kGs21b, 255, 120, 170, .06f);
SKIN_FADE(kGs22, 200, 150, 60, .08f);
SKIN_FADE(kGs23a, 140, 100, 255, .18f);
SKIN_FADE(kGs23b, 80, 40, 160, .2f);
SKIN_FADE(kGs23c, 20, 80, 160, .14f);
const SkinStop kGs24[] = {{0, {255, 181, 110, .22f}}, {1, {244, 162, 97, 0}}};
SKIN_FADE(kGs25, 111, 174, 102, .08f);
SKIN_FADE(kGs26, 247, 182, 200, .14f);
SKIN_FADE(kGs27, 94, 179, 228, .12f);

// The count comes from std::size, so `stops` has to be the name of an array; a pointer would not
// compile. The glow stores the array's address, not a copy of the stops.
#define SKIN_RADIAL(x, y, r, stops)                                                                               \
    SkinGlow                                                                                                      \
    {                                                                                                             \
        GlowRadial, x, y, r, stops, int(std::size(stops))                                                         \
    }
// Takes stops only. The position and radius slots get the same .5 in each vertical glow, since the
// macro offers no way to place one.
#define SKIN_VERTICAL(stops)                                                                                      \
    SkinGlow                                                                                                      \
    {                                                                                                             \
        GlowVertical, 0.5f, 0.5f, 0.5f, stops, int(std::size(stops))                                              \
    }

const SkinGlow kGlow0[] = {SKIN_RADIAL(.5f, -.15f, .55f, kGs0)};
const SkinGlow kGlow1[] = {SKIN_RADIAL(.5f, -.15f, .55f, kGs1)};
const SkinGlow kGlow2[] = {SKIN_RADIAL(.5f, -.15f, .55f, kGs2)};
const SkinGlow kGlow3[] = {SKIN_RADIAL(.5f, -.15f, .55f, kGs3)};
const SkinGlow kGlow4[] = {SKIN_RADIAL(.5f, -.15f, .55f, kGs4)};
const SkinGlow kGlow5[] = {SKIN_RADIAL(.5f, -.15f, .55f, kGs5)};
// Skins with several glows list them in one array, and row() takes the count from its length, so
// adding or removing an entry needs no other edit.
const SkinGlow kGlow6[] = {SKIN_RADIAL(.14f, .12f, .42f, kGs6a), SKIN_RADIAL(.86f, .88f, .4f, kGs6b)};
const SkinGlow kGlow7[] = {SKIN_RADIAL(.4f, -.12f, .55f, kGs7)};
const SkinGlow kGlow8[] = {SKIN_RADIAL(.8f, 0.f, .5f, kGs8a), SKIN_RADIAL(.9f, .12f, .28f, kGs8b)};
const SkinGlow kGlow9[] = {SKIN_RADIAL(.5f, -.1f, .55f, kGs9)};
const SkinGlow kGlow10[] = {SKIN_VERTICAL(kGs10)};
const SkinGlow kGlow11[] = {SKIN_RADIAL(.3f, -.08f, .48f, kGs11a), SKIN_RADIAL(.85f, .7f, .35f, kGs11b)};
const SkinGlow kGlow12[] = {SKIN_RADIAL(.5f, -.12f, .58f, kGs12a), SKIN_RADIAL(.88f, .18f, .28f, kGs12b)};
const SkinGlow kGlow13[] = {SKIN_RADIAL(.5f, -.12f, .56f, kGs13)};
const SkinGlow kGlow14[] = {SKIN_VERTICAL(kGs14)};
const SkinGlow kGlow15[] = {SKIN_RADIAL(.5f, -.12f, .56f, kGs15)};
const SkinGlow kGlow16[] = {SKIN_RADIAL(.5f, 0.f, .52f, kGs16)};
const SkinGlow kGlow17[] = {SKIN_RADIAL(.5f, -.1f, .55f, kGs17a), SKIN_RADIAL(.18f, .88f, .32f, kGs17b)};
const SkinGlow kGlow18[] = {SKIN_RADIAL(.77f, .28f, .61f, kGs18a), SKIN_RADIAL(.94f, .61f, .44f, kGs18b)};
const SkinGlow kGlow19[] = {SKIN_RADIAL(.5f, -.12f, .56f, kGs19)};
const SkinGlow kGlow20[] = {SKIN_RADIAL(.79f, .23f, .56f, kGs20a), SKIN_RADIAL(.11f, .78f, .42f, kGs20b)};
// The second and third glows mirror each other about the middle: x is .08 and 1 - .08 = .92, with
// the same y, radius and stops. Move both to keep the skin symmetrical.
const SkinGlow kGlow21[] = {SKIN_RADIAL(.5f, -.08f, .52f, kGs21a), SKIN_RADIAL(.08f, .5f, .28f, kGs21b),
                            SKIN_RADIAL(.92f, .5f, .28f, kGs21b)};
const SkinGlow kGlow22[] = {SKIN_RADIAL(.6f, .2f, .5f, kGs22)};
const SkinGlow kGlow23[] = {SKIN_RADIAL(.5f, 0.f, .5f, kGs23a), SKIN_RADIAL(.7f, .2f, .45f, kGs23b),
                            SKIN_RADIAL(.2f, .8f, .4f, kGs23c)};
const SkinGlow kGlow24[] = {SKIN_RADIAL(.16f, .82f, .47f, kGs24)};
const SkinGlow kGlow25[] = {SKIN_RADIAL(.5f, .5f, .58f, kGs25)};
const SkinGlow kGlow26[] = {SKIN_RADIAL(.12f, 1.f, .5f, kGs26)};
const SkinGlow kGlow27[] = {SKIN_RADIAL(.5f, 1.f, .48f, kGs27)};

#undef SKIN_RADIAL
#undef SKIN_VERTICAL
#undef SKIN_FADE

// Body bands and the kintsugi sheen.
const SkinStop kBody19[] = {{0, {58, 30, 44, 0}}, {.62f, {58, 30, 44, .25f}}, {1, {58, 30, 44, .14f}}};
// Body bands run opposite to the header bands: this one starts at alpha 0 and rises to .15 at its
// last stop.
const SkinStop kBody24[] = {{0, {255, 252, 248, 0}}, {1, {255, 246, 238, .15f}}};
const SkinStop kBody25[] = {{0, {242, 250, 240, 0}}, {1, {234, 244, 228, .15f}}};
const SkinStop kBody26[] = {{0, {255, 246, 250, 0}}, {1, {255, 238, 244, .15f}}};
const SkinStop kBody27[] = {{0, {240, 248, 255, 0}}, {1, {230, 242, 250, .17f}}};
// Symmetrical about .5, where alpha peaks at .7, with both ends transparent.
const SkinStop kSheen22[] = {{0, {255, 215, 130, 0}}, {.5f, {255, 215, 130, .7f}}, {1, {255, 215, 130, 0}}};

// N is deduced from the array, so the stop count cannot drift from the data. The gradient keeps
// the address of `stops`; pass a file-scope array, because a local one would leave the table with
// a dangling pointer.
template<size_t N>
SkinGradient angled(float angle, const SkinStop (&stops)[N])
{
    return SkinGradient{GradientAngle, angle, stops, int(N)};
}

// Same lifetime rule as angled(). The 180 fills the angle slot next to GradientVertical.
template<size_t N>
SkinGradient vertical(const SkinStop (&stops)[N])
{
    return SkinGradient{GradientVertical, 180.0f, stops, int(N)};
}

// An accent without alpha, because makeRow() adds the six alphas itself.
struct Rgb
{
    // Rows fill this from constants in braces, so a component above 255 is a narrowing error at
    // compile time instead of wrapping silently.
    quint8 r, g, b;
};

// A row with the defaults and the columns every row has.
SkinPreset makeRow(int id, const char *key, const char *name, const SkinGradient &base, const SkinGlow *glows,
                   int glowCount, const SkinGradient &header, const SkinColor &border, Rgb accent)
{
    SkinPreset p;
    p.id = id;
    p.key = key;
    p.name = name;
    p.baseGradient = base;
    // Only the pointer is kept, so it has to be stored with the matching count, and the array has
    // to outlive the preset.
    p.glows = glows;
    p.glowCount = glowCount;
    p.headerGradient = header;
    p.borderColor = border;
    // All six accents share one colour and differ in alpha alone; the position in this list is the
    // index in accentColors, so reordering it changes what every skin shows. For midnight, entry 1
    // is {110, 140, 255, .14}, which toColor() turns into alpha 36 (35.7 rounded).
    const float alphas[6] = {1.0f, .14f, .2f, .25f, .52f, .31f};
    for (int i = 0; i < 6; ++i)
        p.accentColors[i] = SkinColor{accent.r, accent.g, accent.b, alphas[i]};
    return p;
}

// Exists to deduce the glow count G from the array. It cannot take an empty list, as C++ has no
// zero-length arrays, which is why rows without glows go through plainRow().
template<size_t G>
SkinPreset row(int id, const char *key, const char *name, const SkinGradient &base, const SkinGlow (&glows)[G],
               const SkinGradient &header, const SkinColor &border, Rgb accent)
{
    return makeRow(id, key, name, base, glows, int(G), header, border, accent);
}

// Rows 28 and 29: no glows and no header band.
SkinPreset plainRow(int id, const char *key, const char *name, const SkinGradient &base, const SkinColor &border,
                    Rgb accent)
{
    // Both null pointers are paired with a count of 0, so a loop bounded by the count never reads
    // through them.
    return makeRow(id, key, name, base, nullptr, 0, SkinGradient{GradientAngle, 180.0f, nullptr, 0}, border,
                   accent);
}

// Raises the flag together with the three colours so that a row cannot have one without the other.
// Rows that skip this call keep the default of hasPalette.
void setPalette(SkinPreset &p, const SkinColor &text, const SkinColor &secondary, const SkinColor &icon)
{
    p.hasPalette = true;
    p.paletteText = text;
    p.paletteSecondary = secondary;
    p.paletteIcon = icon;
}

// Sets only what every skin with art needs. Right alignment, placement in the body and a compact
// drawing are separate fields, set by the caller after this.
void setArt(SkinPreset &p, const char *art, double ratio, double maxHeight)
{
    p.artSvg = art;
    p.artHeightRatio = ratio;
    p.artMaxHeight = maxHeight;
}

template<size_t N>
void setBody(SkinPreset &p, const SkinStop (&stops)[N])
{
    p.bodyGradient = vertical(stops);
}

// The order here is the order of rows(), and it is not the id order: position 13 holds id 15,
// followed by ids 13 and 14, and position 28 holds id 29 before id 28. Find a preset by comparing
// its id, never by using the id as an index.
QVector<SkinPreset> buildRows()
{
    QVector<SkinPreset> t;
    // Matches the number of rows below and merely avoids regrowth; a further row would still be
    // appended correctly.
    t.reserve(30);
    t << row(0, "quiet-glass", "默然玻璃", angled(168, kBase0), kGlow0, vertical(kHead0), {255, 255, 255, .16f},
             {255, 255, 255});
    t << row(1, "midnight", "午夜蓝", angled(168, kBase1), kGlow1, vertical(kHead1), {120, 150, 255, .22f},
             {110, 140, 255});
    t << row(2, "amber", "琥珀暖", angled(168, kBase2), kGlow2, vertical(kHead2), {255, 190, 110, .24f},
             {255, 180, 90});
    t << row(3, "mist-gray", "薄雾灰", angled(168, kBase3), kGlow3, vertical(kHead3), {255, 255, 255, .14f},
             {208, 212, 218});
    t << row(4, "cyan-mist", "青霭", angled(168, kBase4), kGlow4, vertical(kHead4), {100, 200, 185, .22f},
             {100, 200, 185});
    t << row(5, "sandalwood", "檀褐", angled(168, kBase5), kGlow5, vertical(kHead5), {190, 140, 100, .22f},
             {190, 140, 100});

    SkinPreset enamel = row(6, "enamel-bloom", "珐琅花", angled(168, kBase6), kGlow6, vertical(kHead6),
                            {205, 165, 230, .28f}, {195, 155, 235});
    enamel.cornerDecoration = CornerGlows;
    enamel.cornerGlowColors = {
        {{255, 175, 205, .22f}, {185, 145, 255, .2f}, {155, 195, 255, .18f}, {255, 165, 195, .2f}}};
    // Appending copies the preset, so all extra fields must be set before this line. A later
    // change to the local variable would not reach the table.
    t << enamel;

    // The painter's built-in fallback pattern is tied to ids 7 and 13, the two skins with a tile,
    // so renumbering this row would detach it from its fallback.
    SkinPreset moss = row(7, "moss-trace", "苔痕", angled(172, kBase7), kGlow7, vertical(kHead7),
                          {140, 185, 130, .28f}, {143, 188, 138});
    moss.tileSvg = "tile-moss-trace.svg";
    // Size in logical pixels, scaled by the device pixel ratio when rendered: at 1.5 the 48 x 42
    // tile becomes 72 x 63 pixels.
    moss.tileWidth = 48;
    moss.tileHeight = 42;
    moss.tileOpacity = 0.72;
    t << moss;

    t << row(8, "frost-porcelain", "霜瓷", angled(168, kBase8), kGlow8, vertical(kHead8), {180, 205, 230, .32f},
             {160, 190, 220});
    t << row(9, "cinnabar-seal", "朱砂印", angled(168, kBase9), kGlow9, vertical(kHead9), {200, 90, 70, .32f},
             {224, 112, 96});
    t << row(10, "graphite-core", "石墨芯", angled(155, kBase10), kGlow10, vertical(kHead10),
             {160, 170, 185, .22f}, {176, 184, 196});
    t << row(11, "pomelo-haze", "柚雾", angled(168, kBase11), kGlow11, vertical(kHead11), {230, 195, 80, .3f},
             {232, 196, 90});

    SkinPreset star = row(12, "starfield", "星瀚", angled(165, kBase12), kGlow12, vertical(kHead12),
                          {145, 170, 245, .3f}, {130, 144, 255});
    setArt(star, "art-starfield.svg", 0.86, 160);
    star.artAlignRight = true;
    t << star;

    // Id 15 sits at position 13, hence the arrays numbered 13.
    SkinPreset gilt = row(15, "gilt-flow", "流金纹", angled(168, kBase13), kGlow13, vertical(kHead13),
                          {225, 185, 105, .32f}, {255, 195, 100});
    setArt(gilt, "art-gilt.svg", 0.48, 108);
    t << gilt;

    // The only row whose base gradient is vertical() instead of angled(). It has id 13 but uses
    // the arrays numbered 14, and its id selects a fallback pattern as in moss-trace.
    SkinPreset rain = row(13, "rain-silk", "霁雨丝", vertical(kBase14), kGlow14, vertical(kHead14),
                          {165, 200, 235, .27f}, {165, 200, 235});
    rain.tileSvg = "tile-rain-silk.svg";
    rain.tileWidth = 40;
    rain.tileHeight = 72;
    rain.tileOpacity = 0.74;
    t << rain;

    SkinPreset brocade = row(14, "brocade-grid", "织锦格", angled(168, kBase15), kGlow15, vertical(kHead15),
                             {205, 165, 105, .28f}, {215, 175, 115});
    setArt(brocade, "art-brocade.svg", 0.86, 158);
    brocade.artAlignRight = true;
    t << brocade;

    SkinPreset aurora = row(16, "aurora-belt", "极光带", angled(168, kBase16), kGlow16, vertical(kHead16),
                            {126, 209, 209, .45f}, {95, 190, 176});
    setArt(aurora, "art-aurora.svg", 0.39, 104);
    t << aurora;

    SkinPreset sakura = row(17, "sakura-petal", "樱落", angled(168, kBase17), kGlow17, vertical(kHead17),
                            {249, 183, 212, .45f}, {240, 160, 180});
    setArt(sakura, "art-sakura.svg", 0.56, 136);
    t << sakura;

    SkinPreset pearl = row(18, "pearl-mist", "珍珠雾", angled(168, kBase18), kGlow18, vertical(kHead18),
                           {213, 204, 242, .4f}, {212, 184, 240});
    setArt(pearl, "art-pearl-mist.svg", 0.82, 162);
    pearl.artAlignRight = true;
    t << pearl;

    SkinPreset rose = row(19, "rose-lattice", "蔷薇窗", angled(168, kBase19), kGlow19, vertical(kHead19),
                          {230, 155, 175, .3f}, {232, 160, 184});
    setBody(rose, kBody19);
    setArt(rose, "art-rose-lattice.svg", 0.86, 160);
    rose.artAlignRight = true;
    t << rose;

    SkinPreset moon = row(20, "moonlace", "月光蕾丝", angled(168, kBase20), kGlow20, vertical(kHead20),
                          {202, 213, 243, .39f}, {200, 184, 232});
    setArt(moon, "art-moonlace.svg", 0.66, 120);
    moon.artAlignRight = true;
    t << moon;

    SkinPreset velvet = row(21, "velvet-ribbon", "丝绒结", angled(168, kBase21), kGlow21, vertical(kHead21),
                            {220, 120, 155, .32f}, {224, 112, 152});
    setArt(velvet, "art-velvet.svg", 0.55, 116);
    t << velvet;

    // The only skin with a sheen. It is given by stops in the preset, not by a drawing, and the
    // count is taken from the array so that both stay in step.
    SkinPreset kintsugi = row(22, "kintsugi", "金缮", angled(168, kBase22), kGlow22, vertical(kHead22),
                              {200, 160, 80, .38f}, {232, 200, 120});
    kintsugi.sheenEnabled = true;
    kintsugi.sheenHeight = 1.0f;
    kintsugi.sheenStops = kSheen22;
    kintsugi.sheenStopCount = int(std::size(kSheen22));
    t << kintsugi;

    SkinPreset prism = row(23, "prism-abyss", "棱镜渊", angled(168, kBase23), kGlow23, vertical(kHead23),
                           {181, 153, 244, .49f}, {160, 144, 255});
    // Has the largest height ratio and the largest maximum height of all the skins with art.
    setArt(prism, "art-prism.svg", 1.0, 340);
    t << prism;

    SkinPreset cat = row(24, "cat-nook", "猫窝角", angled(168, kBase24), kGlow24, vertical(kHead24),
                         {231, 111, 81, .32f}, {231, 111, 81});
    setBody(cat, kBody24);
    // Text, secondary and icon use one colour at falling strength: alphas 1, .78 and .92 become
    // 255, 199 and 235 in toColor().
    setPalette(cat, {74, 52, 40, 1}, {74, 52, 40, .78f}, {74, 52, 40, .92f});
    setArt(cat, "art-cat-nook.svg", 0.88, 82);
    // The only row with a second, compact drawing; skinArtLayout() reports which of the two was
    // chosen in its path.
    cat.compactArtSvg = "art-cat-nook-compact.svg";
    cat.artInBody = true;
    t << cat;

    SkinPreset ivy = row(25, "ivy-trail", "青藤绕", angled(168, kBase25), kGlow25, vertical(kHead25),
                         {95, 150, 90, .34f}, {111, 174, 102});
    setBody(ivy, kBody25);
    // The frame variant uses edgeStripSvg with edgeCornerSvg and has a strip height of 28 but a
    // band height of 0. The foam-edge row below is the reverse.
    ivy.edgeDecoration = EdgeFrame;
    ivy.edgeStripSvg = "deco-vine-edge.svg";
    ivy.edgeCornerSvg = "deco-vine-corner.svg";
    ivy.edgeDecoWidth = 48;
    ivy.edgeDecoHeight = 48;
    ivy.edgeStripHeight = 28;
    ivy.edgeBandHeight = 0;
    ivy.edgeStripInset = 48;
    ivy.edgeBandOffset = 0;
    setPalette(ivy, {36, 54, 40, 1}, {36, 54, 40, .78f}, {36, 54, 40, .92f});
    t << ivy;

    SkinPreset blossom = row(26, "blossom-ledge", "樱枝台", angled(168, kBase26), kGlow26, vertical(kHead26),
                             {232, 121, 160, .32f}, {232, 121, 160});
    setBody(blossom, kBody26);
    setPalette(blossom, {74, 48, 64, 1}, {74, 48, 64, .78f}, {74, 48, 64, .92f});
    setArt(blossom, "art-blossom-ledge.svg", 0.88, 115);
    blossom.artInBody = true;
    t << blossom;

    SkinPreset foam = row(27, "foam-edge", "浪花边", angled(168, kBase27), kGlow27, vertical(kHead27),
                          {59, 157, 214, .34f}, {59, 157, 214});
    setBody(foam, kBody27);
    // The bottom band variant has a band height of 48 and a strip height of 0, and its corner
    // drawing goes into edgeBandCornerSvg, not the edgeCornerSvg used by the frame.
    foam.edgeDecoration = EdgeBottomBand;
    foam.edgeStripSvg = "deco-wave-edge.svg";
    foam.edgeBandCornerSvg = "deco-wave-corner.svg";
    foam.edgeDecoWidth = 48;
    foam.edgeDecoHeight = 48;
    foam.edgeStripHeight = 0;
    foam.edgeBandHeight = 48;
    foam.edgeStripInset = 48;
    foam.edgeBandOffset = 0;
    setPalette(foam, {30, 58, 74, 1}, {30, 58, 74, .78f}, {30, 58, 74, .92f});
    t << foam;

    // Carries id 29 although it comes before id 28. With a dark base it needs no palette of its
    // own.
    SkinPreset mountains =
        plainRow(29, "paper-mountains", "暮山纸境", angled(164, kBase28), {225, 148, 137, .41f}, {224, 150, 140});
    setArt(mountains, "art-paper-mountains.svg", 0.96, 198);
    mountains.artAlignRight = true;
    t << mountains;

    SkinPreset sand =
        plainRow(28, "sand-garden", "金羊纳福", angled(148, kBase29), {164, 84, 61, .5f}, {160, 70, 53});
    // Unlike in the other palettes, the icon has its own slightly lighter colour, and the alphas
    // are higher: .91 becomes 232 and .94 becomes 240.
    setPalette(sand, {73, 39, 33, 1}, {73, 39, 33, .91f}, {81, 43, 35, .94f});
    setArt(sand, "art-sand-garden.svg", 0.94, 142);
    sand.artInBody = true;
    t << sand;
    return t;
}

// Built at program start, before any window can ask for it.
const bool kTableBuilt = !SkinPresetTable::rows().isEmpty();

} // namespace

const QVector<SkinPreset> &SkinPresetTable::rows()
{
    // A function-local static is built on the first call, so a caller that runs before kTableBuilt
    // is initialised still gets a full table. Every call returns the same constant object, so
    // references to its rows stay valid while the program runs.
    static const QVector<SkinPreset> table = buildRows();
    return table;
}
