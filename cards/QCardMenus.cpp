/*
 * Shows the right-click menus of a card and hands the choice to the card's actions, view or host.
 * handleRightRelease turns a release of the right button into an item menu when a row lies under
 * it, and otherwise into a background menu. The item menu collects paths from the selection and
 * gives the system menu a waiter that shows a quick menu while the full one loads. The card can go
 * while a menu is open, so window and row are held in QPointers and checked again afterwards.
 * buildPartitionMenu only builds and returns its menu; entries that need the card check for it
 * when chosen.
 */
#include "cards/QCardMenus.h"
#include "cards/CardsLog.h"

#include "cards/CardMainWindow.h"
#include "cards/DesktopFileFallbackMenu.h"
#include "cards/NewItemRename.h"
#include "cards/QCardContext.h"
#include "cards/QCardCustomFolderState.h"
#include "cards/QCardItemActions.h"
#include "cards/views/DesktopFileRow.h"
#include "cards/views/DesktopFileView.h"
#include "cards/views/QCardBottomBar.h"
#include "cards/views/QCardHost.h"
#include "cards/views/QCardTitleBar.h"
#include "cards/views/QDialogSkinBase.h"
#include "core/CardTypes.h"
#include "core/SystemUtils.h"
#include "desktop/contextmenu/SysContextMenu.h"
#include "platform/base/userfolders.h"
#include "platform/fileclipboard.h"
#include "widgets/DevicePixelRatio.h"
#include "widgets/menu/FacileMenu.h"
#include "widgets/menu/FacileMenuItem.h"

#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

namespace {

// One flag for all cards, not one per card: while an item menu is open on one card, a right click
// on another opens no second one.
bool g_itemMenuOpen = false;

// Sets the flag for the lifetime of a local object, so that each of the many returns in
// showItemMenu clears it.
struct ItemMenuFlag
{
    ItemMenuFlag() { g_itemMenuOpen = true; }
    ~ItemMenuFlag() { g_itemMenuOpen = false; }
};

// What the quick menu needs of the right click that asked for it.
struct FallbackRequest
{
    QPointer<QWidget> window;
    // Plain pointers, valid only as long as the window is; cardUsable tests the window before it
    // follows `card`.
    QCardContext *card;
    QCardItemActions *actions;
    QPointer<DesktopFileRow> row;
    QStringList paths;
    QPoint logicalPos;
};

// Scales logical to device pixels and cuts the fraction towards zero: at a ratio of 1.25 the point
// (101, 50) becomes (126, 62) from 126.25 and 62.5.
QPoint physicalPoint(const QPoint &logical)
{
    const float ratio = devicePixelRatioFor();
    return QPoint(int(logical.x() * ratio), int(logical.y() * ratio));
}

bool cardUsable(const FallbackRequest &request)
{
    return request.window && !request.card->isTornDown() && request.window->isVisible();
}

// The quick menu; true when the full menu is to be shown now.
bool showFallbackMenu(const FallbackRequest &request, const SysContextMenu::StatusFunction &status)
{
    if (!cardUsable(request))
        return false;
    QEventLoop loop;
    DesktopFileFallbackMenu menu;
    // The menu lives on the stack, so deleting itself on close would free memory that was never
    // allocated on the heap.
    menu.setAttribute(Qt::WA_DeleteOnClose, false);
    // If the card's window is destroyed meanwhile, the menu closes, which ends the loop below and
    // lets this function return.
    QObject::connect(request.window, &QObject::destroyed, &menu, &FacileMenu::closeAll);
    QObject::connect(&menu, &FacileMenu::signalHidden, &loop, &QEventLoop::quit);
    FacileMenuItem *chosen = nullptr;
    QObject::connect(&menu, &FacileMenu::signalActionTriggered, &menu, [&chosen](FacileMenuItem *item) {
        // The first enabled entry wins; later triggers and disabled entries are ignored.
        if (!chosen && item && item->isEnabled())
            chosen = item;
    });

    FacileMenuItem *cut = menu.addTextAction(QCardMenus::tr("剪切"));
    FacileMenuItem *copy = menu.addTextAction(QCardMenus::tr("复制"));
    FacileMenuItem *copyPath = menu.addTextAction(QCardMenus::tr("复制路径"));
    FacileMenuItem *remove = menu.addTextAction(QCardMenus::tr("删除"));
    // With several paths there is no rename entry and the pointer is null. The comparison with
    // `chosen` further down cannot match it then, as a null `chosen` has returned by that point.
    FacileMenuItem *rename = request.paths.size() == 1 ? menu.addTextAction(QCardMenus::tr("重命名")) : nullptr;
    menu.addSeparator();
    FacileMenuItem *full = menu.addTextAction(QCardMenus::tr("正在加载完整系统菜单…"));

    QTimer *poll = new QTimer(&menu);
    poll->setInterval(75);
    // Captures locals by reference, which holds because the timer is a child of the menu and both
    // end with this function. The entry for the full menu stays disabled until the status is
    // Ready.
    const auto pollStatus = [&] {
        const SysContextMenu::ItemMenuStatus now = status();
        full->setDisabled(now != SysContextMenu::Ready);
        if (now == SysContextMenu::Loading)
            return;
        full->setText(now == SysContextMenu::Ready ? QCardMenus::tr("完整系统菜单")
                                                   : QCardMenus::tr("完整系统菜单暂不可用"));
        // Ready and unavailable are both final, so polling stops once loading is over; the text
        // then tells which it was.
        poll->stop();
    };
    QObject::connect(poll, &QTimer::timeout, &menu, pollStatus);
    poll->start();
    // Asked once straight away, after the start so that its stop() takes effect: a status that is
    // already final shows at once and not after 75 ms.
    pollStatus();

    menu.exec(request.logicalPos);
    // The loop is entered only while the menu is still visible. Had it been hidden already, the
    // quit signal would have come before the loop ran, and the loop would wait for good.
    if (menu.isVisible())
        loop.exec();
    poll->stop();

    // The card is checked anew, since it may have been closed or hidden while the menu was open; a
    // menu dismissed without a choice also ends here.
    if (!cardUsable(request) || !chosen)
        return false;
    // The status is asked once more at the moment of choice. This is the one path that returns
    // true; the other entries are carried out here and return false.
    if (chosen == full)
        return status() == SysContextMenu::Ready;
    if (chosen == cut || chosen == copy) {
        platform::setClipboardFiles(request.paths, chosen == cut ? platform::FileTransferMode::Move
                                                                 : platform::FileTransferMode::Copy);
    } else if (chosen == copyPath) {
        // One path per line; a single path is copied without a line break.
        QGuiApplication::clipboard()->setText(request.paths.join(QStringLiteral("\r\n")));
    } else if (chosen == rename) {
        // The row may have taken on another item while the menu was open, so the editor starts
        // only if it still shows the path that was clicked.
        if (request.row && request.row->fileData().path == request.paths.first())
            request.card->listView()->startRename(request.row);
    } else if (chosen == remove) {
        request.actions->recyclePaths(request.paths);
    }
    return false;
}

} // namespace

QCardMenus::QCardMenus(QCardContext &card, QDialogSkinBase &window, Parts parts, QCardItemActions &actions,
                       const QCardCustomFolderState &customFolder, Callbacks callbacks)
    : m_card(card)
    , m_window(window)
    , m_parts(parts)
    , m_actions(actions)
    , m_customFolder(customFolder)
    , m_callbacks(std::move(callbacks))
{}

bool QCardMenus::isItemMenuOpen()
{
    return g_itemMenuOpen;
}

void QCardMenus::showItemMenu(DesktopFileRow *row)
{
    // Tested before the flag object is made. In the other order a nested call would clear the flag
    // on return while the outer menu is still open.
    if (g_itemMenuOpen)
        return;
    const ItemMenuFlag flag;
    const QPointer<QWidget> window(&m_window);
    const QPointer<DesktopFileRow> clicked(row);
    if (!row || m_card.isTornDown() || !m_card.rows().contains(row) || !row->matchesFilter(m_card.filterText()))
        return;
    // The position is taken before any menu opens, so a later move of the cursor does not shift
    // it. The system menu gets device pixels, the quick menu logical ones.
    const QPoint logical = QCursor::pos();
    const QPoint physical = physicalPoint(logical);
    // Called after the menus, when the row may be gone; the QPointer covers that.
    const auto clearHover = [&clicked] {
        if (clicked && clicked->dropHover())
            clicked->setDropHover(false);
    };

    // A special item gets a menu for its own path alone, whatever else is selected, with a timeout
    // of its own and no quick menu while it loads.
    if (row->isOrdinary() && row->fileData().isSpecial) {
        if (!row->fileData().path.isEmpty())
            SysContextMenu::exec({row->fileData().path}, &m_window, physical, ShellMenuFlags::ItemMenuFlags, {},
                                 QString(), nullptr, SysContextMenu::kSpecialMenuTimeoutMs);
        clearHover();
        return;
    }

    QStringList paths;
    bool computer = false, recycleBin = false, controlPanel = false;
    const auto take = [&](DesktopFileRow *r, bool inSelectionWalk) {
        switch (r->specialId()) {
        case DesktopFileRow::Ordinary:
            // Leaves out special items that were selected along with others. A clicked special row
            // has already returned above.
            if (!inSelectionWalk || !r->fileData().isSpecial)
                paths.append(r->fileData().path);
            break;
        case DesktopFileRow::Computer: computer = true; break;
        case DesktopFileRow::RecycleBin: recycleBin = true; break;
        case DesktopFileRow::ControlPanel: controlPanel = true; break;
        default: break;
        }
    };
    // A click on a selected row acts on the whole selection, as far as the filter shows it; a
    // click on an unselected row acts on that row and ignores the selection.
    if (row->isRowSelected()) {
        for (DesktopFileRow *r : m_card.rows()) {
            if ((r->isRowSelected() || r == row) && r->matchesFilter(m_card.filterText()))
                take(r, true);
        }
    } else {
        take(row, false);
    }

    // Without file paths a menu appears only when the place rows are all of one kind: computer
    // alone or recycle bin alone. A mix of them, or the control panel, shows none. If there are
    // paths, place rows are passed over: with the computer row and "a.txt" selected the menu is
    // for "a.txt".
    if (paths.isEmpty()) {
        if (computer && !recycleBin && !controlPanel)
            SysContextMenu::execComputerMenu(&m_window, physical);
        else if (recycleBin && !computer && !controlPanel)
            SysContextMenu::execRecycleBinMenu(&m_window, physical);
        clearHover();
        return;
    }

    QString verb;
    const FallbackRequest request{window, &m_card, &m_actions, clicked, paths, logical};
    // The request is captured by value, so the waiter has its own copy of the paths and guarded
    // pointers whenever it is called.
    const SysContextMenu::Waiter waiter = [request](const SysContextMenu::StatusFunction &status) {
        return showFallbackMenu(request, status);
    };
    const int result = SysContextMenu::exec(paths, &m_window, physical, ShellMenuFlags::ItemMenuFlags, {},
                                            paths.first(), &verb, SysContextMenu::kItemMenuTimeoutMs, waiter);
    // For this result the quick menu is shown with a status fixed at Unavailable: its last entry
    // is greyed out at the first poll, and the other entries work as usual.
    if (result == -2)
        showFallbackMenu(request, [] { return SysContextMenu::Unavailable; });
    if (window) {
        qCDebug(lcCards) << "item menu verb" << verb;
        // The rename verb comes back from the system menu to be carried out by the card's own
        // inline editor. Other verbs are just logged here.
        if (verb.compare(QLatin1String("rename"), Qt::CaseInsensitive) == 0 && clicked && !m_card.isTornDown())
            m_card.listView()->startRename(clicked);
    }
    clearHover();
}

// Returns true when a menu was shown for the point. The bars and rows are tested first, since each
// of them covers an area where the background menu does not belong.
bool QCardMenus::showBackgroundMenu(const QPoint &cardPoint)
{
    if (m_card.isTornDown())
        return false;
    const QPoint global = m_window.mapToGlobal(cardPoint);
    if (m_parts.bottomBar && m_parts.bottomBar->isVisible()
        && m_parts.bottomBar->rect().contains(m_parts.bottomBar->mapFromGlobal(global)))
        return false;
    if (m_parts.titleBar && m_parts.titleBar->rect().contains(m_parts.titleBar->mapFromGlobal(global))) {
        // On the title bar only the drag area counts as background, so its other parts keep the
        // right click to themselves.
        if (!m_parts.titleBar->isDragArea(m_parts.titleBar->mapFromGlobal(global)))
            return false;
    } else if (m_card.listView()->isVisible() && m_card.listView()->rowAtGlobalPos(global)) {
        // A row under the point means this is not the background; rows get their menu through
        // showItemMenu.
        return false;
    }
    QString folder;
    switch (m_card.cardType()) {
    case CardFilterApps:
    case CardFilterFolders:
    case CardFilterFiles:
    case CardFilterUncollected:
    case CardFilterDocuments:
        folder = QDir::toNativeSeparators(platform::userFolder(platform::UserFolder::Desktop));
        break;
    case CardFilterCustom: return showOrganiseDirMenu();
    default: return false;
    }
    // Taken before the menu opens: whatever it creates in the folder is then absent from the
    // snapshot, which is how watchNewItems can tell new entries from old ones.
    const QSet<QString> snapshot = NewItemRename::folderEntrySnapshot(folder);
    const QPointer<QWidget> window(&m_window);
    // The callback answers true for the verbs the card handles itself and false for the rest. True
    // is returned even when the card has gone, though nothing is pasted then.
    SysContextMenu::execBackgroundMenu(
        &m_window, physicalPoint(QCursor::pos()), folder, [this, window](const QString &verb) {
            if (verb.compare(QLatin1String("paste"), Qt::CaseInsensitive) != 0
                && verb.compare(QLatin1String("pastelink"), Qt::CaseInsensitive) != 0)
                return false;
            if (window && !m_card.isTornDown())
                m_actions.pasteFiles();
            return true;
        });
    if (window && !m_card.isTornDown())
        m_callbacks.watchNewItems(folder, snapshot);
    return true;
}

// Serves a custom card's folder. False with no menu when the folder is unset, marked unavailable
// or not a directory at this moment. No verb callback is passed, so pasteFiles is not reached from
// here.
bool QCardMenus::showOrganiseDirMenu()
{
    const QString folder = m_window.deskSettings().customs().organizeDir;
    if (m_customFolder.isUnavailable() || folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    const QString native = QDir::toNativeSeparators(folder);
    const QSet<QString> snapshot = NewItemRename::folderEntrySnapshot(native);
    const QPointer<QWidget> window(&m_window);
    SysContextMenu::execBackgroundMenu(&m_window, physicalPoint(QCursor::pos()), native);
    if (window && !m_card.isTornDown())
        m_callbacks.watchNewItems(native, snapshot);
    return true;
}

bool QCardMenus::handleRightRelease(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::RightButton)
        return false;
    if (watched == m_card.listView()->viewport()) {
        // A hit on a row consumes the release even if showItemMenu declines to open a menu, so it
        // does not go on to the background menu. A miss in the viewport does.
        if (DesktopFileRow *row = m_card.listView()->rowAtGlobalPos(mouse->globalPos())) {
            mouse->accept();
            showItemMenu(row);
            return true;
        }
    } else if (watched != static_cast<QObject *>(m_parts.body)
               && watched != static_cast<QObject *>(m_parts.titleBar)
               && watched != static_cast<QObject *>(m_parts.titleBar->titleLabel())
               && watched != static_cast<QObject *>(&m_window)) {
        // Releases on any other watched object are left alone; the casts compare the parts as
        // plain QObject addresses.
        return false;
    }
    if (showBackgroundMenu(m_window.mapFromGlobal(mouse->globalPos()))) {
        mouse->accept();
        return true;
    }
    // No menu was shown, so the event is neither accepted nor consumed.
    return false;
}

FacileMenu *QCardMenus::buildPartitionMenu()
{
    QCardHost *host = QCardHost::parentHost(&m_window);
    // Without a host the counts stay 0, and the entries for expanding, collapsing, locking and
    // unlocking are left out.
    int expanded = 0, collapsed = 0, fixed = 0, unfixed = 0;
    if (host) {
        host->countCardsByExpanded(expanded, collapsed);
        host->countCardsByFixed(fixed, unfixed);
    }
    const int type = m_card.cardType();
    const QPointer<QDialogSkinBase> window(&m_window);
    // Runs `step` only while the card is still there and not torn down.
    auto onCard = [this, window](std::function<void(QDialogSkinBase *)> step) {
        return [this, window, step] {
            if (window && !m_card.isTornDown())
                step(window);
        };
    };
    // The host of the card, looked up when the entry is chosen.
    auto hostOf = [](QDialogSkinBase *c) { return QCardHost::parentHost(c); };

    auto *menu = new FacileMenu(&m_window);
    if (type == CardFilterUncollected)
        menu->addTextAction(tr("一键整理"), onCard([this](QDialogSkinBase *) { m_callbacks.collectAll(); }));
    if (type == CardFilterCustom) {
        const QString dir = m_window.deskSettings().customs().organizeDir;
        FacileMenuItem *open = menu->addTextAction(tr("打开整理目录"), onCard([](QDialogSkinBase *c) {
                                                       const QString folder =
                                                           c->deskSettings().customs().organizeDir;
                                                       // The folder is read again when the entry is chosen,
                                                       // so a change of the setting after the menu was
                                                       // built is respected; `dir` above serves just the
                                                       // enabled state.
                                                       if (!folder.isEmpty())
                                                           openInExplorer(QDir::toNativeSeparators(folder));
                                                   }));
        // Greyed out only for no folder or one the root monitor marked
        // unavailable: a folder that is merely missing this moment (a
        // drive being mounted, a folder being re-created) may be opened.
        if (open)
            open->setEnabled(!dir.isEmpty() && !m_customFolder.isUnavailable());
        menu->addTextAction(tr("编辑分区"), onCard([hostOf](QDialogSkinBase *c) {
                                if (QCardHost *h = hostOf(c))
                                    h->editCustomCard(c);
                            }));
        menu->addTextAction(tr("删除分区"), onCard([hostOf](QDialogSkinBase *c) {
                                if (QCardHost *h = hostOf(c))
                                    h->deleteCustomCard(c);
                            }));
    }
    bool mergeOrSplit = false;
    if ((type == CardFilterFolders || type == CardFilterFiles) && host) {
        QDialogSkinBase *folders = host->firstCardOfType(CardFilterFolders);
        QDialogSkinBase *files = host->firstCardOfType(CardFilterFiles);
        // Merging is offered only when both cards exist and are visible, and then on either of the
        // two.
        if (folders && files && folders->isVisible() && files->isVisible()) {
            // The host outlives its cards; the entry does not need this card.
            menu->addTextAction(tr("合并文件夹与文件分区"), [host] { host->mergeFolderFileCards(); });
            mergeOrSplit = true;
        }
    }
    if (type == CardFilterDocuments && host) {
        menu->addTextAction(tr("拆分为文件夹与文件分区"), [host] { host->splitDocsCard(); });
        mergeOrSplit = true;
    }
    if (type != CardFilterTodo) {
        // The separator sets merge or split apart from the entry below, so it appears only if one
        // of them was added.
        if (mergeOrSplit)
            menu->addSeparator();
        menu->addTextAction(tr("新建分区"), onCard([hostOf](QDialogSkinBase *c) {
                                if (QCardHost *h = hostOf(c))
                                    h->createCustomCard(c, QString());
                            }));
    }
    // Each entry appears only if it would change something: with 2 expanded and 1 collapsed both
    // are there, with 3 expanded just the one that collapses. The signal is emitted through this
    // card but carries the state meant for all.
    if (expanded + collapsed > 0)
        menu->addSeparator();
    if (collapsed > 0)
        menu->addTextAction(tr("展开所有分区"),
                            onCard([](QDialogSkinBase *c) { emit c->sigExpandAllCards(true); }));
    if (expanded > 0)
        menu->addTextAction(tr("收起所有分区"),
                            onCard([](QDialogSkinBase *c) { emit c->sigExpandAllCards(false); }));
    // Same scheme for locking: fixed cards bring the unlock entry, which sends false, and unfixed
    // ones the lock entry, which sends true.
    if (fixed + unfixed > 0)
        menu->addSeparator();
    if (fixed > 0)
        menu->addTextAction(tr("解锁所有分区"), onCard([](QDialogSkinBase *c) { emit c->sigFixAllCards(false); }));
    if (unfixed > 0)
        menu->addTextAction(tr("锁定所有分区"), onCard([](QDialogSkinBase *c) { emit c->sigFixAllCards(true); }));
    menu->addSeparator();
    // Needs neither the card nor its host: the main window is looked up when the entry is chosen,
    // and nothing happens if there is none.
    menu->addTextAction(tr("分区设置"), [] {
        if (CardMainWindow *window = cardMainWindow())
            window->showPartitionSettings();
    });
    return menu;
}
