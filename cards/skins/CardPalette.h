#pragma once

// The colours of the texts, icons and controls on a card, by skin
// (QSkinManager::cardPaletteForSkin). The card parts read entries by index:
// the title bar and bottom bar (QCardTitleBar, QCardBottomBar), the item
// painter (QCardItem) and the cards themselves.

#include "cards/skins/SkinPreset.h"

#include <array>

struct CardPalette
{
    enum Entry {
        Text = 0,          // title text and edit text
        TextSecondary = 1, // item captions, placeholder text
        Icon = 2,          // tint of the bar icons
        HoverFill = 3,     // button hover background
        PressedFill = 4,   // button pressed background
        SubtleFill = 5,
        EditBackground = 6,
        EditHoverBackground = 7,
        EditBorder = 8,
        EditFocusBorder = 9,
        EntryCount = 10,
    };

    // The white-on-dark defaults of every skin without its own palette.
    std::array<SkinColor, EntryCount> entries{{
        {255, 255, 255, 1.0f},
        {255, 255, 255, 0.78f},
        {255, 255, 255, 0.92f},
        {255, 255, 255, 0.16f},
        {255, 255, 255, 0.26f},
        {255, 255, 255, 0.14f},
        {0, 0, 0, 0.22f},
        {0, 0, 0, 0.24f},
        {255, 255, 255, 0.14f},
        {255, 255, 255, 0.28f},
    }};

    const SkinColor &operator[](int entry) const { return entries[size_t(entry)]; }
    SkinColor &operator[](int entry) { return entries[size_t(entry)]; }
    QColor color(int entry) const { return entries[size_t(entry)].toColor(); }
};
