/*
 * Answers questions about a skin by looking up its id in the preset table and deriving palettes,
 * style sheet colours or painted backgrounds from the row found. The lookups share rowFor, which
 * falls back to the first row, while hasSkin asks rowWithId directly and so can tell an unknown id
 * apart.
 */
#include "QSkinManager.h"

#include "cards/skins/SkinPainter.h"

namespace {

const SkinPreset *rowWithId(int id)
{
    for (const SkinPreset &row : SkinPresetTable::rows()) {
        if (row.id == id)
            return &row;
    }
    return nullptr;
}

const SkinPreset &rowFor(int id)
{
    const SkinPreset *row = rowWithId(id);
    // The fallback needs a table with at least one row.
    return row ? *row : SkinPresetTable::rows().first();
}

} // namespace

QSkinManager *QSkinManager::instance()
{
    static QSkinManager manager;
    return &manager;
}

SkinPreset QSkinManager::findSkinPreset(int id)
{
    return rowFor(id);
}

CardPalette QSkinManager::cardPaletteForSkin(int id)
{
    CardPalette palette;
    const SkinPreset &preset = rowFor(id);
    if (!preset.hasPalette)
        return palette;
    palette[CardPalette::Text] = preset.paletteText;
    palette[CardPalette::TextSecondary] = preset.paletteSecondary;
    palette[CardPalette::Icon] = preset.paletteIcon;
    // One alpha for each entry from HoverFill to EditFocusBorder; i = 6 writes entry 9, the last
    // one. A new palette entry needs the array and the loop adjusted together.
    const float alphas[7] = {0.1f, 0.18f, 0.08f, 0.08f, 0.1f, 0.18f, 0.3f};
    for (int i = 0; i < 7; ++i) {
        SkinColor c = preset.paletteText;
        c.alpha = alphas[i];
        palette[CardPalette::HoverFill + i] = c;
    }
    return palette;
}

QString QSkinManager::skinHighlightColor(int id)
{
    const SkinPreset &preset = rowFor(id);
    // Both results are faint tints: 22 of 255 is about 9% opacity, and hex 14 is 20 of 255, about
    // 8%.
    if (!preset.hasPalette)
        return QStringLiteral("#14FFFFFF");
    const QColor c = preset.borderColor.toColor();
    return QStringLiteral("rgba(%1,%2,%3,22)").arg(c.red()).arg(c.green()).arg(c.blue());
}

void QSkinManager::paintCardSkin(int id, QPainter *painter, const QRect &rect, int radius, int header)
{
    // Works on a copy, so the caller's radius does not change the table row.
    SkinPreset preset = findSkinPreset(id);
    preset.radius = float(radius);
    SkinPaintOptions options;
    options.headerHeight = cardSkinHeaderHeight(rect.bottom() - rect.top() + 1, header);
    options.resourceDir = QString::fromLatin1(kSkinResourceDir);
    paintSkinLayers(painter, rect, preset, options);
}

// The call is qualified with :: because the plain name would find this method again and recurse.
void QSkinManager::drawRoundedPanel(QPainter *painter, const QRectF &rect, double radius, const QBrush &fill,
                                    const QColor &border)
{
    ::drawRoundedPanel(painter, rect, radius, fill, border);
}

QList<int> QSkinManager::skinIds()
{
    QList<int> ids;
    for (const SkinPreset &row : SkinPresetTable::rows())
        ids << row.id;
    return ids;
}

QString QSkinManager::skinName(int id)
{
    return QString::fromUtf8(rowFor(id).name);
}

QString QSkinManager::skinKey(int id)
{
    return QString::fromLatin1(rowFor(id).key);
}

bool QSkinManager::hasSkin(int id)
{
    return rowWithId(id) != nullptr;
}
