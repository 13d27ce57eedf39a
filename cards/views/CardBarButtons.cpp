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
    return iconPath(value == 1 ? "icon-desk-collapse" : "icon-desk-expand");
}

QString lockIcon(int value)
{
    return iconPath(value == 1 ? "icon-desk-lock" : "icon-desk-lock-idle");
}

QString collapseTip(int value)
{
    return value == 1 ? QCoreApplication::translate("QCardTitleBar", "展开")
                      : QCoreApplication::translate("QCardTitleBar", "收起");
}

QString lockTip(int value)
{
    return value == 1 ? QCoreApplication::translate("QCardTitleBar", "解锁 · 可移动和改变大小")
                      : QCoreApplication::translate("QCardTitleBar", "锁定 · 不可移动和改变大小");
}

} // namespace cardbars
