// The folder quick-open menu: a single click on a folder row pops up a
// cascading menu of the folder's contents; each sub-folder's menu is listed
// only when it is about to open, down to Desktop/FastOpenDeep levels.
#include "cards/QDialogDesktopCard.h"
#include "cards/CardsLog.h"

#include "cards/views/DesktopFileModel.h"
#include "cards/views/DesktopFileRow.h"
#include "cards/views/DesktopFileView.h"
#include "cards/views/QCardItem.h"
#include "core/ImageHelpers.h"
#include "core/QSettingManager.h"
#include "core/SystemUtils.h"
#include "platform/shell.h"
#include "widgets/menu/FacileMenu.h"
#include "widgets/menu/FacileMenuItem.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>
#include <QSet>
#include <QStyleHints>
#include <QtMath>

namespace {

constexpr int kMenuIconSize = 32;
// Time between closing the menus and showing an entry in its folder, used by showFolderEntryMenu.
constexpr int kRevealDelayMs = 100;

// Built once, on first use, from the formats the installed Qt image plugins can read. The entries
// are lower case, so a suffix must be lowered before it is looked up.
const QSet<QString> &imageSuffixes()
{
    static const QSet<QString> suffixes = [] {
        QSet<QString> s;
        for (const QByteArray &format : QImageReader::supportedImageFormats())
            s.insert(QString::fromLatin1(format).toLower());
        return s;
    }();
    return suffixes;
}

double menuPixelRatio()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // The primary screen stands for all screens. The result is at least 1, also with no screen, so
    // it can be divided by.
    return screen ? qMax(1.0, screen->devicePixelRatio()) : 1.0;
}

// Visible entries only: hidden ones ("." names) are not listed.
constexpr QDir::Filters kListed = QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot;

// Uses the same filter as folderMenuEntries. A folder holding nothing but hidden files therefore
// counts as empty and gets a plain row instead of a sub-menu that could not open.
bool hasEntries(const QString &folder)
{
    return !QDir(folder).isEmpty(kListed);
}

// Closes the whole chain of quick-open menus that `menu` belongs to.
void closeMenuChain(FacileMenu *menu)
{
    // Callers pass guarded pointers, so null simply means that the menu has gone already.
    if (!menu)
        return;
    if (menu->parentMenu())
        menu->closeAll();
    else
        menu->close();
}

} // namespace

int QDialogDesktopCard::folderMenuIconSize()
{
    // The side in device pixels: 32 at ratio 1, 40 at 1.25 and 48 at 1.5.
    return qMax(1, qRound(kMenuIconSize * menuPixelRatio()));
}

QFileInfoList QDialogDesktopCard::folderMenuEntries(const QString &folder)
{
    // Folders come before files, so when a menu runs out of room it is the files at the end that
    // are left out first.
    return QDir(folder).entryInfoList(kListed, QDir::DirsFirst | QDir::Name);
}

// A click only arms a timer; the menu opens when the double-click interval has passed, which gives
// a second click time to arrive. The clicked row is held in m_clickedRow between the two handlers.
void QDialogDesktopCard::setupFolderQuickOpen()
{
    connect(m_listView, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        // Any new click cancels the pending one first, even if the new one doesn't qualify for a
        // menu.
        m_clickTimer.stop();
        m_clickedRow.clear();
        DesktopFileRow *row = m_listView->fileModel()->rowAt(index);
        if (!row || QGuiApplication::keyboardModifiers() != Qt::NoModifier || !row->fileData().isDir
            || row->fileData().isSpecial || !QSettingManager::instance()->fastOpenDir())
            return;
        m_clickedRow = row;
        m_clickTimer.start(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    });
    connect(&m_clickTimer, &QTimer::timeout, this, [this] {
        DesktopFileRow *row = m_clickedRow.data();
        m_clickedRow.clear();
        // The state may have changed during the wait, so it is tested again: the row may be
        // deleted or deselected, the list hidden, or the setting switched off.
        if (m_tornDown || !row || !m_listView->isVisible() || !row->isRowSelected()
            || !QSettingManager::instance()->fastOpenDir())
            return;
        const QFileData &item = row->fileData();
        // A link is followed, so the menu lists the target folder. The null menu makes
        // fillFolderMenu create the top one at level 0.
        fillFolderMenu(item.isLink && !item.linkTarget.isEmpty() ? item.linkTarget : item.path, nullptr, 0);
    });
}

// The menus are closed before the item opens. A failed open is only logged.
void QDialogDesktopCard::openFolderMenuEntry(FacileMenu *menu, const QString &path)
{
    closeMenuChain(menu);
    if (!platform::shellOpen(QDir::toNativeSeparators(path)))
        qCDebug(lcCards) << "quick-open of" << path << "failed";
}

// Fills a menu with one folder's contents. With no menu given it creates and runs the top one;
// otherwise it fills the sub-menu it is given and leaves showing it to the caller, which reads the
// result as "there is something to expand". With a depth setting of 2, levels 0 and 1 are filled
// and a sub-menu at level 2 is refused.
bool QDialogDesktopCard::fillFolderMenu(const QString &path, FacileMenu *menu, int level)
{
    if (m_tornDown || level >= QSettingManager::instance()->fastOpenDeep())
        return false;
    const QFileInfoList entries = folderMenuEntries(path);
    const bool topMenu = !menu;
    if (topMenu) {
        // Checked before the menu is created, so an empty folder leaves no menu behind.
        if (entries.isEmpty())
            return false;
        menu = new FacileMenu(this);
        menu->installEventFilter(this);
        m_lastFolderMenu = menu;
    }
    // A menu that would grow past the screen refuses further rows.
    menu->wrapColumns = false;
    const int iconSize = folderMenuIconSize();
    const double ratio = menuPixelRatio();
    // Back to logical units: 40 device pixels at ratio 1.25 give 32.
    const int logicalSize = qMax(1, qRound(iconSize / ratio));
    // The actions below run later, when the card or the menu may have been destroyed, so they hold
    // guarded pointers and test them.
    const QPointer<QDialogDesktopCard> card(this);
    const QPointer<FacileMenu> self(menu);

    bool stoppedEarly = false;
    for (const QFileInfo &entry : entries) {
        const QString entryPath = QDir::toNativeSeparators(entry.absoluteFilePath());
        auto open = [card, self, entryPath] {
            if (card && !card->isTornDown())
                card->openFolderMenuEntry(self, entryPath);
        };
        // An empty folder fails this test and gets a plain row further down, which opens it
        // directly.
        if (entry.isDir() && hasEntries(entry.absoluteFilePath())) {
            const QIcon icon(fileIconPixmap(entryPath, logicalSize, ratio));
            auto rightClick = [card, self, open] {
                if (!card || card->isTornDown() || !self)
                    return;
                auto *folderMenu = new FacileMenu(self);
                folderMenu->installEventFilter(card);
                folderMenu->addTextAction(tr("打开文件夹"), open);
                folderMenu->exec(QCursor::pos());
            };
            FacileMenu *sub = menu->addMenu(icon, entry.fileName(), open, rightClick);
            if (!sub) {
                // No sub-menu back means that the menu refused the row for lack of room; listing
                // stops and the closing row is added instead.
                stoppedEarly = true;
                break;
            }
            // The path and level are stored on the sub-menu itself. slotMenuShowPrepare reads them
            // back when it is about to open, so nothing below this level is listed until then.
            sub->setProperty("path", entryPath);
            sub->setProperty("level", level + 1);
            sub->installEventFilter(this);
            connect(sub, &FacileMenu::signalShowPrepare, this, &QDialogDesktopCard::slotMenuShowPrepare);
            continue;
        }
        QIcon icon;
        if (entry.isFile() && imageSuffixes().contains(entry.suffix().toLower())) {
            QImage image = loadScaledImage(entryPath, QSize(iconSize, iconSize));
            if (!image.isNull()) {
                // The image was scaled in device pixels; setting the ratio makes it take the same
                // logical size as the ordinary file icons.
                image.setDevicePixelRatio(ratio);
                icon = QIcon(QPixmap::fromImage(image));
            }
        }
        // Covers other file types, empty folders and images that could not be loaded.
        if (icon.isNull())
            icon = QIcon(fileIconPixmap(entryPath, logicalSize, ratio));
        auto rightClick = [card, self, entryPath] {
            if (card && !card->isTornDown())
                card->showFolderEntryMenu(self, entryPath);
        };
        if (!menu->addAction(icon, entry.fileName(), open, rightClick)) {
            stoppedEarly = true;
            break;
        }
    }
    if (stoppedEarly) {
        menu->addSeparator();
        const QString folder = QDir::toNativeSeparators(path);
        // Opens the folder itself, where the entries that did not fit can be seen.
        FacileMenuItem *more = menu->addItemAction(tr("显示更多"), [card, self, folder] {
            if (card && !card->isTornDown())
                card->openFolderMenuEntry(self, folder);
        });
        more->setAlign(Qt::AlignLeft | Qt::AlignVCenter);
    }
    for (FacileMenuItem *item : menu->items())
        item->installEventFilter(this);
    // Run last, once all rows and their event filters are in place.
    if (topMenu)
        menu->exec();
    return !entries.isEmpty();
}

void QDialogDesktopCard::slotMenuShowPrepare(FacileMenu *parent, FacileMenuItem *item)
{
    // The sub-menu is known only through sender(), so this slot has to be reached by the signal; a
    // direct call finds no sender and does nothing.
    auto *sub = qobject_cast<FacileMenu *>(sender());
    if (!sub || !parent || m_tornDown)
        return;
    const QString path = sub->property("path").toString();
    const int level = sub->property("level").toInt();
    // Filled first and expanded after. A sub-menu past the depth limit or without entries returns
    // false and stays closed.
    if (!path.isEmpty() && fillFolderMenu(path, sub, level))
        parent->expandSubMenu(item);
}

void QDialogDesktopCard::showFolderEntryMenu(FacileMenu *quickMenu, const QString &path)
{
    const QPointer<QDialogDesktopCard> card(this);
    const QPointer<FacileMenu> owner(quickMenu);
    // As a child of the quick menu it is destroyed along with it; if that menu is gone, the card
    // is the parent.
    auto *menu = new FacileMenu(quickMenu ? static_cast<QWidget *>(quickMenu) : this);
    menu->addTextAction(tr("打开"), [card, owner, path] {
        if (card && !card->isTornDown())
            card->openFolderMenuEntry(owner, path);
    });
    menu->addTextAction(tr("打开所在文件夹"), [card, owner, path] {
        if (!card || card->isTornDown())
            return;
        closeMenuChain(owner);
        // Captures the card and path by value, as the menus are closed by then. With the card as
        // context the call is dropped if the card is destroyed during the delay.
        QTimer::singleShot(kRevealDelayMs, card, [card, path] {
            if (card && !card->isTornDown())
                openFolderAndSelect(path);
        });
    });
    menu->exec(QCursor::pos());
}

FacileMenu *QDialogDesktopCard::lastFolderMenu() const
{
    // Refers to the top menu opened last; sub-menus and right-click menus are not recorded.
    return m_lastFolderMenu.data();
}
