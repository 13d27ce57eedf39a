#pragma once

// Dragging items out of a card and between cards. The card that starts a
// drag hands its selected items to the process's drag handler (QDrapHandler),
// which polls the pointer; every card's tracker follows the handler's
// reports and acts only while the pointer is over its own card (the topmost
// card there): feedback while the pointer moves (insertion lines, hover,
// tips), the drop at the release. What a drop onto a row does depends on the
// row and the card (dropTargetKind); the transfer itself is the card's drop
// handler's, the applications card's re-order its row order's.
//
// The tracker keeps the row its card is dragging (null while none) and
// whether a desktop listing arrived during that drag, to be read once the
// drag ends. GUI thread only.

#include <QPointer>
#include <QString>

#include <functional>

class DesktopFileRow;
class QCardContext;
class QCardDropHandler;
class QCardRowOrder;
class QDialogSkinBase;
class QPoint;

class QCardDragTracker
{
public:
    // What a drop onto a row does, by the card's kind and the row's.
    enum DropTarget { DropOnNothing = 0, DropOnFolder, DropOnProgram, DropOnRecycleBin, DropOnInertItem };

    struct Callbacks
    {
        // The card reads the desktop listing again.
        std::function<void()> refreshListing;
    };

    QCardDragTracker(QCardContext &card, QDialogSkinBase &window, QCardRowOrder &order, QCardDropHandler &drops,
                     Callbacks callbacks);

    static int dropTargetKind(int cardType, int specialId, bool isShellItem, bool isDir, bool isProgram);
    int dropTargetKindOf(const DesktopFileRow *row) const;
    // Starts the drag of the selected rows (or `row` alone when it is not
    // selected) through the drag handler; nothing while another drag runs.
    void startDrag(DesktopFileRow *row);
    // Whether a path is among the items of the running drag.
    static bool isPathInCurrentDrag(const QString &path);

    // The drag handler's pointer reports.
    void pointerMoved(const QPoint &globalPos);
    void buttonReleased(const QPoint &globalPos);

    // The row of this card being dragged; null while none.
    DesktopFileRow *sourceRow() const;
    // The row goes away: it is no longer the drag's source.
    void forgetRow(const DesktopFileRow *row);
    void clearSourceRow();
    // A listing that arrived during an own drag is read when it ends.
    bool isListRefreshPending() const { return m_listRefreshPending; }
    void setListRefreshPending(bool pending) { m_listRefreshPending = pending; }
    // The card goes: a running drag of its items ends without a drop.
    void cancel();
    // The drop card's own colour for the preview's caption.
    void tintPreview();

private:
    bool isOverCard(const QPoint &globalPos) const;
    void clearFeedback();
    bool dropOntoRow(DesktopFileRow *row, const QStringList &paths);

    QCardContext &m_card;
    QDialogSkinBase &m_window;
    QCardRowOrder &m_order;
    QCardDropHandler &m_drops;
    Callbacks m_callbacks;
    QPointer<DesktopFileRow> m_sourceRow;
    bool m_listRefreshPending = false;
};
