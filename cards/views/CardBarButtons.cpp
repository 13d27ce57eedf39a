/*
 * Builds and updates the icon buttons of a card's bars through free functions that keep no state
 * of their own; what must last between calls sits in the buttons' dynamic properties.
 * setToggleStates and flipToggle write "value" and the tooltip but leave the picture alone, and
 * tintBarIcons reads "value" back to pick the matching icon. A changed state therefore shows in
 * the icon only after tintBarIcons, or setIcon with the right resource, has run.
 */
#include "CardBarButtons.h"

#include "cards/skins/CardPalette.h"
#include "widgets/QPushButtonKx.h"

#include <QCoreApplication>
#include <QIcon>
#include <QVariant>

namespace cardbars {

QString iconPath(const char *name)
{
    return QStringLiteral(":/Img/res/colorsvg/") + QLatin1String(name) + QStringLiteral(".svg");
}

QPushButtonKx *createIconButton(const QString &icon, QWidget *parent)
{
    QPushButtonKx *button = QPushButtonKx::createChromeIconButton(QIcon(), parent);
    // The button is created with an empty QIcon so that its first icon also goes through setIcon
    // and "svgIcon" is filled from the start.
    setIcon(button, icon, QColor(QStringLiteral("#FFFFFF")));
    button->setBackgroundColors(Qt::transparent, QColor(255, 255, 255, 41), QColor(255, 255, 255, 66));
    return button;
}

void setIcon(QPushButtonKx *button, const QString &icon, const QColor &tint)
{
    button->setProperty("svgIcon", icon);
    button->setSvgIcon(icon, tint);
}

void applyFills(QPushButtonKx *button, const CardPalette &palette)
{
    button->setBackgroundColors(Qt::transparent, palette.color(CardPalette::HoverFill),
                                palette.color(CardPalette::PressedFill));
}

QString collapseIcon(int value)
{
    // Any value but 1 counts as expanded, including the 0 that toInt() gives for a property never
    // set.
    return iconPath(value == 1 ? "icon-desk-collapse" : "icon-desk-expand");
}

QString lockIcon(int value)
{
    return iconPath(value == 1 ? "icon-desk-lock" : "icon-desk-lock-idle");
}

QString collapseTip(int value)
{
    // The translation context is spelled out because a free function has no tr(); translations are
    // found only under this exact name.
    return value == 1 ? QCoreApplication::translate("QCardTitleBar", "展开")
                      : QCoreApplication::translate("QCardTitleBar", "收起");
}

QString lockTip(int value)
{
    return value == 1 ? QCoreApplication::translate("QCardTitleBar", "解锁 · 可移动和改变大小")
                      : QCoreApplication::translate("QCardTitleBar", "锁定 · 不可移动和改变大小");
}

void setToggleStates(QPushButtonKx *collapse, QPushButtonKx *lock, bool expanded, bool locked)
{
    // The sense is inverted here: expanded = true is stored as 0.
    const int collapsed = expanded ? 0 : 1;
    const int fixed = locked ? 1 : 0;
    collapse->setToolTip(collapseTip(collapsed));
    collapse->setProperty("value", collapsed);
    lock->setToolTip(lockTip(fixed));
    lock->setProperty("value", fixed);
}

bool flipToggle(QPushButtonKx *button, QPushButtonKx *collapse, QPushButtonKx *lock)
{
    if (button != collapse && button != lock)
        return false;
    const int value = button->property("value").toInt() == 1 ? 0 : 1;
    button->setProperty("value", value);
    button->setToolTip(button == collapse ? collapseTip(value) : lockTip(value));
    return true;
}

void tintBarIcons(QPushButtonKx *menu, QPushButtonKx *skin, QPushButtonKx *collapse, QPushButtonKx *lock,
                  const QColor &tint)
{
    setIcon(menu, iconPath("icon-menu"), tint);
    setIcon(skin, iconPath("icon-skin"), tint);
    setIcon(collapse, collapseIcon(collapse->property("value").toInt()), tint);
    setIcon(lock, lockIcon(lock->property("value").toInt()), tint);
}

} // namespace cardbars
