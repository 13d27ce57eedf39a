/*
 * Picks fill colours from a skin's preset and scales a colour's alpha.
 */
#include "todo/views/TodoSkinColors.h"

#include "cards/skins/QSkinManager.h"

#include <algorithm>
#include <cmath>

QColor todoSkinPresetColor(int skinId, int index)
{
    const SkinPreset preset = QSkinManager::instance()->findSkinPreset(skinId);
    if (index <= 0)
        return preset.borderColor.toColor();
    // Index 1 reads accentColors[0]; 6 and anything above read accentColors[5].
    return preset.accentColors[size_t(std::min(index, 6) - 1)].toColor();
}

QColor todoScaledAlpha(const QColor &color, double factor)
{
    QColor result = color;
    // Alpha 41 times 0.5 gives 20.5, stored as 21.
    result.setAlpha(std::clamp(int(std::lround(color.alpha() * factor)), 1, 255));
    return result;
}
