#pragma once

// The colour vocabulary the self-painted widgets share. The current controls
// (suffix Kx, the frameless dialogs and pages) use the first group; the older
// controls (suffix Lw) the second. Values are #RRGGBB or #AARRGGBB.

namespace palette {

// Current generation.
constexpr const char *PrimaryText = "#1A1E2E";
constexpr const char *SecondaryText = "#5C6178";
constexpr const char *HintText = "#8B90A0";
constexpr const char *Accent = "#4A6CF7";
constexpr const char *AccentGradientStart = "#3D56D9";  // at 0
constexpr const char *AccentGradientMiddle = "#4A6CF7"; // at 0.42
constexpr const char *AccentGradientEnd = "#6B8CFF";    // at 1
constexpr const char *Border = "#E8EAEF";
constexpr const char *Surface = "#FFFFFF";
constexpr const char *TitleBarSurface = "#FAFBFC";
constexpr const char *PageSurface = "#F5F7FB";
constexpr const char *ErrorText = "#DC2626";
constexpr const char *TipText = "#2C3039";

// Older controls.
constexpr const char *LegacyText = "#606E80";
constexpr const char *LegacySecondaryText = "#8E9AA9";
constexpr const char *LegacyDisabledText = "#998E9AA9";
constexpr const char *LegacyBorder = "#CFD5DC";
constexpr const char *LegacyHoverBorder = "#6699FF";
constexpr const char *LegacyBlue = "#2785FF";
constexpr const char *LegacyDeepBlue = "#006FFF";
constexpr const char *LegacyHoverRow = "#F0F4F8";
constexpr const char *LegacySelectedRow = "#E1F0FF";

} // namespace palette
