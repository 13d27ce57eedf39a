#pragma once

// The desktop host's cards: the list of them in creation order, the
// partition set they are made from, and the places they get.
//
// load() writes the built-in partition files that are missing (in the work
// area R: applications at (R.left + 1, R.top + 1), 256 wide and half R's
// height less 11.5; documents below it with a 6 px gap down to
// R.bottom - 16; uncategorised 256 x 300 at the bottom right; to-do
// 600 x 560 at the top right), lists them in CardList and makes one card per
// listed partition file; the uncategorised card is wired to the others
// (wireUncategorised). Cards are child widgets of the host window; their
// positions are the window's coordinates.
//
// The host owns one PartitionCardSet and tells it through
// PartitionCardSet::Host its window (the cards' parent, whose size stands
// in for a missing work area), how a new card is connected with the host's
// signals, and whom to tell when the outline of the cards may have changed.
// GUI thread only.

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <functional>

class QDialogDesktopCard;
class QDialogSkinBase;
class QWidget;

class PartitionCardSet : public QObject
{
    Q_OBJECT

public:
    struct Host
    {
        // The cards' parent window.
        QWidget *window = nullptr;
        // Connects a new card with the host's signals (before it joins).
        std::function<void(QDialogSkinBase *)> connectCard;
        // A card joined or left the set.
        std::function<void()> listChanged;
        // A card moved, was resized, shown or hidden.
        std::function<void()> cardChanged;
    };

    // The smallest card.
    static constexpr int kCardMinWidth = 256;
    static constexpr int kCardMinHeight = 300;

    explicit PartitionCardSet(Host host, QObject *parent = nullptr);
    ~PartitionCardSet() override;

    // --- the list -----------------------------------------------------------------
    // Makes `card` a child of the window and puts it last; its moves and
    // resizes are reported from then on. Nothing for null or a card already in.
    void add(QDialogSkinBase *card);
    void remove(QDialogSkinBase *card);
    QList<QDialogSkinBase *> cards() const;
    // No card was added since the set was made or last closed (a card deleted
    // without being removed still counts).
    bool isEmpty() const { return m_cards.isEmpty(); }
    // The first partition card of a kind, or null.
    QDialogDesktopCard *cardByType(int type) const;
    // A card's partition kind; CardFilterNone for null.
    static int cardType(const QDialogSkinBase *card);

    // --- the partition set -----------------------------------------------------------
    // See the header comment. Called by the attach when there are no cards yet.
    void load();
    // Creates, connects, lists and shows the card of a partition file.
    QDialogDesktopCard *addCardWindow(const QString &iniPath);
    // Takes a card out of the set and out of CardList and deletes it later;
    // its files stay.
    void removeCardWindow(QDialogSkinBase *card);
    // Connects the uncategorised card with every other partition card (each
    // connection once).
    void wireUncategorised();

    // --- every card at once ------------------------------------------------------------
    // At an attach: the to-do card as Desktop/TodoEnabled says, custom cards
    // always, the others when they have items.
    void showForAttach();
    void hideAll();
    void setTodoVisible(bool on);
    // The quit: releases, closes and deletes every card and empties the list.
    void closeAll();
    void resetDrags();
    void refreshLayouts();
    // Moves and shrinks every card into the work area (a position stored in
    // screen coordinates is taken into the window's first); `save` stores
    // the new geometry.
    void keepInsideWorkArea(bool save);

    // --- free places -------------------------------------------------------------------
    // A card size raised to the smallest card.
    static QSize atLeastCardMinimum(const QSize &size);
    // A card position moved so that the card window lies inside the work area
    // (inset by 20 px, or 1 px where it does not fit so).
    static QPoint clampCardPosToWorkArea(const QPoint &pos, const QSize &size);
    // `pos` for a card of content `size` when its window overlaps no other
    // visible card's panel there, else the nearest place in the work area
    // where it overlaps none; `pos` again when there is no such place.
    QPoint nearestFreeCardPos(const QPoint &pos, const QSize &size) const;
    // The first place of the work area (inset by 20 px) where a card window
    // of that size covers no other visible card: beside or below the files
    // card when there is one, at two thirds and half of the height on the
    // left, at the bottom right, then on a 24 px grid; where none is free,
    // where it covers least.
    QRect findFreeCardRect(const QSize &size, QDialogSkinBase *ignore) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Connects a new card with the host's signals and adds it.
    void adopt(QDialogSkinBase *card);
    // The work area in the window's coordinates; the whole window without one.
    QRect workArea() const;

    Host m_host;
    QList<QPointer<QDialogSkinBase>> m_cards;
};
