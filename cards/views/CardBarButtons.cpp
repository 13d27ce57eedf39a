#include "CardBarButtons.h"

#include "cards/skins/CardPalette.h"
#include "widgets/QPushButtonKx.h"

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

} // namespace cardbars
