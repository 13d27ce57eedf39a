#pragma once

// The card skin service: turns a skin id into what a card needs: a copy of
// its preset (SkinPreset.h), the card palette, a highlight colour for style
// sheets, and the painted card background. It holds no data; the skin in use
// is the setting Desktop/CardSkinId, which callers read and pass in.
//
// Callers reach the operations as QSkinManager::instance() followed by the
// static operation; instance() only makes sure the singleton exists. An id
// that no row has stands for the first row ("quiet-glass"). Everything runs
// on the GUI thread except instance() and the preset lookups, which are safe
// anywhere.

#include "cards/skins/CardPalette.h"
#include "cards/skins/SkinPreset.h"

#include <QBrush>
#include <QList>
#include <QObject>
#include <QRect>
#include <QString>

class QPainter;

class QSkinManager : public QObject
{
    Q_OBJECT

public:
    // Created on first call (thread-safe), destroyed at exit.
    static QSkinManager *instance();

    // A copy of the row with this id, else of the first row.
    static SkinPreset findSkinPreset(int id);
    // The defaults, or for a skin with its own palette: its text, secondary
    // and icon colours, then the text colour's RGB at alphas 0.1, 0.18, 0.08,
    // 0.08, 0.1, 0.18, 0.3 for entries 3 to 9.
    static CardPalette cardPaletteForSkin(int id);
    // "rgba(r,g,b,22)" of the border colour for a skin with its own palette,
    // else "#14FFFFFF".
    static QString skinHighlightColor(int id);

    // Paints the card background of a skin into rect with the corner radius;
    // the header band is 36 px high, or `header` when above 0, at most the
    // rect's height and at least 1. A null painter or an invalid rect (left >
    // right or top > bottom) paints nothing.
    static void paintCardSkin(int id, QPainter *painter, const QRect &rect, int radius, int header);
    // A rounded panel with an optional 1 px border (none when its alpha is 0).
    static void drawRoundedPanel(QPainter *painter, const QRectF &rect, double radius, const QBrush &fill,
                                 const QColor &border);

    // Ids in table order, and a row's texts by id.
    static QList<int> skinIds();
    static QString skinName(int id);
    static QString skinKey(int id);
    static bool hasSkin(int id);

private:
    QSkinManager() = default;
};
