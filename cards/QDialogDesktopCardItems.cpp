// The partition card's rows: which desktop items a card takes, how its rows
// follow the desktop listing, how cards hand items to each other, rename
// detection, the applications card's order from its item-order file with its
// special rows, the sorted order of the other cards, and when a card shows.
#include "cards/QDialogDesktopCard.h"

#include "cards/QCardCustomFolderState.h"

#include "cards/skins/QSkinManager.h"
#include "cards/views/CardItemMetrics.h"
#include "cards/views/DesktopFileModel.h"
#include "cards/views/DesktopFileRow.h"
#include "cards/views/DesktopFileView.h"
#include "cards/views/QCardItem.h"
#include "core/CardTypes.h"
#include "core/CustomsFilter.h"
#include "core/QSettingManager.h"
#include "desktop/monitor/QDesktopManager.h"
#include "platform/fileicons.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QStackedWidget>

#include <algorithm>

namespace {

// Special items of the desktop that the applications card shows as its
// special rows instead (computer, recycle bin, the control panel's names).
bool isShownBySpecialRow(const QString &path)
{
    static const QStringList names = {
        QStringLiteral("::{20D04FE0-3AEA-1069-A2D8-08002B30309D}"),
        QStringLiteral("::{645FF040-5081-101B-9F08-00AA002F954E}"),
        QStringLiteral("::{26EE0668-A00A-44D7-9371-BEB064C98683}"),
        QStringLiteral("::{5399E694-6CE5-4D6C-8FCE-1D8870FDCBA0}"),
        QStringLiteral("::{21EC2020-3AEA-1069-A2DD-08002B30309D}"),
    };
    // Compared without regard to case, as the hexadecimal digits of these names may be written
    // either way.
    for (const QString &name : names) {
        if (path.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString parentFolder(const QString &path)
{
    // A path without a separator gives an empty string. "/home/u/a.txt" gives "/home/u", which
    // renameCandidate compares to tell a rename from a move.
    const int slash = path.lastIndexOf(QDir::separator());
    return slash < 0 ? QString() : path.left(slash);
}

// The item of a special row: its name and icon from the item painter.
QFileData specialRowItem(int specialId, int itemStyle)
{
    // A temporary painter item supplies the name and icon, so the row matches what the painter
    // draws for that id and style. The path is then set here, because the row needs one.
    QCardItem probe(itemStyle);
    probe.setSpecialId(specialId);
    probe.applySpecialItem(QCardItem::metrics().iconSide(itemStyle));
    QFileData item = probe.item();
    item.isDir = true;
    switch (specialId) {
    case DesktopFileRow::Computer:
        item.path = platform::specialItemParsingName(platform::SpecialItem::Computer);
        break;
    case DesktopFileRow::RecycleBin:
        item.path = platform::specialItemParsingName(platform::SpecialItem::Trash);
        break;
    default: item.path = QStringLiteral("::{26EE0668-A00A-44D7-9371-BEB064C98683}"); break;
    }
    return item;
}

} // namespace

// --- acceptance ---------------------------------------------------------------------------

bool QDialogDesktopCard::belongsToCard(const QFileData &item) const
{
    // Decides which card an item goes to. Applications, folders and files exclude one another,
    // with a folder flagged as a program counting as a folder; the documents card takes exactly
    // what the applications card doesn't. The uncategorised card falls to the default and accepts
    // nothing here: its items reach it through slotNewFile.
    const int type = cardType();
    if (item.isSpecial)
        return type == CardFilterApps && !isShownBySpecialRow(item.path);
    switch (type) {
    case CardFilterCustom: {
        const CustomsFilter filter = makeCustomsFilter(deskSettings().customs());
        // Folders are matched by keyword alone, files by the whole filter.
        if (item.isDir) {
            QString name = item.baseName;
            if (name.isEmpty()) {
                name = QFileInfo(item.path).fileName();
                // A shortcut to a folder is matched by its visible name: "Work.lnk" is tested as
                // "Work".
                if (item.isLink && name.endsWith(QLatin1String(".lnk"), Qt::CaseInsensitive))
                    name.chop(4);
            }
            return matchesCustomsKeywords(name, filter.keywords);
        }
        return matchesCustomsFilter(QFileInfo(item.path), filter);
    }
    case CardFilterApps: return item.isProgram && !item.isDir;
    case CardFilterFolders: return item.isDir;
    case CardFilterFiles: return !item.isDir && !item.isProgram;
    case CardFilterDocuments: return item.isDir || !item.isProgram;
    default: return false;
    }
}

// --- rows ---------------------------------------------------------------------------------------

DesktopFileRow *QDialogDesktopCard::rowForPath(const QString &path) const
{
    // Compares paths exactly and skips special rows, so an item can't be mistaken for one of them.
    for (DesktopFileRow *row : m_rows) {
        if (row->isOrdinary() && row->fileData().path == path)
            return row;
    }
    return nullptr;
}

bool QDialogDesktopCard::hasRowFor(const QFileData &item) const
{
    return rowForPath(item.path) != nullptr;
}

// Creates the row and puts it into m_rows. An index below 0 or past the last row appends, which is
// how takeNewItem uses -1. Saving the order and announcing the layout change are left to the
// caller, so several rows can be added before that is done once.
DesktopFileRow *QDialogDesktopCard::addRow(const QFileData &item, int index)
{
    auto *row = new DesktopFileRow(m_listView, item, DesktopFileRow::Ordinary);
    row->setShowExtension(showExtensionsForType());
    if (index < 0 || index >= m_rows.size())
        m_rows.append(row);
    else
        m_rows.insert(index, row);
    noteAddedRow(row);
    return row;
}

void QDialogDesktopCard::addSpecialRow(int specialId)
{
    auto *row = new DesktopFileRow(m_listView, specialRowItem(specialId, deskSettings().itemStyle()), specialId);
    // Inserted behind the special rows already there, so they stay together ahead of the ordinary
    // ones, in the order they were added.
    m_rows.insert(specialRowCount(), row);
}

// The items are made anew because their icon size depends on the current item style.
void QDialogDesktopCard::refreshSpecialRows()
{
    for (DesktopFileRow *row : qAsConst(m_rows)) {
        if (!row->isOrdinary())
            row->setFileData(specialRowItem(row->specialId(), deskSettings().itemStyle()));
    }
}

// Finds the first ordinary row that the item sorts before, which presumes sorted rows. With rows
// sorting as A, C, E, an item that sorts as D gets index 2; one equal to an existing row goes
// after it. The applications card keeps the user's order, so new items go to its end.
int QDialogDesktopCard::insertionIndex(const QFileData &item) const
{
    if (cardType() == CardFilterApps)
        return m_rows.size();
    for (int i = 0; i < m_rows.size(); ++i) {
        const DesktopFileRow *row = m_rows.at(i);
        if (row->isOrdinary() && fileDataLessThan(item, row->fileData()))
            return i;
    }
    return m_rows.size();
}

void QDialogDesktopCard::resortRows()
{
    // The applications card is left alone, as sorting would destroy its saved order.
    if (cardType() == CardFilterApps || m_rows.size() < 2)
        return;
    const auto less = [](const DesktopFileRow *a, const DesktopFileRow *b) {
        return fileDataLessThan(a->fileData(), b->fileData());
    };
    // A listing arrives sorted already: checking costs one comparison per row.
    if (std::is_sorted(m_rows.cbegin(), m_rows.cend(), less))
        return;
    QList<DesktopFileRow *> sorted = m_rows;
    // The stable sort keeps rows that compare equal in their present order, so they don't swap
    // places from one refresh to the next.
    std::stable_sort(sorted.begin(), sorted.end(), less);
    m_rows = sorted;
    emit sigUpdateLayout();
}

// Updates the row only if a compared property differs, and returns whether it did. This lets a
// rebuild with no real change skip saving and layout. The path is not compared, as callers have
// matched row and item by it.
bool QDialogDesktopCard::refreshRowFromItem(DesktopFileRow *row, const QFileData &item)
{
    const QFileData &old = row->fileData();
    const bool same = old.size == item.size && old.lastModified == item.lastModified && old.isDir == item.isDir
                      && old.isLink == item.isLink && old.isProgram == item.isProgram
                      && old.linkTarget == item.linkTarget && old.baseName == item.baseName
                      && old.suffix == item.suffix;
    if (same)
        return false;
    row->setFileData(item);
    return true;
}

// Takes the row out of everything that refers to it and deletes it at once. Callers must not use
// the pointer afterwards, nor iterate over m_rows directly while calling this.
void QDialogDesktopCard::removeRow(DesktopFileRow *row)
{
    if (!row)
        return;
    m_drags->forgetRow(row);
    m_rows.removeOne(row);
    forgetNewItem(row->fileData().path);
    // Out of the model first: it points at its rows.
    m_listView->setRows(m_rows, m_filterText);
    delete row;
}

// Finds the one new item that could be this vanished row under another name: same folder, size,
// modification time and kind. If a.txt vanishes and b.txt appears with the same values, b.txt is
// the match. If c.txt has them as well, the answer is ambiguous and -1 is returned, so the row is
// treated as deleted rather than given the wrong name.
int QDialogDesktopCard::renameCandidate(const DesktopFileRow *row, const QList<QFileData> &candidates) const
{
    const QFileData &old = row->fileData();
    if (old.isSpecial)
        return -1;
    const bool uncategorised = cardType() == CardFilterUncollected;
    const QString folder = parentFolder(old.path);
    int found = -1;
    for (int i = 0; i < candidates.size(); ++i) {
        const QFileData &c = candidates.at(i);
        // The uncategorised card skips the acceptance test because belongsToCard refuses
        // everything for it.
        if (c.isSpecial || (!uncategorised && !belongsToCard(c)))
            continue;
        if (c.size != old.size || c.lastModified != old.lastModified || c.isDir != old.isDir
            || c.isLink != old.isLink || parentFolder(c.path) != folder)
            continue;
        if (found >= 0)
            return -1;
        found = i;
    }
    return found;
}

// Decides whether a new item becomes a row here or is announced with sigNewFile for another card.
// It stays here if it was dropped on this card, is a shell item, collecting is automatic, or this
// is the first listing. The result tells the caller whether its own rows changed.
bool QDialogDesktopCard::takeNewItem(const QFileData &item)
{
    if (m_claimedPaths.contains(item.path) || item.isSpecial || QSettingManager::instance()->autoCollect()
        || m_initialLoad) {
        addRow(item, -1);
        return true;
    }
    emit sigNewFile(item);
    return false;
}

// --- the listing --------------------------------------------------------------------------------

void QDialogDesktopCard::slotDesktopListChanged()
{
    if (m_tornDown)
        return;
    const int type = cardType();
    // The custom card doesn't take its rows from the desktop listing.
    if (type == CardFilterCustom)
        return;
    const QList<QFileData> listing = QDesktopManager::instance()->listing();
    if (type == CardFilterUncollected)
        rebuildUncategorisedRows(listing);
    else
        rebuildBuiltinRows(listing);
}

// Brings the rows in line with the listing while keeping row objects where possible. Listed rows
// are refreshed, vanished ones are matched to new items as renames or removed, and remaining new
// items that belong here are taken or announced. Sorting, saving and layout follow only if needed.
void QDialogDesktopCard::rebuildBuiltinRows(const QList<QFileData> &listing)
{
    // A rebuild could delete the row being dragged, so it is put off and noted as pending.
    if (m_drags->sourceRow()) {
        m_drags->setListRefreshPending(true);
        return;
    }
    m_drags->setListRefreshPending(false);
    m_body->setCurrentIndex(PageList);
    QHash<QString, int> listed;
    listed.reserve(listing.size());
    for (int i = 0; i < listing.size(); ++i)
        listed.insert(listing.at(i).path, i);

    bool changed = false;
    QSet<QString> rowPaths;
    QList<DesktopFileRow *> vanished;
    for (DesktopFileRow *row : qAsConst(m_rows)) {
        if (!row->isOrdinary())
            continue;
        const QString path = row->fileData().path;
        const auto it = listed.constFind(path);
        if (it != listed.constEnd()) {
            // The listing has caught up with a dropped item, so its claim has served its purpose;
            // if the item vanishes later, its row goes too.
            m_claimedPaths.remove(path);
            // The call stands left of the "or" on purpose: the other way round, it would be
            // skipped once changed is true and later rows would keep old data.
            changed = refreshRowFromItem(row, listing.at(it.value())) || changed;
            rowPaths.insert(path);
        } else if (m_claimedPaths.contains(path)) {
            // A dropped item the listing doesn't show yet keeps its row instead of flickering out
            // and back.
            rowPaths.insert(path);
        } else {
            vanished.append(row);
        }
    }
    QList<QFileData> fresh;
    for (const QFileData &item : listing) {
        if (!rowPaths.contains(item.path))
            fresh.append(item);
    }

    QList<DesktopFileRow *> gone;
    for (DesktopFileRow *row : qAsConst(vanished)) {
        const int match = renameCandidate(row, fresh);
        if (match >= 0) {
            // Taking the match out of the list stops a second vanished row from claiming it and
            // keeps it from being added as new. The row keeps its position.
            row->setFileData(fresh.takeAt(match));
        } else {
            gone.append(row);
        }
        changed = true;
    }
    if (!gone.isEmpty()) {
        const QSet<DesktopFileRow *> goneSet(gone.cbegin(), gone.cend());
        // Removed in one pass, and the view is given the remaining rows before the old ones are
        // deleted, as its model points at them.
        m_rows.erase(std::remove_if(m_rows.begin(), m_rows.end(),
                                    [&goneSet](DesktopFileRow *r) { return goneSet.contains(r); }),
                     m_rows.end());
        if (goneSet.contains(m_drags->sourceRow()))
            m_drags->clearSourceRow();
        m_listView->setRows(m_rows, m_filterText);
        qDeleteAll(gone);
    }

    const bool apps = cardType() == CardFilterApps;
    QSet<QString> walked;
    if (apps) {
        // Built after the renames have taken their items out, since that shifts the indexes; fresh
        // is not changed from here on.
        QHash<QString, int> freshIndex;
        for (int i = 0; i < fresh.size(); ++i)
            freshIndex.insert(fresh.at(i).path, i);
        QSet<int> seenSpecials;
        const QMap<int, QString> order = loadItemOrder();
        // The map is walked by ascending position, so new rows are appended in saved order. With
        // B, A saved and A, B, C new, the rows become B, A, C, the last coming from the loop
        // further down. Saved paths without a matching new item are passed over.
        for (const QString &key : order) {
            const int special = specialIdForOrderKey(key);
            if (special != DesktopFileRow::Ordinary) {
                // Special rows are created once in the card's life, and a key repeated in the file
                // adds no second one.
                if (!m_specialRowsAdded && !seenSpecials.contains(special)) {
                    seenSpecials.insert(special);
                    addSpecialRow(special);
                    changed = true;
                }
            } else if (!walked.contains(key)) {
                const auto it = freshIndex.constFind(key);
                if (it != freshIndex.constEnd() && belongsToCard(fresh.at(it.value())))
                    changed = takeNewItem(fresh.at(it.value())) || changed;
            }
            // Also marks items that were announced to another card, so the loop below doesn't
            // announce them again.
            walked.insert(key);
        }
        if (!m_specialRowsAdded) {
            // Special rows the order file doesn't mention are added in id order.
            for (int id = DesktopFileRow::Computer; id <= DesktopFileRow::ControlPanel; ++id) {
                if (!seenSpecials.contains(id)) {
                    addSpecialRow(id);
                    changed = true;
                }
            }
        }
    }
    m_specialRowsAdded = true;

    for (const QFileData &item : qAsConst(fresh)) {
        if (!walked.contains(item.path) && belongsToCard(item))
            changed = takeNewItem(item) || changed;
    }

    if (apps) {
        // No sorting here, so the order just built from the file is kept.
        if (changed)
            finishRowsChange(false);
    } else if (changed || m_initialLoad) {
        // The first listing is finished even without a reported change, provided there are rows.
        // If the last row has gone there is nothing to sort, but the empty order still has to be
        // saved.
        if (!m_rows.isEmpty())
            finishRowsChange(true);
        else if (changed)
            finishRowsChange(false);
    }
    updateVisibility();
    // Cleared at the very end because takeNewItem reads it: everything in the first listing
    // becomes a row at once and is not announced as new.
    m_initialLoad = false;
}

// Refreshes, renames and removes rows but adds none from the listing: new items come in through
// slotNewFile. An item that is listed without having a row here is therefore left alone.
void QDialogDesktopCard::rebuildUncategorisedRows(const QList<QFileData> &listing)
{
    QHash<QString, int> listed;
    listed.reserve(listing.size());
    for (int i = 0; i < listing.size(); ++i) {
        if (!listing.at(i).isSpecial)
            listed.insert(listing.at(i).path, i);
    }
    bool changed = false;
    QSet<QString> rowPaths;
    QList<DesktopFileRow *> vanished;
    for (DesktopFileRow *row : qAsConst(m_rows)) {
        const QString path = row->fileData().path;
        const auto it = listed.constFind(path);
        if (it != listed.constEnd()) {
            changed = refreshRowFromItem(row, listing.at(it.value())) || changed;
            rowPaths.insert(path);
        } else if (row == m_drags->sourceRow()) {
            // The dragged row is kept although its file is no longer listed, and the removal is
            // left to a later refresh.
            m_drags->setListRefreshPending(true);
            rowPaths.insert(path);
        } else {
            vanished.append(row);
        }
    }
    QList<QFileData> fresh;
    for (const QFileData &item : listing) {
        if (!item.isSpecial && !rowPaths.contains(item.path))
            fresh.append(item);
    }
    for (DesktopFileRow *row : qAsConst(vanished)) {
        const int match = renameCandidate(row, fresh);
        if (match >= 0)
            row->setFileData(fresh.takeAt(match));
        else
            removeRow(row);
        changed = true;
    }
    if (changed) {
        emitUpdateLayoutLater();
        updateVisibility();
    }
    m_initialLoad = false;
}

// The order matters: sorting comes first, so that the view and the saved order both get the final
// sequence.
void QDialogDesktopCard::finishRowsChange(bool resort)
{
    if (resort)
        resortRows();
    reapplyFilter();
    saveItemOrder();
    emitUpdateLayoutLater();
}

// Makes the rows match the given list exactly, in its order and without sorting or an acceptance
// test. Rows whose path is still listed are reused.
void QDialogDesktopCard::applyListing(const QList<QFileData> &list)
{
    if (m_tornDown)
        return;
    // Paths compare exactly, as everywhere in the cards: two names that
    // differ in case are two files here.
    QHash<QString, DesktopFileRow *> current;
    current.reserve(m_rows.size());
    for (DesktopFileRow *row : qAsConst(m_rows))
        current.insert(row->fileData().path, row);
    QList<DesktopFileRow *> rows;
    rows.reserve(list.size());
    for (const QFileData &item : list) {
        // Taking rows out of the map leaves in it just those the list no longer contains, which
        // are deleted at the end.
        DesktopFileRow *row = current.take(item.path);
        if (row) {
            refreshRowFromItem(row, item);
        } else {
            row = new DesktopFileRow(m_listView, item, DesktopFileRow::Ordinary);
            row->setShowExtension(showExtensionsForType());
        }
        rows.append(row);
    }
    m_rows = rows;
    // The view gets the new rows before the leftover ones are deleted, so its model holds no
    // pointer to a deleted row.
    m_listView->setRows(m_rows, m_filterText);
    for (DesktopFileRow *row : qAsConst(current))
        removeRow(row);
    updateVisibility();
}

// --- between cards ---------------------------------------------------------------------------------

void QDialogDesktopCard::slotNewFile(QFileData data)
{
    // There is no belongsToCard test here: the item is accepted as sent, unless a row for it
    // exists already.
    if (m_tornDown || data.isSpecial || hasRowFor(data))
        return;
    addRow(data, insertionIndex(data));
    saveItemOrder();
    emitUpdateLayoutLater();
    m_body->setCurrentIndex(PageList);
    updateVisibility();
}

void QDialogDesktopCard::slotCollectFile(QFileData data)
{
    if (m_tornDown || cardType() == CardFilterCustom)
        return;
    // This test lets one signal serve several cards, as each picks out its own items. The
    // uncategorised card always fails it, so it can't take back what it gives away.
    if (!belongsToCard(data) || hasRowFor(data))
        return;
    addRow(data, insertionIndex(data));
    reapplyFilter();
    resortRows();
    saveItemOrder();
    emitUpdateLayoutLater();
    m_body->setCurrentIndex(PageList);
    updateVisibility();
}

// Offers every ordinary item to the other cards and then drops all rows, without waiting to learn
// whether a card took them.
void QDialogDesktopCard::collectAll()
{
    if (m_tornDown)
        return;
    // Works on a copy of the list, so a receiver that changes m_rows doesn't disturb the loop.
    const QList<DesktopFileRow *> rows = m_rows;
    for (DesktopFileRow *row : rows) {
        if (row->isOrdinary())
            emit sigCollectFile(row->fileData());
    }
    // The model is emptied before the rows it points at are deleted.
    m_listView->fileModel()->syncRows({}, QString(), nullptr);
    m_drags->clearSourceRow();
    qDeleteAll(m_rows);
    m_rows.clear();
    updateVisibility();
}

void QDialogDesktopCard::slotAutoCollectChanged(bool bValue)
{
    // Switching the setting off brings nothing back; items already collected stay in their cards.
    if (bValue && !m_tornDown && cardType() == CardFilterUncollected)
        collectAll();
}

// Gives dropped items their rows at once instead of waiting for the next listing. The claims
// recorded here make rebuildBuiltinRows keep such rows until they are listed, and make takeNewItem
// add an item that only appears later.
void QDialogDesktopCard::addDroppedItems(const QStringList &paths)
{
    if (m_tornDown)
        return;
    QList<QFileData> collected;
    for (const QString &p : paths) {
        const QString path = QDir::toNativeSeparators(p);
        m_claimedPaths.insert(path);
        const QFileInfo info(path);
        QFileData item;
        // A link with a missing target fails exists(), so isSymLink is asked as well to let it in.
        if (!(info.exists() || info.isSymLink()) || !fileDataForEntry(info, &item) || !belongsToCard(item))
            continue;
        if (!hasRowFor(item))
            addRow(item, insertionIndex(item));
        // Items that already had a row are reported too, so that another card still showing them
        // can let go.
        collected.append(item);
    }
    if (collected.isEmpty())
        return;
    reapplyFilter();
    resortRows();
    saveItemOrder();
    emitUpdateLayoutLater();
    m_body->setCurrentIndex(PageList);
    updateVisibility();
    // Sent last, when the rows exist here; slotRemoveClaimedFiles is the counterpart that removes
    // them from the uncategorised card.
    emit sigFilesClaimed(collected);
}

void QDialogDesktopCard::slotRemoveClaimedFiles(QList<QFileData> files)
{
    if (m_tornDown || cardType() != CardFilterUncollected)
        return;
    bool removed = false;
    for (const QFileData &file : files) {
        for (int i = m_rows.size() - 1; i >= 0; --i) {
            DesktopFileRow *row = m_rows.at(i);
            if (row->isOrdinary() && row->fileData().path == file.path) {
                removeRow(row);
                removed = true;
                // removeRow has changed m_rows, so the search ends here and starts over for the
                // next file.
                break;
            }
        }
    }
    if (!removed)
        return;
    saveItemOrder();
    emitUpdateLayoutLater();
    updateVisibility();
}

// --- pages and visibility -----------------------------------------------------------------------------

void QDialogDesktopCard::updateVisibility()
{
    // Chooses page and visibility from the rows. Type cards hide when empty only if the setting
    // asks for it, the custom card always shows, and the uncategorised card shows only while it
    // has rows.
    if (m_tornDown)
        return;
    updateUncategorisedTitle();
    switch (cardType()) {
    case CardFilterApps:
    case CardFilterFolders:
    case CardFilterFiles:
    case CardFilterDocuments:
        updateEmptyState();
        if (m_rows.isEmpty() && QSettingManager::instance()->hideEmptyTypePartitions())
            hide();
        else
            show();
        break;
    case CardFilterCustom:
        updateEmptyState();
        show();
        break;
    default:
        if (m_rows.isEmpty()) {
            // isHidden tells whether the card itself was hidden, regardless of its parent. Placing
            // and the tip thus happen when the card comes back, not on every update, and it is
            // placed before it is shown so that it doesn't jump.
            hide();
        } else if (isHidden()) {
            placeUncategorisedCard();
            show();
            showUncategorisedTip();
        } else {
            show();
        }
        break;
    }
}

void QDialogDesktopCard::updateEmptyState()
{
    int page = PageList;
    switch (cardType()) {
    case CardFilterApps:
    case CardFilterFolders:
    case CardFilterFiles:
    case CardFilterDocuments: page = m_rows.isEmpty() ? PageEmpty : PageList; break;
    case CardFilterCustom:
        // An unavailable folder takes precedence over an empty one, so the user isn't told that
        // nothing matches when the folder can't be read.
        if (m_customFolder->isUnavailable())
            page = PageUnavailable;
        else
            page = std::none_of(m_rows.cbegin(), m_rows.cend(),
                                [](const DesktopFileRow *r) { return r->isOrdinary(); })
                       ? PageEmpty
                       : PageList;
        break;
    default: break;
    }
    m_body->setCurrentIndex(page);
    // Text and colours are set just when the empty page comes up, so they follow the current card
    // type and skin.
    if (page == PageEmpty) {
        setEmptyText();
        applyStatePageColors();
    }
}

void QDialogDesktopCard::setEmptyText()
{
    QString text;
    switch (cardType()) {
    case CardFilterApps: text = tr("没有可归入「桌面 · 应用」的项目\n新建快捷方式或拖入后将显示在这里"); break;
    case CardFilterFolders: text = tr("没有可归入「桌面 · 文件夹」的项目\n新建或拖入文件夹后将显示在这里"); break;
    case CardFilterFiles: text = tr("没有可归入「桌面 · 文件」的项目\n新建或拖入文件后将显示在这里"); break;
    case CardFilterCustom: text = tr("当前规则下没有可显示的文件或文件夹"); break;
    case CardFilterDocuments: text = tr("没有可归入「桌面 · 文档」的项目\n新建或拖入后将显示在这里"); break;
    default: text = tr("暂无内容"); break;
    }
    m_emptyLabel->setText(text);
}

void QDialogDesktopCard::applyStatePageColors()
{
    const QString secondary =
        QSkinManager::cardPaletteForSkin(skinId()).color(CardPalette::TextSecondary).name(QColor::HexArgb);
    const QString textStyle = QStringLiteral("color:%1;font-size:12px;background:transparent;").arg(secondary);
    m_emptyLabel->setStyleSheet(textStyle);
    m_customFolder->applyColors(textStyle);
}
