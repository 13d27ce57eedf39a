// A card's context menus: the item menu of the selection (the shell's menu,
// with the quick menu while the shell's is late) and the background menu of
// the card's folder.
#include "cards/QDialogDesktopCard.h"
#include "cards/CardsLog.h"
#include "cards/DesktopFileFallbackMenu.h"
#include "cards/NewItemRename.h"
#include "cards/views/DesktopFileRow.h"
#include "cards/views/DesktopFileView.h"
#include "cards/views/QCardBottomBar.h"
#include "cards/views/QCardTitleBar.h"

#include "core/CardTypes.h"
#include "desktop/contextmenu/SysContextMenu.h"
#include "platform/fileclipboard.h"
#include "platform/base/userfolders.h"
#include "widgets/DevicePixelRatio.h"
#include "widgets/menu/FacileMenuItem.h"

#include <QCursor>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QLabel>
#include <QStackedWidget>

namespace {

// Turns a right click into one of two menus. A release on a row goes from handleRightRelease to
// slotItemMenuContext, which collects the selected paths and runs the shell menu, with
// showFallbackMenu passed along as waiter. Other releases go to showBackgroundMenu, which compares
// the folder with a snapshot taken before the menu opened to find new items. Menus run nested
// event loops, so the card and its rows can be destroyed meanwhile; QPointer copies are tested
// after each one. This flag is shared by all cards and admits one item menu at a time.
bool g_itemMenuOpen = false;

// Clears the flag on every way out of slotItemMenuContext. The destructor writes false rather than
// the earlier value, so create it only after checking that no item menu is open.
struct ItemMenuFlag
{
    ItemMenuFlag() { g_itemMenuOpen = true; }
    ~ItemMenuFlag() { g_itemMenuOpen = false; }
};

// What the quick menu needs of the right click that asked for it.
struct FallbackRequest
{
    // Card and row are guarded pointers because either can be deleted while the quick menu is
    // open.
    QPointer<QDialogDesktopCard> card;
    QPointer<DesktopFileRow> row;
    QStringList paths;
    QPoint logicalPos;
};

// The shell menu gets physical pixels, the quick menu logical ones. The casts cut toward zero: at
// ratio 1.5, (101, 33) becomes (151, 49).
QPoint physicalPoint(const QPoint &logical)
{
    const float ratio = devicePixelRatioFor();
    return QPoint(int(logical.x() * ratio), int(logical.y() * ratio));
}

bool cardUsable(const QPointer<QDialogDesktopCard> &card)
{
    return card && !card->isTornDown() && card->isVisible();
}

// The quick menu; true when the full menu is to be shown now.
bool showFallbackMenu(const FallbackRequest &request, const SysContextMenu::StatusFunction &status)
{
    if (!cardUsable(request.card))
        return false;
    QEventLoop loop;
    DesktopFileFallbackMenu menu;
    // The menu lives on the stack, so Qt must not delete it on close.
    menu.setAttribute(Qt::WA_DeleteOnClose, false);
    QObject::connect(request.card, &QObject::destroyed, &menu, &FacileMenu::closeAll);
    QObject::connect(&menu, &FacileMenu::signalHidden, &loop, &QEventLoop::quit);
    FacileMenuItem *chosen = nullptr;
    // The first enabled entry wins. The full-menu entry is disabled until the status is Ready, so
    // clicking it earlier chooses nothing.
    QObject::connect(&menu, &FacileMenu::signalActionTriggered, &menu, [&chosen](FacileMenuItem *item) {
        if (!chosen && item && item->isEnabled())
            chosen = item;
    });

    FacileMenuItem *cut = menu.addTextAction(QDialogDesktopCard::tr("剪切"));
    FacileMenuItem *copy = menu.addTextAction(QDialogDesktopCard::tr("复制"));
    FacileMenuItem *copyPath = menu.addTextAction(QDialogDesktopCard::tr("复制路径"));
    FacileMenuItem *remove = menu.addTextAction(QDialogDesktopCard::tr("删除"));
    FacileMenuItem *rename =
        request.paths.size() == 1 ? menu.addTextAction(QDialogDesktopCard::tr("重命名")) : nullptr;
    menu.addSeparator();
    FacileMenuItem *full = menu.addTextAction(QDialogDesktopCard::tr("正在加载完整系统菜单…"));

    QTimer *poll = new QTimer(&menu);
    poll->setInterval(75);
    const auto pollStatus = [&] {
        const SysContextMenu::ItemMenuStatus now = status();
        full->setDisabled(now != SysContextMenu::Ready);
        if (now == SysContextMenu::Loading)
            return;
        full->setText(now == SysContextMenu::Ready ? QDialogDesktopCard::tr("完整系统菜单")
                                                   : QDialogDesktopCard::tr("完整系统菜单暂不可用"));
        poll->stop();
    };
    QObject::connect(poll, &QTimer::timeout, &menu, pollStatus);
    poll->start();
    // Run once by hand, so the full-menu entry has its right state before the menu appears and not
    // only after the first 75 ms.
    pollStatus();

    menu.exec(request.logicalPos);
    // Covers an exec that returns while the menu is still showing. If the menu was hidden already,
    // its signal has passed and the loop would never quit.
    if (menu.isVisible())
        loop.exec();
    poll->stop();

    if (!cardUsable(request.card) || !chosen)
        return false;
    // Asked again because polling stopped at the first status other than Loading, and the shell
    // menu may have changed since.
    if (chosen == full)
        return status() == SysContextMenu::Ready;
    if (chosen == cut || chosen == copy) {
        platform::setClipboardFiles(request.paths, chosen == cut ? platform::FileTransferMode::Move
                                                                 : platform::FileTransferMode::Copy);
    } else if (chosen == copyPath) {
        QGuiApplication::clipboard()->setText(request.paths.join(QStringLiteral("\r\n")));
    } else if (chosen == rename) {
        // The single path need not belong to the clicked row: with Computer clicked and one file
        // selected beside it, the paths differ and no editor opens.
        if (request.row && request.row->fileData().path == request.paths.first())
            request.card->listView()->startRename(request.row);
    } else if (chosen == remove) {
        request.card->recyclePaths(request.paths);
    }
    return false;
}

} // namespace

bool QDialogDesktopCard::isItemMenuOpen()
{
    return g_itemMenuOpen;
}

void QDialogDesktopCard::slotItemMenuContext(DesktopFileRow *row)
{
    // The nested loops can deliver another right click. It must leave before the flag object
    // exists, or its destructor would clear the flag under the open menu.
    if (g_itemMenuOpen)
        return;
    const ItemMenuFlag flag;
    const QPointer<QDialogDesktopCard> self(this);
    const QPointer<DesktopFileRow> clicked(row);
    if (!row || m_tornDown || !m_rows.contains(row) || !row->matchesFilter(m_filterText))
        return;
    const QPoint logical = QCursor::pos();
    const QPoint physical = physicalPoint(logical);
    const auto clearHover = [&clicked] {
        if (clicked && clicked->dropHover())
            clicked->setDropHover(false);
    };

    // An ordinary row whose data is marked special gets a shell menu for its own path alone, with
    // no quick menu while waiting.
    if (row->isOrdinary() && row->fileData().isSpecial) {
        if (!row->fileData().path.isEmpty())
            SysContextMenu::exec({row->fileData().path}, this, physical, ShellMenuFlags::ItemMenuFlags, {},
                                 QString(), nullptr, SysContextMenu::kSpecialMenuTimeoutMs);
        clearHover();
        return;
    }

    QStringList paths;
    bool computer = false, recycleBin = false, controlPanel = false;
    const auto take = [&](DesktopFileRow *r, bool inSelectionWalk) {
        switch (r->specialId()) {
        case DesktopFileRow::Ordinary:
            // In a mixed selection, special-marked items are left out of the paths.
            if (!inSelectionWalk || !r->fileData().isSpecial)
                paths.append(r->fileData().path);
            break;
        case DesktopFileRow::Computer: computer = true; break;
        case DesktopFileRow::RecycleBin: recycleBin = true; break;
        case DesktopFileRow::ControlPanel: controlPanel = true; break;
        default: break;
        }
    };
    if (row->isRowSelected()) {
        for (DesktopFileRow *r : qAsConst(m_rows)) {
            // Selected rows hidden by the filter are skipped: with three selected and two showing,
            // the menu acts on two.
            if ((r->isRowSelected() || r == row) && r->matchesFilter(m_filterText))
                take(r, true);
        }
    } else {
        take(row, false);
    }

    // Place menus appear only when no file path was collected and exactly one of Computer and
    // recycle bin is involved. Computer plus two files gives the file menu for the two files.
    if (paths.isEmpty()) {
        if (computer && !recycleBin && !controlPanel)
            SysContextMenu::execComputerMenu(this, physical);
        else if (recycleBin && !computer && !controlPanel)
            SysContextMenu::execRecycleBinMenu(this, physical);
        clearHover();
        return;
    }

    QString verb;
    const FallbackRequest request{self, clicked, paths, logical};
    const SysContextMenu::Waiter waiter = [request](const SysContextMenu::StatusFunction &status) {
        return showFallbackMenu(request, status);
    };
    const int result = SysContextMenu::exec(paths, this, physical, ShellMenuFlags::ItemMenuFlags, {}, paths.first(),
                                            &verb, SysContextMenu::kItemMenuTimeoutMs, waiter);
    // The constant status keeps the full-menu entry disabled, so this quick menu cannot ask for
    // the full one.
    if (result == -2)
        showFallbackMenu(request, [] { return SysContextMenu::Unavailable; });
    // Members may be touched only after this test, since the card can have died during the menu.
    if (self) {
        qCDebug(lcCards) << "QDialogDesktopCard::slotItemMenuContext" << verb;
        // The rename verb is carried out by the card's own inline editor.
        if (verb.compare(QLatin1String("rename"), Qt::CaseInsensitive) == 0 && clicked && !m_tornDown)
            m_listView->startRename(clicked);
    }
    clearHover();
}

// Returns true once a menu was run, which makes handleRightRelease consume the event. The bottom
// bar, rows and title bar parts outside the drag area give false.
bool QDialogDesktopCard::showBackgroundMenu(const QPoint &cardPoint)
{
    if (m_tornDown)
        return false;
    const QPoint global = mapToGlobal(cardPoint);
    if (m_bottomBar && m_bottomBar->isVisible() && m_bottomBar->rect().contains(m_bottomBar->mapFromGlobal(global)))
        return false;
    if (m_titleBar && m_titleBar->rect().contains(m_titleBar->mapFromGlobal(global))) {
        if (!m_titleBar->isDragArea(m_titleBar->mapFromGlobal(global)))
            return false;
    } else if (m_listView->isVisible() && m_listView->rowAtGlobalPos(global)) {
        return false;
    }
    QString folder;
    switch (cardType()) {
    case CardFilterApps:
    case CardFilterFolders:
    case CardFilterFiles:
    case CardFilterUncollected:
    case CardFilterDocuments:
        folder = QDir::toNativeSeparators(platform::userFolder(platform::UserFolder::Desktop));
        break;
    case CardFilterCustom:
        return showOrganiseDirMenu();
    default:
        return false;
    }
    // Must be taken before the menu opens, or items the menu creates would count as old.
    const QSet<QString> snapshot = NewItemRename::folderEntrySnapshot(folder);
    const QPointer<QDialogDesktopCard> self(this);
    SysContextMenu::execBackgroundMenu(this, physicalPoint(QCursor::pos()), folder, [self](const QString &verb) {
        if (verb.compare(QLatin1String("paste"), Qt::CaseInsensitive) != 0
            && verb.compare(QLatin1String("pastelink"), Qt::CaseInsensitive) != 0)
            return false;
        // The verb is claimed even when the card is gone, but the paste itself needs a living
        // card.
        if (self && !self->isTornDown())
            self->pasteFiles();
        return true;
    });
    if (self && !m_tornDown)
        watchNewItems(folder, snapshot);
    return true;
}

bool QDialogDesktopCard::showOrganiseDirMenu()
{
    const QString folder = deskSettings().customs().organizeDir;
    // Without a usable folder no menu is shown, and the release is left to other handlers.
    if (m_organiseDirUnavailable || folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    const QString native = QDir::toNativeSeparators(folder);
    const QSet<QString> snapshot = NewItemRename::folderEntrySnapshot(native);
    const QPointer<QDialogDesktopCard> self(this);
    SysContextMenu::execBackgroundMenu(this, physicalPoint(QCursor::pos()), native);
    if (self && !m_tornDown)
        watchNewItems(native, snapshot);
    return true;
}

bool QDialogDesktopCard::handleRightRelease(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::RightButton)
        return false;
    // A release on an empty part of the list falls through to the background menu.
    if (watched == m_listView->viewport()) {
        if (DesktopFileRow *row = m_listView->rowAtGlobalPos(mouse->globalPos())) {
            mouse->accept();
            slotItemMenuContext(row);
            return true;
        }
    } else if (watched != static_cast<QObject *>(m_body) && watched != static_cast<QObject *>(m_titleBar)
               && watched != static_cast<QObject *>(m_titleBar->titleLabel()) && watched != this) {
        return false;
    }
    if (showBackgroundMenu(mapFromGlobal(mouse->globalPos()))) {
        mouse->accept();
        return true;
    }
    return false;
}
