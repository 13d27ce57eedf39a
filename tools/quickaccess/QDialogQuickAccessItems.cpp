// The quick-access panel's items: tiles made from the store's entries, the
// counts and pages of the two sections, opening, adding (drops, file
// dialogs, the add menu), renaming and removing items.

#include "QDialogQuickAccess.h"

#include "cards/QDragItem.h"
#include "tools/IToolHost.h"
#include "tools/QToolManager.h"
#include "tools/QToolPackageManager.h"
#include "tools/data/ToolsLog.h"
#include "tools/quickaccess/QuickAccessScreens.h"
#include "tools/quickaccess/store/QFrequentManager.h"
#include "tools/quickaccess/store/QuickAccessPrograms.h"
#include "tools/quickaccess/store/QuickAccessRules.h"

#include "core/QFileData.h"
#include "core/SystemUtils.h"
#include "desktop/monitor/DesktopShellItems.h"
#include "platform/base/userfolders.h"
#include "widgets/SvgTint.h"
#include "widgets/frameless/FileDialogs.h"
#include "widgets/frameless/MessageDialog.h"
#include "widgets/frameless/QFramelessWindowHelper.h"
#include "widgets/layout/QFlowLayout.h"
#include "widgets/menu/FacileMenu.h"
#include "widgets/menu/FacileMenuItem.h"

#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTimer>

#include <json/json.h>

using quickaccess::QQuickItem;

namespace {

// Shared titles for the message boxes and file dialogs below. kPanelTitle heads failures to open
// an item; kAddTitle heads everything to do with adding one.
const QString kPanelTitle = QStringLiteral("快捷访问");
const QString kAddTitle = QStringLiteral("添加快捷访问");
constexpr int kBoxError = 0x10;
constexpr int kBoxErrorTwoButtons = 0x14;
constexpr int kBoxInformation = 0x40;
constexpr int kTileMenuWidth = 130;

QString desktopFolder()
{
    return platform::userFolder(platform::UserFolder::Desktop);
}

// The first entry of the store's list whose `key` is `value` gets the name.
void renameFirstEntry(const char *key, int value, const QString &name)
{
    // The list is taken by reference, so writing a name below changes the store's own data and
    // save() then has something to write.
    Json::Value &list = QFrequentManager::instance()->list();
    // A list that is no array holds no entries to rename; the function leaves before save().
    if (!list.isArray())
        return;
    for (Json::Value &entry : list) {
        // Read through a const reference: a missing key is not added.
        const Json::Value &stored = entry;
        if (stored.isObject() && stored[key].isInt() && stored[key].asInt() == value) {
            entry["name"] = name.toStdString();
            break;
        }
    }
    QFrequentManager::instance()->save();
}

} // namespace

// Every value other than FrequentSectionApps leads to the folder flow, so an unexpected section
// number still gets a valid layout.
QFlowLayout *QDialogQuickAccess::flowFor(int section) const
{
    return section != FrequentSectionApps ? m_dirFlow : m_appFlow;
}

// Collects the tiles in the order of the layout, which need not be that of m_tiles, where both
// sections are mixed in order of creation. Layout entries that are not tiles are skipped by the
// cast.
QList<QQuickItem *> QDialogQuickAccess::sectionTiles(int section) const
{
    QList<QQuickItem *> list;
    QFlowLayout *flow = flowFor(section);
    for (int i = 0; i < flow->count(); ++i)
        if (auto *tile = qobject_cast<QQuickItem *>(flow->itemAt(i)->widget()))
            list.append(tile);
    return list;
}

// Rebuilds both sections from the store. The rubber band, the remembered tile and a running drag
// are ended first, because they can refer to tiles that are about to leave the layouts.
void QDialogQuickAccess::reloadItems()
{
    endRubberBand();
    m_ctrlTile = nullptr;
    endItemDrag();
    m_appFlow->clear();
    m_dirFlow->clear();
    m_tiles.clear();

    QFrequentManager *store = QFrequentManager::instance();
    // Each index returned becomes the argument of the next request: the walk starts with
    // nextItem(-1), and if that yields index 4, it goes on with nextItem(4). The count taken at
    // the start bounds the loop, and an index of -1 ends it early.
    int value = -1;
    for (int n = store->count(); n > 0; --n) {
        const QFrequentData item = store->nextItem(value);
        if (item.index == -1)
            break;
        addItemTile(item);
        value = item.index;
    }
    // Announced once after the loop, so a long list causes one layout pass instead of one for each
    // tile.
    emit sigUpdateLayout();
}

// Adds the tile for a single new entry without rebuilding the others. An index of -1 in the
// returned record means that no entry was found, and the panel stays as it is.
void QDialogQuickAccess::slotFrequentNewData(int nIndex)
{
    const QFrequentData item = QFrequentManager::instance()->itemByIndex(nIndex);
    if (item.index == -1)
        return;
    addItemTile(item);
    emit sigUpdateLayout();
}

// Qt calls the event filter installed last first. The tile installs itself as its own filter in
// its constructor, so installing the panel here, after construction, lets the panel see each event
// before the tile does.
void QDialogQuickAccess::wireTile(QQuickItem *tile)
{
    tile->installEventFilter(this);
    connect(tile, &QQuickItem::sigClicked, this, &QDialogQuickAccess::slotItemClicked);
    connect(tile, &QQuickItem::sigRenameFile, this, &QDialogQuickAccess::slotItemRenameFile);
}

// Builds the tile from a record and registers it in two places: the flow of its section, which
// positions it, and m_tiles, which the slots check before they act on a tile. removeItemTiles has
// to undo both.
void QDialogQuickAccess::addItemTile(const QFrequentData &data)
{
    // Without a notes program the entry stays in the store but shows no tile.
    if (data.specialType == FrequentSpecialStickyNotes && stickyNotesPath().isEmpty())
        return;
    auto *tile = new QQuickItem(this, data);
    flowFor(data.flowIndex)->insertWidget(tile, -1);
    m_tiles.append(tile);
    wireTile(tile);
    // A child widget created after its parent was shown stays hidden until it is shown explicitly.
    tile->show();
}

// Brings counts, pages and panel size in line with the two flows. With 3 apps and no folders the
// labels read "3 项" and "暂无", the content page is shown, the app stack goes to page 1 and the
// folder stack to page 0. The empty page appears only when both counts are zero.
void QDialogQuickAccess::slotUpdateLayout()
{
    const int apps = m_appFlow->count();
    const int folders = m_dirFlow->count();
    m_appCount->setText(apps ? tr("%1 项").arg(apps) : tr("暂无"));
    m_dirCount->setText(folders ? tr("%1 项").arg(folders) : tr("暂无"));
    if (apps || folders) {
        m_pages->setCurrentIndex(PageContent);
        m_appStack->setCurrentIndex(apps ? 1 : 0);
        m_dirStack->setCurrentIndex(folders ? 1 : 0);
    } else {
        m_pages->setCurrentIndex(PageEmpty);
    }
    m_appFlow->updateMargins();
    m_dirFlow->updateMargins();

    // The height follows the number of items only as long as m_manualSize is unset; otherwise the
    // current size is left alone. The app flow's vertical spacing is used for both sections.
    if (!m_manualSize) {
        const QMargins margins(12, 12, 12, 8);
        const int spacing = m_appFlow->verticalSpacing();
        const int height = quickaccess::automaticContentHeight(
            quickaccess::sectionHeight(apps, margins, spacing),
            quickaccess::sectionHeight(folders, margins, spacing), helper()->titleHeight);
        helper()->resizeContent(quickaccess::kContentWidth, height);
    }
    // Comes after the resize, since a panel that has just grown may reach past the edge of the
    // screen.
    keepOnScreen(this);
    // Only the first pass enters here: it clears both flags and stores the geometry once size and
    // position are settled. Later passes do not save from this method.
    if (m_firstLayoutPending) {
        m_firstLayoutPending = false;
        m_savingSuppressed = false;
        savePanelGeometry();
    }
}

// ---- opening ------------------------------------------------------------------

void QDialogQuickAccess::tell(const QString &text, const QString &detail, const QString &title, int flags)
{
    // An empty detail selects the plain box. In both cases the activation is taken back after the
    // box call has returned.
    if (detail.isEmpty())
        MessageDialog::showMessage(this, text, title, flags, tr("确定"));
    else
        MessageDialog::showMessageDetail(this, text, detail, title, flags, tr("确定"));
    regainActivation();
}

void QDialogQuickAccess::regainActivation()
{
    // A closed box leaves no window active; the panel takes the activation
    // back, so that clicking elsewhere hides it again.
    if (isVisible()) {
        raise();
        activateWindow();
    }
}

// Turns a tile's click into a deferred openItem. The click is ignored while the preview is
// visible. The tile is taken from sender(), which is valid only during the signal call, so it has
// to be read here and not inside the timer's lambda.
void QDialogQuickAccess::slotItemClicked()
{
    if (m_preview && m_preview->isVisible())
        return;
    auto *tile = qobject_cast<QQuickItem *>(sender());
    if (!tile || !m_tiles.contains(tile))
        return;
    // The click arrives inside the tile's own mouse handling; opening may ask
    // a question and remove the tile, so it runs once that handling is over.
    QPointer<QQuickItem> guard(tile);
    // Two checks are needed by the time this runs: the guard is null if the tile was deleted, and
    // m_tiles no longer contains a tile that was removed but still exists. An unpinned panel hides
    // in either case, after any question from openItem has been answered.
    QTimer::singleShot(0, this, [this, guard] {
        if (guard && m_tiles.contains(guard.data()))
            openItem(guard);
        if (!m_pinned)
            hide();
    });
}

// Sends an item to the right way of opening it. Tools are handled first and return; the others are
// told apart by their special type, with FrequentSpecialNone standing for a file or folder.
void QDialogQuickAccess::openItem(QQuickItem *tile)
{
    if (!tile)
        return;
    // A copy, not a reference: opening can show a message box, and the tile that owns the record
    // may be gone before the box is closed.
    const QFrequentData item = tile->itemData();
    if (item.isTool()) {
        // The tool-package manager tells the user what kept a tool from opening.
        IToolHost *host = toolHost();
        QToolPackageManager::instance()->openTool(QToolManager::instance()->toolInfo(item.clientId).id,
                                                  host ? host->mainWindow() : nullptr, tr("快捷访问"));
        return;
    }
    switch (item.specialType) {
    case FrequentSpecialNone: openFileItem(tile, item); break;
    case FrequentSpecialComputer:
        if (shellExecute(computerLocation()) != ShellExecuteOk)
            qCWarning(lcTools, "quick-access panel: the file manager could not be opened");
        break;
    // A program that is not found and one that fails to start lead to the same message, unlike the
    // file manager above, whose failure is only logged.
    case FrequentSpecialControlPanel: {
        const QString program = settingsProgramPath();
        if (program.isEmpty() || shellExecute(program) != ShellExecuteOk)
            tell(tr("无法打开控制面板，请确认系统已安装设置程序。"), QString(), kPanelTitle, kBoxError);
        break;
    }
    case FrequentSpecialStickyNotes: {
        const QString program = stickyNotesPath();
        if (program.isEmpty() || shellExecute(program) != ShellExecuteOk)
            tell(tr("无法打开系统便签，请确认系统已安装便签程序。"), QString(), kPanelTitle, kBoxError);
        break;
    }
    default: break;
    }
}

void QDialogQuickAccess::openFileItem(QQuickItem *tile, const QFrequentData &item)
{
    // The record is translated into the form openFileData takes. Only when that call fails does
    // the rest of the method look for the cause.
    QFileData file;
    file.isDir = item.isDir;
    file.isLink = item.isShortcut;
    file.path = item.path;
    file.linkTarget = item.linkTarget;
    file.icon = item.icon;
    file.baseName = item.name;
    if (openFileData(file))
        return;
    const QFileInfo info(item.path);
    // QFileInfo::exists() follows links and is false for a link whose target is gone. The
    // isSymLink() test keeps such a link out of the "file deleted" question below, because the
    // link itself is still there.
    if (info.exists() || info.isSymLink()) {
        // The code shown is derived from whether the file can be read: readable gives
        // ShellExecuteNoAssociation, unreadable gives ShellExecuteAccessDenied.
        const int code = info.isReadable() ? ShellExecuteNoAssociation : ShellExecuteAccessDenied;
        tell(tr("打开「 %1 」失败。").arg(item.displayName()), tr("错误码：%1").arg(code), kPanelTitle, kBoxError);
        return;
    }
    // The box waits for an answer while events go on being handled, so the tile can disappear in
    // the meantime. The guard is tested again before the removal.
    QPointer<QQuickItem> guard(tile);
    const int answer = MessageDialog::showMessage(
        this, tr("打开「 %1 」失败,原文件已被删除，是否从快捷访问中移除？").arg(item.displayName()), kPanelTitle,
        kBoxErrorTwoButtons, tr("移除"), tr("取消"));
    regainActivation();
    if (answer == ResultYes && guard)
        removeItemTile(guard);
}

// ---- adding -------------------------------------------------------------------

void QDialogQuickAccess::slotDropFiles(QStringList lsFiles)
{
    // Shared by drops and both file dialogs. The kind of the path alone chooses the section,
    // wherever it came from. Refused paths are counted and reported together: of 5 paths with 2 of
    // another kind, 3 go to the store and one box names 2 failures.
    QFrequentManager *store = QFrequentManager::instance();
    int failures = 0;
    for (const QString &path : qAsConst(lsFiles)) {
        switch (quickAccessPathKind(path)) {
        case QuickAccessPathKind::Folder: store->addPathItem(QString(), path, FrequentSectionFolders); break;
        case QuickAccessPathKind::Program: store->addPathItem(QString(), path, FrequentSectionApps); break;
        case QuickAccessPathKind::Other: ++failures; break;
        }
    }
    if (failures > 0)
        tell(tr("%1 个文件添加失败！").arg(failures), tr("只允许添加应用或文件夹。"), kAddTitle, kBoxInformation);
}

// A cancelled dialog returns an empty path. The dialog's second filter admits any file, so the
// choice still goes through slotDropFiles, which refuses what is neither a program nor a folder.
void QDialogQuickAccess::slotBtnAddAppClicked()
{
    const QString path =
        filedialogs::getOpenFileName(this, kAddTitle, desktopFolder(), tr("应用 (*.desktop);;所有文件 (*)"));
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    slotDropFiles({QDir::toNativeSeparators(path)});
    showPanel();
}

void QDialogQuickAccess::slotBtnAddDirClicked()
{
    const QString path = filedialogs::getExistingDirectory(this, kAddTitle, desktopFolder());
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    slotDropFiles({QDir::toNativeSeparators(path)});
    showPanel();
}

// The menus of this panel are created here, so that m_lastMenu refers to the latest one.
FacileMenu *QDialogQuickAccess::newMenu()
{
    auto *menu = new FacileMenu(this);
    m_lastMenu = menu;
    return menu;
}

// Builds the add menu: system items, tools if there are any, then the two file dialogs. Check
// marks show what the store already holds at the moment the menu is built.
void QDialogQuickAccess::slotAddCustomClicked()
{
    QFrequentManager *store = QFrequentManager::instance();
    FacileMenu *menu = newMenu();

    FacileMenu *system = menu->addTextMenu(tr("添加系统项"));
    struct SpecialEntry
    {
        int type;
        int action;
        QString icon;
        QString text;
    };
    QList<SpecialEntry> specials = {
        {FrequentSpecialComputer, ActionAddComputer, QStringLiteral(":/Img/res/icon_computer.svg"), tr("此电脑")},
        {FrequentSpecialControlPanel, ActionAddControlPanel, QStringLiteral(":/Img/res/icon_control.svg"),
         tr("控制面板")},
    };
    // Offered only when a notes program is found, because addItemTile would show no tile for the
    // entry otherwise.
    if (!stickyNotesPath().isEmpty())
        specials.append({FrequentSpecialStickyNotes, ActionAddStickyNotes,
                         QStringLiteral(":/Img/res/icon_sticky_notes.svg"), tr("系统便签")});
    for (const SpecialEntry &entry : qAsConst(specials)) {
        const int action = entry.action;
        // The action number is captured by value, as the loop variable is gone when the user picks
        // an entry. The null tile pointer is intended: adding concerns no existing tile.
        FacileMenuItem *item = system->addAction(QIcon(entry.icon), entry.text, [this, action] {
            emit sigMenuActionClicked(action, QPointer<QQuickItem>());
        });
        item->setCheckable(true);
        item->setState(store->containsSpecialType(entry.type));
    }

    const QList<ToolInfo> tools = QToolManager::instance()->toolList();
    if (!tools.isEmpty()) {
        FacileMenu *toolMenu = menu->addTextMenu(tr("添加急救工具"));
        for (const ToolInfo &tool : tools) {
            const QIcon icon(tintedSvgPixmapSquare(tool.icon, QColor(tool.accentColor), 30));
            FacileMenuItem *item = toolMenu->addAction(icon, tool.name);
            item->setIconSize(QSize(30, 30));
            // The id travels with the menu item as a property, and slotActionAddAdvance reads it
            // back under the same name. One connection on the submenu therefore serves all the
            // tools.
            item->setProperty("clientid", tool.id);
            item->setCheckable(true);
            item->setState(store->containsClientId(tool.id));
        }
        connect(toolMenu, &FacileMenu::signalActionTriggered, this, &QDialogQuickAccess::slotActionAddAdvance);
    }

    menu->addTextAction(tr("添加应用"), [this] { slotBtnAddAppClicked(); });
    menu->addTextAction(tr("添加文件夹"), [this] { slotBtnAddDirClicked(); });
    menu->exec(QCursor::pos());
}

// An item without a numeric "clientid" leaves ok false and is ignored. A tool that is already
// stored is not added a second time, so picking a checked entry changes nothing.
void QDialogQuickAccess::slotActionAddAdvance(FacileMenuItem *pItem)
{
    if (!pItem)
        return;
    bool ok = false;
    const int id = pItem->property("clientid").toInt(&ok);
    QFrequentManager *store = QFrequentManager::instance();
    if (ok && !store->containsClientId(id))
        store->addItem(id, FrequentSpecialNone, pItem->text(), QString(), FrequentSectionApps);
}

// ---- menus and their actions ----------------------------------------------------

void QDialogQuickAccess::slotMenuContext(QQuickItem *pItem)
{
    // A null tile means a click beside the tiles. With 3 tiles selected, such a click or one on a
    // selected tile offers to remove all 3; a click on a fourth, unselected tile clears the
    // selection and gets the menu for that tile alone. With fewer than two selected, a null tile
    // opens the add menu.
    if (!pItem || pItem->isSelected()) {
        QList<QPointer<QQuickItem>> selected;
        for (QQuickItem *tile : qAsConst(m_tiles))
            if (tile->isSelected())
                selected.append(tile);
        if (selected.size() > 1) {
            FacileMenu *menu = newMenu();
            // The selection is captured as guarded pointers, since tiles can be deleted while the
            // menu is open; removeQueuedTiles drops those that were.
            menu->addTextAction(tr("移除（%1项）").arg(selected.size()),
                                [this, selected] { emit sigMenuRemoveItems(selected); });
            menu->exec(QCursor::pos());
            return;
        }
        if (!pItem) {
            slotAddCustomClicked();
            return;
        }
    }
    // From here on the tile is not null, because the block above returns for every null tile.
    if (!pItem->isSelected())
        clearSelection();
    FacileMenu *menu = newMenu();
    const QPointer<QQuickItem> guard(pItem);
    const QList<QPair<int, QString>> entries = {
        {ActionOpen, tr("打开")}, {ActionRename, tr("重命名")}, {ActionRemove, tr("移除")}};
    for (const auto &entry : entries) {
        const int action = entry.first;
        menu->addTextAction(entry.second, [this, action, guard] { emit sigMenuActionClicked(action, guard); });
    }
    menu->setFixedWidth(kTileMenuWidth + 34);
    menu->exec(QCursor::pos());
}

// Carries out the picks of both menus. A null tile passes the first check because the add actions
// bring none; the tile actions test for it themselves. A tile that still exists but has left
// m_tiles stops everything.
void QDialogQuickAccess::slotMenuActionClicked(int nAction, QPointer<QQuickItem> item)
{
    QQuickItem *tile = item.data();
    if (tile && !m_tiles.contains(tile))
        return;
    QFrequentManager *store = QFrequentManager::instance();
    switch (nAction) {
    case ActionOpen:
        if (tile)
            openItem(tile);
        break;
    case ActionRename:
        if (tile)
            tile->setRenaming(true);
        break;
    case ActionRemove:
        if (tile)
            removeItemTile(tile);
        break;
    case ActionAddComputer:
        store->addSpecialItem(FrequentSpecialComputer, tr("此电脑"), FrequentSectionApps);
        break;
    case ActionAddControlPanel:
        store->addSpecialItem(FrequentSpecialControlPanel, tr("控制面板"), FrequentSectionApps);
        break;
    // The path is looked up again, as the notes program may have gone since the menu was built.
    case ActionAddStickyNotes:
        if (!stickyNotesPath().isEmpty())
            store->addSpecialItem(FrequentSpecialStickyNotes, tr("系统便签"), FrequentSectionApps);
        break;
    default: break;
    }
}

// Writes a committed rename to the store; the tile has already changed its own copy.
void QDialogQuickAccess::slotItemRenameFile(QString sNewName)
{
    auto *tile = qobject_cast<QQuickItem *>(sender());
    if (!tile || !m_tiles.contains(tile))
        return;
    const QFrequentData &item = tile->itemData();
    // The order matters: tools are stored with FrequentSpecialNone too, so testing the special
    // type first would send them to the rename by path. Tools are found by client id, files by
    // path, system items by their type.
    if (item.isTool())
        renameFirstEntry("clientid", item.clientId, sNewName);
    else if (item.specialType == FrequentSpecialNone)
        QFrequentManager::instance()->renameItem(item.path, sNewName);
    else
        renameFirstEntry("specialtype", item.specialType, sNewName);
}

// ---- removing -------------------------------------------------------------------

void QDialogQuickAccess::removeItemTile(QQuickItem *tile)
{
    removeItemTiles({tile});
}

// Takes the tiles out of the panel first, then removes their records with a single store call and
// a single layout signal. Tiles not in m_tiles are skipped, which also covers a pointer listed
// twice: its second turn finds it gone.
void QDialogQuickAccess::removeItemTiles(const QList<QQuickItem *> &tiles)
{
    QList<QFrequentData> removed;
    for (QQuickItem *tile : tiles) {
        if (!m_tiles.contains(tile))
            continue;
        // A drag that began on this tile must end before the tile leaves the panel.
        if (tile == m_pressedTile)
            endItemDrag();
        // The record is copied while the tile is still in place, so the store call after the loop
        // needs no tile.
        removed.append(tile->itemData());
        m_tiles.removeOne(tile);
        m_bandStartSelection.remove(tile);
        flowFor(tile->itemData().flowIndex)->removeWidget(tile);
    }
    // Nothing was removed, so neither the store nor the layout has to be touched.
    if (removed.isEmpty())
        return;
    QFrequentManager::instance()->removeItems(removed);
    emit sigUpdateLayout();
}

// Guarded pointers turn null when their tile is deleted; only the survivors are passed on.
void QDialogQuickAccess::removeQueuedTiles(const QList<QPointer<QQuickItem>> &items)
{
    QList<QQuickItem *> alive;
    for (const QPointer<QQuickItem> &item : items)
        if (item)
            alive.append(item);
    removeItemTiles(alive);
}
