#include "processsignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

using ExitFunction = void (*)();
using CrashFunction = void (*)(int, void *);

// Plain machine words, taken by exchange: a step runs once, on whichever way
// out gets to it first, and signal handlers take no lock.
std::atomic<ExitFunction> g_exitSteps[int(ExitStep::Count)];
std::atomic<CrashFunction> g_crashStep{nullptr};
static_assert(std::atomic<ExitFunction>::is_always_lock_free, "exit steps must be lock-free");
static_assert(std::atomic<CrashFunction>::is_always_lock_free, "the crash step must be lock-free");

std::atomic<int> g_crashEntries{0};
int g_wakePipe[2] = {-1, -1};
struct sigaction g_previous[NSIG];

constexpr int kTerminationSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

void runExitSteps()
{
    for (std::atomic<ExitFunction> &step : g_exitSteps) {
        if (ExitFunction run = step.exchange(nullptr))
            run();
    }
}

void onTerminationSignal(int sig)
{
    const int saved = errno;
    const unsigned char b = static_cast<unsigned char>(sig);
    if (::write(g_wakePipe[1], &b, 1) < 0) {
        // The pipe is full of earlier signals: the thread acts on those.
    }
    errno = saved;
}

void terminationThread()
{
    for (;;) {
        unsigned char b = 0;
        const ssize_t n = ::read(g_wakePipe[0], &b, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        runExitSteps();
        ::sigaction(b, &g_previous[b], nullptr);
        ::kill(::getpid(), b);
    }
}

void onCrashSignal(int sig, siginfo_t *info, void *)
{
    // Installed with SA_NODEFER, so a crash inside a step comes back here:
    // the second entry skips the exit steps, a third one only ends.
    const int entry = g_crashEntries.fetch_add(1);
    if (entry == 0)
        runExitSteps();
    if (entry <= 1) {
        if (CrashFunction run = g_crashStep.exchange(nullptr))
            run(sig, info ? info->si_addr : nullptr);
    }
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    ::raise(sig);
    ::_exit(128 + sig);
}

// Installs `sa` for `sig` unless the signal is ignored; keeps the action it
// replaces.
void install(int sig, struct sigaction &sa)
{
    struct sigaction old;
    std::memset(&old, 0, sizeof old);
    if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN)
        return;
    g_previous[sig] = old;
    ::sigaction(sig, &sa, nullptr);
}

void installHandlers()
{
    static std::once_flag once;
    std::call_once(once, [] {
        std::atexit(runExitSteps);

        if (::pipe2(g_wakePipe, O_CLOEXEC) == 0) {
            std::thread(terminationThread).detach();
            struct sigaction sa;
            std::memset(&sa, 0, sizeof sa);
            sa.sa_handler = onTerminationSignal;
            sigemptyset(&sa.sa_mask);
            sa.sa_flags = SA_RESTART;
            for (int sig : kTerminationSignals)
                install(sig, sa);
        }

        // An alternate stack for the installing thread, so that a stack
        // overflow there still reaches the handler.
        static char altStack[64 * 1024];
        stack_t ss;
        std::memset(&ss, 0, sizeof ss);
        ss.ss_sp = altStack;
        ss.ss_size = sizeof altStack;
        ::sigaltstack(&ss, nullptr);

        struct sigaction sa;
        std::memset(&sa, 0, sizeof sa);
        sa.sa_sigaction = onCrashSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
        for (int sig : kCrashSignals)
            install(sig, sa);
    });
}

} // namespace

void setExitStep(ExitStep step, void (*run)())
{
    if (step < ExitStep::RestoreDesktop || step >= ExitStep::Count)
        return;
    g_exitSteps[int(step)].store(run);
    installHandlers();
}

void setCrashStep(void (*run)(int signal, void *address))
{
    g_crashStep.store(run);
    installHandlers();
}

} // namespace platform
