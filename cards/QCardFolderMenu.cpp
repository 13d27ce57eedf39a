/*
 * Shows a folder's contents as cascading menus after a plain single click on a folder row. The
 * click starts a timer of the double-click interval, and its timeout calls fillFolderMenu for the
 * top menu. Submenus start empty and carry their path and level as properties; when one is about
 * to show, prepareSubMenu passes these back to fillFolderMenu, one level deeper. Menu actions run
 * later than the code that builds them, so they test the window and the card's teardown state
 * first.
 */
#include "cards/QCardFolderMenu.h"
#include "cards/CardsLog.h"

#include "cards/QCardContext.h"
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

#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>
#include <QSet>
#include <QStyleHints>
#include <QtMath>

namespace {

constexpr int kMenuIconSize = 32;
constexpr int kRevealDelayMs = 100;

// Built once on first use and kept in lower case, so callers must lower the suffix before looking
// it up.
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
    return screen ? qMax(1.0, screen->devicePixelRatio()) : 1.0;
}

// Visible entries only: hidden ones ("." names) are not listed.
constexpr QDir::Filters kListed = QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot;

// Uses the same filter as the listing, so a folder holding nothing but hidden entries counts as
// empty and gets no submenu.
bool hasEntries(const QString &folder)
{
    return !QDir(folder).isEmpty(kListed);
}

// Closes the whole chain of quick-open menus that `menu` belongs to.
void closeMenuChain(FacileMenu *menu)
{
    if (!menu)
        return;
    // A menu without a parent is the top one and has only itself to close; from a submenu the
    // whole chain has to go.
    if (menu->parentMenu())
        menu->closeAll();
    else
        menu->close();
}

} // namespace

int QCardFolderMenu::folderMenuIconSize()
{
    // The size is in device pixels: at a screen ratio of 1.5 the result is 48.
    return qMax(1, qRound(kMenuIconSize * menuPixelRatio()));
}

QFileInfoList QCardFolderMenu::folderMenuEntries(const QString &folder)
{
    return QDir(folder).entryInfoList(kListed, QDir::DirsFirst | QDir::Name);
}

QCardFolderMenu::QCardFolderMenu(QCardContext &card, QWidget &window)
    : m_card(card)
    , m_window(window)
{
    m_clickTimer.setSingleShot(true);
    // A coarse timer may be off by 5 percent, which is 20 ms at a 400 ms interval, and could open
    // the menu while a double click is still possible.
    m_clickTimer.setTimerType(Qt::PreciseTimer);
    DesktopFileView *view = m_card.listView();
    QObject::connect(view, &QAbstractItemView::clicked, &m_window, [this](const QModelIndex &index) {
        // A new click discards the pending one before any test, so clicking a plain file also
        // cancels a folder menu that was waiting.
        m_clickTimer.stop();
        m_clickedRow.clear();
        DesktopFileRow *row = m_card.listView()->fileModel()->rowAt(index);
        // Clicks with a modifier key held are left to selection.
        if (!row || QGuiApplication::keyboardModifiers() != Qt::NoModifier || !row->fileData().isDir
            || row->fileData().isSpecial || !QSettingManager::instance()->fastOpenDir())
            return;
        m_clickedRow = row;
        m_clickTimer.start(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    });
    QObject::connect(&m_clickTimer, &QTimer::timeout, &m_window, [this] {
        DesktopFileRow *row = m_clickedRow.data();
        m_clickedRow.clear();
        // The conditions are checked again because the row can vanish or be deselected, the view
        // be hidden, or the setting be switched off during the wait.
        if (m_card.isTornDown() || !row || !m_card.listView()->isVisible() || !row->isRowSelected()
            || !QSettingManager::instance()->fastOpenDir())
            return;
        const QFileData &item = row->fileData();
        // A null menu asks for a new top menu at level 0; a linked folder is listed by its target.
        fillFolderMenu(item.isLink && !item.linkTarget.isEmpty() ? item.linkTarget : item.path, nullptr, 0);
    });
}

void QCardFolderMenu::cancelPendingOpen()
{
    m_clickTimer.stop();
    m_clickedRow.clear();
}

void QCardFolderMenu::openFolderMenuEntry(FacileMenu *menu, const QString &path)
{
    closeMenuChain(menu);
    if (!platform::shellOpen(QDir::toNativeSeparators(path)))
        qCDebug(lcCards) << "quick-open of" << path << "failed";
}

bool QCardFolderMenu::fillFolderMenu(const QString &path, FacileMenu *menu, int level)
{
    // With a depth setting of 2, levels 0 and 1 are filled and a submenu at level 2 is refused, so
    // it is not expanded.
    if (m_card.isTornDown() || level >= QSettingManager::instance()->fastOpenDeep())
        return false;
    const QFileInfoList entries = folderMenuEntries(path);
    const bool topMenu = !menu;
    if (topMenu) {
        if (entries.isEmpty())
            return false;
        menu = new FacileMenu(&m_window);
        menu->installEventFilter(&m_window);
        m_lastMenu = menu;
    }
    // A menu that would grow past the screen refuses further rows.
    menu->wrapColumns = false;
    const int iconSize = folderMenuIconSize();
    const double ratio = menuPixelRatio();
    // Converts back to logical units for fileIconPixmap, which gets the ratio separately: 48
    // pixels at 1.5 give 32.
    const int logicalSize = qMax(1, qRound(iconSize / ratio));
    const QPointer<QWidget> window(&m_window);
    // The actions below hold guarded pointers, since the window or menu may be deleted before they
    // run.
    const QPointer<FacileMenu> self(menu);

    bool stoppedEarly = false;
    for (const QFileInfo &entry : entries) {
        const QString entryPath = QDir::toNativeSeparators(entry.absoluteFilePath());
        auto open = [this, window, self, entryPath] {
            if (window && !m_card.isTornDown())
                openFolderMenuEntry(self, entryPath);
        };
        // An empty subfolder falls through to the code for files and becomes a plain row that
        // opens it.
        if (entry.isDir() && hasEntries(entry.absoluteFilePath())) {
            const QIcon icon(fileIconPixmap(entryPath, logicalSize, ratio));
            auto rightClick = [this, window, self, open] {
                if (!window || m_card.isTornDown() || !self)
                    return;
                auto *folderMenu = new FacileMenu(self);
                folderMenu->installEventFilter(window);
                folderMenu->addTextAction(tr("打开文件夹"), open);
                folderMenu->exec(QCursor::pos());
            };
            FacileMenu *sub = menu->addMenu(icon, entry.fileName(), open, rightClick);
            // A null result means the menu took no further row; the loop stops and the "show more"
            // row is added instead.
            if (!sub) {
                stoppedEarly = true;
                break;
            }
            sub->setProperty("path", entryPath);
            sub->setProperty("level", level + 1);
            sub->installEventFilter(&m_window);
            // Filling waits until the submenu is about to show, so the tree is not read ahead in
            // full.
            QObject::connect(
                sub, &FacileMenu::signalShowPrepare, &m_window,
                [this, sub](FacileMenu *parent, FacileMenuItem *item) { prepareSubMenu(sub, parent, item); });
            continue;
        }
        QIcon icon;
        if (entry.isFile() && imageSuffixes().contains(entry.suffix().toLower())) {
            QImage image = loadScaledImage(entryPath, QSize(iconSize, iconSize));
            if (!image.isNull()) {
                // The thumbnail was loaded in device pixels; the ratio makes 48 of them display as
                // 32 logical ones.
                image.setDevicePixelRatio(ratio);
                icon = QIcon(QPixmap::fromImage(image));
            }
        }
        // Also covers pictures that could not be loaded.
        if (icon.isNull())
            icon = QIcon(fileIconPixmap(entryPath, logicalSize, ratio));
        auto rightClick = [this, window, self, entryPath] {
            if (window && !m_card.isTornDown())
                showFolderEntryMenu(self, entryPath);
        };
        if (!menu->addAction(icon, entry.fileName(), open, rightClick)) {
            stoppedEarly = true;
            break;
        }
    }
    if (stoppedEarly) {
        menu->addSeparator();
        const QString folder = QDir::toNativeSeparators(path);
        FacileMenuItem *more = menu->addItemAction(tr("显示更多"), [this, window, self, folder] {
            if (window && !m_card.isTornDown())
                openFolderMenuEntry(self, folder);
        });
        more->setAlign(Qt::AlignLeft | Qt::AlignVCenter);
    }
    for (FacileMenuItem *item : menu->items())
        item->installEventFilter(&m_window);
    // Submenus are not run here: prepareSubMenu expands them through their parent when this
    // returns true.
    if (topMenu)
        menu->exec();
    return !entries.isEmpty();
}

void QCardFolderMenu::prepareSubMenu(FacileMenu *sub, FacileMenu *parent, FacileMenuItem *item)
{
    if (!sub || !parent || m_card.isTornDown())
        return;
    const QString path = sub->property("path").toString();
    const int level = sub->property("level").toInt();
    if (!path.isEmpty() && fillFolderMenu(path, sub, level))
        parent->expandSubMenu(item);
}

void QCardFolderMenu::showFolderEntryMenu(FacileMenu *quickMenu, const QString &path)
{
    const QPointer<QWidget> window(&m_window);
    const QPointer<FacileMenu> owner(quickMenu);
    auto *menu = new FacileMenu(quickMenu ? static_cast<QWidget *>(quickMenu) : &m_window);
    menu->addTextAction(tr("打开"), [this, window, owner, path] {
        if (window && !m_card.isTornDown())
            openFolderMenuEntry(owner, path);
    });
    menu->addTextAction(tr("打开所在文件夹"), [this, window, owner, path] {
        if (!window || m_card.isTornDown())
            return;
        closeMenuChain(owner);
        // The delay lets the menus close before the file manager comes up. With the window as
        // context, the call is dropped if the window is destroyed meanwhile.
        QTimer::singleShot(kRevealDelayMs, window.data(), [this, window, path] {
            if (window && !m_card.isTornDown())
                openFolderAndSelect(path);
        });
    });
    menu->exec(QCursor::pos());
}
