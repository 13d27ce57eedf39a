#pragma once

// What a card asks of the window it lives in: the desktop host, whose
// window is the cards' parent (each card is a child window of it). The host
// implements this interface; a card finds it as its parent widget, or for the
// desktop picture and clean mode as the registered host. A card whose parent
// is no host moves and resizes freely, without snapping.
//
// Geometry arguments are window rectangles in screen coordinates (the host
// covers the primary screen, so they are also host coordinates). Resize
// edges: 1 top, 2 left, 4 right, 8 bottom, combined; 0 for a move.
//
// GUI thread only.

#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>

class QDialogSkinBase;
class QWidget;

class QCardHost
{
public:
    QCardHost() = default;
    virtual ~QCardHost();
    QCardHost(const QCardHost &) = delete;
    QCardHost &operator=(const QCardHost &) = delete;

    // The correction (dx, dy) that snaps the proposed rectangle of `card` to
    // the other cards; (0, 0) when it does not snap. The host shows its guide
    // lines while it snaps.
    virtual QPoint snapCardGeometry(QDialogSkinBase *card, const QRect &proposed, int edges) = 0;
    // Hides the guide lines when they belong to `card` (its drag ended).
    virtual void hideSnapGuides(QDialogSkinBase *card) = 0;
    // Clean mode holds every card at an edge: cards neither snap nor fold.
    virtual bool isCleanMode() const = 0;
    // The host lifted out of the desktop: the cards show no blurred picture.
    virtual bool isPinnedTop() const = 0;
    // The captured desktop picture fitted to the primary screen, in device
    // pixels; null when there is none.
    virtual QPixmap desktopPicture() = 0;

    // A free place for a card window of content size `size` (the window is 16
    // px larger each way), ignoring `card`: the window rectangle in host
    // coordinates, or an invalid rectangle where the host has no idea (the
    // card then stays where it is).
    virtual QRect findFreeCardRect(const QSize &size, QDialogSkinBase *card);

    // The card under a global point, the topmost one where cards overlap;
    // null over no card. By default the visible cards among the host
    // widget's children, by stacking order.
    virtual QDialogSkinBase *cardAtGlobalPos(const QPoint &globalPos) const;

    // The partition set, for the entries of a card's partition menu; each
    // does nothing by default and where the card is not of the right kind.
    // Opens the new-partition dialog for a partition placed beside `anchor`.
    virtual void createCustomCard(QDialogSkinBase *anchor, const QString &folder);
    // Edits the rules of, or deletes, a custom partition (after asking).
    virtual void editCustomCard(QDialogSkinBase *card);
    virtual void deleteCustomCard(QDialogSkinBase *card);
    // The documents card split into a folders and a files card, and back.
    virtual void mergeFolderFileCards();
    virtual void splitDocsCard();

    // The host's cards in creation order; by default the cards among the
    // host widget's children.
    virtual QList<QDialogSkinBase *> cards() const;
    // Over the visible cards: expanded and not folded / every other one;
    // locked / every other one.
    void countCardsByExpanded(int &expanded, int &other) const;
    void countCardsByFixed(int &fixed, int &other) const;
    // The first card of a partition kind (CardFilterType), or null.
    QDialogSkinBase *firstCardOfType(int type) const;

    // The host that is the widget's parent, or none.
    static QCardHost *parentHost(const QWidget *card);
    // The registered host (the desktop host registers itself while it lives).
    static QCardHost *instance();
    static void setInstance(QCardHost *host);
};
