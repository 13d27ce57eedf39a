// The automatic skin of the desktop host: when runs of QTaskWallpaperSkin
// start and when their results are used.

#include "QDialogDesktopManager.h"

#include "QTaskWallpaperSkin.h"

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

QTaskWallpaperSkin *QDialogDesktopManager::wallpaperSkinTask() const
{
    return m_wallpaperSkinTask;
}

// Raising the generation makes the result of a run in progress stale. No second task is started
// beside it: onWallpaperSkinFinished() sees m_autoSkinWanted and starts the next run. Several
// requests before the timer fires end in one run, since the first start clears the flag.
void QDialogDesktopManager::requestWallpaperSkin()
{
    ++m_captureGeneration;
    if (!autoSkinOn()) {
        m_autoSkinWanted = false;
        return;
    }
    m_autoSkinWanted = true;
    if (!m_wallpaperSkinTask && !m_autoSkinSuppressed)
        QTimer::singleShot(0, this, &QDialogDesktopManager::startWallpaperSkin);
}

// Holds runs back until updateWallpaperSkin() lifts the block. A run in progress is made stale and
// noted as still wanted, so it can be repeated then.
void QDialogDesktopManager::suppressWallpaperSkin()
{
    m_autoSkinSuppressed = true;
    if (m_wallpaperSkinTask) {
        ++m_captureGeneration;
        m_autoSkinWanted = true;
    }
}

// wasAuto is the state of the switch before the change. Only switching it on asks for an
// announcement; if it was on already, just a request left waiting is taken up.
void QDialogDesktopManager::updateWallpaperSkin(bool wasAuto, bool skinChanged)
{
    m_autoSkinSuppressed = false;
    if (QSettingManager::instance()->autoWallpaperSkin()) {
        if (!wasAuto) {
            m_autoSkinAnnounce = true;
            requestWallpaperSkin();
        } else if (m_autoSkinWanted) {
            requestWallpaperSkin();
        }
        return;
    }
    m_autoSkinWanted = false;
    m_autoSkinAnnounce = false;
    if (wasAuto && skinChanged)
        showBottomToast(tr("已关闭随壁纸智能换肤"));
}

// Gives card areas as fractions of the host's size. In a host of 1000 by 800, a card of 316 by 416
// at (100, 200) shrinks to 300 by 320 at (108, 248), which gives 0.108, 0.31, 0.3 and 0.4.
QList<QRectF> QDialogDesktopManager::wallpaperSkinRegions() const
{
    QList<QRectF> regions;
    const double w = width();
    const double h = height();
    if (w <= 0 || h <= 0)
        return regions;
    for (const QPointer<QDialogSkinBase> &card : m_cards) {
        if (!card || card->isHidden())
            continue;
        QRect area = card->normalGeometry();
        // Inside the shadow margin, and without the title and bottom bars.
        area.adjust(8, 8, -8, -8);
        // At a height of 80 or less, taking 40 from each end would leave nothing.
        if (area.height() > 80)
            area.adjust(0, 40, 0, -40);
        // Cutting to the host keeps the fractions between 0 and 1.
        area &= rect();
        if (!area.isEmpty())
            regions.append(QRectF(area.left() / w, area.top() / h, area.width() / w, area.height() / h));
    }
    return regions;
}

QList<SkinPreset> QDialogDesktopManager::wallpaperSkinCandidates(int month)
{
    QList<SkinPreset> candidates;
    for (const SkinPreset &preset : SkinPresetTable::rows()) {
        if (preset.id == kSeasonalSkinId && month != 1 && month != 2)
            continue;
        candidates.append(preset);
    }
    return candidates;
}

// Reached from a timer and after a finished run, so every condition is tested anew. On an early
// return m_autoSkinWanted keeps its value and a waiting request is not lost.
void QDialogDesktopManager::startWallpaperSkin()
{
    if (!m_autoSkinWanted || m_wallpaperSkinTask || m_autoSkinSuppressed || !m_captureOk || !autoSkinOn()
        || m_desktopPixmap.isNull() || width() <= 0 || height() <= 0)
        return;
    const int storedSkin = QSettingManager::instance()->cardSkinId();
    auto *task = new QTaskWallpaperSkin(m_desktopPixmap.toImage(), wallpaperSkinRegions(),
                                        wallpaperSkinCandidates(QDate::currentDate().month()),
                                        m_autoSkinAnnounce ? -1 : storedSkin, this);
    m_wallpaperSkinTask = task;
    m_autoSkinWanted = false;
    const quint64 generation = m_captureGeneration;
    connect(
        task, &QThread::finished, this,
        [this, task, generation, storedSkin] { onWallpaperSkinFinished(task, generation, storedSkin); },
        Qt::QueuedConnection);
    task->start(QThread::LowPriority);
}

void QDialogDesktopManager::onWallpaperSkinFinished(QTaskWallpaperSkin *task, quint64 generation, int skinIdAtStart)
{
    const int result = task->resultSkinId();
    if (m_wallpaperSkinTask == task)
        m_wallpaperSkinTask = nullptr;
    task->deleteLater();

    QSettingManager *settings = QSettingManager::instance();
    // A result counts only if nothing changed while it was computed: a new request, a block, a
    // pending recapture or a skin chosen in the meantime discards it.
    const bool valid = generation == m_captureGeneration && !m_autoSkinSuppressed && !m_recapturePending
                       && autoSkinOn() && settings->cardSkinId() == skinIdAtStart;
    if (!valid) {
        if (m_autoSkinWanted)
            startWallpaperSkin();
        return;
    }
    // The announcement flag is left set here, so a later run that finds a skin can still show the
    // toast.
    if (result < 0)
        return;
    const SkinPreset preset = QSkinManager::findSkinPreset(result);
    settings->setCardSkinId(result);
    if (m_autoSkinAnnounce) {
        m_autoSkinAnnounce = false;
        if (result == skinIdAtStart)
            showBottomToast(tr("已开启随壁纸智能换肤"));
        else
            showBottomToast(tr("已为你匹配「%1」皮肤").arg(QString::fromUtf8(preset.name)));
    }
}

// requestInterruption() only sets a flag for the thread to look at. The finished handler still
// runs, and with the request cleared a discarded result starts no new run.
void QDialogDesktopManager::interruptWallpaperSkin()
{
    m_autoSkinWanted = false;
    if (m_wallpaperSkinTask)
        m_wallpaperSkinTask->requestInterruption();
}
