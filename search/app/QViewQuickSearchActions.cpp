// What the quick-search view does with a result row: open it, open a web
// search for the query, rename it, and the context menu (the file manager's
// menu of the context-menu host, else the view's own menu of copy, cut,
// copy path and move to trash). Rows of files that vanished are removed.

#include "QViewQuickSearch.h"

#include "QTableViewKxEx.h"
#include "RecycleBin.h"
#include "ResultClipboard.h"
#include "ResultShellMenu.h"
#include "WebSearchDemoModel.h"

#include "widgets/QLineEditKx.h"
#include "widgets/TranslucentWindow.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QWindow>

#include <cmath>

namespace searchapp {

namespace {

// Both values go unchanged into the ShellMenuRequest; the timeout is in milliseconds, so the host
// gets 15 s.
constexpr quint32 kShellMenuFlags = 404; // explore, can rename, item menu, extended verbs
constexpr int kShellMenuTimeoutMs = 15000;

// Rows other than RowBaidu fall through to the Google host, so a further web row would need its
// own case here.
QString webSearchHost(int row)
{
    return row == WebSearchDemoModel::RowBaidu ? QStringLiteral("www.baidu.com")
                                               : QStringLiteral("www.google.com");
}

// Keeps the first occurrence of a path and the order of the input, and drops empty strings: "/a",
// "", "/b", "/a" becomes "/a", "/b". The set is there for the lookup, the list for the order.
QStringList withoutDuplicates(const QStringList &paths)
{
    QStringList unique;
    QSet<QString> seen;
    for (const QString &path : paths) {
        if (!path.isEmpty() && !seen.contains(path)) {
            seen.insert(path);
            unique.append(path);
        }
    }
    return unique;
}

// Compares the absolute parent folders as text, so two spellings of one folder, for instance
// through a symbolic link, count as different. An empty list yields true; the caller has ruled
// that out before it asks.
bool inOneFolder(const QStringList &paths)
{
    QString folder;
    for (const QString &path : paths) {
        const QString parent = QFileInfo(QFileInfo(path).absolutePath()).absoluteFilePath();
        // A null string marks that no path has been looked at yet; the first parent becomes the
        // folder the others are measured against.
        if (folder.isNull())
            folder = parent;
        else if (parent != folder)
            return false;
    }
    return true;
}

} // namespace

// Handles the web rows alone. An index on a local row is ignored here; files are opened through
// onFlatRowDoubleClicked.
void QViewQuickSearch::onFlatRowActivated(int flatIndex)
{
    if (flatIndex >= 0 && flatIndex < m_flatList->webRowCount())
        onWebRowActivated(flatIndex);
}

// Flat indexes count the web rows first, so a local row's model row is the flat index minus the
// web row count: with 2 web rows, flat index 5 is model row 3.
void QViewQuickSearch::onFlatRowDoubleClicked(int flatIndex)
{
    const int web = m_flatList->webRowCount();
    if (flatIndex < 0)
        return;
    if (flatIndex < web) {
        onWebRowActivated(flatIndex);
        return;
    }
    const QString path = m_model.pathForRow(flatIndex - web);
    // fromLocalFile keeps characters such as '#' or '%' in a file name as part of the path, where
    // parsing the name as a URL would give them a meaning.
    if (!path.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

void QViewQuickSearch::onWebRowActivated(int row)
{
    // Takes what stands in the box now, which may be newer than the last query searched, because
    // the debounce may still be running.
    const QString q = m_queryEdit ? m_queryEdit->text().trimmed() : m_currentQuery.trimmed();
    if (q.isEmpty())
        return;
    const QUrl url = WebSearchDemoModel::searchPageUrl(row, q, webSearchHost(row));
    if (url.isValid())
        QDesktopServices::openUrl(url);
}

// The row becomes the active one before its inline editor opens. Web rows and negative indexes are
// refused by the same comparison, since both lie below the web row count.
void QViewQuickSearch::onFlatRowRenameRequested(int flatIndex)
{
    const int web = m_flatList ? m_flatList->webRowCount() : 0;
    if (!m_flatList || flatIndex < web || !m_flatList->localTable())
        return;
    m_flatList->setActiveFlatIndex(flatIndex, true);
    m_flatList->localTable()->beginRename(flatIndex - web);
}

// Decides which files the menu acts on. With rows 2, 5 and 7 selected, a right click on 5 offers
// all three, while a right click on 9 makes row 9 active and offers its own paths.
QStringList QViewQuickSearch::menuPaths(int row, int flatIndex)
{
    QStringList paths = m_model.contextMenuPaths(row);
    QTableViewKx *table = m_flatList->localTable();
    const QModelIndexList selected =
        table->selectionModel() ? table->selectionModel()->selectedRows() : QModelIndexList();
    bool clickedSelected = false;
    for (const QModelIndex &index : selected)
        clickedSelected = clickedSelected || index.row() == row;
    // The selection is used when it has at least two rows, includes the clicked one, and the model
    // has not already supplied several paths for that row.
    if (selected.size() >= 2 && clickedSelected && paths.size() <= 1) {
        QVector<int> rows;
        for (const QModelIndex &index : selected)
            rows.append(index.row());
        paths.clear();
        for (const QString &path : m_model.pathsForRows(rows)) {
            if (!path.isEmpty())
                paths.append(path);
        }
    } else {
        m_flatList->setActiveFlatIndex(flatIndex, false);
        table->setActiveRow(row);
    }
    // Duplicates are removed here so that the caller can compare the number of paths with the
    // number of existing files.
    return withoutDuplicates(paths);
}

// Tries the context-menu host first and falls back to the view's own menu. The verb that comes
// back from the host decides what happens to the rows afterwards.
void QViewQuickSearch::onFlatRowContextMenuRequested(int flatIndex, QPoint globalPos)
{
    const int web = m_flatList->webRowCount();
    if (flatIndex < web)
        return;
    const int row = flatIndex - web;
    const QStringList paths = menuPaths(row, flatIndex);
    QStringList existing;
    for (const QString &path : paths) {
        if (QFileInfo::exists(path))
            existing.append(path);
    }
    // Nothing left to act on. The row is dropped if the model agrees that its file has vanished,
    // and the counts and status line follow; otherwise the list stays as it is.
    if (existing.isEmpty()) {
        if (m_model.dropRowIfVanished(row)) {
            showNotice(tr("文件已不存在，已从索引中移除"));
            updateCategoryCounts();
            refreshResultState();
            updateStatusLine();
        }
        return;
    }
    QWidget *owner = window();
    if (!owner)
        return;
    const bool noneVanished = existing.size() == paths.size();
    // Starts as the "host not shown" value, so a selection that skips the host below goes straight
    // to the view's own menu.
    int result = -2;
    QString verb;
    // The host is asked only for files of one folder with none missing. If one of three selected
    // files has vanished, the view's own menu opens for the remaining two.
    if (inOneFolder(existing) && noneVanished) {
        // Qt positions are in device-independent pixels and the request wants physical ones: at a
        // scale of 1.5, (101, 200) becomes (152, 300). Without a native window the scale is taken
        // as 1.
        const qreal scale = owner->windowHandle() ? owner->windowHandle()->devicePixelRatio() : 1.0;
        ShellMenuRequest request;
        request.paths = existing;
        request.owner = owner;
        request.physicalPos =
            QPoint(int(std::lround(globalPos.x() * scale)), int(std::lround(globalPos.y() * scale)));
        request.flags = kShellMenuFlags;
        request.openPath = existing.first();
        request.timeoutMs = kShellMenuTimeoutMs;
        result = execShellMenu(request, &verb);
    }
    if (result == -2) {
        // The host could not show its menu: the view's own menu serves any
        // selection, a single file too.
        QPointer<QViewQuickSearch> alive(this);
        const FallbackAction action = execFallbackMenu(globalPos);
        if (alive)
            runFallbackAction(action, existing);
        return;
    }
    // Renaming is done by the view's inline editor; other verbs go to handleShellVerb, which
    // ignores an empty one.
    if (verb.compare(QStringLiteral("rename"), Qt::CaseInsensitive) == 0)
        onFlatRowRenameRequested(flatIndex);
    else
        handleShellVerb(existing, verb);
}

QViewQuickSearch::FallbackAction QViewQuickSearch::execFallbackMenu(const QPoint &globalPos)
{
    QMenu menu;
    menu.setObjectName(QStringLiteral("QuickSearchFallbackMenu"));
    TranslucentWindow::attach(&menu, TranslucentWindow::roundedPanel(QMargins(), 8));
    menu.setWindowFlags(menu.windowFlags() | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    menu.setStyleSheet(QStringLiteral(
        "QMenu{background:#FFFFFF;border:1px solid #E8EAEF;border-radius:8px;padding:6px 0px;}"
        "QMenu::item{color:#1A1E2E;font-size:13px;padding:7px 28px 7px 16px;margin:0px 6px;border-radius:6px;}"
        "QMenu::item:selected{background:#EEF2FF;color:#4A6CF7;}"
        "QMenu::separator{height:1px;background:#EEEEEE;margin:4px 12px;}"));
    QAction *copy = menu.addAction(tr("复制"));
    QAction *cut = menu.addAction(tr("剪切"));
    QAction *copyPath = menu.addAction(tr("复制路径"));
    menu.addSeparator();
    QAction *remove = menu.addAction(tr("删除"));
    // exec runs its own event loop until the menu closes, so the view can be destroyed meanwhile;
    // that is why the caller holds a QPointer. A dismissed menu returns null.
    QAction *chosen = menu.exec(globalPos);
    if (!chosen)
        return FallbackAction::None;
    if (chosen == copy)
        return FallbackAction::Copy;
    if (chosen == cut)
        return FallbackAction::Cut;
    if (chosen == copyPath)
        return FallbackAction::CopyPath;
    return chosen == remove ? FallbackAction::Delete : FallbackAction::None;
}

void QViewQuickSearch::runFallbackAction(FallbackAction action, const QStringList &paths)
{
    switch (action) {
    case FallbackAction::Copy: copyFilesToClipboard(paths, false); break;
    case FallbackAction::Cut: copyFilesToClipboard(paths, true); break;
    case FallbackAction::CopyPath: copyPathsToClipboard(paths); break;
    case FallbackAction::Delete: {
        QStringList native;
        for (const QString &path : paths)
            native.append(QDir::toNativeSeparators(path));
        // moveToRecycleBin is given this view, which may be gone by the time the call returns; the
        // rows are touched only if it still exists.
        QPointer<QViewQuickSearch> alive(this);
        moveToRecycleBin(native, this);
        if (alive)
            handleShellVerb(paths, QStringLiteral("delete"));
        break;
    }
    case FallbackAction::None: break;
    }
}

// Brings the list in line with the disk after a delete. The verb is no proof that files went away,
// so each path is checked again: if 3 files were to be deleted and 1 remains, 2 rows are removed.
void QViewQuickSearch::handleShellVerb(const QStringList &paths, const QString &verb)
{
    if (paths.isEmpty() || verb.isEmpty())
        return;
    // Case is ignored, so "Delete" and "delete" are treated alike.
    const QString lower = verb.toLower();
    if (lower != QLatin1String("delete") && lower != QLatin1String("recycle"))
        return;
    QStringList missing;
    for (const QString &path : paths) {
        if (!QFileInfo::exists(path))
            missing.append(path);
    }
    // When no file is missing, or the model had no row to remove, the counts and the layout are
    // left alone.
    if (missing.isEmpty() || !m_model.removePaths(missing))
        return;
    updateCategoryCounts();
    refreshResultState();
    updateListBusy();
    refreshFlatList();
}

} // namespace searchapp
