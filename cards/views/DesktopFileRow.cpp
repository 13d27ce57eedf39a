/*
 * Keeps one item's display state and supplies its icon on demand. icon() answers at once from the
 * item's own icon or the view's cache; failing that, it takes a loader permit and starts a
 * background load. The pool task hands back a QImage, which iconLoadFinished turns into a pixmap,
 * caches under the row's serial and follows with a repaint, so that icon() is asked again. The
 * generation counter ties a result to the state that requested it, and resetIconState raises it.
 */
#include "cards/views/DesktopFileRow.h"

#include "cards/views/DesktopFileModel.h"
#include "cards/views/DesktopFileView.h"
#include "cards/views/QCardItem.h"
#include "core/ImageHelpers.h"
#include "core/PinyinMatch.h"
#include "desktop/monitor/IconLoaderPool.h"

#include <QFutureInterface>
#include <QFutureWatcher>
#include <QItemSelectionModel>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMaxIconFailures = 3;
constexpr int kFirstRetryMs = 400;
constexpr int kNoPermitRetryMs = 80;
constexpr int kIconSide = 48;

bool sameRatio(double a, double b)
{
    return qFuzzyCompare(a, b);
}

bool hasChineseCharacter(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; });
}

// Runs on a pool thread: copies in, an image out. A picture file shows
// itself; special items and everything else their icon.
QImage loadIconImage(const QString &path, double ratio, bool special)
{
    // The side is in device pixels: at a ratio of 1.25, 48 becomes 60.
    const int side = std::max(1, int(std::lround(kIconSide * ratio)));
    if (!special) {
        const QImage image = loadScaledImage(path, QSize(side, side));
        if (!image.isNull())
            return image;
    }
    return fileIconImage(path, side);
}

} // namespace

DesktopFileRow::DesktopFileRow(DesktopFileView *view, const QFileData &item, int specialId)
    : QObject(view)
    , m_view(view)
    , m_fileData(item)
    , m_specialId(specialId)
    , m_serial(view ? view->takeSerial() : 0)
{}

DesktopFileRow::~DesktopFileRow()
{
    if (m_view)
        m_view->iconCache().remove(m_serial);
}

QString DesktopFileRow::displayText() const
{
    return m_showExtension ? m_fileData.baseName + m_fileData.suffix : m_fileData.baseName;
}

void DesktopFileRow::setShowExtension(bool show)
{
    if (m_showExtension == show)
        return;
    m_showExtension = show;
    repaint();
}

void DesktopFileRow::setDropHover(bool hover)
{
    if (m_dropHover == hover)
        return;
    m_dropHover = hover;
    repaint();
}

void DesktopFileRow::setDropEdge(int edge)
{
    if (m_dropEdge == edge)
        return;
    m_dropEdge = edge;
    repaint();
}

bool DesktopFileRow::matchesFilter(const QString &filter)
{
    if (filter.isEmpty())
        return true;
    const QString text = displayText();
    // The first non-empty filter always gets here, because m_matchedFilter starts empty. Comparing
    // the text as well catches a new base name or a changed extension setting.
    if (filter != m_matchedFilter || text != m_matchedText) {
        m_matchedFilter = filter;
        m_matchedText = text;
        m_filterMatch = text.contains(filter, Qt::CaseInsensitive);
        if (!m_filterMatch && hasChineseCharacter(text))
            m_filterMatch = pinyinMatches(text, filter);
    }
    return m_filterMatch;
}

bool DesktopFileRow::isInModel() const
{
    return m_view && m_view->fileModel()->contains(this);
}

bool DesktopFileRow::isRowSelected() const
{
    if (!m_view || !m_view->selectionModel())
        return false;
    const QModelIndex index = m_view->fileModel()->indexOf(this);
    return index.isValid() && m_view->selectionModel()->isSelected(index);
}

void DesktopFileRow::deselect()
{
    if (!isRowSelected())
        return;
    m_view->selectionModel()->select(m_view->fileModel()->indexOf(this), QItemSelectionModel::Deselect);
}

QRect DesktopFileRow::contentRect() const
{
    if (!m_view)
        return QRect();
    const QModelIndex index = m_view->fileModel()->indexOf(this);
    if (!index.isValid())
        return QRect();
    // visualRect moves with scrolling, and adding the scroll value undoes that. With the viewport
    // at (8, 8) and a scroll value of 100, a visual top of -20 gives 88.
    return m_view->visualRect(index).translated(m_view->viewport()->pos()
                                                + QPoint(0, m_view->verticalScrollBar()->value()));
}

QPoint DesktopFileRow::gridCell() const
{
    const QRect r = contentRect();
    const QSize grid = m_view ? m_view->gridSize() : QSize();
    // A missing or tiny grid side counts as 1, so the divisions never meet zero. A row outside the
    // model has an empty rectangle at the origin and reports (0, 0).
    const int h = grid.height() < 2 ? 1 : grid.height();
    const int w = grid.width() < 2 ? 1 : grid.width();
    return QPoint(r.top() / h, r.left() / w);
}

void DesktopFileRow::repaint()
{
    if (m_view)
        m_view->updateRow(this);
}

void DesktopFileRow::resetIconState()
{
    if (m_view)
        m_view->iconCache().remove(m_serial);
    // A load still running is not stopped; its result no longer matches the generation, so a new
    // load may start beside it.
    ++m_iconGeneration;
    m_iconLoading = false;
    m_iconFailures = 0;
    m_iconRetryAt = QDeadlineTimer(0, Qt::CoarseTimer);
}

void DesktopFileRow::setFileData(const QFileData &item)
{
    resetIconState();
    m_fileData = item;
    repaint();
}

QPixmap DesktopFileRow::icon()
{
    if (!m_view)
        return QPixmap();
    const double ratio = m_view->devicePixelRatioF();
    if (!m_fileData.icon.isNull()) {
        // An item's icon with a ratio of zero or less is taken as it is; an ordinary item's icon
        // made for another ratio is passed over for a load.
        if (!isOrdinary() || m_fileData.ratio <= 0 || sameRatio(m_fileData.ratio, ratio))
            return m_fileData.icon;
    } else if (!isOrdinary()) {
        return QPixmap();
    }
    // m_iconScale starts at 0.0, which equals no real ratio, so the first call to get here resets
    // as well.
    if (!sameRatio(m_iconScale, ratio)) {
        m_iconScale = ratio;
        resetIconState();
    }
    if (const QPixmap *cached = m_view->iconCache().object(m_serial)) {
        if (!cached->isNull())
            return *cached;
    }
    IconLoaderPool &loaders = iconLoaderPool();
    if (m_iconLoading || m_iconFailures > kMaxIconFailures || loaders.stopping.load(std::memory_order_acquire))
        return QPixmap();
    if (!m_iconRetryAt.hasExpired()) {
        m_view->armIconRetry(std::max<qint64>(1, m_iconRetryAt.remainingTime()));
    } else if (loaders.permits.tryAcquire()) {
        // The permit taken here is given back by the pool task.
        startIconLoad(ratio);
    } else {
        m_view->armIconRetry(kNoPermitRetryMs);
    }
    return QPixmap();
}

void DesktopFileRow::startIconLoad(double ratio)
{
    m_iconLoading = true;
    const int generation = m_iconGeneration;
    QFutureInterface<QImage> promise;
    promise.reportStarted();
    auto *watcher = new QFutureWatcher<QImage>(this);
    // Connected before setFuture so that the finished signal cannot be missed.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation, ratio] {
        watcher->deleteLater();
        iconLoadFinished(generation, ratio, watcher->future().resultCount() > 0 ? watcher->result() : QImage());
    });
    watcher->setFuture(promise.future());
    const QString path = m_fileData.path;
    const bool special = m_fileData.isSpecial;
    // Captures copies and not the row, which may be deleted while the task runs. Exceptions are
    // caught so that the permit is still released and the future still finishes.
    iconLoaderPool().pool.start([promise, path, ratio, special]() mutable {
        QImage image;
        try {
            image = loadIconImage(path, ratio, special);
        } catch (...) {
            image = QImage();
        }
        iconLoaderPool().permits.release();
        promise.reportResult(image);
        promise.reportFinished();
    });
}

void DesktopFileRow::iconLoadFinished(int generation, double ratio, const QImage &image)
{
    // For an older generation m_iconLoading is left alone, as it now belongs to the newer one.
    if (generation != m_iconGeneration || !m_view)
        return;
    m_iconLoading = false;
    if (!sameRatio(m_view->devicePixelRatioF(), ratio)) {
        repaint();
        return;
    }
    if (image.isNull()) {
        ++m_iconFailures;
        if (m_iconFailures <= kMaxIconFailures) {
            m_iconRetryAt = QDeadlineTimer(kFirstRetryMs << (m_iconFailures - 1), Qt::CoarseTimer);
            // The repaint makes icon() arm the view's timer for the remaining wait. The fourth
            // failure asks for no repaint, and icon() then starts no further load.
            repaint();
        }
        return;
    }
    m_iconFailures = 0;
    auto *pixmap = new QPixmap(QPixmap::fromImage(image));
    pixmap->setDevicePixelRatio(ratio);
    // The cost is in kilobytes, bits divided by 8192: a 48 by 48 pixmap of 32 bits costs 73728 /
    // 8192 = 9. The product is 64-bit against overflow, and the minimum of 1 keeps tiny pixmaps
    // from counting as free.
    const int cost = std::max(1, int(qint64(pixmap->depth()) * pixmap->height() * pixmap->width() / 8192));
    m_view->iconCache().insert(m_serial, pixmap, cost);
    repaint();
}
