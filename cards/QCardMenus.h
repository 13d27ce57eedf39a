#pragma once

// A card's context menus: the item menu of the selection (the shell's menu,
// with the quick menu while the shell's is late), the background menu of
// the card's folder, and the partition menu of the title bar.
//
// The menus work through the card's context, its window (menus belong to
// it, the partition menu's entries act on it), its bars and body (where a
// right click lands), its item actions (the quick menu's entries are
// actions) and its custom-folder state; collecting the uncategorised
// card's rows and watching for new items come back through Callbacks.
// GUI thread only.

#include <QCoreApplication>
#include <QSet>
#include <QString>

#include <functional>

class DesktopFileRow;
class FacileMenu;
class QCardBottomBar;
class QCardContext;
class QCardCustomFolderState;
class QCardItemActions;
class QCardTitleBar;
class QDialogSkinBase;
class QEvent;
class QObject;
class QPoint;
class QWidget;

class QCardMenus
{
    Q_DECLARE_TR_FUNCTIONS(QCardMenus)

public:
    struct Callbacks
    {
        // The uncategorised card hands every row to the other cards.
        std::function<void()> collectAll;
        // A background menu on `folder` closed: items missing from
        // `snapshot` may be new ones to rename.
        std::function<void(const QString &folder, const QSet<QString> &snapshot)> watchNewItems;
    };
    // Where on the card a right click can land.
    struct Parts
    {
        QCardTitleBar *titleBar = nullptr;
        QCardBottomBar *bottomBar = nullptr;
        QWidget *body = nullptr;
    };

    QCardMenus(QCardContext &card, QDialogSkinBase &window, Parts parts, QCardItemActions &actions,
               const QCardCustomFolderState &customFolder, Callbacks callbacks);

    // The item menu of `row` (and of the selection it belongs to) at the
    // cursor: the shell's menu with "打开路径", and the quick menu
    // (DesktopFileFallbackMenu) when the shell's is not ready within 300 ms.
    // One item menu at a time for all cards.
    void showItemMenu(DesktopFileRow *row);
    static bool isItemMenuOpen();
    // A right-button release at a card-local point off the rows: the
    // background menu of the desktop folder (built-in cards, paste done by
    // the card) or of the organise folder (custom cards); false when none
    // was shown.
    bool showBackgroundMenu(const QPoint &cardPoint);
    bool showOrganiseDirMenu();
    // A right-button release on the card's view, body or title bar: the
    // item or background menu. True when the event was taken.
    bool handleRightRelease(QObject *watched, QEvent *event);

    // The partition menu as it is now (entries by the card's kind and the
    // state of all cards); the caller shows it. Its entries do nothing once
    // the card is gone or torn down.
    FacileMenu *buildPartitionMenu();

private:
    QCardContext &m_card;
    QDialogSkinBase &m_window;
    Parts m_parts;
    QCardItemActions &m_actions;
    const QCardCustomFolderState &m_customFolder;
    Callbacks m_callbacks;
};
