// The partition menu of a card's title bar and the operations of both bars.
#include "cards/QDialogDesktopCard.h"
#include "cards/CardsLog.h"

#include "cards/CardMainWindow.h"
#include "cards/views/DesktopFileRow.h"
#include "cards/views/DesktopFileView.h"
#include "cards/views/QCardBottomBar.h"
#include "cards/views/QCardHost.h"
#include "cards/views/QCardTitleBar.h"
#include "core/CardTypes.h"
#include "core/QLogWorker.h"
#include "core/SystemUtils.h"
#include "widgets/menu/FacileMenu.h"
#include "widgets/frameless/QFramelessWindowHelper.h"
#include "widgets/menu/FacileMenuItem.h"

#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QStackedWidget>

namespace {

constexpr int kSkinUsageEvent = 102006;

} // namespace

// Serves both bars, and the same number means different things in each: 0 opens the menu from the
// title bar but switches the item style from the bottom bar. The sender tells them apart, so this
// must be reached through a signal.
void QDialogDesktopCard::slotTitlebarOperation(int opt)
{
    QObject *source = sender();
    if (source == m_titleBar) {
        // The bar flips the button it reported by itself.
        switch (opt) {
        case 0:
            showPartitionMenu();
            break;
        case 1:
            setCardExpanded(!m_body->isVisible(), false, true);
            break;
        case 2: {
            // The old state is read before the flip because the resize rule below depends on it.
            const bool wasFixed = deskSettings().fixed();
            deskSettings().setFixed(!wasFixed);
            updateResizeMode();
            // A card that was fixed has just been unlocked, so it may be resized if it is also
            // expanded. One that was free is now fixed and gets false.
            helper()->setResizable(wasFixed && deskSettings().expanded());
            break;
        }
        case 3:
            QLogWorker::logEvent(kSkinUsageEvent, tr("打开皮肤设置"));
            if (CardMainWindow *window = cardMainWindow())
                window->requestSkinDialog();
            break;
        default:
            break;
        }
    } else if (source == m_bottomBar && opt == 0) {
        // Stored style 0 is the icon view and 1 the list. The variable holds the new state: from 0
        // it is true, the view becomes a list and 1 is stored.
        const bool list = deskSettings().itemStyle() == 0;
        m_listView->setItemStyle(list);
        deskSettings().setItemStyle(list ? 1 : 0);
        refreshSpecialRows();
        if (list)
            m_listView->setItemStyle(true);
        else
            emit sigUpdateLayout();
    }
}

void QDialogDesktopCard::showPartitionMenu()
{
    buildPartitionMenu()->exec(QCursor::pos());
}

// Builds the menu from the state of the card and its host at this moment: the counts and the
// enabled state are fixed here, while most actions look up what they need again when chosen.
FacileMenu *QDialogDesktopCard::buildPartitionMenu()
{
    QCardHost *host = QCardHost::parentHost(this);
    int expanded = 0, collapsed = 0, fixed = 0, unfixed = 0;
    // Without a host the four counts stay 0, which drops the expand, collapse, lock and unlock
    // entries together with their separators.
    if (host) {
        host->countCardsByExpanded(expanded, collapsed);
        host->countCardsByFixed(fixed, unfixed);
    }
    const int type = cardType();
    // The guarded pointer turns null when the card is destroyed, so an action that runs late can
    // notice it.
    const QPointer<QDialogDesktopCard> card(this);
    // Runs `step` only while the card is still there and not torn down.
    auto onCard = [card](std::function<void(QDialogDesktopCard *)> step) {
        return [card, step] {
            if (card && !card->isTornDown())
                step(card);
        };
    };
    // The host of the card, looked up when the entry is chosen.
    auto hostOf = [](QDialogDesktopCard *c) { return QCardHost::parentHost(c); };

    auto *menu = new FacileMenu(this);
    if (type == CardFilterUncollected)
        menu->addTextAction(tr("一键整理"), onCard([](QDialogDesktopCard *c) { c->collectAll(); }));
    if (type == CardFilterCustom) {
        const QString dir = deskSettings().customs().organizeDir;
        FacileMenuItem *open = menu->addTextAction(tr("打开整理目录"), onCard([](QDialogDesktopCard *c) {
            // Read again at the click, since the folder may have changed after the menu was built.
            const QString folder = c->deskSettings().customs().organizeDir;
            if (!folder.isEmpty())
                openInExplorer(QDir::toNativeSeparators(folder));
        }));
        // Greyed out only for no folder or one the root monitor marked
        // unavailable: a folder that is merely missing this moment (a
        // drive being mounted, a folder being re-created) may be opened.
        if (open)
            open->setEnabled(!dir.isEmpty() && !isOrganiseDirUnavailable());
        menu->addTextAction(tr("编辑分区"), onCard([hostOf](QDialogDesktopCard *c) {
            if (QCardHost *h = hostOf(c))
                h->editCustomCard(c);
        }));
        menu->addTextAction(tr("删除分区"), onCard([hostOf](QDialogDesktopCard *c) {
            if (QCardHost *h = hostOf(c))
                h->deleteCustomCard(c);
        }));
    }
    bool mergeOrSplit = false;
    // Merging is offered only while both the folder and the file card exist and are visible, and
    // from either of the two.
    if ((type == CardFilterFolders || type == CardFilterFiles) && host) {
        QDialogSkinBase *folders = host->firstCardOfType(CardFilterFolders);
        QDialogSkinBase *files = host->firstCardOfType(CardFilterFiles);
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
    // The to-do card gets no entry for a new partition. The separator is added only if a merge or
    // split entry stands above it.
    if (type != CardFilterTodo) {
        if (mergeOrSplit)
            menu->addSeparator();
        menu->addTextAction(tr("新建分区"), onCard([hostOf](QDialogDesktopCard *c) {
            if (QCardHost *h = hostOf(c))
                h->createCustomCard(c, QString());
        }));
    }
    // Each entry appears only if it would change some card. With two expanded and three collapsed
    // both are shown; with five expanded and none collapsed only the collapse entry is. The lock
    // entries below follow the same rule.
    if (expanded + collapsed > 0)
        menu->addSeparator();
    if (collapsed > 0)
        menu->addTextAction(tr("展开所有分区"), onCard([](QDialogDesktopCard *c) { emit c->sigExpandAllCards(true); }));
    if (expanded > 0)
        menu->addTextAction(tr("收起所有分区"), onCard([](QDialogDesktopCard *c) { emit c->sigExpandAllCards(false); }));
    if (fixed + unfixed > 0)
        menu->addSeparator();
    if (fixed > 0)
        menu->addTextAction(tr("解锁所有分区"), onCard([](QDialogDesktopCard *c) { emit c->sigFixAllCards(false); }));
    if (unfixed > 0)
        menu->addTextAction(tr("锁定所有分区"), onCard([](QDialogDesktopCard *c) { emit c->sigFixAllCards(true); }));
    menu->addSeparator();
    // Captures nothing from the card; the main window is looked up on choosing, and without one
    // the entry does nothing.
    menu->addTextAction(tr("分区设置"), [] {
        if (CardMainWindow *window = cardMainWindow())
            window->showPartitionSettings();
    });
    return menu;
}
