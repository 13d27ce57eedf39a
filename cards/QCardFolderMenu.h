#pragma once

// The folder quick-open menu: a single click on a folder row pops up a
// cascading menu of the folder's contents (Desktop/FastOpenDir); each
// sub-folder's menu is listed only when it is about to open, down to
// Desktop/FastOpenDeep levels.
//
// The menu works through the card's context and its window (the menus
// belong to it and it filters their keys and wheel); it keeps the single
// click that waits out the double-click interval before the menu opens.
// GUI thread only.

#include <QCoreApplication>
#include <QFileInfoList>
#include <QPointer>
#include <QString>
#include <QTimer>

class DesktopFileRow;
class FacileMenu;
class FacileMenuItem;
class QCardContext;
class QWidget;

class QCardFolderMenu
{
    Q_DECLARE_TR_FUNCTIONS(QCardFolderMenu)

public:
    // Follows the single clicks of the card's view.
    QCardFolderMenu(QCardContext &card, QWidget &window);

    // Fills `menu` with the entries of `path` (folders first, then files, by
    // name; hidden entries left out): a sub-folder with entries becomes a
    // sub-menu filled when it is about to open, anything else an entry that
    // opens it; a menu that cannot take more rows ends with "显示更多", which
    // opens the folder. With no menu given a new one is made and shown at
    // the cursor when the folder has entries. False when `level` is not
    // below Desktop/FastOpenDeep or the folder has no entries.
    bool fillFolderMenu(const QString &path, FacileMenu *menu, int level);
    // Fills the quick-open sub-menu `sub` of `parent` that is about to open.
    void prepareSubMenu(FacileMenu *sub, FacileMenu *parent, FacileMenuItem *item);
    // The right-click menu of a file entry: "打开" and "打开所在文件夹".
    void showFolderEntryMenu(FacileMenu *quickMenu, const QString &path);
    // Closes the menu chain, then opens `path` with its default program.
    void openFolderMenuEntry(FacileMenu *menu, const QString &path);
    // The entries a folder's menu lists, in order.
    static QFileInfoList folderMenuEntries(const QString &folder);
    // The size of the menu's icons in device pixels (32 x the pixel ratio).
    static int folderMenuIconSize();
    // The last top-level quick-open menu made (null once it closed).
    FacileMenu *lastFolderMenu() const { return m_lastMenu.data(); }
    // A click that waits for the double-click interval opens nothing.
    void cancelPendingOpen();

private:
    QCardContext &m_card;
    QWidget &m_window;
    QPointer<FacileMenu> m_lastMenu;
    QPointer<DesktopFileRow> m_clickedRow;
    QTimer m_clickTimer;
};
