#pragma once

// The one application-wide look of both Qt programs: the style sheet resource
// and the application font, applied before the first window is built.

#include <QString>

class QApplication;

namespace appstyle {

// The main program's sheet and the search program's subset of it.
inline QString mainStyleSheetResource() { return QStringLiteral(":/Files/res/Files/default.css"); }
inline QString searchStyleSheetResource() { return QStringLiteral(":/Files/res/Files/search_default.css"); }

// Reads the sheet; when it opens, installs the font "Microsoft YaHei" at
// `fontPixelSize` (antialiased with full hinting when `highDpi`) as the
// application font. The sheet text (empty when the resource did not open)
// becomes the application style sheet. Returns whether the resource opened.
bool applyApplicationStyle(QApplication &app, const QString &resource, int fontPixelSize, bool highDpi);

} // namespace appstyle
