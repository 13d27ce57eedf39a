// The host's custom partitions: creating one through the new-partition
// dialog, editing its rules and deleting it.
#include "desktop/CustomPartitionEditor.h"
#include "desktop/monitor/DesktopLog.h"

#include "cards/QDialogDesktopCard.h"
#include "cards/views/QCardTitleBar.h"
#include "core/QDeskSettingManger.h"
#include "core/QFileData.h"
#include "core/QLogWorker.h"
#include "core/QSettingManager.h"
#include "core/SystemUtils.h"
#include "desktop/PartitionCardSet.h"
#include "desktop/QDialogNewCard.h"
#include "desktop/monitor/CustomRootMonitorService.h"
#include "desktop/monitor/QDesktopManager.h"
#include "widgets/frameless/MessageDialog.h"
#include "widgets/frameless/QFramelessWindowHelper.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The new card starts this many pixels right of the anchor's left edge, or leaves this much room
// between them when it goes to the anchor's left.
constexpr int kAnchorOffset = 40;
constexpr int kQuestionFlags = 0x24;
// The questions below all put the confirming button first and compare with `!=`, so every other
// answer cancels.
constexpr int kAnswerFirstButton = 6;
constexpr int kEventCreateDialog = 102010;
constexpr int kEventEditDialog = 102011;

} // namespace

// The card set is held by reference and must outlive the editor.
CustomPartitionEditor::CustomPartitionEditor(PartitionCardSet &cards, QWidget *dialogParent, QObject *parent)
    : QObject(parent)
    , m_cards(cards)
    , m_dialogParent(dialogParent)
{}

// The caller normalises `normalizedDir`; the folder stored in each card is normalised here, so
// both sides compare in the same form.
bool CustomPartitionEditor::hasOtherCardForDir(const QString &normalizedDir, QDialogSkinBase *ignore) const
{
    // Partitions without a folder never count as sharing one.
    if (normalizedDir.isEmpty())
        return false;
    for (QDialogSkinBase *base : m_cards.cards()) {
        auto *card = qobject_cast<QDialogDesktopCard *>(base);
        if (!card || card == ignore || card->cardType() != CardFilterCustom)
            continue;
        if (normalizeDirPath(card->deskSettings().customs().organizeDir) == normalizedDir)
            return true;
    }
    return false;
}

// The dialog and the question both run nested event loops, so cards can come and go meanwhile;
// what is needed afterwards is either copied out or guarded.
void CustomPartitionEditor::create(QDialogSkinBase *anchor, const QString &folder)
{
    // A second request while the dialog is open must not start another one. It only hands over its
    // folder, and an empty folder leaves the user's present choice alone.
    if (QDialogNewCard *open = QDialogNewCard::findOpenDialog()) {
        if (!folder.isEmpty()) {
            open->setKeepOnTop(true);
            open->setOrganizeDir(folder);
        }
        open->bringToFront();
        return;
    }
    QLogWorker::logEvent(kEventCreateDialog, QStringLiteral("打开自定义分区弹窗"));
    // The anchor may be deleted while the dialog runs; the guard then reads null and the card is
    // placed as if no anchor had been given.
    QPointer<QDialogSkinBase> anchorGuard(anchor);
    QCustomsData rules;
    QString title;
    {
        // The block ends the dialog before the question is asked and the card is made, so rules
        // and title are copied out of it first.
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
    // Normalised before the comparison, and stored in this form by createFiles.
    rules.organizeDir = normalizeDirPath(rules.organizeDir);
    if (hasOtherCardForDir(rules.organizeDir, nullptr)
        && MessageDialog::showMessage(
               m_dialogParent,
               tr("已有分区指向同一整理目录，继续创建将有两个分区显示相同目录中的内容，但各自按"
                  "自己的过滤规则筛选，是否继续？"),
               tr("新建分区"), kQuestionFlags, tr("继续"), tr("取消"))
               != kAnswerFirstButton)
        return;

    QSize size(PartitionCardSet::kCardMinWidth, PartitionCardSet::kCardMinHeight);
    QPoint pos;
    // Size comes from the anchor's content where a helper knows it, while the position is reckoned
    // from its outer geometry.
    if (anchorGuard) {
        const QRect g = anchorGuard->geometry();
        size = PartitionCardSet::atLeastCardMinimum(anchorGuard->helper() ? anchorGuard->helper()->contentSize()
                                                                          : g.size());
        int offset = kAnchorOffset;
        const QRect work = workAreaRelativeToScreen();
        const QRect inset = work.adjusted(20, 20, -20, -20);
        // The sum is the right edge the new card would have at the anchor's width, as QRect counts
        // it: x + 40 + width - 1. With a work area 1920 wide from 0, inset.right() is 1899; an
        // anchor at x 1600, 300 wide, gives 1939, so the offset becomes -340 and the card starts
        // at 1260, ending 40 pixels before the anchor. An invalid work area or inset keeps the
        // plain offset.
        if (work.isValid() && inset.isValid() && g.x() + g.width() + 39 > inset.right())
            offset = -kAnchorOffset - g.width();
        pos = PartitionCardSet::clampCardPosToWorkArea(QPoint(g.x() + offset, g.y()), size);
    } else {
        pos = m_cards.findFreeCardRect(size, nullptr).topLeft();
    }
    // The place computed above may lie over another card, which would hide
    // it: the nearest free place of the same size instead.
    pos = m_cards.nearestFreeCardPos(PartitionCardSet::clampCardPosToWorkArea(pos, size), size);
    createFiles(rules, title, size, pos);
}

// The partition file is complete on disk before the card list and the new window are given its
// path. A failed save therefore returns with nothing listed and no card shown.
QDialogDesktopCard *CustomPartitionEditor::createFiles(const QCustomsData &rules, const QString &title,
                                                       const QSize &size, const QPoint &pos)
{
    const QString dir = QSettingManager::desktopCacheDir();
    // Two partitions made within one millisecond still get two files.
    qint64 ms = QDateTime::currentMSecsSinceEpoch();
    while (QFileInfo::exists(dir + QStringLiteral("desktop_custom_%1.ini").arg(ms)))
        ++ms;
    // The pair shares one number; remove() relies on this when it derives the .json name from the
    // .ini name.
    const QString ini = dir + QStringLiteral("desktop_custom_%1.ini").arg(ms);
    const QString json = dir + QStringLiteral("desktop_custom_%1.json").arg(ms);
    const QSize stored = PartitionCardSet::atLeastCardMinimum(size);
    {
        // The block closes this settings object before the card window is created on the same
        // file.
        QDeskSettingManger s(ini);
        s.setTitle(title);
        s.setFilterType(CardFilterCustom);
        s.setCustoms(rules);
        s.setSize(stored);
        s.setPos(PartitionCardSet::clampCardPosToWorkArea(pos, stored));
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
    QDialogDesktopCard *card = m_cards.addCardWindow(ini);
    m_cards.wireUncategorised();
    qCDebug(lcDesktop) << "custom partition created:" << ini;
    return card;
}

// Other kinds of card are ignored. The partition is carried through the dialog by its file path,
// and applyEdit looks the card up again with it.
void CustomPartitionEditor::edit(QDialogSkinBase *base)
{
    auto *card = qobject_cast<QDialogDesktopCard *>(base);
    if (!card || card->cardType() != CardFilterCustom)
        return;
    if (QDialogNewCard *open = QDialogNewCard::findOpenDialog()) {
        open->bringToFront();
        return;
    }
    QLogWorker::logEvent(kEventEditDialog, QStringLiteral("编辑自定义分区弹窗"));
    const QString path = card->deskSettings().path();
    // If the card is deleted while the dialog is open, the edit is dropped.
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
    // The card being edited is passed as the one to ignore, otherwise keeping its own folder would
    // raise the question.
    if (hasOtherCardForDir(normalizeDirPath(rules.organizeDir), guard)
        && MessageDialog::showMessage(
               m_dialogParent,
               tr("已有其它分区指向同一整理目录，保存后各分区会按各自的过滤规则显示该目录中的内"
                  "容，是否继续？"),
               tr("编辑分区"), kQuestionFlags, tr("继续"), tr("取消"))
               != kAnswerFirstButton)
        return;
    // The question may also have outlived the card; applyEdit then finds no match for the path and
    // changes nothing.
    applyEdit(path, rules, title);
}

bool CustomPartitionEditor::applyEdit(const QString &iniPath, const QCustomsData &rules, const QString &title)
{
    QDialogDesktopCard *card = nullptr;
    for (QDialogSkinBase *base : m_cards.cards()) {
        auto *c = qobject_cast<QDialogDesktopCard *>(base);
        if (c && c->deskSettings().path() == iniPath) {
            card = c;
            break;
        }
    }
    if (!card || card->cardType() != CardFilterCustom)
        return false;
    // This is the card's own settings object, so the setters below change what the card itself
    // reads. The old folder must be compared before setCustoms() overwrites it.
    QDeskSettingManger &s = card->deskSettings();
    // Folder names are case-sensitive here: a folder written in another
    // case is another folder, watched anew.
    const bool folderChanged = normalizeDirPath(s.customs().organizeDir) != normalizeDirPath(rules.organizeDir);
    // Stopped while the settings still name the old folder, and started again only after the new
    // rules are stored.
    if (folderChanged)
        card->stopCustomRootMonitor();
    s.setTitle(title);
    s.setCustoms(rules);
    s.sync();
    card->titleBar()->setTitle(title);
    if (folderChanged) {
        card->startCustomRootMonitor();
    } else if (CustomRootMonitorService *monitor = QDesktopManager::instance()->customRootMonitor()) {
        // With the same folder the watch stays in place, and marking the root dirty stands in for
        // a restart so that changed rules or title take effect. Without a monitor service there is
        // nothing to mark.
        monitor->markRootDirty(rules.organizeDir);
    }
    return true;
}

void CustomPartitionEditor::remove(QDialogSkinBase *base)
{
    auto *card = qobject_cast<QDialogDesktopCard *>(base);
    if (!card || card->cardType() != CardFilterCustom)
        return;
    QPointer<QDialogDesktopCard> guard(card);
    if (MessageDialog::showMessageDetail(m_dialogParent, tr("确定删除该分区吗？"),
                                         tr("仅移除分区配置与窗口，不会删除整理目录中的文件。"), tr("删除分区"),
                                         kQuestionFlags, tr("删除"), tr("取消"))
        != kAnswerFirstButton)
        return;
    // The guard catches a card deleted during the question; the list check catches one already
    // taken out of the set but not yet deleted.
    if (!guard || !m_cards.cards().contains(guard.data()))
        return;
    // Copied before the card is removed, since its settings go with it.
    const QString path = guard->deskSettings().path();
    m_cards.removeCardWindow(guard);
    // Only the partition's own pair in the partition folder goes: the path
    // comes from CardList and the item-order file's from the partition
    // file, and either may name a file elsewhere.
    const QFileInfo ini(path);
    const QString dir = QSettingManager::desktopCacheDir();
    // cleanPath drops a trailing slash, so the folder compares equal with or without one. The name
    // must also have the form createFiles gives it, in either letter case; failing any test leaves
    // the files in place although the card is already gone.
    if (QDir::cleanPath(ini.absolutePath()) != QDir::cleanPath(dir)
        || !ini.fileName().startsWith(QLatin1String("desktop_custom_"), Qt::CaseInsensitive)
        || !ini.fileName().endsWith(QLatin1String(".ini"), Qt::CaseInsensitive)) {
        qCWarning(lcDesktop) << "partition file outside the partition folder kept:" << path;
        return;
    }
    // Cutting four characters removes ".ini": desktop_custom_17.ini leads to
    // desktop_custom_17.json.
    const QStringList files{dir + ini.fileName(),
                            dir + ini.fileName().left(ini.fileName().size() - 4) + QStringLiteral(".json")};
    // The list is captured by value because the function object outlives this call. A file already
    // missing on the second run just makes QFile::remove return false, which is ignored.
    const auto removeFiles = [files] {
        for (const QString &file : files)
            QFile::remove(file);
    };
    removeFiles();
    // Once more when the card is gone: its settings object may still write.
    connect(guard.data(), &QObject::destroyed, this, removeFiles);
}
