// The documents card split into a folders and a files card and merged back,
// with the backups of the side it leaves.
#include "desktop/DocumentsCardSplit.h"
#include "desktop/monitor/DesktopLog.h"

#include "cards/QDialogDesktopCard.h"
#include "core/CardTypes.h"
#include "core/QDeskSettingManger.h"
#include "core/QSettingManager.h"
#include "core/SystemUtils.h"
#include "desktop/PartitionCardSet.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// Replaces the documents card by a folders and a files card, or those two by the one, by rewriting
// their partition files. merge() and split() take the same steps: check that the switch is
// possible, let the cards write their settings, back up the files, remove the old windows, prepare
// and register the new files and only then open the new windows. A backup taken before the sync
// could miss the newest settings. merge() takes only the position and size from the split backup,
// while split() brings whole files back from the merged ones.
constexpr int kGap = 6;

const char kSplitSuffix[] = ".split.bak";
const char kMergedSuffix[] = ".merged.bak";

QString partitionPath(const char *name)
{
    return QSettingManager::desktopCacheDir() + QLatin1String(name);
}

// The item-order file of a built-in partition: its own name with ".json",
// in the partition folder (backups never follow a path read from the file).
QString itemOrderPath(const QString &iniPath)
{
    // Cuts four characters, so the path must end in ".ini": "desktop_docs.ini" gives
    // "desktop_docs.json".
    return iniPath.left(iniPath.size() - 4) + QStringLiteral(".json");
}

// QFile::copy() does not overwrite, so the target is removed first. A missing source returns
// before that and leaves the target alone.
bool copyReplacing(const QString &from, const QString &to)
{
    if (!QFileInfo::exists(from))
        return false;
    QFile::remove(to);
    return QFile::copy(from, to);
}

// Copies the partition file and its item-order file to `suffix` copies.
void backupPartitionFiles(const QString &iniPath, const QString &suffix)
{
    copyReplacing(iniPath, iniPath + suffix);
    copyReplacing(itemOrderPath(iniPath), itemOrderPath(iniPath) + suffix);
}

// Brings a partition file (and its item-order file when that has a copy)
// back from its `suffix` copies; false when there is no usable copy.
bool restorePartitionBackup(const QString &iniPath, const QString &suffix)
{
    const QString backup = iniPath + suffix;
    // The backup is checked before the partition file is replaced, so an unusable one leaves that
    // file as it was.
    if (!QFileInfo::exists(backup) || !QDeskSettingManger(backup).isValid())
        return false;
    if (!copyReplacing(backup, iniPath))
        return false;
    // The result is ignored because the item-order copy is optional.
    copyReplacing(itemOrderPath(iniPath) + suffix, itemOrderPath(iniPath));
    return true;
}

// Each side is only ever enlarged to the minimum; a larger stored size and the position stay.
void clampStoredCardSize(const QString &iniPath, const QSize &minimum)
{
    QDeskSettingManger s(iniPath);
    s.setSize(s.size().expandedTo(minimum));
    s.sync();
}

// Both files are removed first, so that neither old settings nor an old item order carries over
// into the new card.
void writeBuiltinPartition(const QString &iniPath, const QString &title, int type, const QRect &geometry)
{
    QFile::remove(iniPath);
    QFile::remove(itemOrderPath(iniPath));
    QDeskSettingManger s(iniPath);
    s.setTitle(title);
    s.setFilterType(type);
    s.setJsonPath(itemOrderPath(iniPath));
    s.setPos(geometry.topLeft());
    s.setSize(geometry.size());
    s.sync();
}

} // namespace

DocumentsCardSplit::DocumentsCardSplit(PartitionCardSet &cards, QObject *parent)
    : QObject(parent)
    , m_cards(cards)
{}

QRect DocumentsCardSplit::besideAppsCardGeometry() const
{
    // The new card starts 6 pixels right of the given one, at the same top and with its size,
    // raised to the minimum: a card at x 100 that is 300 wide gives x 406.
    const auto beside = [](const QDeskSettingManger &s) {
        return QRect(QPoint(s.pos().x() + s.size().width() + kGap, s.pos().y()),
                     PartitionCardSet::atLeastCardMinimum(s.size()));
    };
    // An open applications card comes first, since its settings may be newer than its file; the
    // file serves when no such card is open.
    if (QDialogDesktopCard *apps = m_cards.cardByType(CardFilterApps))
        return beside(apps->deskSettings());
    const QString appsFile = partitionPath("desktop_app.ini");
    if (QFileInfo::exists(appsFile))
        return beside(QDeskSettingManger(appsFile));
    QRect r = workAreaRelativeToScreen();
    // Given by its corner points, this rectangle is 1 pixel wide and 1080 high. Only its left, top
    // and bottom are used below: x 263, y 1 and a height of 1079 - 17 = 1062, unless the minimum
    // is larger.
    if (!r.isValid())
        r = QRect(QPoint(0, 0), QPoint(0, 1079));
    return QRect(r.left() + 263, r.top() + 1, PartitionCardSet::kCardMinWidth,
                 std::max(PartitionCardSet::kCardMinHeight, r.bottom() - r.top() - 17));
}

QRect DocumentsCardSplit::mergedDocsGeometry() const
{
    const QString saved = partitionPath("desktop_docs.ini") + QLatin1String(kSplitSuffix);
    if (QFileInfo::exists(saved)) {
        const QDeskSettingManger s(saved);
        // A backup without a usable size is passed over, its position included.
        if (s.size().width() >= 1 && s.size().height() >= 1)
            return QRect(s.pos(), PartitionCardSet::atLeastCardMinimum(s.size()));
    }
    return besideAppsCardGeometry();
}

void DocumentsCardSplit::merge()
{
    QDialogDesktopCard *folders = m_cards.cardByType(CardFilterFolders);
    QDialogDesktopCard *files = m_cards.cardByType(CardFilterFiles);
    if (m_cards.cardByType(CardFilterDocuments) || !folders || !files)
        return;
    const QString folderFile = partitionPath("desktop_folder.ini");
    const QString fileFile = partitionPath("desktop_file.ini");
    // The cards write what they hold before their files are copied.
    folders->deskSettings().sync();
    files->deskSettings().sync();
    backupPartitionFiles(folderFile, QLatin1String(kMergedSuffix));
    backupPartitionFiles(fileFile, QLatin1String(kMergedSuffix));
    // Read before the windows are removed, so that the card pointers are not needed afterwards.
    const bool fixed = folders->deskSettings().fixed();
    const bool expanded = folders->deskSettings().expanded();
    const int itemStyle = folders->deskSettings().itemStyle();
    const QRect geometry = mergedDocsGeometry();

    m_cards.removeCardWindow(folders);
    m_cards.removeCardWindow(files);

    const QString docs = partitionPath("desktop_docs.ini");
    writeBuiltinPartition(docs, tr("桌面 · 文档"), CardFilterDocuments, geometry);
    {
        // The new file holds only title, type, item order path and geometry, so the folders card's
        // settings are added before the window opens on it.
        QDeskSettingManger s(docs);
        s.setFixed(fixed);
        s.setExpanded(expanded);
        s.setItemStyle(itemStyle);
        s.sync();
    }
    QSettingManager::instance()->addCard(docs);
    m_cards.addCardWindow(docs);
    m_cards.wireUncategorised();
    qCDebug(lcDesktop) << "folders and files cards merged";
}

void DocumentsCardSplit::split()
{
    QDialogDesktopCard *docsCard = m_cards.cardByType(CardFilterDocuments);
    if (!docsCard || m_cards.cardByType(CardFilterFolders) || m_cards.cardByType(CardFilterFiles))
        return;
    const QString docs = partitionPath("desktop_docs.ini");
    docsCard->deskSettings().sync();
    backupPartitionFiles(docs, QLatin1String(kSplitSuffix));
    m_cards.removeCardWindow(docsCard);

    QRect r = workAreaRelativeToScreen();
    if (!r.isValid())
        r = QRect(0, 0, 1920, 1080);
    int x = r.left() + 1;
    int y = r.top() + 1;
    int u = r.bottom() - r.top() - 1;
    const QString appsFile = partitionPath("desktop_app.ini");
    if (QFileInfo::exists(appsFile)) {
        const QDeskSettingManger apps(appsFile);
        x = apps.pos().x() + apps.size().width() + kGap;
        y = apps.pos().y();
        // The 16 added here and the 22 taken off below leave the applications card's height less
        // the gap, so both cards together end level with it. A height of 1062 gives u = 1078 and h
        // = 528, and 528 + 6 + 528 = 1062.
        u = apps.size().height() + 16;
    }
    int h = (u - 22) / 2;
    // With a low applications card or work area the minimum wins, and the pair then reaches
    // further down.
    if (h <= PartitionCardSet::kCardMinHeight)
        h = PartitionCardSet::kCardMinHeight;

    const QString folderFile = partitionPath("desktop_folder.ini");
    const QString fileFile = partitionPath("desktop_file.ini");
    const struct
    {
        QString path;
        QString title;
        int type;
        QRect geometry;
    } parts[] = {
        {folderFile, tr("桌面 · 文件夹"), CardFilterFolders, QRect(x, y, PartitionCardSet::kCardMinWidth, h)},
        {fileFile, tr("桌面 · 文件"), CardFilterFiles, QRect(x, y + h + kGap, PartitionCardSet::kCardMinWidth, h)},
    };
    for (const auto &part : parts) {
        // A restored file keeps its own position and settings; the geometry worked out above is
        // used only for a card without a usable backup.
        if (restorePartitionBackup(part.path, QLatin1String(kMergedSuffix)))
            clampStoredCardSize(part.path,
                                QSize(PartitionCardSet::kCardMinWidth, PartitionCardSet::kCardMinHeight));
        else
            writeBuiltinPartition(part.path, part.title, part.type, part.geometry);
        {
            QDeskSettingManger s(part.path);
            // Set again because a restored file brings its own stored path, which is replaced by
            // the one beside the partition file.
            s.setJsonPath(itemOrderPath(part.path));
            s.sync();
        }
        QSettingManager::instance()->addCard(part.path);
    }
    // A second loop, so that both files are complete and registered before either window opens.
    for (const auto &part : parts)
        m_cards.addCardWindow(part.path);
    m_cards.wireUncategorised();
    qCDebug(lcDesktop) << "documents card split";
}
