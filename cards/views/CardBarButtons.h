#pragma once

// What the card's title bar and bottom bar share: their icon buttons in the
// chrome style, tinted SVG icons that remember their resource, and the
// skin's button fills.

#include <QColor>
#include <QString>

class QPushButtonKx;
class QWidget;
struct CardPalette;

namespace cardbars {

// The icon resources of the bars.
QString iconPath(const char *name); // ":/Img/res/colorsvg/<name>.svg"

// An icon-only chrome button showing `icon` tinted white, with the default
// fills (transparent, white at 41 and at 66).
QPushButtonKx *createIconButton(const QString &icon, QWidget *parent);
// Shows `icon` tinted `tint` and records it in the "svgIcon" property.
void setIcon(QPushButtonKx *button, const QString &icon, const QColor &tint);
// Transparent, hover and pressed fills of the palette.
void applyFills(QPushButtonKx *button, const CardPalette &palette);

// The collapse and lock buttons of a card title bar by their "value"
// (collapse: 0 expanded, 1 collapsed; lock: 0 unlocked, 1 locked): the icon
// shows the state the card is in, the tooltip names what a click does.
QString collapseIcon(int value);
QString lockIcon(int value);
QString collapseTip(int value);
QString lockTip(int value);

// The tooltips and "value" of a title bar's collapse and lock buttons for the
// card's state.
void setToggleStates(QPushButtonKx *collapse, QPushButtonKx *lock, bool expanded, bool locked);
// After a click on `button`: flips its "value" and tooltip when it is the
// collapse or the lock button, and says whether it was.
bool flipToggle(QPushButtonKx *button, QPushButtonKx *collapse, QPushButtonKx *lock);
// The icons of a title bar's menu, skin, collapse and lock buttons (the last
// two by their "value"), tinted `tint`.
void tintBarIcons(QPushButtonKx *menu, QPushButtonKx *skin, QPushButtonKx *collapse, QPushButtonKx *lock,
                  const QColor &tint);

} // namespace cardbars
