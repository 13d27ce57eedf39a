#include "search/engine/IndexService.h"
#include "search/engine/SearchLog.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <new>
#include <thread>

#include "platform/base/userfolders.h"
#include "platform/volumes/volumehandle.h"
#include "search/engine/Database.h"
#include "search/engine/IndexFileLocation.h"

namespace {

constexpr int IdleDelayMs = 500;
constexpr int ProgressThrottleMs = 200;
constexpr std::uint32_t MonitorPollMs = 5000;
constexpr std::uint32_t MonitorAutosaveSeconds = 300;
constexpr int PendingRetryMs = 1000;

std::uint32_t liveRecords(const seek::Database &db)
{
    const std::size_t slotCount = db.records.size();
    return slotCount > db.tombstones ? std::uint32_t(slotCount - db.tombstones) : 0u;
}

void addOnce(std::string &letters, std::uint8_t letter)
{
    if (letters.find(char(letter)) == std::string::npos)
        letters.push_back(char(letter));
}

bool hasLetter(const std::vector<seek::VolumeRoot> &roots, std::uint8_t letter)
{
    return std::any_of(roots.begin(), roots.end(),
                       [letter](const seek::VolumeRoot &r) { return r.letter == letter; });
}

// Clears `busy` on every way out of ensureIndex, exceptions included.
class BusyGuard
{
public:
    explicit BusyGuard(std::atomic<bool> &busy)
        : m_busy(busy)
    {}
    ~BusyGuard() { m_busy.store(false); }

private:
    std::atomic<bool> &m_busy;
};

// A save that runs beside the name-order rebuild: both mostly wait on other
// things (the disk, the sort threads), and the save releases the catalogue
// between its writes. Joined on every way out.
class BackgroundSave
{
public:
    ~BackgroundSave() { wait(); }
    void start(std::function<bool()> save)
    {
        m_thread = std::thread([this, save = std::move(save)] { m_failed = !save(); });
    }
    // True when a save ran and failed.
    bool wait()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_failed;
    }

private:
    std::thread m_thread;
    bool m_failed = false;
};

} // namespace

IndexService::IndexService(seek::Database *catalogue, std::unique_ptr<seek::IndexVolumes> volumes)
    : QObject(nullptr)
    , m_database(catalogue)
    , m_volumes(std::move(volumes))
{}

IndexService::~IndexService()
{
    stopMonitors();
    for (auto &notification : m_changeNotifications)
        notification.reset();
}

QString IndexService::processIndexFilePath() const
{
    const bool privileged = m_volumes && m_volumes->readsWithExtraPrivileges();
    return seek::indexFilePathForUser(indexFilePath(), privileged, platform::effectiveUserId());
}

QString IndexService::indexFilePath()
{
    return platform::suitePath(platform::SuiteFolder::Data, QStringLiteral("searchIndex.db"));
}

int IndexService::monitorCount() const
{
    std::lock_guard<std::mutex> lock(m_monitorsMutex);
    return int(m_monitors.size());
}

bool IndexService::onIndexThread() const
{
    return QThread::currentThread() == thread();
}

const seek::VolumeRoot *IndexService::currentRoot(std::uint8_t letter) const
{
    for (const seek::VolumeRoot &root : m_roots)
        if (root.letter == letter)
            return &root;
    return nullptr;
}

QString IndexService::driveLabel(std::uint8_t letter) const
{
    if (letter == 0)
        return QString();
    // Where a volume is mounted says more here than its slot does.
    if (const seek::VolumeRoot *root = currentRoot(letter))
        return QString::fromStdString(root->path);
    return QString(QChar(letter)) + QLatin1Char(':');
}

std::vector<seek::VolumeRoot> IndexService::listVolumeRoots()
{
    std::vector<seek::VolumeState> stored;
    if (m_database) {
        std::lock_guard<std::mutex> lock(m_database->catalogueMutex);
        stored = m_database->volumes;
    }
    std::vector<seek::VolumeRoot> roots;
    if (m_volumes)
        roots = m_volumes->listRoots(stored);
    roots.erase(std::remove_if(roots.begin(), roots.end(),
                               [](const seek::VolumeRoot &r) { return r.letter < 'A' || r.letter > 'Z'; }),
                roots.end());
    std::stable_sort(roots.begin(), roots.end(),
                     [](const seek::VolumeRoot &a, const seek::VolumeRoot &b) { return a.letter < b.letter; });
    m_roots = roots;
    return roots;
}

// ---- ensureIndex ----

void IndexService::ensureIndex()
{
    if (!m_database) {
        emit indexReady(false, tr("数据库不可用。"));
        return;
    }
    if (m_ready) {
        bool lowMemory = false;
        {
            std::lock_guard<std::mutex> lock(m_database->catalogueMutex);
            lowMemory = m_database->lowMemory != 0;
        }
        emit indexReady(true, finishReady(lowMemory));
        return;
    }
    bool expected = false;
    if (!m_busy.compare_exchange_strong(expected, true))
        return; // a second request while one runs is dropped
    BusyGuard guard(m_busy);

    std::exception_ptr failure;
    try {
        runEnsureIndex();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        reportEnsureFailure(failure);
}

void IndexService::reportEnsureFailure(std::exception_ptr failure)
{
    std::uint32_t live = 0;
    try {
        std::lock_guard<std::mutex> lock(m_database->catalogueMutex);
        live = liveRecords(*m_database);
        if (live > 0)
            m_database->lowMemory = 1;
    } catch (...) {}
    if (m_stopping.load())
        return;
    if (live > 0) {
        // The records read so far stay usable; the warning says the index is incomplete.
        m_partial = true;
        m_ready = true;
        QString warning;
        try {
            warning = finishReady(true);
        } catch (...) {
            warning = partialIndexText();
        }
        emit indexReady(true, warning);
        return;
    }
    QString text;
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc &) {
        text = tr("索引失败：内存不足。请关闭其他程序后重试。");
    } catch (const std::exception &e) {
        text = tr("索引失败：%1").arg(QString::fromUtf8(e.what()));
    } catch (...) {
        text = tr("索引失败：发生未知错误。");
    }
    emit indexReady(false, text);
}

QString IndexService::partialIndexText()
{
    return tr("内存不足：索引不完整，部分文件可能搜索不到。请关闭其他程序后重启以重建索引。");
}

void IndexService::runEnsureIndex()
{
    seek::Database &db = *m_database;
    const QString path = processIndexFilePath();
    m_indexPath = path.toStdString();
    QDir().mkpath(QFileInfo(path).absolutePath());
    bool needBuild = !QFileInfo::exists(path);
    bool degraded = false;
    bool revalidate = false;
    BackgroundSave saving;
    auto startSave = [this, &saving] { saving.start([this] { return saveCatalogue() == SaveOutcome::Saved; }); };

    if (!needBuild) {
        emit statusChanged(tr("正在加载索引…"));
        QString error;
        bool loaded = false;
        bool unsaved = false;
        {
            std::lock_guard<std::mutex> lock(db.catalogueMutex);
            db.clear();
            loaded = db.load(path, &error);
            if (loaded) {
                // Searches need the folder map only; the record map, which
                // following changes and the refresh need, is made after the
                // ready signal (prepareFrnMaps).
                db.addMissingDirectoryRecords();
                unsaved = db.epoch.load() != db.savedEpoch.load();
                // A build that finds no file fails and saves nothing, so a
                // file that gives none was not written by a good build.
                if (liveRecords(db) == 0) {
                    loaded = false;
                    error = QStringLiteral("the index holds no files");
                }
            }
        }
        if (!loaded) {
            qCWarning(lcSearch, "index load failed (%s); rebuilding the catalogue", error.toUtf8().constData());
            {
                std::lock_guard<std::mutex> lock(db.catalogueMutex);
                db.clear();
            }
            needBuild = true;
            emit statusChanged(tr("索引需重建，正在重新创建…"));
        } else {
            revalidate = true;
            const bool changed = refreshAfterLoad();
            if (m_stopping.load())
                return;
            if (changed || unsaved) {
                emit statusChanged(tr("正在保存索引更新…"));
                startSave();
            }
        }
    }

    if (needBuild) {
        emit statusChanged(tr("正在创建索引…"));
        {
            std::lock_guard<std::mutex> lock(db.catalogueMutex);
            db.clear();
        }
        const std::vector<seek::VolumeRoot> roots = listVolumeRoots();
        if (roots.empty()) {
            emit indexReady(false, tr("未找到可索引的磁盘。"));
            return;
        }
        const seek::IndexVolumes::Cancel cancel = [this] { return m_stopping.load(); };
        emit statusChanged(tr("准备索引 %1 个磁盘…").arg(roots.size()));
        QElapsedTimer throttle;
        throttle.start();

        for (std::size_t i = 0; i < roots.size(); ++i) {
            if (m_stopping.load())
                break;
            const seek::VolumeRoot &root = roots[i];
            const std::uint8_t letter = root.letter;
            auto progressText = [this](std::uint64_t files, std::uint8_t l) {
                return l ? tr("正在索引 %1，已索引 %2 个文件").arg(driveLabel(l)).arg(files)
                         : tr("正在索引，已索引 %1 个文件").arg(files);
            };
            emit statusChanged(progressText(0, letter));
            try {
                std::unique_lock<std::mutex> lock(db.catalogueMutex);
                const seek::IndexVolumes::Progress progress = [&](std::uint64_t files, std::uint8_t l) {
                    if (throttle.elapsed() < ProgressThrottleMs)
                        return;
                    throttle.restart();
                    const QString text = progressText(files, l);
                    lock.unlock();
                    emit statusChanged(text);
                    lock.lock();
                };
                if (!m_volumes || !m_volumes->indexRoot(db, root, cancel, progress))
                    qCWarning(lcSearch, "indexing %s failed", root.path.c_str());
            } catch (const std::bad_alloc &) {
                degraded = true;
                m_partial = true;
                {
                    std::lock_guard<std::mutex> lock(db.catalogueMutex);
                    db.lowMemory = 1;
                }
                // The volume cut short and those never reached are read again by
                // the next refresh, once memory allows.
                for (std::size_t k = i; k < roots.size(); ++k)
                    addOnce(m_pendingLetters, roots[k].letter);
                emit statusChanged(tr("索引时内存不足，将继续使用部分索引。"));
                break;
            }
        }

        if (m_stopping.load())
            return;
        std::uint32_t live = 0;
        {
            std::lock_guard<std::mutex> lock(db.catalogueMutex);
            live = liveRecords(db);
        }
        if (live == 0) {
            emit indexReady(false, tr("索引建立失败：没有读到任何文件。以 root "
                                      "身份运行可读取所有文件夹，并且跟踪文件变化不受监视数量的限制。"));
            return;
        }
        emit statusChanged(tr("正在保存索引…"));
        db.epoch.fetch_add(1); // a failed save leaves it unsaved, so it is saved later
        startSave();
    }

    m_ready = true;
    const QString warning = finishReady(degraded, [&saving] { return saving.wait(); });
    emit indexReady(true, warning);
    // The name order is sorted now; beside the index just saved or loaded it
    // spares the next start that sort.
    m_database->saveNameOrder();
    if (revalidate && !m_pendingLetters.empty() && !m_stopping.load())
        QTimer::singleShot(0, this, [this] {
            prepareFrnMaps();
            refreshVolumes();
        });
    else
        QTimer::singleShot(0, this, [this] {
            prepareFrnMaps();
            prepareNameLookup();
        });
}

IndexService::SaveOutcome IndexService::saveCatalogue()
{
    SaveOutcome outcome = SaveOutcome::Failed;
    seek::Database::SaveFailure failure;
    try {
        // A retry holds the catalogue to the end, so that a stream of
        // changes cannot make every try give up.
        outcome = m_database->save(QString::fromStdString(m_indexPath), false, m_saveFailed.load(), &failure)
                      ? SaveOutcome::Saved
                      : SaveOutcome::Failed;
    } catch (const std::bad_alloc &) {
        outcome = SaveOutcome::OutOfMemory;
        failure.reason = QStringLiteral("out of memory");
        std::lock_guard<std::mutex> lock(m_database->catalogueMutex);
        m_database->lowMemory = 1;
    } catch (...) {
        outcome = SaveOutcome::Failed;
        failure.reason = QStringLiteral("unexpected error");
    }
    m_saveFailed.store(outcome != SaveOutcome::Saved);
    if (outcome != SaveOutcome::Saved) {
        // Giving way to a change is how the streaming save works; only a
        // save that really failed is worth a warning.
        if (outcome == SaveOutcome::Failed && failure.catalogueChanged)
            qCDebug(lcSearch, "the catalogue changed while saving the index %s; saving it again in %d ms",
                    m_indexPath.c_str(), m_saveRetryIntervalMs);
        else
            qCWarning(lcSearch, "saving the index %s failed (%s); retrying in %d ms", m_indexPath.c_str(),
                      qUtf8Printable(failure.reason), m_saveRetryIntervalMs);
        scheduleSaveRetry();
    }
    return outcome;
}

void IndexService::scheduleSaveRetry()
{
    if (m_stopping.load())
        return;
    if (!onIndexThread()) {
        QMetaObject::invokeMethod(
            this, [this] { scheduleSaveRetry(); }, Qt::QueuedConnection);
        return;
    }
    if (!m_saveRetryTimer) {
        m_saveRetryTimer = new QTimer(this);
        m_saveRetryTimer->setSingleShot(true);
        connect(m_saveRetryTimer, &QTimer::timeout, this, &IndexService::saveIndexIfDirty);
    }
    if (!m_saveRetryTimer->isActive())
        m_saveRetryTimer->start(m_saveRetryIntervalMs);
}

QString IndexService::finishReady(bool degraded, const std::function<bool()> &saveFailed)
{
    const QString lowMemoryText =
        tr("内存不足模式：搜索仍可用，但排序可能较慢。请关闭其他程序后重启以恢复完整性能。");
    emit statusChanged(tr("正在建立搜索索引…"));
    const bool searchIndex = m_database->tryEnsureSearchIndex(true);
    // A save that failed for want of memory marked the catalogue low on
    // memory; one that failed on the disk is said as such.
    const bool unsaved = saveFailed && saveFailed();
    QString warning;
    std::size_t folders = 0;
    std::uint32_t live = 0;
    {
        std::lock_guard<std::mutex> lock(m_database->catalogueMutex);
        if (degraded || m_database->lowMemory)
            warning = lowMemoryText;
        folders = m_database->folders.size();
        live = liveRecords(*m_database);
    }
    if (unsaved && warning.isEmpty())
        warning = tr("索引未能保存到磁盘，将稍后重试；搜索不受影响。");
    if (m_partial)
        warning = partialIndexText();
    if (!searchIndex && warning.isEmpty())
        warning = lowMemoryText;
    emit statusChanged(tr("索引就绪：%1 个文件夹，%2 个文件").arg(folders).arg(live));
    return warning;
}

// ---- volumes after a load and every two minutes ----

bool IndexService::refreshAfterLoad()
{
    seek::Database &db = *m_database;
    const std::vector<seek::VolumeRoot> roots = listVolumeRoots();
    bool changed = false;

    struct StoredState
    {
        std::uint8_t letter;
        std::uint64_t journalId;
        std::uint8_t present;
        std::string mountPoint;
    };
    std::vector<StoredState> stored;
    {
        std::lock_guard<std::mutex> lock(db.catalogueMutex);
        for (const seek::VolumeState &v : db.volumes)
            stored.push_back({v.letter, v.journalId, v.present, v.mountPoint});
    }

    for (std::size_t i = 0; i < stored.size(); ++i) {
        const StoredState &s = stored[i];
        if (!s.present || s.journalId == 0)
            continue;
        if (m_stopping.load())
            return changed;
        seek::VolumeRoot root;
        if (const seek::VolumeRoot *current = currentRoot(s.letter))
            root = *current;
        else
            root = {s.letter, s.mountPoint};
        emit statusChanged(
            tr("正在更新 %1 …").arg(root.path.empty() ? driveLabel(s.letter) : QString::fromStdString(root.path)));
        try {
            bool volumeChanged = false;
            bool rebuildRequired = false;
            // The state list is not reshaped until the rebuilds below, so the
            // pointer stays valid through the catch-up.
            seek::VolumeState *state = &db.volumes[i];
            if (m_volumes)
                m_volumes->applyChanges(db, root, state, &volumeChanged, &rebuildRequired);
            changed |= volumeChanged;
            // A volume whose journal cannot be followed (always so in a new
            // process) is not read again here: the loaded index answers at
            // once, and the refresh that follows the ready signal reads the
            // volume in the background and brings the loaded entries up to
            // date in place.
            if (rebuildRequired)
                addOnce(m_pendingLetters, s.letter);
        } catch (const std::bad_alloc &) {
            {
                std::lock_guard<std::mutex> lock(db.catalogueMutex);
                db.lowMemory = 1;
            }
            emit statusChanged(tr("更新时内存不足，将使用已加载的索引。"));
            break;
        }
    }

    auto storedHas = [&stored](std::uint8_t letter) {
        return std::any_of(stored.begin(), stored.end(),
                           [letter](const StoredState &s) { return s.letter == letter; });
    };
    std::string rebuild;
    for (const seek::VolumeRoot &root : roots) {
        if (!storedHas(root.letter))
            addOnce(rebuild, root.letter); // a new volume
    }
    for (const StoredState &s : stored) {
        const seek::VolumeRoot *current = currentRoot(s.letter);
        if (!current)
            addOnce(rebuild, s.letter); // a vanished volume
        else if (!s.mountPoint.empty() && s.mountPoint != current->path)
            addOnce(rebuild, s.letter); // mounted elsewhere now: every stored path is stale
    }

    for (char c : rebuild) {
        if (m_stopping.load())
            return changed;
        const std::uint8_t letter = std::uint8_t(c);
        const std::uint64_t before = db.layoutGeneration.load();
        rebuildVolume(letter, hasLetter(roots, letter));
        changed |= db.layoutGeneration.load() != before;
    }

    std::uint32_t live = 0;
    {
        std::lock_guard<std::mutex> lock(db.catalogueMutex);
        live = liveRecords(db);
    }
    emit statusChanged(tr("更新完成：共 %1 个文件").arg(live));
    return changed;
}

bool IndexService::rebuildVolume(std::uint8_t letter, bool present)
{
    const seek::VolumeRoot *current = present ? currentRoot(letter) : nullptr;
    if (current && m_volumes) {
        // A volume the catalogue holds is brought up to date in place, in
        // the background, without a second copy of it; one that cannot be
        // is read afresh below.
        bool inPlace = false;
        {
            std::lock_guard<std::mutex> lock(m_database->catalogueMutex);
            for (const seek::VolumeState &v : m_database->volumes)
                if (v.letter == letter && (v.mountPoint.empty() || v.mountPoint == current->path))
                    inPlace = true;
        }
        if (inPlace) {
            stopAllMonitors(); // a monitor of the volume would follow its old journal meanwhile
            bool changed = false;
            const seek::IndexVolumes::Cancel cancel = [this] { return m_stopping.load(); };
            if (m_volumes->refreshRoot(*m_database, *current, cancel, &changed))
                return true;
            if (m_stopping.load())
                return false;
        }
    }
    seek::Database scratch;
    if (present) {
        const seek::VolumeRoot *root = currentRoot(letter);
        const seek::IndexVolumes::Cancel cancel = [this] { return m_stopping.load(); };
        if (!root || !m_volumes || !m_volumes->indexRoot(scratch, *root, cancel, {})) {
            qCWarning(lcSearch, "could not rebuild the index of %s",
                      root ? root->path.c_str() : (std::string(1, char(letter)) + ":").c_str());
            return false;
        }
    }
    if (m_stopping.load())
        return false;
    seek::Database &db = *m_database;
    {
        std::lock_guard<std::mutex> lock(db.catalogueMutex);
        if (db.sameVolumeContent(letter, scratch))
            return true;
    }
    stopAllMonitors(); // they point into the volume states that change now
    {
        std::lock_guard<std::mutex> lock(db.catalogueMutex);
        if (m_stopping.load() || !db.replaceVolume(letter, scratch))
            return false;
    }
    prepareNameLookup();
    return true;
}

void IndexService::prepareFrnMaps()
{
    // Made mostly off the catalogue lock, so that the first searches after
    // a load do not wait for it.
    if (!m_stopping.load())
        m_database->buildFrnMapsUnlocked();
}

void IndexService::prepareNameLookup()
{
    // The monitors look records up by folder and name; built here, off the
    // catalogue lock, their first poll does not hold up searches with it.
    if (!m_stopping.load())
        m_database->parentNameIndex.buildUnlocked(*m_database);
}

void IndexService::refreshVolumes()
{
    if (m_stopping.load() || !m_database)
        return;
    if (m_pauseCount.load() > 0) {
        // A search runs; volumes waiting for a fresh read are tried again
        // shortly rather than at the next periodic refresh.
        if (!m_pendingLetters.empty())
            QTimer::singleShot(PendingRetryMs, this, &IndexService::refreshVolumes);
        return;
    }
    seek::Database &db = *m_database;
    const std::vector<seek::VolumeRoot> roots = listVolumeRoots();
    std::string candidates = m_pendingLetters;
    std::string walkLetters;
    {
        std::lock_guard<std::mutex> lock(db.catalogueMutex);
        for (const seek::VolumeRoot &root : roots) {
            const seek::VolumeState *state = nullptr;
            for (const seek::VolumeState &v : db.volumes)
                if (v.letter == root.letter) {
                    state = &v;
                    break;
                }
            if (!state || (!state->mountPoint.empty() && state->mountPoint != root.path))
                addOnce(candidates, root.letter);
            else if (state->journalId == 0)
                addOnce(walkLetters, root.letter);
        }
        for (const seek::VolumeState &v : db.volumes)
            if (!hasLetter(roots, v.letter))
                addOnce(candidates, v.letter);
    }

    for (int i = 0; i < 26; ++i) {
        const std::uint8_t letter = std::uint8_t('A' + i);
        std::unique_ptr<seek::TreeChangeNotification> &notification = m_changeNotifications[i];
        if (walkLetters.find(char(letter)) != std::string::npos && notification && notification->signalled()) {
            addOnce(candidates, letter);
            if (!notification->rearm())
                notification.reset();
        }
    }

    const std::uint64_t before = db.layoutGeneration.load();
    const std::uint64_t epochBefore = db.epoch.load();
    for (char c : candidates) {
        if (m_stopping.load())
            break;
        const std::uint8_t letter = std::uint8_t(c);
        try {
            if (rebuildVolume(letter, hasLetter(roots, letter)))
                m_pendingLetters.erase(std::remove(m_pendingLetters.begin(), m_pendingLetters.end(), c),
                                       m_pendingLetters.end());
            else
                addOnce(m_pendingLetters, letter);
        } catch (const std::exception &e) {
            qCWarning(lcSearch, "index volume refresh failed: %s", e.what());
            addOnce(m_pendingLetters, letter);
            break;
        }
    }

    watchWalkVolumes(roots);
    startBackgroundMonitor();

    if (db.layoutGeneration.load() == before && db.epoch.load() != epochBefore) {
        // Changed in place: the ids stay valid; the name order took the
        // changes in, and the index file is behind.
        scheduleIdleSearchIndexRebuild();
        saveIndexIfDirty();
    }
    if (db.layoutGeneration.load() != before) {
        emit catalogEpochChanged(db.layoutGeneration.load());
        // Until the name order is rebuilt every search reads every record, so
        // after a swap it is rebuilt at once rather than once changes settle
        // (the idle rebuild stays as the fallback while a search holds it off).
        rebuildSearchIndexIfDirty();
        scheduleIdleSearchIndexRebuild();
        saveIndexIfDirty();
    }
}

// Volumes that no journal follows (read by a folder walk) get a change
// notification; one that fired is read again by the next refresh. A volume
// that became one in this refresh gets it now, so that it is read again one
// period later. The first volume whose changes cannot be followed for the
// watch limit is said once in the status line.
void IndexService::watchWalkVolumes(const std::vector<seek::VolumeRoot> &roots)
{
    std::string walkLetters;
    {
        std::lock_guard<std::mutex> lock(m_database->catalogueMutex);
        for (const seek::VolumeRoot &root : roots)
            for (const seek::VolumeState &v : m_database->volumes)
                if (v.letter == root.letter && v.journalId == 0
                    && (v.mountPoint.empty() || v.mountPoint == root.path))
                    addOnce(walkLetters, root.letter);
    }
    for (int i = 0; i < 26; ++i) {
        const std::uint8_t letter = std::uint8_t('A' + i);
        std::unique_ptr<seek::TreeChangeNotification> &notification = m_changeNotifications[i];
        const seek::VolumeRoot *root = currentRoot(letter);
        if (walkLetters.find(char(letter)) == std::string::npos || !root) {
            notification.reset();
            continue;
        }
        if (!notification && m_volumes)
            notification = m_volumes->watchTree(*root);
        if (!m_watchLimitReported && m_volumes && m_volumes->watchLimitReached(*root)) {
            m_watchLimitReported = true;
            const int minutes = std::max(1, (m_refreshIntervalMs + 30000) / 60000);
            // The setting comes first: the status line is one line, and a
            // long mount point is cut off at its end.
            emit statusChanged(tr("实时更新受限：调高 fs.inotify.max_user_watches 可恢复；"
                                  "文件夹数超过监视上限，%1 每 %2 分钟重新读取一次。")
                                   .arg(driveLabel(letter))
                                   .arg(minutes));
        }
    }
}

void IndexService::requestVolumeRefresh(std::uint8_t letter)
{
    if (m_stopping.load())
        return;
    if (m_pendingLetters.find(char(letter)) != std::string::npos)
        return;
    m_pendingLetters.push_back(char(letter));
    refreshVolumes();
}

// ---- monitors ----

void IndexService::startBackgroundMonitor()
{
    if (m_stopping.load() || !m_database)
        return;
    {
        std::lock_guard<std::mutex> lock(m_monitorsMutex);
        if (m_stopping.load() || !m_monitors.empty())
            return;
    }
    createMonitors();
    if (!m_refreshTimer && !m_stopping.load()) {
        m_refreshTimer = new QTimer(this);
        m_refreshTimer->setInterval(m_refreshIntervalMs);
        connect(m_refreshTimer, &QTimer::timeout, this, &IndexService::refreshVolumes);
        m_refreshTimer->start();
        QTimer::singleShot(0, this, &IndexService::refreshVolumes);
    }
}

void IndexService::createMonitors()
{
    seek::Database &db = *m_database;
    std::vector<seek::VolumeRoot> watched;
    {
        std::lock_guard<std::mutex> lock(db.catalogueMutex);
        bool anyJournal = false;
        for (const seek::VolumeState &v : db.volumes) {
            if (!v.present || v.journalId == 0)
                continue;
            anyJournal = true;
            // A volume waiting to be read again has a journal that this
            // process does not follow (the stored one of an earlier run, or
            // one that was lost): a monitor would fail at its first poll.
            // The read's refresh starts it, with the journal then known.
            if (m_pendingLetters.find(char(v.letter)) != std::string::npos)
                continue;
            if (const seek::VolumeRoot *root = currentRoot(v.letter))
                watched.push_back(*root);
            else
                watched.push_back({v.letter, v.mountPoint});
        }
        if (!anyJournal) {
            db.frnMapsBuilt = 0;
            db.dropFrnMaps();
            return;
        }
        if (watched.empty())
            return;
        db.ensureFrnMaps();
    }

    std::vector<std::unique_ptr<seek::VolumeMonitorHandle>> created;
    const QString indexPath = QString::fromStdString(m_indexPath);
    for (const seek::VolumeRoot &root : watched) {
        if (m_stopping.load() || !m_volumes)
            break;
        const std::uint8_t letter = root.letter;
        const std::uint64_t generation = m_monitorGeneration.load();
        auto onPoll = [this, letter, generation](const seek::MonitorPoll &poll) {
            if (m_stopping.load())
                return;
            if (poll.rebuildRequired)
                QMetaObject::invokeMethod(
                    this,
                    [this, letter, generation] {
                        // A report from monitors that a rebuild has replaced since is stale.
                        if (generation == m_monitorGeneration.load())
                            requestVolumeRefresh(letter);
                    },
                    Qt::QueuedConnection);
            if (poll.changed)
                scheduleIdleSearchIndexRebuild();
        };
        std::unique_ptr<seek::VolumeMonitorHandle> monitor;
        try {
            monitor = m_volumes->startMonitor(db, root, indexPath, MonitorPollMs, MonitorAutosaveSeconds,
                                              m_pauseCount.load() > 0, onPoll);
        } catch (const std::exception &e) {
            // No thread for it: the volume is followed again by the next refresh.
            qCWarning(lcSearch, "could not start the monitor of %s: %s", root.path.c_str(), e.what());
        }
        if (monitor)
            created.push_back(std::move(monitor));
    }

    std::vector<std::unique_ptr<seek::VolumeMonitorHandle>> aside;
    {
        std::lock_guard<std::mutex> lock(m_monitorsMutex);
        if (m_stopping.load()) {
            aside.swap(created);
        } else {
            aside.swap(m_monitors);
            m_monitors.swap(created);
        }
    }
    for (auto &monitor : aside)
        monitor->stop();
}

void IndexService::stopAllMonitors()
{
    std::vector<std::unique_ptr<seek::VolumeMonitorHandle>> taken;
    {
        std::lock_guard<std::mutex> lock(m_monitorsMutex);
        taken.swap(m_monitors);
        m_monitorGeneration.fetch_add(1);
    }
    for (auto &monitor : taken)
        monitor->stop();
}

void IndexService::setMonitorsPaused(bool paused)
{
    std::lock_guard<std::mutex> lock(m_monitorsMutex);
    for (auto &monitor : m_monitors)
        monitor->setPaused(paused);
}

void IndexService::stopMonitors()
{
    m_stopping.store(true);
    m_pauseCount.store(0);
    auto stopTimers = [this] {
        for (QTimer *timer : {m_idleTimer, m_refreshTimer, m_saveRetryTimer})
            if (timer)
                timer->stop();
    };
    if (onIndexThread())
        stopTimers();
    else
        QMetaObject::invokeMethod(this, stopTimers, Qt::QueuedConnection);
    stopAllMonitors();
}

void IndexService::pauseMonitors()
{
    if (m_pauseCount.fetch_add(1) != 0)
        return;
    setMonitorsPaused(true);
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_idleTimer)
                m_idleTimer->stop();
        },
        Qt::QueuedConnection);
}

void IndexService::resumeMonitors()
{
    int count = m_pauseCount.load();
    while (count > 0 && !m_pauseCount.compare_exchange_weak(count, count - 1)) {}
    if (count != 1)
        return;
    setMonitorsPaused(false);
    scheduleIdleSearchIndexRebuild();
}

// ---- name-index maintenance and saving ----

void IndexService::scheduleIdleSearchIndexRebuild()
{
    if (m_stopping.load() || !m_database)
        return;
    if (!onIndexThread()) {
        QMetaObject::invokeMethod(this, &IndexService::scheduleIdleSearchIndexRebuild, Qt::QueuedConnection);
        return;
    }
    if (!m_idleTimer) {
        m_idleTimer = new QTimer(this);
        m_idleTimer->setSingleShot(true);
        connect(m_idleTimer, &QTimer::timeout, this, &IndexService::rebuildSearchIndexIfDirty);
    }
    m_idleTimer->start(IdleDelayMs);
    qCDebug(lcSearch, "idle search-index rebuild scheduled in %d ms", IdleDelayMs);
}

void IndexService::rebuildSearchIndexIfDirty()
{
    if (m_stopping.load() || !m_database)
        return;
    if (m_pauseCount.load() > 0) {
        qCDebug(lcSearch, "IdleMaintainSearchIndex deferred (search pause)");
        return;
    }
    const bool compact = !m_deferCatalogRemap.load();
    const std::uint64_t before = m_database->layoutGeneration.load();
    QElapsedTimer timer;
    timer.start();
    m_database->idleMaintenance(compact);
    qCDebug(lcSearch, "IdleMaintainSearchIndex finished %lld ms (compact=%d)", timer.elapsed(), compact ? 1 : 0);
    const std::uint64_t after = m_database->layoutGeneration.load();
    if (after != before)
        emit catalogEpochChanged(after);
}

void IndexService::setDeferCatalogRemap(bool defer)
{
    m_deferCatalogRemap.store(defer);
    if (!defer)
        scheduleIdleSearchIndexRebuild();
}

void IndexService::saveIndexIfDirty()
{
    if (!m_database || m_indexPath.empty())
        return;
    if (m_database->epoch.load() == m_database->savedEpoch.load())
        return;
    saveCatalogue();
}
