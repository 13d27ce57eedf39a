// When runs of the automatic skin start and when their results are used:
// see the header.
#include "desktop/WallpaperSkinScheduler.h"

#include "desktop/QTaskWallpaperSkin.h"

#include "cards/skins/QSkinManager.h"
#include "cards/views/QDialogSkinBase.h"
#include "core/QSettingManager.h"

#include <QDate>
#include <QTimer>

namespace {

// The seasonal preset, offered only in January and February.
constexpr int kSeasonalSkinId = 28;

bool autoSkinOn()
{
    QSettingManager *settings = QSettingManager::instance();
    return settings->autoWallpaperSkin() && settings->isDesktopManagerEnabled();
}

} // namespace

WallpaperSkinScheduler::WallpaperSkinScheduler(Host host, QObject *parent)
    : QObject(parent)
    , m_host(std::move(host))
{}

// A task is a child object and is deleted along with this one. Qt aborts the program when a
// running QThread is destroyed, so interrupt() and waitForTask() have to come first.
WallpaperSkinScheduler::~WallpaperSkinScheduler() = default;

QTaskWallpaperSkin *WallpaperSkinScheduler::task() const
{
    return m_task;
}

void WallpaperSkinScheduler::request()
{
    // Comes before the switch is tested, so that a result still under way is voided even when the
    // automatic skin is off.
    m_host.newGeneration();
    if (!autoSkinOn()) {
        m_wanted = false;
        return;
    }
    m_wanted = true;
    // With a task running, the wish stays in m_wanted and onFinished starts the next run; while
    // suppressed, update() picks it up.
    if (!m_task && !m_suppressed)
        QTimer::singleShot(0, this, &WallpaperSkinScheduler::start);
}

void WallpaperSkinScheduler::suppress()
{
    m_suppressed = true;
    if (m_task) {
        m_host.newGeneration();
        // The voided run has to be repeated. start() refuses while suppressed but leaves m_wanted
        // set, so the wish lasts until update().
        m_wanted = true;
    }
}

void WallpaperSkinScheduler::update(bool wasAuto, bool skinChanged)
{
    // Has to be cleared before request(), which schedules nothing while runs are suppressed.
    m_suppressed = false;
    if (QSettingManager::instance()->autoWallpaperSkin()) {
        if (!wasAuto) {
            m_announce = true;
            request();
        } else if (m_wanted) {
            request();
        }
        return;
    }
    m_wanted = false;
    m_announce = false;
    if (wasAuto && skinChanged)
        m_host.toast(tr("已关闭随壁纸智能换肤"));
}

QList<QRectF> WallpaperSkinScheduler::regions() const
{
    QList<QRectF> regions;
    const QSize size = m_host.size();
    const double w = size.width();
    const double h = size.height();
    if (w <= 0 || h <= 0)
        return regions;
    const QRect host(QPoint(0, 0), size);
    for (QDialogSkinBase *card : m_host.cards()) {
        if (card->isHidden())
            continue;
        QRect area = card->normalGeometry();
        // Inside the shadow margin, and without the title and bottom bars.
        area.adjust(8, 8, -8, -8);
        // Lower areas keep their height, since taking 40 from both ends would leave nothing: 384
        // becomes 304, while 80 stays 80.
        if (area.height() > 80)
            area.adjust(0, 40, 0, -40);
        // Clipping to the host keeps the fractions within 0..1 and drops cards that lie outside
        // it.
        area &= host;
        if (!area.isEmpty())
            regions.append(QRectF(area.left() / w, area.top() / h, area.width() / w, area.height() / h));
    }
    return regions;
}

QList<SkinPreset> WallpaperSkinScheduler::candidates(int month)
{
    QList<SkinPreset> candidates;
    for (const SkinPreset &preset : SkinPresetTable::rows()) {
        if (preset.id == kSeasonalSkinId && month != 1 && month != 2)
            continue;
        candidates.append(preset);
    }
    return candidates;
}

// Several requests may each have queued a call. The first one that passes sets m_task and clears
// m_wanted, so the others return here. A refused start leaves m_wanted as it is.
void WallpaperSkinScheduler::start()
{
    const QPixmap picture = m_host.picture();
    const QSize size = m_host.size();
    if (!m_wanted || m_task || m_suppressed || !m_host.pictureOk() || !autoSkinOn() || picture.isNull()
        || size.width() <= 0 || size.height() <= 0)
        return;
    const int storedSkin = QSettingManager::instance()->cardSkinId();
    // The worker gets a QImage because a QPixmap belongs to the GUI thread. When the result will
    // be announced, -1 replaces the current skin, so that no preset enjoys the advantage of being
    // in use.
    auto *task = new QTaskWallpaperSkin(picture.toImage(), regions(), candidates(QDate::currentDate().month()),
                                        m_announce ? -1 : storedSkin, this);
    m_task = task;
    // Cleared before the thread starts; if it is set again by the time the run ends, another run
    // is due.
    m_wanted = false;
    const quint64 generation = m_host.generation();
    // The signal is emitted in the worker thread; the queued connection with this object as
    // context brings onFinished to the GUI thread.
    connect(
        task, &QThread::finished, this,
        [this, task, generation, storedSkin] { onFinished(task, generation, storedSkin); }, Qt::QueuedConnection);
    task->start(QThread::LowPriority);
}

void WallpaperSkinScheduler::onFinished(QTaskWallpaperSkin *task, quint64 generation, int skinIdAtStart)
{
    const int result = task->resultSkinId();
    // Frees the slot first, because start() below refuses while m_task is set.
    if (m_task == task)
        m_task = nullptr;
    task->deleteLater();

    QSettingManager *settings = QSettingManager::instance();
    // The generation and the stored skin id must both be those of the start; a skin picked by hand
    // during the run thus wins over the result.
    const bool valid = generation == m_host.generation() && !m_suppressed && !m_host.recapturePending()
                       && autoSkinOn() && settings->cardSkinId() == skinIdAtStart;
    if (!valid) {
        if (m_wanted)
            start();
        return;
    }
    // m_announce stays set, so a later run that does find a preset still announces it.
    if (result < 0)
        return;
    const SkinPreset preset = QSkinManager::findSkinPreset(result);
    settings->setCardSkinId(result);
    if (m_announce) {
        m_announce = false;
        if (result == skinIdAtStart)
            m_host.toast(tr("已开启随壁纸智能换肤"));
        else
            m_host.toast(tr("已为你匹配「%1」皮肤").arg(QString::fromUtf8(preset.name)));
    }
}

// Returns at once. m_task stays set until onFinished has run from the event loop, so waitForTask()
// can still find the thread.
void WallpaperSkinScheduler::interrupt()
{
    m_wanted = false;
    if (m_task)
        m_task->requestInterruption();
}

void WallpaperSkinScheduler::waitForTask()
{
    if (m_task)
        m_task->wait();
}
