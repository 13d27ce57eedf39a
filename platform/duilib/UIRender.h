#pragma once

// Drawing helpers of the toolkit: colours and image descriptions as skin
// files write them, pictures with stretchable corners, and text in the
// skin's fonts. Every size is in pixels of the window's DPI.

#include <QColor>
#include <QMargins>
#include <QRect>
#include <QString>

class QPainter;

namespace DuiLib {

class CPaintManagerUI;

// Text styles of labels (the values skin code has always used).
enum : quint32 {
    DT_LEFT = 0x0000,
    DT_TOP = 0x0000,
    DT_CENTER = 0x0001,
    DT_RIGHT = 0x0002,
    DT_VCENTER = 0x0004,
    DT_BOTTOM = 0x0008,
    DT_WORDBREAK = 0x0010,
    DT_SINGLELINE = 0x0020,
    DT_END_ELLIPSIS = 0x8000,
};

// One parsed image description: "name.png" or
// "file='name.png' source='l,t,r,b' corner='l,t,r,b' dest='l,t,r,b' fade='0-255'".
// Rectangles are in the skin's 96-DPI pixels.
struct TDrawInfo
{
    QString sFile;
    QRect rcSource;    // empty: the whole picture
    QMargins rcCorner; // parts that keep their size when stretched
    QRect rcDest;      // empty: the whole control
    int uFade = 255;
    bool IsEmpty() const { return sFile.isEmpty(); }
};

class CRenderEngine
{
public:
    // "#AARRGGBB", "#RRGGBB", "0xAARRGGBB"; an invalid colour for anything else.
    static QColor ParseColor(const QString &text);
    // "l,t,r,b" as a rectangle from (l,t) to (r,b), exclusive of r and b.
    static QRect ParseRect(const QString &text);
    static QMargins ParseMargins(const QString &text);
    static QSize ParseSize(const QString &text);

    static TDrawInfo ParseImageString(const QString &description);

    // Draws the description into `rc` (the control's rectangle); false when
    // the picture cannot be loaded, so that callers can forget the description.
    static bool DrawImageString(QPainter &painter, CPaintManagerUI *manager, const QRect &rc,
                                const QString &description);

    // The size of `text` on one line in the manager's font `font`.
    static QSize GetTextSize(CPaintManagerUI *manager, const QString &text, int font, quint32 style);

    static void DrawText(QPainter &painter, CPaintManagerUI *manager, const QRect &rc, const QString &text,
                         const QColor &color, int font, quint32 style);

    // Fills (and outlines, when border > 0) a rectangle with rounded corners
    // of `radius` (0: square).
    static void DrawRoundRect(QPainter &painter, const QRect &rc, int radius, const QColor &fill,
                              const QColor &border, int borderSize);
};

} // namespace DuiLib
