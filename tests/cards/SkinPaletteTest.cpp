/*
 * Checks the ten palette entries a card takes from its skin, and the highlight colour that is
 * handed out as text. Dark skins must match a default-constructed palette entry by entry, while
 * light skins derive their entries from their own text colour. One helper compares colours by
 * component, so a failure names the channel that is off.
 */
#include "cards/skins/QSkinManager.h"

#include <gtest/gtest.h>

namespace {

// Compares without stopping the test, so one wrong colour reports all its wrong channels. The
// alpha is a float and gets a small tolerance.
void expectColor(const SkinColor &c, int r, int g, int b, float alpha, const char *what)
{
    EXPECT_EQ(c.r, r) << what;
    EXPECT_EQ(c.g, g) << what;
    EXPECT_EQ(c.b, b) << what;
    EXPECT_FLOAT_EQ(c.alpha, alpha) << what;
}

} // namespace

TEST(CardPalette, DarkSkinsKeepTheWhiteDefaults)
{
    const CardPalette defaults;
    const float alphas[10] = {1.0f, .78f, .92f, .16f, .26f, .14f, .22f, .24f, .14f, .28f};
    for (int i = 0; i < 10; ++i) {
        // Entries 6 and 7 are black in the default palette, the other eight are white.
        const int rgb = (i == 6 || i == 7) ? 0 : 255;
        expectColor(defaults[i], rgb, rgb, rgb, alphas[i], "default");
    }
    // 99 has no row and falls back to the first skin, which is a dark one.
    for (int id : {0, 1, 12, 13, 22, 23, 29, 99}) {
        const CardPalette p = QSkinManager::cardPaletteForSkin(id);
        for (int i = 0; i < 10; ++i)
            expectColor(p[i], defaults[i].r, defaults[i].g, defaults[i].b, defaults[i].alpha, "dark skin");
    }
}

TEST(CardPalette, LightSkinsTakeTheirTextColourForEveryFill)
{
    // In skins 24 to 27 the icon shares the text colour. Skin 28 has an icon colour of its own and
    // stronger alphas, which is why the table lists both.
    const struct
    {
        int id;
        int r, g, b;
        float secondary;
        int ir, ig, ib;
        float icon;
    } light[] = {
        {24, 74, 52, 40, .78f, 74, 52, 40, .92f}, {25, 36, 54, 40, .78f, 36, 54, 40, .92f},
        {26, 74, 48, 64, .78f, 74, 48, 64, .92f}, {27, 30, 58, 74, .78f, 30, 58, 74, .92f},
        {28, 73, 39, 33, .91f, 81, 43, 35, .94f},
    };
    // Alphas of entries 3 to 9, the same for every light skin. The last one, .3, turns into 76.5
    // of 255 and is rounded up to 77.
    const float fills[7] = {.1f, .18f, .08f, .08f, .1f, .18f, .3f};
    for (const auto &l : light) {
        const CardPalette p = QSkinManager::cardPaletteForSkin(l.id);
        expectColor(p[CardPalette::Text], l.r, l.g, l.b, 1.0f, "text");
        expectColor(p[CardPalette::TextSecondary], l.r, l.g, l.b, l.secondary, "secondary");
        expectColor(p[CardPalette::Icon], l.ir, l.ig, l.ib, l.icon, "icon");
        for (int i = 0; i < 7; ++i)
            expectColor(p[3 + i], l.r, l.g, l.b, fills[i], "fill");
    }
    // Entry 9 of skin 24.
    EXPECT_EQ(QSkinManager::cardPaletteForSkin(24).color(CardPalette::EditFocusBorder), QColor(74, 52, 40, 77));
}

TEST(CardPalette, HighlightIsTheBorderColourOfLightSkins)
{
    // Dark skins and unknown ids such as -5 share one hex text with the alpha in front. Light
    // skins give an rgba text whose alpha is a whole number, so the two forms need different
    // parsing.
    const struct
    {
        int id;
        const char *text;
    } cases[] = {
        {0, "#14FFFFFF"},           {12, "#14FFFFFF"},           {29, "#14FFFFFF"},
        {-5, "#14FFFFFF"},          {24, "rgba(231,111,81,22)"}, {27, "rgba(59,157,214,22)"},
        {28, "rgba(164,84,61,22)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QSkinManager::skinHighlightColor(c.id), QLatin1String(c.text)) << c.id;
}
