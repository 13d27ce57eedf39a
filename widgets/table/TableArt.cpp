/*
 * Draws the table header's artwork, passing check boxes on to a helper and taking sort arrows from
 * one lazily created sprite.
 */
#include "TableArt.h"

#include "widgets/FillHelpers.h"
#include "widgets/QImageHelper.h"

#include <QPainter>

namespace tableart {

void drawHeaderCheckBox(QPainter *painter, const QRect &rect, int state)
{
    paintHeaderCheckBox(painter, rect, state);
}

void drawSortArrow(QPainter *painter, const QRect &rect, int row, int column)
{
    static QImageHelper *sprite = new QImageHelper;
    // Checked on each call, so loading is retried until isLoaded() reports true.
    if (!sprite->isLoaded())
        sprite->load(QStringLiteral(":/Img/res/icon_arow_headerview.svg"), 4, 2);
    if (painter)
        sprite->draw(painter, row, column, rect);
}

} // namespace tableart
