/*
 * A script shared with the test decides how each volume read, replay and watch turns out, and
 * collects call counts, poll callbacks and flags. indexRoot copies its volume under the script's
 * mutex and fills the database after letting go, so the script can be edited meanwhile.
 * startMonitor and watchTree leave a callback or flag in the script that belongs to the object
 * they return. The mutex is not recursive, so a thread holding it must not call the methods that
 * lock it.
 */
#pragma once

// Scripted volumes for the index-service tests: each volume is a slot, a
// mount point and a list of file names below one root folder. The test keeps
// a shared_ptr to the script and changes it while the service runs.

#include "search/engine/Database.h"
#include "search/engine/IndexVolumes.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace indexservicetest {

struct FakeVolume
{
    std::string path;
    bool journal = true; // read with a journal id (else a folder walk)
    std::vector<std::string> files;
    bool failIndex = false;        // indexRoot returns false
    bool outOfMemory = false;      // indexRoot adds one file, then throws bad_alloc
    bool rebuildAfterLoad = false; // applyChanges asks for a rebuild
    std::string throwText;         // indexRoot throws std::runtime_error with it
};

struct FakeScript
{
    std::mutex mutex;
    std::map<std::uint8_t, FakeVolume> volumes;
    std::map<std::uint8_t, int> indexCalls;
    std::map<std::uint8_t, int> applyCalls;

    // A volume read that waits: `blockLetter` blocks inside indexRoot until
    // released or cancelled; `blocked` says it got there.
    std::uint8_t blockLetter = 0;
    bool blocked = false;
    // Stays set after release(), so later reads of the blocked letter pass straight through.
    bool released = false;
    std::condition_variable wake;

    // Monitors: the callbacks of the running ones, and their paused flags.
    std::map<std::uint8_t, seek::IndexVolumes::PollCallback> polls;
    std::map<std::uint8_t, std::shared_ptr<std::atomic<bool>>> paused;
    int monitorsStarted = 0;
    std::map<std::uint8_t, int> monitorStarts; // by letter

    // Tree notifications of folder-walk volumes, by letter.
    std::map<std::uint8_t, std::shared_ptr<std::atomic<bool>>> notified;

    void release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        wake.notify_all();
    }
    // Gives false after ten seconds instead of hanging the test. The predicate also covers a read
    // that blocked before this wait began.
    bool waitBlocked()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return wake.wait_for(lock, std::chrono::seconds(10), [this] { return blocked; });
    }
    // A letter that was never read gets a zero entry and returns 0.
    int calls(std::uint8_t letter)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return indexCalls[letter];
    }
};

class FakeMonitor : public seek::VolumeMonitorHandle
{
public:
    FakeMonitor(std::shared_ptr<FakeScript> script, std::uint8_t letter, std::shared_ptr<std::atomic<bool>> paused)
        : m_script(std::move(script))
        , m_letter(letter)
        , m_paused(std::move(paused))
    {}
    ~FakeMonitor() override { stop(); }
    void setPaused(bool paused) override { m_paused->store(paused); }
    // Runs again from the destructor after an explicit stop, where erasing an absent letter does
    // nothing. The paused flag stays in the script and can still be read.
    void stop() override
    {
        std::lock_guard<std::mutex> lock(m_script->mutex);
        m_script->polls.erase(m_letter);
    }

private:
    std::shared_ptr<FakeScript> m_script;
    std::uint8_t m_letter;
    std::shared_ptr<std::atomic<bool>> m_paused;
};

class FakeNotification : public seek::TreeChangeNotification
{
public:
    explicit FakeNotification(std::shared_ptr<std::atomic<bool>> flag)
        : m_flag(std::move(flag))
    {}
    bool signalled() override { return m_flag->load(); }
    // signalled() leaves the flag up, so a change keeps being reported until this clears it.
    bool rearm() override
    {
        m_flag->store(false);
        return true;
    }

private:
    std::shared_ptr<std::atomic<bool>> m_flag;
};

class FakeIndexVolumes : public seek::IndexVolumes
{
public:
    explicit FakeIndexVolumes(std::shared_ptr<FakeScript> script)
        : m_script(std::move(script))
    {}

    std::vector<seek::VolumeRoot> listRoots(const std::vector<seek::VolumeState> &) override
    {
        std::lock_guard<std::mutex> lock(m_script->mutex);
        std::vector<seek::VolumeRoot> roots;
        for (const auto &v : m_script->volumes)
            roots.push_back({v.first, v.second.path});
        return roots;
    }

    // Outcomes are tried in a fixed order: unknown letter, block, throwText, then failIndex or
    // cancel. Each of these exits leaves db untouched. The call is counted even for an unknown
    // letter.
    bool indexRoot(seek::Database &db, const seek::VolumeRoot &root, const Cancel &cancel,
                   const Progress &progress) override
    {
        FakeVolume volume;
        {
            std::unique_lock<std::mutex> lock(m_script->mutex);
            ++m_script->indexCalls[root.letter];
            if (!m_script->volumes.count(root.letter))
                return false;
            // Copied before the block, so edits made to the volume while this read waits take
            // effect on the next read.
            volume = m_script->volumes[root.letter];
            if (m_script->blockLetter == root.letter) {
                m_script->blocked = true;
                m_script->wake.notify_all();
                // Waiting gives up the mutex, which lets release() in. The 5 ms limit makes the
                // loop poll cancel(), since a cancel need not signal wake.
                while (!m_script->released && !(cancel && cancel()))
                    m_script->wake.wait_for(lock, std::chrono::milliseconds(5));
            }
        }
        if (!volume.throwText.empty())
            throw std::runtime_error(volume.throwText);
        if (volume.failIndex || (cancel && cancel()))
            return false;
        seek::VolumeState state;
        state.letter = root.letter;
        state.serial = 0x1000 + root.letter;
        state.journalId = volume.journal ? 77 : 0;
        state.mountPoint = root.path;
        db.volumes.push_back(state);
        seek::FolderEntry rootFolder;
        rootFolder.frn = 5;
        rootFolder.letter = root.letter;
        const std::uint32_t parent = db.addFolder(rootFolder, nullptr, 0);
        // The root is its own parent, and its index is known only once addFolder has returned.
        db.folders[parent].parent = parent;
        std::uint64_t count = 0;
        for (const std::string &name : volume.files) {
            seek::FileRecord record;
            // With a journal the files get 100, 101 and so on, apart from the root folder's 5;
            // without one they all get 0.
            record.frn = volume.journal ? 100 + count : 0;
            record.parent = parent;
            record.letter = root.letter;
            db.addRecord(record, name.data(), name.size());
            ++count;
            if (progress)
                progress(count, root.letter);
            // Thrown after the first add, so db is left with the volume, the root folder and one
            // record. A volume with no files does not throw.
            if (volume.outOfMemory)
                throw std::bad_alloc();
        }
        return true;
    }

    // True means nothing to do; false comes together with a rebuild request. The count() test
    // keeps operator[] from adding a volume the script does not have.
    bool applyChanges(seek::Database &, const seek::VolumeRoot &root, seek::VolumeState *, bool *changed,
                      bool *rebuildRequired) override
    {
        std::lock_guard<std::mutex> lock(m_script->mutex);
        ++m_script->applyCalls[root.letter];
        *changed = false;
        *rebuildRequired = m_script->volumes.count(root.letter) && m_script->volumes[root.letter].rebuildAfterLoad;
        return !*rebuildRequired;
    }

    std::unique_ptr<seek::VolumeMonitorHandle> startMonitor(seek::Database &, const seek::VolumeRoot &root,
                                                            const QString &, std::uint32_t, std::uint32_t,
                                                            bool paused, PollCallback onPoll) override
    {
        std::lock_guard<std::mutex> lock(m_script->mutex);
        // The script and the monitor share this flag, so setPaused shows up in the script without
        // taking the mutex. A new monitor for the same letter replaces both map entries.
        auto flag = std::make_shared<std::atomic<bool>>(paused);
        m_script->paused[root.letter] = flag;
        m_script->polls[root.letter] = std::move(onPoll);
        ++m_script->monitorsStarted;
        ++m_script->monitorStarts[root.letter];
        return std::make_unique<FakeMonitor>(m_script, root.letter, flag);
    }

    std::unique_ptr<seek::TreeChangeNotification> watchTree(const seek::VolumeRoot &root) override
    {
        std::lock_guard<std::mutex> lock(m_script->mutex);
        // Starts clear, and is raised through the script's notified entry to signal a change.
        auto flag = std::make_shared<std::atomic<bool>>(false);
        m_script->notified[root.letter] = flag;
        return std::make_unique<FakeNotification>(flag);
    }

private:
    std::shared_ptr<FakeScript> m_script;
};

} // namespace indexservicetest
