#pragma once

// A window list and processes made up by a test, installed as the backend of
// platform/foreignwindows.h for the lifetime of a FakeForeignWindows. No real
// window is read and no real process is ended.
//
// A FakeProcess is what the test changes (running, memory, CPU times); every
// openProcess() gives a new FakeProcessHandle on it, as the real backend
// gives a new handle for every catch. CPU times and waits may be called from
// a sampler's thread: those members are atomic.

#include "platform/foreignwindows.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <memory>

namespace testsupport {

struct FakeProcess
{
    explicit FakeProcess(qint64 id)
        : pid(id)
    {}

    const qint64 pid;
    std::atomic<bool> running{true};
    std::atomic<bool> mayEnd{true};   // false: terminate() is refused (another user's process)
    std::atomic<int> terminations{0}; // how often it was ended
    std::atomic<quint64> memory{0};
    std::atomic<bool> memoryReadable{true};
    std::atomic<quint64> busyNs{0};
    std::atomic<quint64> wallNs{1'000'000'000};
    QString path;           // its program file; empty when unreadable
    QString executableFile; // the file it really runs (the path unless set)
};

class FakeProcessHandle final : public platform::ProcessHandle
{
public:
    FakeProcessHandle(std::shared_ptr<FakeProcess> process, QSemaphore *gate)
        : m_process(std::move(process))
        , m_gate(gate)
    {}

    std::atomic<int> cpuReads{0};

    qint64 pid() const override { return m_process->pid; }
    bool isRunning() override { return m_process->running.load(); }
    bool waitForExit(int msec) override
    {
        QElapsedTimer clock;
        clock.start();
        while (m_process->running.load() && clock.elapsed() < msec)
            QThread::msleep(2);
        return !m_process->running.load();
    }
    QString executablePath() override { return isRunning() ? m_process->path : QString(); }
    bool isExecutableFile(const QString &path) override
    {
        const QString file = m_process->executableFile.isEmpty() ? m_process->path : m_process->executableFile;
        return isRunning() && !path.isEmpty() && path == file;
    }
    bool privateMemory(quint64 *bytes) override
    {
        if (!isRunning() || !m_process->memoryReadable.load())
            return false;
        *bytes = m_process->memory.load();
        return true;
    }
    // The times are taken when the call begins; with a gate, every read but
    // the first then waits for the test to release it, as a read that is
    // still under way.
    bool cpuTimes(platform::ProcessCpuTimes *times) override
    {
        times->busyNs = m_process->busyNs.load();
        times->sampledAtNs = m_process->wallNs.load();
        if (cpuReads.fetch_add(1) > 0 && m_gate)
            m_gate->acquire();
        return isRunning();
    }
    bool terminate() override
    {
        if (!m_process->running.load() || !m_process->mayEnd.load())
            return false;
        m_process->running = false;
        ++m_process->terminations;
        return true;
    }

private:
    const std::shared_ptr<FakeProcess> m_process;
    QSemaphore *const m_gate;
};

class FakeForeignWindows final : public platform::ForeignWindowBackend
{
public:
    FakeForeignWindows() { platform::setForeignWindowBackend(this); }
    ~FakeForeignWindows() override { platform::setForeignWindowBackend(nullptr); }
    FakeForeignWindows(const FakeForeignWindows &) = delete;
    FakeForeignWindows &operator=(const FakeForeignWindows &) = delete;

    // A window of process `pid` (0: it names none) with `title`, placed on
    // top of the ones added before.
    void addWindow(quint64 id, const QRect &rect, qint64 pid, const QString &title, bool own = false)
    {
        platform::ForeignWindow window;
        window.id = id;
        window.rect = rect;
        window.ownProcess = own;
        windows.prepend(window);
        owners.insert(id, pid);
        titles.insert(id, title);
    }
    std::shared_ptr<FakeProcess> addProcess(qint64 pid, const QString &path)
    {
        auto process = std::make_shared<FakeProcess>(pid);
        process->path = path;
        processes.insert(pid, process);
        return process;
    }

    QList<platform::ForeignWindow> windows; // topmost first
    QHash<quint64, QString> titles;
    QHash<quint64, qint64> owners;
    QHash<qint64, std::shared_ptr<FakeProcess>> processes;
    // Handed to the next handle made (see FakeProcessHandle::cpuTimes).
    QSemaphore *gateNextHandle = nullptr;
    QList<std::shared_ptr<FakeProcessHandle>> handles; // every handle made, oldest first

    QVector<platform::ForeignWindow> topLevelWindows() override
    {
        QVector<platform::ForeignWindow> list;
        for (const platform::ForeignWindow &w : windows) {
            list.resize(list.size() + 1);
            platform::ForeignWindow &copy = list.last();
            copy.id = w.id;
            copy.rect = w.rect;
            copy.ownProcess = w.ownProcess;
        }
        return list;
    }
    QString windowTitle(platform::ForeignWindowId window) override { return titles.value(window); }
    qint64 windowProcessId(platform::ForeignWindowId window) override { return owners.value(window); }
    platform::ProcessHandlePtr openProcess(qint64 pid) override
    {
        const std::shared_ptr<FakeProcess> process = processes.value(pid);
        if (!process || !process->running.load())
            return nullptr;
        auto handle = std::make_shared<FakeProcessHandle>(process, gateNextHandle);
        gateNextHandle = nullptr;
        handles.append(handle);
        return handle;
    }
};

} // namespace testsupport
