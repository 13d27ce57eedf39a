/*
 * Turns file paths dropped onto a card into a copy or move task, or into a refusal with a tip.
 * dropFilesAtCursor picks the destination from the card's type and the row under the cursor;
 * dropFiles and dropIntoCustom check the items, settle copy or move and hand over to
 * startMoveTask. The task's reply ends in a callback to the card or a dirty mark on the custom
 * root. For desktop drops, m_claimedPaths is filled before the task starts and corrected once the
 * final paths are known. Folder comparisons work because both sides went through normalizeDirPath.
 */
#include "cards/QCardDropHandler.h"
#include "cards/CardsLog.h"

#include "cards/QCardContext.h"
#include "core/QDeskSettingManger.h"
#include "core/QFileData.h"

#include "cards/views/DesktopFileRow.h"
#include "cards/views/DesktopFileView.h"
#include "core/CardTypes.h"
#include "core/Tasks/QTaskMoveFiles.h"
#include "desktop/monitor/CustomRootMonitorService.h"
#include "desktop/monitor/QDesktopManager.h"
#include "platform/base/mounts.h"
#include "platform/base/userfolders.h"
#include "platform/keystate.h"
#include "widgets/tips/QTooltipsEx.h"

#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>

namespace {

constexpr int kDropTipMs = 3000;

const char kInvalidTargetTip[] = "目标文件夹无效或不可用，无法放入文件";
const char kWrongKindTip[] = "只能放入本分区支持的文件类型";
const char kNoDesktopTip[] = "桌面路径无效，无法放入文件";
const char kNoOrganizeDirTip[] = "整理目录无效或不可用，无法放入文件";
const char kFilteredTip[] = "已放入整理目录；部分文件可能因筛选规则不在分区中显示";
const char kMoveFailedTip[] = "部分文件未能移动，请检查文件是否仍在或是否有权限";
const char kCopyFailedTip[] = "部分文件未能复制，请检查磁盘空间或是否有权限";

QString hintText(bool copy, const QString &name)
{
    return QCardDropHandler::dropTipText(copy ? QStringLiteral("复制到") : QStringLiteral("移动到"), name,
                                         QString());
}

// The paths that are not the target itself (a folder is not dropped into
// itself), in native form.
QStringList sourcesOtherThan(const QStringList &paths, const QString &target)
{
    QStringList out;
    for (const QString &p : paths) {
        const QString native = QDir::toNativeSeparators(p);
        // Both sides are normalised for the comparison, but the path is kept in its native,
        // unnormalised form for the task.
        if (!native.isEmpty() && normalizeDirPath(native) != normalizeDirPath(target))
            out.append(native);
    }
    return out;
}

// The parent is normalised so that it can be compared with == against desktopFolder() and
// organizeFolder().
QString parentFolderOf(const QString &path)
{
    return normalizeDirPath(QFileInfo(path).absolutePath());
}

} // namespace

// The card, window, settings and claimed set are held by reference and must outlive the handler.
// The callbacks are called without a null test, so both have to be set.
QCardDropHandler::QCardDropHandler(QCardContext &card, QWidget &window, const QDeskSettingManger &settings,
                                   QSet<QString> &claimedPaths, Callbacks callbacks)
    : m_card(card)
    , m_window(window)
    , m_settings(settings)
    , m_claimedPaths(claimedPaths)
    , m_callbacks(std::move(callbacks))
{}

QString QCardDropHandler::dropTipText(const QString &before, const QString &name, const QString &after)
{
    // The three-argument arg() fills the places in one pass, so a file name that contains "%3" is
    // not expanded again. The name alone is escaped; the other two parts go in as rich text.
    return QStringLiteral("<p style='color:#2C3039;font-size:12px;'>%1“<span "
                          "style='color:#2879FF;font-size:12px;'>%2</span>”%3</p>")
        .arg(before, name.toHtmlEscaped(), after);
}

bool QCardDropHandler::isBuiltinDropType() const
{
    const int type = m_card.cardType();
    return type == CardFilterApps || type == CardFilterFolders || type == CardFilterFiles
           || type == CardFilterDocuments;
}

QString QCardDropHandler::desktopFolder()
{
    const QString desktop = platform::userFolder(platform::UserFolder::Desktop);
    // An empty path is passed on as empty instead of being normalised, because callers test
    // isEmpty() to detect a missing desktop.
    return desktop.isEmpty() ? QString() : normalizeDirPath(desktop);
}

QString QCardDropHandler::organizeFolder() const
{
    if (m_card.cardType() != CardFilterCustom)
        return QString();
    // A setting made of blanks counts as unset after trimming, which makes dropIntoCustom refuse
    // and customDropHintText stay silent.
    const QString dir = m_settings.customs().organizeDir.trimmed();
    return dir.isEmpty() ? QString() : normalizeDirPath(dir);
}

QString QCardDropHandler::rowFolder(const DesktopFileRow *row)
{
    if (!row)
        return QString();
    const QFileData &item = row->fileData();
    // A link whose target is not known falls back to its own path. A null row gives an empty
    // string, which dropFiles and dropIntoCustom read as "no folder row, use the card's own
    // folder".
    const QString folder = item.isLink && !item.linkTarget.isEmpty() ? item.linkTarget : item.path;
    return QDir::toNativeSeparators(folder);
}

DesktopFileRow *QCardDropHandler::folderRowAt(const QPoint &contentPos) const
{
    if (!m_card.listView() || !m_card.listView()->isVisible())
        return nullptr;
    // The scroll offset is taken off again to get back to card coordinates: with a scroll of 120,
    // content y 170 is card y 50.
    const int scroll =
        m_card.listView()->verticalScrollBar() ? m_card.listView()->verticalScrollBar()->value() : 0;
    const QPoint global = m_window.mapToGlobal(contentPos - QPoint(0, scroll));
    DesktopFileRow *row = m_card.listView()->rowAtGlobalPos(global);
    if (!row || !row->isOrdinary() || row->fileData().isSpecial || !row->fileData().isDir)
        return nullptr;
    return row;
}

bool QCardDropHandler::decideCopy(const QStringList &paths, const QString &targetFolder)
{
    // Ctrl is tested first, so with both keys down the drop copies. The keys are read at the
    // moment of the call, so a hint and the later drop can differ.
    if (platform::isControlKeyDown())
        return true;
    if (platform::isShiftKeyDown())
        return false;
    // An id of 0 means the file system could not be told, and that leads to copying, which leaves
    // the sources in place.
    const quint64 target = platform::fileSystemIdOf(QDir::fromNativeSeparators(targetFolder));
    if (target == 0)
        return true;
    // One decision covers the whole batch. With a target id of 5, sources on 5 and 5 are moved,
    // while sources on 5 and 7 are both copied.
    for (const QString &p : paths) {
        const quint64 source = platform::fileSystemIdOf(QDir::fromNativeSeparators(p));
        if (source == 0 || source != target)
            return true;
    }
    return false;
}

bool QCardDropHandler::dropFilesAtCursor(const QStringList &paths)
{
    if (m_card.isTornDown() || paths.isEmpty())
        return false;
    const int type = m_card.cardType();
    if (type == CardFilterUncollected) {
        // The uncategorised card shows desktop items: files dropped on it go
        // onto the desktop, copied or moved by the rule like every card's.
        const QString desktop = desktopFolder();
        if (desktop.isEmpty() || !QFileInfo(desktop).isDir()) {
            showDropTip(QString::fromUtf8(kNoDesktopTip));
            // True although nothing was transferred: the card has answered the drop with a tip,
            // and the caller must not process it further.
            return true;
        }
        const QStringList sources = sourcesOtherThan(paths, desktop);
        if (sources.isEmpty())
            return true;
        // With no completion function, startMoveTask asks the card to refresh its listing when the
        // task ends.
        startMoveTask(decideCopy(sources, desktop), sources, desktop, {});
        return true;
    }
    // Other card types leave the drop to the caller.
    if (!isBuiltinDropType() && type != CardFilterCustom)
        return false;
    const int scroll = m_card.listView() && m_card.listView()->verticalScrollBar()
                           ? m_card.listView()->verticalScrollBar()->value()
                           : 0;
    // folderRowAt expects content coordinates and subtracts the scroll value, so it is added here
    // first. Leaving out either half would pick the wrong row in a scrolled view.
    const DesktopFileRow *row = folderRowAt(m_window.mapFromGlobal(QCursor::pos()) + QPoint(0, scroll));
    const QString target = rowFolder(row);
    if (type == CardFilterCustom)
        dropIntoCustom(paths, target, DropDecide);
    else
        dropFiles(paths, target, DropDecide);
    // The card took the drop, also when it refused it with a tip: the files
    // must not land on the desktop instead.
    return true;
}

void QCardDropHandler::startMoveTask(bool copy, const QStringList &sources, const QString &target,
                                     const std::function<void(const QStringList &placed)> &done)
{
    auto *task = new QTaskMoveFiles(copy, sources, target);
    // The window is the connection's context: the reply goes with the card.
    const QPointer<QWidget> window(&m_window);
    // The connection is made before the task starts so that a quick finish cannot be missed.
    QObject::connect(task, &QTaskMoveFiles::sigMoveFinished, &m_window,
                     [this, window, copy, target, done](bool failed, const QStringList &placed) {
                         // The card may have been torn down while the files were moving; its
                         // callbacks and tips must not be used then.
                         if (!window || m_card.isTornDown())
                             return;
                         if (failed) {
                             qCWarning(lcCards) << (copy ? "copying" : "moving") << "into" << target
                                                << "left items behind; placed:" << placed;
                             showDropTip(QString::fromUtf8(copy ? kCopyFailedTip : kMoveFailedTip));
                         }
                         // This also runs after a failure, since some of the items may have
                         // arrived; `placed` tells the completion function which.
                         if (done)
                             done(placed);
                         else
                             m_callbacks.refreshListing();
                     });
    task->start(QThread::InheritPriority);
}

// An invalid target shows a tip, but a source list that ends up empty, such as a folder dropped
// onto itself, returns false silently.
bool QCardDropHandler::takeDropSources(const QStringList &paths, const QString &target, QStringList *sources)
{
    if (!QFileInfo(target).isDir()) {
        showDropTip(QString::fromUtf8(kInvalidTargetTip));
        return false;
    }
    *sources = sourcesOtherThan(paths, target);
    return !sources->isEmpty();
}

bool QCardDropHandler::dropFiles(const QStringList &paths, const QString &targetFolder, int mode)
{
    if (m_card.isTornDown() || !isBuiltinDropType() || paths.isEmpty())
        return false;
    if (!targetFolder.isEmpty()) {
        const QString target = QDir::toNativeSeparators(targetFolder);
        QStringList sources;
        if (!takeDropSources(paths, target, &sources))
            return false;
        // DropCopy (1) copies and DropMove (0) moves without asking; DropDecide (-1) goes through
        // decideCopy.
        const bool copy = mode > 0 || (mode < 0 && decideCopy(sources, target));
        startMoveTask(copy, sources, target, {});
        return true;
    }

    // The whole drop is checked before anything is claimed or moved, so one item that does not
    // belong refuses all of them. The isSymLink() test admits dangling links, for which exists()
    // is false.
    for (const QString &p : paths) {
        const QFileInfo info(QDir::toNativeSeparators(p));
        QFileData item;
        if (!(info.exists() || info.isSymLink()) || !fileDataForEntry(info, &item)
            || !m_card.belongsToCard(item)) {
            showDropTip(QString::fromUtf8(kWrongKindTip));
            return false;
        }
    }
    const QString desktop = desktopFolder();
    if (desktop.isEmpty() || !QFileInfo(desktop).isDir()) {
        showDropTip(QString::fromUtf8(kNoDesktopTip));
        return false;
    }
    QStringList toMove;
    QStringList stayed;   // already on the desktop: the final path is the item's own
    QStringList expected; // free names on the desktop the moved items will take
    for (const QString &p : paths) {
        const QString native = QDir::toNativeSeparators(p);
        // Moving an item into the folder it is already in would make its own name look taken, so
        // it is claimed and reported without a transfer.
        if (parentFolderOf(native) == desktop) {
            stayed.append(native);
            continue;
        }
        toMove.append(native);
        const QString final = QDir(desktop).filePath(QFileInfo(native).fileName());
        // A taken name stays with the item that has it; the dropped item
        // gets a free name of its own, claimed once it is known.
        if (!QFileInfo::exists(final) && !QFileInfo(final).isSymLink())
            expected.append(final);
    }
    // Listings that arrive before the move completes keep the rows here.
    for (const QString &f : qAsConst(stayed) + expected)
        m_claimedPaths.insert(f);
    // No task is needed when everything was on the desktop already, so the card takes the items in
    // at once.
    if (toMove.isEmpty()) {
        m_callbacks.addDroppedItems(stayed);
        return true;
    }
    const bool copy = mode > 0 || (mode < 0 && decideCopy(toMove, desktop));
    // Dropping a.txt on a desktop without that name claims Desktop/a.txt in advance. If the item
    // fails, or arrives as "a (2).txt" because the name was taken meanwhile, the early claim is
    // withdrawn and the card receives the paths that did arrive.
    startMoveTask(copy, toMove, desktop, [this, stayed, expected](const QStringList &placed) {
        QStringList arrived = stayed;
        for (const QString &p : placed)
            arrived.append(QDir::toNativeSeparators(p));
        for (const QString &f : expected) {
            if (!arrived.contains(f))
                m_claimedPaths.remove(f);
        }
        m_callbacks.addDroppedItems(arrived);
    });
    return true;
}

bool QCardDropHandler::dropIntoCustom(const QStringList &paths, const QString &targetFolder, int mode)
{
    if (m_card.isTornDown() || paths.isEmpty())
        return false;
    const QString organize = organizeFolder();
    if (organize.isEmpty() || !QFileInfo(organize).isDir()) {
        showDropTip(QString::fromUtf8(kNoOrganizeDirTip));
        return false;
    }
    const QString target = QDir::toNativeSeparators(targetFolder.isEmpty() ? organize : targetFolder);
    QStringList sources;
    if (!takeDropSources(paths, target, &sources))
        return false;
    // Counts the items the card's filter would not show, judged by a description of each file as
    // it will be in the target folder, because nothing has been moved yet.
    int hidden = 0;
    for (const QString &s : sources) {
        const QFileInfo info(s);
        QFileData after;
        after.isDir = info.isDir();
        // The suffix test ignores case, so "Tool.LNK" counts as a link just as a symbolic link
        // does.
        after.isLink = info.isSymLink() || info.suffix().compare(QLatin1String("lnk"), Qt::CaseInsensitive) == 0;
        after.path = QDir(target).filePath(info.fileName());
        after.baseName = info.fileName();
        after.suffix = info.suffix();
        if (after.isLink)
            after.linkTarget = s;
        if (!m_card.belongsToCard(after))
            ++hidden;
    }
    const bool copy = mode > 0 || (mode < 0 && decideCopy(sources, target));
    // The card type is read when the transfer ends. A custom card has its root marked dirty, also
    // when the files went into a subfolder; any other type refreshes the desktop listing.
    startMoveTask(copy, sources, target, [this, organize](const QStringList &) {
        if (m_card.cardType() == CardFilterCustom)
            QDesktopManager::instance()->customRootMonitor()->markRootDirty(organize);
        else
            m_callbacks.refreshListing();
    });
    // A drop into a folder row names that folder, since the items will not appear in the card
    // itself; the filter tip applies to the organise folder alone.
    if (normalizeDirPath(target) != organize) {
        const QString name = QFileInfo(normalizeDirPath(target)).fileName();
        showDropTip((copy ? QStringLiteral("已复制到「%1」") : QStringLiteral("已移动到「%1」")).arg(name));
    } else if (hidden > 0) {
        showDropTip(QString::fromUtf8(kFilteredTip));
    }
    return true;
}

QString QCardDropHandler::dropHintText(const QStringList &paths) const
{
    if (!isBuiltinDropType() || paths.isEmpty())
        return QString();
    bool allHere = true;
    for (const QString &p : paths) {
        const QFileInfo info(p);
        QFileData item;
        // A single item the card would refuse suppresses the hint, matching the all-or-nothing
        // check in dropFiles.
        if (!(info.exists() || info.isSymLink()) || !fileDataForEntry(info, &item) || !m_card.belongsToCard(item))
            return QString();
        if (!m_card.rowForPath(item.path))
            allHere = false;
    }
    // Items that all have a row here already would not change the card, so no hint is given.
    if (allHere)
        return QString();
    return hintText(decideCopy(paths, desktopFolder()), m_settings.title());
}

QString QCardDropHandler::customDropHintText(const QStringList &paths) const
{
    const QString organize = organizeFolder();
    if (organize.isEmpty() || paths.isEmpty())
        return QString();
    for (const QString &p : paths) {
        // One path from outside the organise folder is enough for a hint, but copy or move is
        // decided over all the paths.
        if (parentFolderOf(p) != organize)
            return hintText(decideCopy(paths, organize), m_settings.title());
    }
    return QString();
}

QString QCardDropHandler::cardHintText(const QStringList &paths) const
{
    if (m_card.cardType() == CardFilterCustom)
        return customDropHintText(paths);
    return dropHintText(paths);
}

void QCardDropHandler::showDropTip(const QString &text)
{
    if (text.isEmpty() || m_card.isTornDown())
        return;
    const QSize size = QTooltipsEx::measureText(2, text);
    const QPoint centre = m_window.mapToGlobal(m_window.rect().center());
    const QScreen *screen = QGuiApplication::primaryScreen();
    QRect area = screen ? screen->availableGeometry() : QRect();
    if (!area.isValid() && screen)
        area = screen->geometry();
    int x = centre.x() - size.width() / 2;
    int y = centre.y() - size.height() / 2;
    if (area.isValid()) {
        // QRect::right() is the last pixel inside, hence the + 1: on an area of 0 to 1919 a tip
        // 200 wide starts at 1720 at most. The outer max wins when the tip is larger than the
        // area, which keeps its left and top edges visible.
        x = std::max(area.left(), std::min(x, area.right() - size.width() + 1));
        y = std::max(area.top(), std::min(y, area.bottom() - size.height() + 1));
    }
    QTooltipsEx::showText(text, QPoint(x, y), QMargins(), kDropTipMs, 2);
}
