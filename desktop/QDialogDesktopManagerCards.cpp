// The desktop host's partition set: the built-in partitions with their
// default geometry, one card per listed partition, the wiring of the
// uncategorised card, the counts of the partition menus, free places for
// cards, and the host's side of the cards (QCardHost: snapping, clean mode).
#include "desktop/QDialogDesktopManager.h"
#include "desktop/monitor/DesktopLog.h"

#include "cards/QDialogDesktopCard.h"
#include "core/CardTypes.h"
#include "core/QDeskSettingManger.h"
#include "core/QSettingManager.h"
#include "core/SystemUtils.h"
#include "desktop/CardCleanMode.h"
#include "todo/QDialogDesktopTodo.h"

#include <QFileInfo>

#include <algorithm>

namespace {

constexpr int kCardWidth = 256;
constexpr int kCardMinimumHeight = 300;
constexpr int kShadow = 16; // a card window is its content plus 8 px each side
// Vertical space left between the apps and the documents partition when the latter is first
// placed.
constexpr int kGap = 6;
constexpr int kFreeInset = 20;
constexpr int kFreeGridStep = 24;

const QString kAppFile = QStringLiteral("desktop_app.ini");
const QString kDocsFile = QStringLiteral("desktop_docs.ini");
const QString kFolderFile = QStringLiteral("desktop_folder.ini");
const QString kFileFile = QStringLiteral("desktop_file.ini");
const QString kUncollectFile = QStringLiteral("desktop_uncollect.ini");
const QString kTodoFile = QStringLiteral("desktop_todo.ini");

// Goes by the file name alone, whatever the directory.
bool isCustomFile(const QString &path)
{
    return QFileInfo(path).fileName().startsWith(QLatin1String("desktop_custom_"), Qt::CaseInsensitive);
}

// Writes a new built-in partition file.
void writePartition(const QString &path, const QString &title, int type, const QPoint &pos, const QSize &size)
{
    QDeskSettingManger s(path);
    s.setTitle(title);
    s.setSize(size);
    s.setPos(pos);
    s.setFilterType(type);
    s.sync();
}

// Runs on every load, also for partition files that already exist, so the stored path follows the
// current cache directory.
void setJsonPath(const QString &iniPath, const QString &jsonPath)
{
    QDeskSettingManger s(iniPath);
    s.setJsonPath(jsonPath);
    s.sync();
}

} // namespace

// --- QCardHost -------------------------------------------------------------------------------

QPoint QDialogDesktopManager::snapCardGeometry(QDialogSkinBase *card, const QRect &proposed, int edges)
{
    const SnapResult r = m_snapper.snapCardGeometry(card, proposed, edges, cards(), isVisible(), isCleanMode());
    return QPoint(r.dx, r.dy);
}

void QDialogDesktopManager::hideSnapGuides(QDialogSkinBase *card)
{
    m_snapper.hideSnapGuides(card);
}

bool QDialogDesktopManager::isCleanMode() const
{
    // Without a clean mode object the answer is false.
    return m_cleanMode && m_cleanMode->isOn();
}

bool QDialogDesktopManager::canUseCleanMode() const
{
    QSettingManager *settings = QSettingManager::instance();
    return settings->isDesktopManagerEnabled() && settings->doubleClickHidePartitions() && m_attached
           && isVisible();
}

// --- loading the partitions ----------------------------------------------------------------------

void QDialogDesktopManager::loadPartitions()
{
    QSettingManager *settings = QSettingManager::instance();
    QStringList list = settings->cardList();
    QRect r = workAreaRelativeToScreen();
    if (!r.isValid())
        r = QRect(0, 0, width(), height());
    const int x0 = r.left() + 1;
    const int y0 = r.top() + 1;
    const QString dir = QSettingManager::desktopCacheDir();
    // A built-in partition needs both its list entry and its file. If either is missing, the file
    // is written with the defaults, and listIt adds the path only where it is not yet listed.
    const auto present = [&list](const QString &path) { return list.contains(path) && QFileInfo::exists(path); };
    const auto listIt = [&list](const QString &path) {
        if (!list.contains(path))
            list.append(path);
    };

    const QString app = dir + kAppFile;
    if (!present(app)) {
        // The apps partition takes about half the height. For a work area of 1920 x 1040 at 0,0,
        // bottom is 1039 and the height (1039 - 23) / 2 = 508, starting at y = 1.
        writePartition(app, tr("桌面 · 应用"), CardFilterApps, QPoint(x0, y0),
                       QSize(kCardWidth, std::max(1, (r.bottom() - r.top() - 23) / 2)));
        listIt(app);
    }
    setJsonPath(app, dir + QStringLiteral("desktop_app.json"));
    int docsY = 0;
    {
        // Read back from the file rather than computed, because an existing apps partition may
        // have been moved or resized. With the defaults above, docsY is 1 + 508 + 6 = 515.
        const QDeskSettingManger s(app);
        docsY = s.pos().y() + s.size().height() + kGap;
    }

    // Where both the folder and the file partition are present, no documents partition is created.
    const bool split = present(dir + kFolderFile) && present(dir + kFileFile);
    if (!split) {
        const QString docs = dir + kDocsFile;
        if (!present(docs)) {
            // Continuing the example, the height is 1039 - 515 - 16 = 508, the same as the apps
            // partition; the 16 leaves room for the shadow. The lower bound of 1 covers an apps
            // partition that reaches too far down.
            writePartition(docs, tr("桌面 · 文档"), CardFilterDocuments, QPoint(x0, docsY),
                           QSize(kCardWidth, std::max(1, r.bottom() - docsY - 16)));
            listIt(docs);
        }
        setJsonPath(docs, dir + QStringLiteral("desktop_docs.json"));
    }

    const QString uncollect = dir + kUncollectFile;
    if (!present(uncollect)) {
        // The offsets are the card's size plus the shadow: 272 = 256 + 16 and 316 = 300 + 16,
        // which puts the card in the bottom right corner.
        writePartition(uncollect, tr("桌面 · 未分类"), CardFilterUncollected, QPoint(r.right() - 272, r.bottom() - 316),
                       QSize(kCardWidth, kCardMinimumHeight));
        listIt(uncollect);
    }
    setJsonPath(uncollect, dir + QStringLiteral("desktop_uncollect.json"));

    const QString todo = dir + kTodoFile;
    if (!present(todo)) {
        writePartition(todo, tr("我的待办"), CardFilterTodo, QPoint(r.right() - 616, y0), QSize(600, 560));
        listIt(todo);
    }
    // Stored before the cards are built, so newly added built-in partitions are in the saved list.
    settings->setCardList(list);

    for (const QString &path : qAsConst(list)) {
        if (path.isEmpty())
            continue;
        // A custom partition whose file is gone or invalid gets no card, but its entry stays in
        // the list.
        if (isCustomFile(path) && (!QFileInfo::exists(path) || !QDeskSettingManger(path).isValid()))
            continue;
        const int type = QDeskSettingManger(path).filterType();
        if (type == CardFilterTodo) {
            auto *card = new QDialogDesktopTodo(path, this);
            adoptCard(card);
            card->setVisible(settings->todoEnabled());
            continue;
        }
        QDialogDesktopCard *card = addCardWindow(path);
        // The uncategorised card shows itself once a new file arrives.
        if (type == CardFilterUncollected)
            card->hide();
    }
    // Has to follow the loop, since it links the uncategorised card with cards that must already
    // exist.
    wireUncategorisedCard();
    qCDebug(lcDesktop) << "partitions loaded:" << m_cards.size() << "cards";
}

void QDialogDesktopManager::adoptCard(QDialogSkinBase *card)
{
    connect(this, &QDialogDesktopManager::sigWallapperChanged, card, &QDialogSkinBase::slotWallpaperChanged);
    // Expand and fix requests make a round trip: a card's signal is passed on as the manager's
    // own, which is connected to the slots of the adopted cards. One card's request thus reaches
    // them all, the sender included.
    connect(card, &QDialogSkinBase::sigExpandAllCards, this, &QDialogDesktopManager::sigExpandAllCards);
    connect(card, &QDialogSkinBase::sigFixAllCards, this, &QDialogDesktopManager::sigFixAllCards);
    if (auto *todo = qobject_cast<QDialogDesktopTodo *>(card)) {
        connect(this, &QDialogDesktopManager::sigShowTodoDialog, todo, &QDialogDesktopTodo::slotShowDialog);
        connect(this, &QDialogDesktopManager::sigExpandAllCards, todo, &QDialogDesktopTodo::slotExpandCard);
        connect(this, &QDialogDesktopManager::sigFixAllCards, todo, &QDialogDesktopTodo::slotFixCard);
    } else if (auto *partition = qobject_cast<QDialogDesktopCard *>(card)) {
        connect(this, &QDialogDesktopManager::sigExpandAllCards, partition, &QDialogDesktopCard::slotExpandCard);
        connect(this, &QDialogDesktopManager::sigFixAllCards, partition, &QDialogDesktopCard::slotFixCard);
        connect(this, &QDialogDesktopManager::sigDesktopClicked, partition, &QDialogDesktopCard::slotDesktopClicked);
    }
    addCard(card);
}

// Connects the card before showing it. The links to the uncategorised card are not made here; they
// need a call of wireUncategorisedCard afterwards.
QDialogDesktopCard *QDialogDesktopManager::addCardWindow(const QString &iniPath)
{
    auto *card = new QDialogDesktopCard(iniPath, this);
    adoptCard(card);
    card->show();
    return card;
}

void QDialogDesktopManager::removeCardWindow(QDialogSkinBase *card)
{
    if (!card)
        return;
    // Taken first, while the card still has its settings; the path is needed further down to drop
    // the list entry.
    const QString path = card->deskSettings().path();
    removeCard(card);
    if (m_pinnedTop)
        update();
    card->releaseResources();
    card->hide();
    QSettingManager::instance()->removeCard(path);
    // Deletion waits for the event loop, so a removal started from one of the card's own handlers
    // does not return into a destroyed object.
    card->deleteLater();
}

void QDialogDesktopManager::wireUncategorisedCard()
{
    QDialogDesktopCard *uncategorised = cardByType(CardFilterUncollected);
    if (!uncategorised)
        return;
    for (QDialogSkinBase *base : cards()) {
        auto *card = qobject_cast<QDialogDesktopCard *>(base);
        if (!card || card == uncategorised || card->cardType() == CardFilterTodo)
            continue;
        // New files go from the cards to the uncategorised card, collect requests go the other
        // way, and files a card has claimed are removed from the uncategorised one. The unique
        // connections let this method run again after a card is added without doubling any call.
        connect(card, &QDialogDesktopCard::sigNewFile, uncategorised, &QDialogDesktopCard::slotNewFile,
                Qt::UniqueConnection);
        connect(uncategorised, &QDialogDesktopCard::sigCollectFile, card, &QDialogDesktopCard::slotCollectFile,
                Qt::UniqueConnection);
        connect(card, &QDialogDesktopCard::sigFilesClaimed, uncategorised,
                &QDialogDesktopCard::slotRemoveClaimedFiles, Qt::UniqueConnection);
    }
}

// Returns the first match in card order, or null when no card has the type.
QDialogDesktopCard *QDialogDesktopManager::cardByType(int type) const
{
    for (QDialogSkinBase *base : cards()) {
        auto *card = qobject_cast<QDialogDesktopCard *>(base);
        if (card && card->cardType() == type)
            return card;
    }
    return nullptr;
}

// --- free places ---------------------------------------------------------------------------------------

QPoint QDialogDesktopManager::nearestFreeCardPos(const QPoint &pos, const QSize &size)
{
    QRect work = workAreaRelativeToScreen();
    if (!work.isValid())
        work = QRect(0, 0, width(), height());
    const QRect a = work.adjusted(kFreeInset, kFreeInset, -kFreeInset, -kFreeInset);
    const QSize window = atLeastCardMinimum(size) + QSize(kShadow, kShadow);
    QVector<QRect> panels;
    for (QDialogSkinBase *card : cards()) {
        // Hidden cards do not block a place. Taking 8 px off each side compares contents only, so
        // the shadows of neighbours may overlap.
        if (card->isVisible() && card->geometry().isValid())
            panels.append(card->geometry().adjusted(8, 8, -8, -8));
    }
    const auto freeAt = [&](const QPoint &p) {
        const QRect inner = QRect(p, window).adjusted(8, 8, -8, -8);
        return std::none_of(panels.cbegin(), panels.cend(), [&](const QRect &o) { return inner.intersects(o); });
    };
    // A free wish is returned unchanged, even if it lies outside the inset work area.
    if (freeAt(pos))
        return pos;
    QPoint best = pos;
    qint64 bestDistance = -1;
    // QRect edges are inclusive, hence the + 1: with a bottom of 1019 and a window height of 316,
    // the last y allowed is 704, covering 704 to 1019.
    for (int y = a.top(); y <= a.bottom() - window.height() + 1; y += kFreeGridStep) {
        for (int x = a.left(); x <= a.right() - window.width() + 1; x += kFreeGridStep) {
            const qint64 dx = x - pos.x();
            const qint64 dy = y - pos.y();
            const qint64 distance = dx * dx + dy * dy;
            // Compares squared distances, which order the same as real ones. Of equally near
            // places the first in row order wins, and if none is free the wished position is
            // returned.
            if ((bestDistance < 0 || distance < bestDistance) && freeAt(QPoint(x, y))) {
                best = QPoint(x, y);
                bestDistance = distance;
            }
        }
    }
    return best;
}

QRect QDialogDesktopManager::findFreeCardRect(const QSize &size, QDialogSkinBase *ignore)
{
    QRect work = workAreaRelativeToScreen();
    if (!work.isValid())
        work = QRect(0, 0, width(), height());
    const QRect a = work.adjusted(kFreeInset, kFreeInset, -kFreeInset, -kFreeInset);
    const int w = std::max(size.width(), kCardWidth) + kShadow;
    const int h = std::max(size.height(), kCardMinimumHeight) + kShadow;
    // The lower bound is applied last, so a window too large for the area would sit at its left or
    // top edge rather than beyond it.
    const auto clamp = [&a, w, h](QPoint p) {
        return QPoint(std::max(a.left(), std::min(p.x(), a.right() - w + 1)),
                      std::max(a.top(), std::min(p.y(), a.bottom() - h + 1)));
    };
    const QPoint fallback(std::max(a.left(), a.right() - w + 1), std::max(a.top(), a.bottom() - h + 1));
    // An area too small for the window cannot offer a free place, so the search is skipped.
    if (a.width() < w || a.height() < h)
        return QRect(fallback, QSize(w, h));

    QVector<QRect> obstacles;
    QRect anchor;
    for (QDialogSkinBase *card : cards()) {
        if (card == ignore || !card->isVisible() || !card->geometry().isValid())
            continue;
        obstacles.append(card->geometry().adjusted(8, 8, -8, -8));
        // The first visible files partition becomes the anchor that the new card is preferably
        // placed next to.
        if (card->partitionType() == CardFilterFiles && !anchor.isValid())
            anchor = card->geometry();
    }
    // Sums the content area shared with each obstacle in square pixels; 0 means the place is free.
    const auto cost = [&](const QPoint &p) {
        const QRect window(p, QSize(w, h));
        const QRect inner = window.adjusted(8, 8, -8, -8);
        qint64 sum = 0;
        for (const QRect &o : qAsConst(obstacles)) {
            const QRect overlap = inner.intersected(o);
            if (!overlap.isEmpty())
                sum += qint64(overlap.width()) * overlap.height();
        }
        if (!a.contains(window))
            sum += qint64(w) * h;
        return sum;
    };

    QVector<QPoint> candidates;
    if (anchor.isValid()) {
        // Right of the anchor, below it, then right of it with the bottoms aligned. The 9 px
        // overlap of the windows leaves 6 px between the contents: an anchor from 0 to 271 has
        // content up to 263, and the new window at 262 has content from 270.
        candidates << QPoint(anchor.right() - 9, anchor.top()) << QPoint(anchor.left(), anchor.bottom() - 9)
                   << QPoint(anchor.right() - 9, anchor.bottom() - h + 1);
    }
    // Further choices at the left edge, two thirds and half of the way down, then the bottom right
    // corner. For an area from y = 20 to 1019 the first two are 686 and 519.
    candidates << QPoint(a.left(), ((a.bottom() - a.top()) * 2 + 2) / 3 + a.top())
               << QPoint(a.left(), (a.top() + a.bottom()) / 2) << fallback;
    QPoint best;
    qint64 bestCost = -1;
    for (const QPoint &c : qAsConst(candidates)) {
        const QPoint p = clamp(c);
        const qint64 k = cost(p);
        // The strict comparison keeps the earlier candidate on a tie, so the order of the list is
        // the order of preference.
        if (bestCost < 0 || k < bestCost) {
            best = p;
            bestCost = k;
        }
    }
    // Only when no candidate is free is the grid searched, row by row from the top left, for the
    // first free place. If that fails too, the candidate with the least overlap is used.
    if (bestCost != 0) {
        for (int y = a.top(); y <= a.bottom() - h + 1; y += kFreeGridStep) {
            for (int x = a.left(); x <= a.right() - w + 1; x += kFreeGridStep) {
                if (cost(QPoint(x, y)) == 0)
                    return QRect(QPoint(x, y), QSize(w, h));
            }
        }
    }
    return QRect(best, QSize(w, h));
}
