// The desktop host's cards: the list, the built-in partitions with their
// default geometry, the wiring of the uncategorised card and free places
// for cards.
#include "desktop/PartitionCardSet.h"
#include "desktop/monitor/DesktopLog.h"

#include "cards/QDialogDesktopCard.h"
#include "core/CardTypes.h"
#include "core/QDeskSettingManger.h"
#include "core/QSettingManager.h"
#include "core/SystemUtils.h"
#include "todo/QDialogDesktopTodo.h"

#include <QEvent>
#include <QFileInfo>
#include <QWidget>

#include <algorithm>

namespace {

constexpr int kShadow = 16; // a card window is its content plus 8 px each side
constexpr int kGap = 6;
constexpr int kFreeInset = 20;
constexpr int kFreeGridStep = 24;

const QString kAppFile = QStringLiteral("desktop_app.ini");
const QString kDocsFile = QStringLiteral("desktop_docs.ini");
const QString kFolderFile = QStringLiteral("desktop_folder.ini");
const QString kFileFile = QStringLiteral("desktop_file.ini");
const QString kUncollectFile = QStringLiteral("desktop_uncollect.ini");
const QString kTodoFile = QStringLiteral("desktop_todo.ini");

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
    // load() opens the same path again through new objects, so the values are synced before this
    // one goes.
    s.sync();
}

void setJsonPath(const QString &iniPath, const QString &jsonPath)
{
    QDeskSettingManger s(iniPath);
    s.setJsonPath(jsonPath);
    s.sync();
}

} // namespace

PartitionCardSet::PartitionCardSet(Host host, QObject *parent)
    : QObject(parent)
    , m_host(std::move(host))
{}

PartitionCardSet::~PartitionCardSet() = default;

QRect PartitionCardSet::workArea() const
{
    // Without a valid work area the window's own size stands in, so callers that place cards have
    // a rectangle to work with.
    const QRect work = workAreaRelativeToScreen();
    return work.isValid() ? work : QRect(0, 0, m_host.window->width(), m_host.window->height());
}

// --- the list -------------------------------------------------------------------------------

int PartitionCardSet::cardType(const QDialogSkinBase *card)
{
    return card ? card->partitionType() : CardFilterNone;
}

void PartitionCardSet::add(QDialogSkinBase *card)
{
    if (!card || m_cards.contains(card))
        return;
    // A card made without a parent becomes a child widget of the window.
    if (card->parentWidget() != m_host.window)
        card->setParent(m_host.window, Qt::Widget | Qt::FramelessWindowHint);
    m_cards.append(card);
    card->installEventFilter(this);
    m_host.listChanged();
}

// Only takes the card out of the list and stops watching it. The card stays a child of the window,
// and hiding or deleting it is left to the caller, as removeCardWindow does.
void PartitionCardSet::remove(QDialogSkinBase *card)
{
    if (!card)
        return;
    card->removeEventFilter(this);
    m_cards.removeAll(card);
    m_host.listChanged();
}

// Gives a copy without the entries whose card was deleted meanwhile (their QPointer is null).
// Loops over the copy are not disturbed when a card's reaction changes m_cards.
QList<QDialogSkinBase *> PartitionCardSet::cards() const
{
    QList<QDialogSkinBase *> list;
    for (const QPointer<QDialogSkinBase> &card : m_cards) {
        if (card)
            list.append(card);
    }
    return list;
}

bool PartitionCardSet::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    // The host hears of the change but the event is not consumed: the base class lets it go on to
    // the card.
    case QEvent::Hide: m_host.cardChanged(); break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

// --- every card at once ------------------------------------------------------------------------

void PartitionCardSet::showForAttach()
{
    const bool todo = QSettingManager::instance()->todoEnabled();
    for (QDialogSkinBase *card : cards()) {
        const int type = cardType(card);
        if (type == CardFilterTodo)
            card->setVisible(todo);
        else if (type == CardFilterCustom)
            card->show();
        else
            card->setVisible(card->hasItems());
    }
}

void PartitionCardSet::hideAll()
{
    for (QDialogSkinBase *card : cards())
        card->hide();
}

void PartitionCardSet::setTodoVisible(bool on)
{
    for (QDialogSkinBase *card : cards()) {
        if (cardType(card) == CardFilterTodo) {
            card->setVisible(on);
            return;
        }
    }
}

void PartitionCardSet::closeAll()
{
    // The event filters are still installed here, so closing a visible card reports its hide
    // through cardChanged. deleteLater leaves the objects alive until the event loop runs again,
    // and listChanged is not called for the emptied list.
    for (const QPointer<QDialogSkinBase> &card : qAsConst(m_cards)) {
        if (!card)
            continue;
        card->releaseResources();
        card->close();
        card->deleteLater();
    }
    m_cards.clear();
}

void PartitionCardSet::resetDrags()
{
    for (QDialogSkinBase *card : cards())
        card->resetDragState();
}

void PartitionCardSet::refreshLayouts()
{
    for (QDialogSkinBase *card : cards())
        card->refreshLayout();
}

void PartitionCardSet::keepInsideWorkArea(bool save)
{
    const QRect host(0, 0, m_host.window->width(), m_host.window->height());
    // A window this small has no real geometry yet; fitting the cards into it would shrink them to
    // almost nothing.
    if (host.width() < 8 || host.height() < 8)
        return;
    // The work area may reach beyond the window, so only their common part counts, or the whole
    // window when they share nothing.
    QRect area = workAreaRelativeToScreen().intersected(host);
    if (!area.isValid() || area.isEmpty())
        area = host;
    const QPoint origin = screenGeometry(false).topLeft();
    for (QDialogSkinBase *card : cards()) {
        QRect r = card->geometry();
        // A position stored in screen coordinates.
        if (!r.intersects(host) && origin != QPoint(0, 0) && r.translated(-origin).intersects(host))
            r.translate(-origin);
        // The size is limited first, so that the position below has a valid range. QRect::right()
        // is the last column inside, hence the + 1: with columns 0 to 1919 and a width of 256 the
        // largest x is 1664.
        const int w = qMax(1, qMin(r.width(), area.width()));
        const int h = qMax(1, qMin(r.height(), area.height()));
        const int x = qMax(area.left(), qMin(r.left(), area.right() - w + 1));
        const int y = qMax(area.top(), qMin(r.top(), area.bottom() - h + 1));
        const QRect clamped(x, y, w, h);
        // A card that already fits is skipped, so nothing is set or saved for it.
        if (clamped == card->geometry())
            continue;
        card->setCardGeometry(clamped, save);
    }
}

// --- the partition set ---------------------------------------------------------------------------

void PartitionCardSet::load()
{
    // Works in three stages: make sure the built-in files exist and are listed, store the list,
    // then create a card for each usable entry and wire them. The files come first because the
    // cards are made from their paths.
    QSettingManager *settings = QSettingManager::instance();
    QStringList list = settings->cardList();
    const QRect r = workArea();
    const int x0 = r.left() + 1;
    const int y0 = r.top() + 1;
    const QString dir = QSettingManager::desktopCacheDir();
    // A partition counts as present when it is both listed and on disk. If either is missing, its
    // title, geometry and type are written with the defaults.
    const auto present = [&list](const QString &path) { return list.contains(path) && QFileInfo::exists(path); };
    const auto listIt = [&list](const QString &path) {
        if (!list.contains(path))
            list.append(path);
    };

    const QString app = dir + kAppFile;
    if (!present(app)) {
        // For a work area with top 0 and bottom 1039 the height is (1039 - 23) / 2 = 508. The
        // documents card then starts at 1 + 508 + 6 = 515 and gets 1039 - 515 - 16 = 508 as well,
        // so both come out equally high.
        writePartition(app, tr("桌面 · 应用"), CardFilterApps, QPoint(x0, y0),
                       QSize(kCardMinWidth, std::max(1, (r.bottom() - r.top() - 23) / 2)));
        listIt(app);
    }
    setJsonPath(app, dir + QStringLiteral("desktop_app.json"));
    int docsY = 0;
    {
        // Read back from the file rather than taken from the defaults, since an existing
        // applications card may have been moved or resized.
        const QDeskSettingManger s(app);
        docsY = s.pos().y() + s.size().height() + kGap;
    }

    // When the folder and file partitions are both present, no documents partition is written or
    // listed; with just one of them it still is.
    const bool split = present(dir + kFolderFile) && present(dir + kFileFile);
    if (!split) {
        const QString docs = dir + kDocsFile;
        if (!present(docs)) {
            writePartition(docs, tr("桌面 · 文档"), CardFilterDocuments, QPoint(x0, docsY),
                           QSize(kCardMinWidth, std::max(1, r.bottom() - docsY - 16)));
            listIt(docs);
        }
        setJsonPath(docs, dir + QStringLiteral("desktop_docs.json"));
    }

    const QString uncollect = dir + kUncollectFile;
    if (!present(uncollect)) {
        // 272 and 316 are the smallest card, 256 x 300, plus the 16 px of kShadow, so the whole
        // card window stays inside the corner. The to-do card's 616 below is 600 plus the same 16.
        writePartition(uncollect, tr("桌面 · 未分类"), CardFilterUncollected,
                       QPoint(r.right() - 272, r.bottom() - 316), QSize(kCardMinWidth, kCardMinHeight));
        listIt(uncollect);
    }
    setJsonPath(uncollect, dir + QStringLiteral("desktop_uncollect.json"));

    const QString todo = dir + kTodoFile;
    if (!present(todo)) {
        writePartition(todo, tr("我的待办"), CardFilterTodo, QPoint(r.right() - 616, y0), QSize(600, 560));
        listIt(todo);
    }
    // Stored before the cards are made, so partitions added above are already in the saved list.
    settings->setCardList(list);

    for (const QString &path : qAsConst(list)) {
        if (path.isEmpty())
            continue;
        // A custom partition whose file is gone or not valid gets no card, but its entry stays in
        // the list.
        if (isCustomFile(path) && (!QFileInfo::exists(path) || !QDeskSettingManger(path).isValid()))
            continue;
        const int type = QDeskSettingManger(path).filterType();
        if (type == CardFilterTodo) {
            // Not made through addCardWindow, which creates a partition card and shows it at once;
            // here the setting decides whether the card is visible.
            auto *card = new QDialogDesktopTodo(path, m_host.window);
            adopt(card);
            card->setVisible(settings->todoEnabled());
            continue;
        }
        QDialogDesktopCard *card = addCardWindow(path);
        // The uncategorised card shows itself once a new file arrives.
        if (type == CardFilterUncollected)
            card->hide();
    }
    // Needs the complete set: it looks up the uncategorised card and connects it with the others
    // that exist at this moment.
    wireUncategorised();
    qCDebug(lcDesktop) << "partitions loaded:" << m_cards.size() << "cards";
}

void PartitionCardSet::adopt(QDialogSkinBase *card)
{
    // The connections come first because add() already reports to the host through listChanged.
    m_host.connectCard(card);
    add(card);
}

QDialogDesktopCard *PartitionCardSet::addCardWindow(const QString &iniPath)
{
    auto *card = new QDialogDesktopCard(iniPath, m_host.window);
    adopt(card);
    card->show();
    return card;
}

void PartitionCardSet::removeCardWindow(QDialogSkinBase *card)
{
    if (!card)
        return;
    // Read first, while the card's settings are still in use; removeCard needs the path at the
    // end.
    const QString path = card->deskSettings().path();
    remove(card);
    // remove() has taken the event filter away, so the hide below goes unreported. The host is
    // told here instead, when the card is no longer in the list.
    m_host.cardChanged();
    card->releaseResources();
    card->hide();
    QSettingManager::instance()->removeCard(path);
    // Deferred, so that a call coming from one of the card's own signals can return into a living
    // object.
    card->deleteLater();
}

void PartitionCardSet::wireUncategorised()
{
    // New files go from the other cards to the uncategorised one, collect requests go from it to
    // them, and files they claim are removed from it. Qt::UniqueConnection makes it harmless to
    // run this again after another card was added.
    QDialogDesktopCard *uncategorised = cardByType(CardFilterUncollected);
    if (!uncategorised)
        return;
    for (QDialogSkinBase *base : cards()) {
        auto *card = qobject_cast<QDialogDesktopCard *>(base);
        if (!card || card == uncategorised || card->cardType() == CardFilterTodo)
            continue;
        connect(card, &QDialogDesktopCard::sigNewFile, uncategorised, &QDialogDesktopCard::slotNewFile,
                Qt::UniqueConnection);
        connect(uncategorised, &QDialogDesktopCard::sigCollectFile, card, &QDialogDesktopCard::slotCollectFile,
                Qt::UniqueConnection);
        connect(card, &QDialogDesktopCard::sigFilesClaimed, uncategorised,
                &QDialogDesktopCard::slotRemoveClaimedFiles, Qt::UniqueConnection);
    }
}

QDialogDesktopCard *PartitionCardSet::cardByType(int type) const
{
    for (QDialogSkinBase *base : cards()) {
        auto *card = qobject_cast<QDialogDesktopCard *>(base);
        if (card && card->cardType() == type)
            return card;
    }
    return nullptr;
}

// --- free places ---------------------------------------------------------------------------------------

QSize PartitionCardSet::atLeastCardMinimum(const QSize &size)
{
    return QSize(std::max(size.width(), kCardMinWidth), std::max(size.height(), kCardMinHeight));
}

QPoint PartitionCardSet::clampCardPosToWorkArea(const QPoint &pos, const QSize &size)
{
    // The card window is larger than its content: 256 x 300 becomes 272 x 316. With a work area
    // 1920 px wide starting at 0, the 20 px inset leaves columns 20 to 1899, so the largest x is
    // 1899 - 272 + 1 = 1628.
    const QSize window = atLeastCardMinimum(size) + QSize(kShadow, kShadow);
    const QRect work = workAreaRelativeToScreen();
    if (!work.isValid())
        return pos;
    QRect a = work.adjusted(20, 20, -20, -20);
    const auto fits = [&window](const QRect &r) {
        return r.width() >= window.width() && r.height() >= window.height();
    };
    if (!fits(a))
        a = work.adjusted(1, 1, -1, -1);
    // Too large even with the small inset: the position is returned unchanged rather than forced
    // to an edge.
    if (!fits(a))
        return pos;
    return QPoint(std::max(a.left(), std::min(pos.x(), a.right() - window.width() + 1)),
                  std::max(a.top(), std::min(pos.y(), a.bottom() - window.height() + 1)));
}

QPoint PartitionCardSet::nearestFreeCardPos(const QPoint &pos, const QSize &size) const
{
    const QRect work = workArea();
    const QRect a = work.adjusted(kFreeInset, kFreeInset, -kFreeInset, -kFreeInset);
    const QSize window = atLeastCardMinimum(size) + QSize(kShadow, kShadow);
    QVector<QRect> panels;
    for (QDialogSkinBase *card : cards()) {
        // Compared without the 8 px rim on each side, so two card windows may overlap by their
        // rims. Every visible card counts as an obstacle.
        if (card->isVisible() && card->geometry().isValid())
            panels.append(card->geometry().adjusted(8, 8, -8, -8));
    }
    const auto freeAt = [&](const QPoint &p) {
        const QRect inner = QRect(p, window).adjusted(8, 8, -8, -8);
        return std::none_of(panels.cbegin(), panels.cend(), [&](const QRect &o) { return inner.intersects(o); });
    };
    // The wanted place is taken as it is when free, even outside the inset area; the inset limits
    // only the search below.
    if (freeAt(pos))
        return pos;
    QPoint best = pos;
    qint64 bestDistance = -1;
    for (int y = a.top(); y <= a.bottom() - window.height() + 1; y += kFreeGridStep) {
        for (int x = a.left(); x <= a.right() - window.width() + 1; x += kFreeGridStep) {
            const qint64 dx = x - pos.x();
            const qint64 dy = y - pos.y();
            const qint64 distance = dx * dx + dy * dy;
            // The distance is compared first, which spares the overlap test for places that could
            // not win. Of equally near places the first one scanned stays, row by row from the top
            // left.
            if ((bestDistance < 0 || distance < bestDistance) && freeAt(QPoint(x, y))) {
                best = QPoint(x, y);
                bestDistance = distance;
            }
        }
    }
    return best;
}

QRect PartitionCardSet::findFreeCardRect(const QSize &size, QDialogSkinBase *ignore) const
{
    const QRect work = workArea();
    const QRect a = work.adjusted(kFreeInset, kFreeInset, -kFreeInset, -kFreeInset);
    const int w = std::max(size.width(), kCardMinWidth) + kShadow;
    const int h = std::max(size.height(), kCardMinHeight) + kShadow;
    const auto clamp = [&a, w, h](QPoint p) {
        return QPoint(std::max(a.left(), std::min(p.x(), a.right() - w + 1)),
                      std::max(a.top(), std::min(p.y(), a.bottom() - h + 1)));
    };
    // The bottom right corner, or the top left of the area in a direction where the window does
    // not fit.
    const QPoint fallback(std::max(a.left(), a.right() - w + 1), std::max(a.top(), a.bottom() - h + 1));
    if (a.width() < w || a.height() < h)
        return QRect(fallback, QSize(w, h));

    QVector<QRect> obstacles;
    QRect anchor;
    for (QDialogSkinBase *card : cards()) {
        if (card == ignore || !card->isVisible() || !card->geometry().isValid())
            continue;
        obstacles.append(card->geometry().adjusted(8, 8, -8, -8));
        // The first visible files card becomes the anchor for the preferred places; `ignore` can
        // never be it, having been skipped above.
        if (card->partitionType() == CardFilterFiles && !anchor.isValid())
            anchor = card->geometry();
    }
    // The cost of a place is the area in pixels that the card's panel would cover of others, so 0
    // means free. Overlaps of several cards add up.
    const auto cost = [&](const QPoint &p) {
        const QRect window(p, QSize(w, h));
        const QRect inner = window.adjusted(8, 8, -8, -8);
        qint64 sum = 0;
        for (const QRect &o : qAsConst(obstacles)) {
            const QRect overlap = inner.intersected(o);
            if (!overlap.isEmpty())
                sum += qint64(overlap.width()) * overlap.height();
        }
        // A window reaching out of the area costs its whole size extra, so such a place is never
        // free.
        if (!a.contains(window))
            sum += qint64(w) * h;
        return sum;
    };

    QVector<QPoint> candidates;
    if (anchor.isValid()) {
        // The 9 px step back lets the rims overlap and leaves kGap between the panels: with the
        // anchor's right edge at R its panel ends at R - 8 and the new one starts at R - 1, which
        // leaves 6 columns free.
        candidates << QPoint(anchor.right() - 9, anchor.top()) << QPoint(anchor.left(), anchor.bottom() - 9)
                   << QPoint(anchor.right() - 9, anchor.bottom() - h + 1);
    }
    // For an area from 20 to 1019 these heights are (999 * 2 + 2) / 3 + 20 = 686 and 1039 / 2 =
    // 519. clamp() moves a start that is too low upwards.
    candidates << QPoint(a.left(), ((a.bottom() - a.top()) * 2 + 2) / 3 + a.top())
               << QPoint(a.left(), (a.top() + a.bottom()) / 2) << fallback;
    QPoint best;
    qint64 bestCost = -1;
    for (const QPoint &c : qAsConst(candidates)) {
        const QPoint p = clamp(c);
        const qint64 k = cost(p);
        // Strictly less, so among places of equal cost the earlier candidate wins; their order is
        // the order of preference.
        if (bestCost < 0 || k < bestCost) {
            best = p;
            bestCost = k;
        }
    }
    // The grid is searched only when every candidate covers something, and its first free place is
    // taken. If it has none, the cheapest candidate remains the answer; grid places are not
    // weighed against it.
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
