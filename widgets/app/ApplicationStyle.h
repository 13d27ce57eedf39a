#pragma once

// The one application-wide look of both Qt programs: the style sheet resource,
// the application font and the desktop's icon theme, applied before the first
// window is built.

#include <QString>

class QApplication;

namespace appstyle {

// The search program's sheet holds the label and scroll-bar rules both
// programs share; the main program's sheet is those rules followed by its own
// (edits, the BlueScroll areas, date-time edits), which its resource holds.
inline QString mainStyleSheetResource()
{
    return QStringLiteral(":/Files/res/Files/default.css");
}
inline QString searchStyleSheetResource()
{
    return QStringLiteral(":/Files/res/Files/search_default.css");
}

// The whole sheet of `resource` (for the main sheet, the shared rules first),
// each file without its byte-order mark. Empty, and `opened` false, when a
// file does not open.
QString styleSheetText(const QString &resource, bool *opened = nullptr);

// The suite's font family: "Microsoft YaHei" where it is installed, else the
// first installed family that carries both Latin and Chinese glyphs ("Noto
// Sans CJK SC" first), so that digits and letters keep one design inside a
// Chinese text. "Microsoft YaHei" when none of them is installed.
QString suiteFontFamily();

// Reads the sheet; when it opens, installs the suite's font family at
// `fontPixelSize` (antialiased with full hinting when `highDpi`) as the
// application font. The sheet text (empty when the resource did not open)
// becomes the application style sheet. Returns whether the resource opened.
bool applyApplicationStyle(QApplication &app, const QString &resource, int fontPixelSize, bool highDpi);

} // namespace appstyle
