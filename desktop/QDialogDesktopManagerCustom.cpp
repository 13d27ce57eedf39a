// The host's custom partitions: creating one through the new-partition
// dialog, editing its rules, deleting it, and keeping its place inside the
// work area.
#include "desktop/QDialogDesktopManager.h"
#include "desktop/monitor/DesktopLog.h"

#include "cards/QDialogDesktopCard.h"
#include "cards/views/QCardTitleBar.h"
#include "core/QDeskSettingManger.h"
#include "core/QFileData.h"
#include "core/QLogWorker.h"
#include "core/QSettingManager.h"
#include "core/SystemUtils.h"
#include "desktop/QDialogNewCard.h"
#include "desktop/monitor/CustomRootMonitorService.h"
#include "desktop/monitor/QDesktopManager.h"
#include "widgets/frameless/MessageDialog.h"
#include "widgets/frameless/QFramelessWindowHelper.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

constexpr int kShadow = 16;
constexpr int kAnchorOffset = 40;
constexpr int kQuestionFlags = 0x24;
constexpr int kAnswerFirstButton = 6;
constexpr int kEventCreateDialog = 102010;
constexpr int kEventEditDialog = 102011;

} // namespace

// Raises each side on its own, so a size that is too narrow but tall enough keeps its height.
QSize QDialogDesktopManager::atLeastCardMinimum(const QSize &size)
{
    return QSize(std::max(size.width(), kCardMinWidth), std::max(size.height(), kCardMinHeight));
}

// Moves pos by the least amount that keeps the card, shadow allowance included, inside the work
// area. The size is raised to the card minimum first, so callers may pass a smaller one. Without a
// valid work area, or when the card does not fit at all, pos comes back unchanged; callers cannot
// take the result as being inside.
QPoint QDialogDesktopManager::clampCardPosToWorkArea(const QPoint &pos, const QSize &size) const
{
    const QSize window = atLeastCardMinimum(size) + QSize(kShadow, kShadow);
    const QRect work = workAreaRelativeToScreen();
    if (!work.isValid())
        return pos;
    // A work area of 1920 by 1040 at the origin leaves x from 20 to 1899 and y from 20 to 1019.
    QRect a = work.adjusted(20, 20, -20, -20);
    const auto fits = [&window](const QRect &r) { return r.width() >= window.width() && r.height() >= window.height(); };
    // A card too large for the 20 pixel margin gets a second chance with a margin of one pixel.
    if (!fits(a))
        a = work.adjusted(1, 1, -1, -1);
    if (!fits(a))
        return pos;
    // QRect::right() is the last pixel inside, hence the + 1. With a from 20 to 1899 and a window
    // 316 wide, x is held between 20 and 1584: 1800 becomes 1584 and -50 becomes 20. The fit test
    // above keeps the upper bound from falling below the lower one.
    return QPoint(std::max(a.left(), std::min(pos.x(), a.right() - window.width() + 1)),
                  std::max(a.top(), std::min(pos.y(), a.bottom() - window.height() + 1)));
}

// The argument must already have gone through normalizeDirPath(), since only the stored folders
// are normalised here. An empty folder matches nothing. The card passed as ignore is left out;
// with nullptr all custom cards count.
bool QDialogDesktopManager::hasOtherCustomCardForDir(const QString &normalizedDir, QDialogSkinBase *ignore) const
{
    if (normalizedDir.isEmpty())
        return false;
    for (QDialogSkinBase *base : cards()) {
        auto *card = qobject_cast<QDialogDesktopCard *>(base);
        if (!card || card == ignore || card->cardType() != CardFilterCustom)
            continue;
        if (normalizeDirPath(card->deskSettings().customs().organizeDir) == normalizedDir)
            return true;
    }
    return false;
}

// Runs the dialog, asks again if another partition shows the same folder, derives size and place
// from the anchor and leaves the writing to createCustomCardFiles(). Leaving at either question
// writes nothing. If a dialog is already open it is brought forward instead of opening a second
// one.
void QDialogDesktopManager::createCustomCard(QDialogSkinBase *anchor, const QString &folder)
{
    if (QDialogNewCard *open = QDialogNewCard::findOpenDialog()) {
        // Without a folder the open dialog keeps whatever the user has chosen in it so far.
        if (!folder.isEmpty()) {
            open->setKeepOnTop(true);
            open->setOrganizeDir(folder);
        }
        open->bringToFront();
        return;
    }
    QLogWorker::logEvent(kEventCreateDialog, QStringLiteral("打开自定义分区弹窗"));
    // exec() runs an event loop in which the anchor card can be deleted. The guard is then null
    // and the place is searched as if no anchor had been given.
    QPointer<QDialogSkinBase> anchorGuard(anchor);
    QCustomsData rules;
    QString title;
    {
        // The dialog lives only in this block. Its values are copied out, and it is gone before
        // the question below is shown.
        QDialogNewCard dialog;
        dialog.setMode(QDialogNewCard::ModeCreate, QString());
        if (!folder.isEmpty()) {
            dialog.setKeepOnTop(true);
            dialog.setOrganizeDir(folder);
        }
        if (dialog.exec() != QDialogEx::ResultOk)
            return;
        rules = dialog.customs();
        title = dialog.partitionName();
    }
    rules.organizeDir = normalizeDirPath(rules.organizeDir);
    // Two partitions on one folder are allowed, so this only asks; any answer other than the first
    // button gives up the creation.
    if (hasOtherCustomCardForDir(rules.organizeDir, nullptr)
        && MessageDialog::showMessage(this,
                                      tr("已有分区指向同一整理目录，继续创建将有两个分区显示相同目录中的内容，但各自按"
                                         "自己的过滤规则筛选，是否继续？"),
                                      tr("新建分区"), kQuestionFlags, tr("继续"), tr("取消"))
               != kAnswerFirstButton)
        return;

    QSize size(kCardMinWidth, kCardMinHeight);
    QPoint pos;
    if (anchorGuard) {
        const QRect g = anchorGuard->geometry();
        size = atLeastCardMinimum(anchorGuard->helper() ? anchorGuard->helper()->contentSize() : g.size());
        int offset = kAnchorOffset;
        const QRect work = workAreaRelativeToScreen();
        const QRect inset = work.adjusted(20, 20, -20, -20);
        // The sum is the right edge a card as wide as the anchor would have after moving 40 to the
        // right. For an anchor 300 wide and an inset ending at 1899, x 1500 gives 1839 and the
        // offset stays 40; x 1600 gives 1939, so the offset becomes -340 and the card goes to
        // 1260, ending 40 pixels left of the anchor.
        if (work.isValid() && inset.isValid() && g.x() + g.width() + 39 > inset.right())
            offset = -kAnchorOffset - g.width();
        pos = clampCardPosToWorkArea(QPoint(g.x() + offset, g.y()), size);
    } else {
        pos = findFreeCardRect(size, nullptr).topLeft();
    }
    // The place computed above may lie over another card, which would hide
    // it: the nearest free place of the same size instead.
    pos = nearestFreeCardPos(clampCardPosToWorkArea(pos, size), size);
    createCustomCardFiles(rules, title, size, pos);
}

// Saves the ini file, then registers it, then opens the window, which is made from that file. If
// saving fails nothing is registered and nullptr is returned. The json file is only named here,
// not created.
QDialogDesktopCard *QDialogDesktopManager::createCustomCardFiles(const QCustomsData &rules, const QString &title,
                                                                 const QSize &size, const QPoint &pos)
{
    const QString dir = QSettingManager::desktopCacheDir();
    // Two partitions made within one millisecond still get two files.
    qint64 ms = QDateTime::currentMSecsSinceEpoch();
    // If desktop_custom_1000.ini exists, 1001 is tried next. Only the ini name is tested; the json
    // file takes the same number.
    while (QFileInfo::exists(dir + QStringLiteral("desktop_custom_%1.ini").arg(ms)))
        ++ms;
    const QString ini = dir + QStringLiteral("desktop_custom_%1.ini").arg(ms);
    const QString json = dir + QStringLiteral("desktop_custom_%1.json").arg(ms);
    const QSize stored = atLeastCardMinimum(size);
    {
        // The block ends this settings object before addCardWindow() is given the same file.
        QDeskSettingManger s(ini);
        s.setTitle(title);
        s.setFilterType(CardFilterCustom);
        s.setCustoms(rules);
        s.setSize(stored);
        s.setPos(clampCardPosToWorkArea(pos, stored));
        s.setExpanded(true);
        s.setFixed(false);
        s.setJsonPath(json);
        QString error;
        if (!s.save(&error)) {
            qCWarning(lcDesktop) << "could not write the new partition file:" << error;
            return nullptr;
        }
    }
    QSettingManager::instance()->addCard(ini);
    QDialogDesktopCard *card = addCardWindow(ini);
    wireUncategorisedCard();
    qCDebug(lcDesktop) << "custom partition created:" << ini;
    return card;
}

// Does nothing for cards that are not custom. An open dialog is only brought forward; it does not
// switch to this card.
void QDialogDesktopManager::editCustomCard(QDialogSkinBase *base)
{
    auto *card = qobject_cast<QDialogDesktopCard *>(base);
    if (!card || card->cardType() != CardFilterCustom)
        return;
    if (QDialogNewCard *open = QDialogNewCard::findOpenDialog()) {
        open->bringToFront();
        return;
    }
    QLogWorker::logEvent(kEventEditDialog, QStringLiteral("编辑自定义分区弹窗"));
    // Copied before the dialog runs, because the card may be deleted meanwhile.
    // applyCustomCardEdit() looks the card up again by this path, which also covers a card lost
    // during the question below.
    const QString path = card->deskSettings().path();
    QPointer<QDialogDesktopCard> guard(card);
    QCustomsData rules;
    QString title;
    {
        QDialogNewCard dialog;
        dialog.setMode(QDialogNewCard::ModeEdit, path);
        if (dialog.exec() != QDialogEx::ResultOk)
            return;
        rules = dialog.customs();
        title = dialog.partitionName();
    }
    if (!guard)
        return;
    // The edited card is passed as the one to ignore; otherwise saving with an unchanged folder
    // would ask every time.
    if (hasOtherCustomCardForDir(normalizeDirPath(rules.organizeDir), guard)
        && MessageDialog::showMessage(this,
                                      tr("已有其它分区指向同一整理目录，保存后各分区会按各自的过滤规则显示该目录中的内"
                                         "容，是否继续？"),
                                      tr("编辑分区"), kQuestionFlags, tr("继续"), tr("取消"))
               != kAnswerFirstButton)
        return;
    applyCustomCardEdit(path, rules, title);
}

// Returns false and changes nothing if no hosted card uses exactly this file path, or if that card
// is not custom.
bool QDialogDesktopManager::applyCustomCardEdit(const QString &iniPath, const QCustomsData &rules,
                                                const QString &title)
{
    QDialogDesktopCard *card = nullptr;
    for (QDialogSkinBase *base : cards()) {
        auto *c = qobject_cast<QDialogDesktopCard *>(base);
        if (c && c->deskSettings().path() == iniPath) {
            card = c;
            break;
        }
    }
    if (!card || card->cardType() != CardFilterCustom)
        return false;
    QDeskSettingManger &s = card->deskSettings();
    // Folder names are case-sensitive here: a folder written in another
    // case is another folder, watched anew.
    const bool folderChanged = normalizeDirPath(s.customs().organizeDir) != normalizeDirPath(rules.organizeDir);
    // The watch is stopped while the settings still hold the old folder and started again once
    // they hold the new one; keep this order.
    if (folderChanged)
        card->stopCustomRootMonitor();
    s.setTitle(title);
    s.setCustoms(rules);
    s.sync();
    card->titleBar()->setTitle(title);
    if (folderChanged) {
        card->startCustomRootMonitor();
    } else if (CustomRootMonitorService *monitor = QDesktopManager::instance()->customRootMonitor()) {
        // The folder is the same but its filters may differ, so the watch goes on and the folder
        // is just marked dirty.
        monitor->markRootDirty(rules.organizeDir);
    }
    return true;
}

void QDialogDesktopManager::deleteCustomCard(QDialogSkinBase *base)
{
    auto *card = qobject_cast<QDialogDesktopCard *>(base);
    if (!card || card->cardType() != CardFilterCustom)
        return;
    QPointer<QDialogDesktopCard> guard(card);
    if (MessageDialog::showMessageDetail(this, tr("确定删除该分区吗？"),
                                         tr("仅移除分区配置与窗口，不会删除整理目录中的文件。"), tr("删除分区"),
                                         kQuestionFlags, tr("删除"), tr("取消"))
        != kAnswerFirstButton)
        return;
    // The question ran an event loop, so the card may have been destroyed or taken out of the host
    // since.
    if (!guard || !cards().contains(guard.data()))
        return;
    const QString path = guard->deskSettings().path();
    removeCardWindow(guard);
    // Only the partition's own pair in the partition folder goes: the path
    // comes from CardList and the item-order file's from the partition
    // file, and either may name a file elsewhere.
    const QFileInfo ini(path);
    const QString dir = QSettingManager::desktopCacheDir();
    // File names are appended straight to dir, so it has to end in a separator; cleanPath() strips
    // that for the comparison.
    if (QDir::cleanPath(ini.absolutePath()) != QDir::cleanPath(dir)
        || !ini.fileName().startsWith(QLatin1String("desktop_custom_"), Qt::CaseInsensitive)
        || !ini.fileName().endsWith(QLatin1String(".ini"), Qt::CaseInsensitive)) {
        qCWarning(lcDesktop) << "partition file outside the partition folder kept:" << path;
        return;
    }
    // Cutting the four characters of the suffix turns desktop_custom_1000.ini into
    // desktop_custom_1000.json.
    const QStringList files{dir + ini.fileName(),
                            dir + ini.fileName().left(ini.fileName().size() - 4) + QStringLiteral(".json")};
    // The list is captured by value because the lambda may run again after this method has
    // returned. Removing a file that is already gone merely returns false.
    const auto removeFiles = [files] {
        for (const QString &file : files)
            QFile::remove(file);
    };
    removeFiles();
    // Once more when the card is gone: its settings object may still write.
    connect(guard.data(), &QObject::destroyed, this, removeFiles);
}
