#pragma once

// What a card does with its items on the user's request: opening a row
// (special rows their places; a shortcut whose target is certainly gone
// offers to go to the trash), renaming an item in its folder and nothing
// else, moving selected items to the trash, putting them on the clipboard,
// pasting files from the clipboard into the card, and the short message
// over the card that reports a failure.
//
// The actions work through the card's context, its window (dialogs and the
// message belong to it), the partition settings, the card's drop handler
// (a paste is a drop) and its row order (a rename is saved in it); what the
// card does after a rename comes back through Callbacks. GUI thread only.

#include "core/QFileData.h"

#include <QCoreApplication>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>

class CardToast;
class DesktopFileRow;
class QCardContext;
class QCardDropHandler;
class QCardRowOrder;
class QDeskSettingManger;
class QWidget;
namespace platform {
struct ClipboardFiles;
struct DirectoryEntry;
} // namespace platform

class QCardItemActions
{
    Q_DECLARE_TR_FUNCTIONS(QCardItemActions)

public:
    struct Callbacks
    {
        // The row's path is no longer a new item waiting for its editor.
        std::function<void(const QString &path)> forgetNewItem;
        // A renamed row takes its place in a sorted card, and the view its
        // new layout.
        std::function<void()> resortRows;
        std::function<void()> updateLayout;
    };

    // `content` holds the card's message.
    QCardItemActions(QCardContext &card, QWidget &window, QWidget &content, const QDeskSettingManger &settings,
                     QCardDropHandler &drops, QCardRowOrder &order, Callbacks callbacks);

    // The paths of the selected rows that actions work on: ordinary rows
    // (no computer, recycle-bin or control-panel row, no special item of the
    // desktop) that the name filter shows; in the card's row order, or in
    // the order of the view's selection.
    QStringList selectedItemPaths(bool rowOrder) const;
    // Whether a row of the view lies under a point in card coordinates.
    bool hasRowAt(const QPoint &cardPos) const;
    void recycleSelectedItems();
    // Moves `paths` to the trash on a task thread, after the user's
    // confirmation. Nothing once torn down or while the previous request
    // still runs; each path goes once (compared cleaned; case counts). When
    // the task ends the desktop monitor (built-in cards) or the custom root
    // monitor (custom cards) rescans, so the rows follow the listing; a
    // failure shows "部分所选项目未能删除。" on the card.
    void recyclePaths(const QStringList &paths);
    bool isRecycleBusy() const { return m_recycleBusy; }
    static QStringList dedupeRecyclePaths(const QStringList &paths);
    // The selected items on the clipboard as files (cut: to be moved by the
    // paste), in the formats file managers read.
    void putSelectionOnClipboard(bool cut);
    // The files on the clipboard go into the card, moved after a cut and
    // copied otherwise; false when there were none or the card took nothing.
    bool pasteFiles();
    bool pasteClipboardFiles(const platform::ClipboardFiles &files);
    // A short message over the card (CardToast).
    void showCardMessage(const QString &text);
    CardToast *toast() const { return m_toast; }

    // Opens a row: the computer and recycle-bin rows their places, the
    // control-panel row the desktop's settings, any other its item.
    void openItem(DesktopFileRow *row);
    // Opens an item the way the file manager does. A shortcut that cannot be
    // opened and whose target is certainly gone offers to move the shortcut
    // to the trash; another failure of a shortcut is shown.
    void openFileItem(QFileData item);
    // Renames the row's item in its folder (a file keeps its suffix, a
    // folder takes the name whole) without ever replacing another item;
    // refused with a message for a name that would leave the folder ("/",
    // "." or ".."). A launcher that names itself (its Name in the user's
    // language, which the row shows) gets the new name in that key instead,
    // its file keeping its name. Then the row follows and the card re-sorts.
    void renameItem(DesktopFileRow *row, const QString &newName);
    // The launcher part of renameItem: `newName` into the key `nameKey`.
    void renameLauncher(DesktopFileRow *row, const QString &nameKey, const QString &newName);
    // The path a rename of `item` to `newName` gives; empty when there is none.
    static QString renamedPath(const QFileData &item, const QString &newName);
    // A name that stays inside its folder: not empty, no "/", no NUL, not
    // "." or "..".
    static bool isValidItemName(const QString &name);
    // `path` is missing for sure: absolute, not there, its parent folder is
    // (and is no link), and the file system holding it is local and not
    // removable.
    static bool isTargetCertainlyMissing(const QString &path);
    // The entry itself (never its target) when it is a file or a link, not
    // a folder.
    static bool readRegularFileAttributes(const QString &path, platform::DirectoryEntry *out);

private:
    bool isActionableRow(DesktopFileRow *row) const;
    void offerToRecycleBrokenShortcut(const QString &path, const QString &target,
                                      const platform::DirectoryEntry &before);
    void showRenameError(const QString &text);
    void renameFailed(const QFileData &item, const QString &error);
    // A renamed row takes its place: every card but the applications card
    // re-sorts.
    void followRename();

    QCardContext &m_card;
    QWidget &m_window;
    QWidget &m_content;
    const QDeskSettingManger &m_settings;
    QCardDropHandler &m_drops;
    QCardRowOrder &m_order;
    Callbacks m_callbacks;
    bool m_recycleBusy = false;
    CardToast *m_toast = nullptr;
};
