#pragma once

// The run of seven colours of a card skin that the to-do views and the
// calendar take their fills from: 0 the skin's highlight (border) colour,
// 1 to 6 its accent at the alphas of the preset table (1 accent, 2 hover
// fill, 4 selected fill, 5 frame of a selected cell).

#include <QColor>

QColor todoSkinPresetColor(int skinId, int index);
// `color` with its alpha multiplied by `factor` (rounded, at least 1).
QColor todoScaledAlpha(const QColor &color, double factor);
