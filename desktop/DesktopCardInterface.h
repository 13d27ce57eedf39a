#pragma once

// What the desktop host asks of the card windows it carries. A card is a
// child widget of the host (QDialogDesktopManager::addCard) that also
// implements this interface; a child widget without it counts as a card of
// unknown kind that holds items and takes no dropped files.

#include <QRect>
#include <QStringList>

class DesktopCardInterface
{
public:
    virtual ~DesktopCardInterface() = default;

    // The partition kind (CardFilterType of core/CardTypes.h).
    virtual int partitionType() const = 0;
    // Whether the card shows at least one item.
    virtual bool hasItems() const = 0;
    // Files dropped on the host at a point inside this card (the cursor's
    // position): true when the card took them.
    virtual bool dropFilesAtCursor(const QStringList &paths) = 0;
    // Ends any move or resize drag of the card.
    virtual void resetDragState() = 0;
    // Places the card at `rect` (host coordinates); with `save` the
    // position is also stored in its partition file.
    virtual void setCardGeometry(const QRect &rect, bool save) = 0;
    // Applies its expanded or collapsed layout.
    virtual void refreshLayout() = 0;
    // Tear-down before the host closes and deletes it at quit.
    virtual void releaseResources() = 0;
};
