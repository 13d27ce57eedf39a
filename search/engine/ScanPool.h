#pragma once

// seek::ScanPool: the threads that parallel scans run on. Starting threads
// for every query costs milliseconds on some machines, more than a whole
// scan of a million names, so the threads are made once and wait between
// scans.
//
// What callers rely on:
// - run(n, task) calls task(0) ... task(n - 1) once each and returns when
//   all have returned; the caller's thread takes part, so a run completes
//   even while every pool thread is busy with another caller's run (several
//   threads may run scans at once, and a task may itself call run).
// - Tasks must not throw; callers catch inside the task.
// - The pool has at most `maxThreads() - 1` threads of its own, made when
//   first needed; they end with the process.

#include <cstddef>
#include <functional>

namespace seek {

class ScanPool
{
public:
    static ScanPool &instance();

    // The most tasks that run at the same time (the pool's threads and the caller).
    static std::size_t maxThreads();

    void run(std::size_t n, const std::function<void(std::size_t)> &task);

private:
    ScanPool() = default;
    struct Batch;
    struct State;
    State *state();
};

} // namespace seek
