#pragma once

// The card skins as constant data: colours, gradient stops, gradients,
// glows, and one SkinPreset row per skin. The thirty rows form the
// process-wide SkinPresetTable, built before the first window and never
// changed afterwards; QSkinManager (QSkinManager.h) looks rows up by id and
// paints them.
//
// Everything a row points to (stop and glow arrays, texts, drawing names) is
// a constant of the program that lives until exit, so a copied row stays
// valid for ever. A caller may change its own copy (the painter sets the
// radius in its copy); the rows of the table are read-only.
//
// Drawing names are resource names in the skin folder ":/skins/res/skins/".

#include <QColor>
#include <QVector>

#include <array>

// One colour of the skin tables.
struct SkinColor
{
    quint8 r = 0;
    quint8 g = 0;
    quint8 b = 0;
    float alpha = 1.0f; // 0.0 transparent .. 1.0 opaque

    // (r, g, b, a) with a = alpha x 255 rounded half up, clamped to 0..255:
    // 0.16 gives 41, 0.5 gives 128.
    QColor toColor() const;
};

// One gradient stop.
struct SkinStop
{
    float position = 0.0f; // 0..1
    SkinColor color;
};

enum SkinGradientKind : quint8 {
    GradientAngle = 0,      // along `angle`; any unknown kind counts as this
    GradientVertical = 1,   // top edge to bottom edge
    GradientHorizontal = 2, // left edge to right edge
};

struct SkinGradient
{
    quint8 kind = GradientAngle;
    float angle = 180.0f; // degrees, GradientAngle only: 0 up, 90 right, 180 down
    const SkinStop *stops = nullptr;
    qint32 stopCount = 0;

    // A gradient without stops is absent: its layer is not painted.
    bool isPresent() const { return stops && stopCount > 0; }
};

enum SkinGlowKind : quint8 {
    GlowOff = 0,
    GlowRadial = 1, // any other non-zero kind is drawn as radial too
    GlowVertical = 2,
};

// A soft light on the card.
struct SkinGlow
{
    quint8 kind = GlowOff;
    float centerX = 0.5f; // fractions of the card's width and height from its
    float centerY = 0.5f; // top-left corner; outside 0..1 lies outside the card
    float radius = 0.5f;  // fraction of the card's larger side
    const SkinStop *stops = nullptr;
    qint32 stopCount = 0;
};

enum SkinCornerDecoration : quint8 { CornerNone = 0, CornerBrackets = 1, CornerGlows = 2 };
enum SkinEdgeDecoration : quint8 { EdgeNone = 0, EdgeCornerArt = 1, EdgeFrame = 2, EdgeBottomBand = 3 };

// One skin. Defaults are those that every row has unless it says otherwise.
struct SkinPreset
{
    qint32 id = 0;              // the number stored in Desktop/CardSkinId
    const char *key = nullptr;  // kebab-case identifier ("quiet-glass")
    const char *name = nullptr; // Chinese display name (UTF-8)
    SkinGradient baseGradient;  // fills the whole card
    const SkinGlow *glows = nullptr;
    qint32 glowCount = 0;
    SkinGradient headerGradient{GradientVertical, 180.0f, nullptr, 0}; // the title area's band
    SkinColor borderColor; // the 1 px outline; its RGB is also the highlight colour
    // The accent at alphas 1.0, 0.14, 0.2, 0.25, 0.52, 0.31: the tint colours
    // of the item tiles and rows.
    std::array<SkinColor, 6> accentColors{};

    // A tiled pattern over the card.
    const char *tileSvg = nullptr;
    qint32 tileWidth = 0; // pixels of one tile
    qint32 tileHeight = 0;
    double tileOpacity = 1.0;

    // A thin sheen line along the top edge.
    bool sheenEnabled = false;
    float sheenHeight = 2.0f;             // pixels
    const SkinStop *sheenStops = nullptr; // a horizontal gradient
    qint32 sheenStopCount = 0;
    const char *sheenPixmap = nullptr;
    bool sheenTiled = false; // repeat the pixmap across instead of stretching it

    quint8 cornerDecoration = CornerNone;
    SkinColor bracketColor;      // CornerBrackets
    float bracketLength = 11.0f; // pixels
    float bracketWidth = 1.0f;   // pixels
    // CornerGlows: top-left, top-right, bottom-left, bottom-right.
    std::array<SkinColor, 4> cornerGlowColors{};
    std::array<float, 4> cornerGlowRadii{{15.0f, 15.0f, 14.0f, 14.0f}}; // pixels

    float radius = 8.0f; // corner radius; the painter uses its caller's instead

    SkinGradient bodyGradient; // the body below the header band

    quint8 edgeDecoration = EdgeNone;
    const char *edgeArtSvg = nullptr;        // EdgeCornerArt
    const char *edgeStripSvg = nullptr;      // EdgeFrame and EdgeBottomBand
    const char *edgeCornerSvg = nullptr;     // EdgeFrame
    const char *edgeBandCornerSvg = nullptr; // EdgeBottomBand
    // Limits in pixels.
    qint32 edgeDecoWidth = 88;
    qint32 edgeDecoHeight = 80;
    qint32 edgeStripHeight = 22;
    qint32 edgeBandHeight = 44;
    qint32 edgeStripInset = 48;
    qint32 edgeBandOffset = 0;

    // Light skins bring their own text colours (dark text on a light card).
    bool hasPalette = false;
    SkinColor paletteText;
    SkinColor paletteSecondary;
    SkinColor paletteIcon;

    // Artwork.
    const char *artSvg = nullptr;
    double artHeightRatio = 0.0;         // fraction of the available height
    double artMaxHeight = 0.0;           // pixels
    qint32 artRepeat = 0;                // above 0: the art is repeated across
    bool artInBody = false;              // in the body, resting on its bottom
    const char *compactArtSvg = nullptr; // the drawing for small cards
    bool artAlignRight = false;          // keep the proportions, align to the right
};

// The thirty skins in table order (the first row is the default skin; ids
// are not in row order). Built by a static initialiser before main.
class SkinPresetTable
{
public:
    static const QVector<SkinPreset> &rows();
};
