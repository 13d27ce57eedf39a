#pragma once

// Files dropped into a card: from another program (an X drop on the host),
// from another card, or pasted. Built-in cards keep their items on the
// desktop, so files dropped into them go onto the desktop and are claimed at
// once; a file dropped onto a folder row goes into that folder; a custom
// card takes files into its organise folder.
//
// The copy-or-move rule: Ctrl copies, Shift moves; otherwise items on the
// target's file system move and items from any other file system (or whose
// file system cannot be told) are copied. Nothing existing is ever replaced
// (a taken name gets the first free "name (2).ext", FileOperations.h), and an
// item that did not arrive is reported with a tip over the card.
//
// The handler works through its card's context, the card's window (tips
// centre on it), the partition settings and the card's claimed paths; what
// the card does with arrived items comes back through Callbacks.
// GUI thread only.

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class DesktopFileRow;
class QCardContext;
class QDeskSettingManger;
class QPoint;
class QWidget;

class QCardDropHandler
{
public:
    // Modes of a drop.
    enum DropMode { DropDecide = -1, DropMove = 0, DropCopy = 1 };

    struct Callbacks
    {
        // Paths that are now on the desktop, to be claimed and taken in.
        std::function<void(const QStringList &paths)> addDroppedItems;
        // A transfer into a folder the card does not follow itself ended:
        // the card reads the desktop listing again.
        std::function<void()> refreshListing;
    };

    // `claimedPaths` is the card's set of desktop paths it keeps whatever
    // the listing says.
    QCardDropHandler(QCardContext &card, QWidget &window, const QDeskSettingManger &settings,
                     QSet<QString> &claimedPaths, Callbacks callbacks);

    // Files dropped at the cursor: into the folder row under the cursor,
    // else into the card. True when the card took the drop (also when it
    // refused it with a tip).
    bool dropFilesAtCursor(const QStringList &paths);
    // Built-in cards (1, 2, 4, 64): into `targetFolder`, or with an empty
    // one onto the desktop, claimed by the card. `mode` is a DropMode.
    // False when nothing was started (a refusal shows its tip).
    bool dropFiles(const QStringList &paths, const QString &targetFolder, int mode);
    // Custom cards: into `targetFolder`, or with an empty one into the
    // organise folder.
    bool dropIntoCustom(const QStringList &paths, const QString &targetFolder, int mode);
    // The copy-or-move rule, true for copy.
    static bool decideCopy(const QStringList &paths, const QString &targetFolder);
    // Hints while another card's items hover this card (empty: no hint).
    QString dropHintText(const QStringList &paths) const;
    QString customDropHintText(const QStringList &paths) const;
    // The hint of the card's kind (built-in or custom).
    QString cardHintText(const QStringList &paths) const;
    bool isBuiltinDropType() const;
    // The row under a point in content coordinates (card coordinates plus
    // the view's vertical scroll offset) when it is a folder (a shortcut to
    // a folder too) and not a shell item; null otherwise.
    DesktopFileRow *folderRowAt(const QPoint &contentPos) const;
    // A drag tip: `before`, the name in the highlight colour in quotes (HTML
    // escaped), `after`.
    static QString dropTipText(const QString &before, const QString &name, const QString &after);
    // Result and refusal bubbles, centred on the card.
    void showDropTip(const QString &text);
    // The folder a drop onto a folder row goes to (a shortcut's target).
    static QString rowFolder(const DesktopFileRow *row);
    // The desktop folder, normalised; empty when there is none.
    static QString desktopFolder();
    // Moves (or copies) `sources` into `target` on a task thread; `done`
    // gets the final paths of the items that arrived (without one the card
    // reads the listing again). A failure shows its tip.
    void startMoveTask(bool copy, const QStringList &sources, const QString &target,
                       const std::function<void(const QStringList &placed)> &done);

private:
    QString organizeFolder() const;
    // The paths to drop into an existing `target` (a refusal tip when it is
    // no folder); false when none is left.
    bool takeDropSources(const QStringList &paths, const QString &target, QStringList *sources);

    QCardContext &m_card;
    QWidget &m_window;
    const QDeskSettingManger &m_settings;
    QSet<QString> &m_claimedPaths;
    Callbacks m_callbacks;
};
