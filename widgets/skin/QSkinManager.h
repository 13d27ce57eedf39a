#pragma once

// The card skin service: turns a skin id into the painted card background.
// It holds no state of its own; the skin in use is a setting and callers
// pass its id in. The preset table here carries what the background painter
// needs (base gradient, header band and outline colour of each of the thirty
// skins); the skin dialog and palette build on it.

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>

class QPainter;

class QSkinManager : public QObject
{
    Q_OBJECT

public:
    // Created on first use, destroyed at exit.
    static QSkinManager *instance();

    // Ids in table order (the first is the default skin) and display names.
    static QList<int> skinIds();
    static QString skinName(int id);
    static QString skinKey(int id);
    static bool hasSkin(int id);

private:
    QSkinManager() = default;
};

// Paints the card background of a skin into rect, inside the painter's save
// and restore: a rounded rectangle of the given radius filled with the skin's
// gradient and a header band min(rect height, header) high, at least 1 (36
// when header < 1). An unknown id paints the first skin; a null painter or
// an empty rectangle paints nothing.
void paintCardSkin(int skinId, QPainter *painter, const QRect &rect, int radius, int header);

// The header band height paintCardSkin uses for a card height.
int cardSkinHeaderHeight(int rectHeight, int header);
