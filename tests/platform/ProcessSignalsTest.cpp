/*
 * Checks that a step registered for the end of the program runs once whichever way the program
 * ends, and that a crash leaves one dump when the crash handler is installed. Such endings take
 * the process with them, so runChild() forks, and the child registers the step and the handler in
 * the wanted order before it exits, aborts or signals itself. The step reports through a pipe. The
 * parent turns the pipe's text, the wait status and the dump folder into an Outcome for the tests
 * to compare.
 */
#include "platform/base/processsignals.h"
#include "platform/base/crashhandler.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Write end of the pipe in the child. It stays -1 in the test program, where say() then writes
// nothing.
int g_logFd = -1;

// Writes straight to the descriptor: a step may run while a signal is being handled, and buffered
// text would be lost when the process is killed.
void say(const char *text)
{
    if (g_logFd >= 0)
        (void)::write(g_logFd, text, strlen(text));
}

void restoreStep()
{
    say("restore;");
}

void crashingRestoreStep()
{
    say("restore;");
    ::raise(SIGSEGV);
}

enum class Order { RestoreFirst, CrashFirst, RestoreOnly };
enum class Way { Exit, Terminate, TerminateThroughOwnHandler, Segfault, Abort, IgnoredHangup };

struct Outcome
{
    bool exited = false;
    int code = -1;  // exit code, or the signal that ended the child
    QByteArray log; // what the steps said, in order
    int dumps = 0;
};

// Runs a child that registers the steps in `order` and leaves by `way`.
Outcome runChild(Order order, Way way, void (*step)() = restoreStep)
{
    // The child leaves through exit(), _exit() or a signal, none of which destroys locals, so the
    // folder outlives it and the parent can count the dumps before removing it.
    QTemporaryDir dir;
    Outcome out;
    if (!dir.isValid())
        return out;
    const QString dumps = dir.filePath(QStringLiteral("dumps"));
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return out;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        g_logFd = pipeFds[1];
        // No core file anywhere: these crashes are on purpose.
        prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
        struct rlimit none = {0, 0};
        setrlimit(RLIMIT_CORE, &none);
        if (way == Way::IgnoredHangup)
            ::signal(SIGHUP, SIG_IGN);
        // A handler of the program's own from before: it ends the process
        // with exit(), which runs the atexit steps as well.
        if (way == Way::TerminateThroughOwnHandler)
            ::signal(SIGTERM, [](int) { std::exit(5); });
        platform::CrashHandlerConfig config;
        config.dumpFolder = dumps;
        config.reporterPath = dir.filePath(QStringLiteral("no-reporter"));
        if (order == Order::CrashFirst && !platform::installCrashHandler(config))
            ::_exit(99);
        platform::setExitStep(platform::ExitStep::RestoreDesktop, step);
        if (order == Order::RestoreFirst && !platform::installCrashHandler(config))
            ::_exit(99);
        switch (way) {
        case Way::Exit: std::exit(0);
        case Way::Terminate:
        case Way::TerminateThroughOwnHandler:
            ::kill(::getpid(), SIGTERM);
            // 1000 waits of 10 ms give the signal 10 seconds to take effect; exit code 97 then
            // shows that it did not.
            for (int i = 0; i < 1000; ++i) // the termination thread ends the process
                ::usleep(10000);
            ::_exit(97);
        case Way::Segfault: ::raise(SIGSEGV); break;
        case Way::Abort: std::abort();
        case Way::IgnoredHangup:
            ::raise(SIGHUP);
            ::usleep(100000);
            say("alive;");
            std::exit(3);
        }
        ::_exit(98);
    }
    ::close(pipeFds[1]);
    char buffer[256];
    ssize_t n;
    // read() returns 0 once no write end is open, which is why the parent has closed its own copy.
    // Reading before waitpid() also keeps a child from blocking on a full pipe.
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        out.log.append(buffer, int(n));
    ::close(pipeFds[0]);
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return out;
    out.exited = WIFEXITED(status);
    // exit(5) gives exited true and code 5; a child killed by SIGTERM gives exited false and code
    // SIGTERM.
    out.code = out.exited ? WEXITSTATUS(status) : (WIFSIGNALED(status) ? WTERMSIG(status) : -1);
    // A dump folder that was never made lists no files and counts as 0.
    out.dumps = QDir(dumps).entryList(QDir::Files).size();
    return out;
}

} // namespace

TEST(ProcessSignals, EveryWayOutRunsTheStepsInOneOrder)
{
    // With the crash handler a crash ends in exit code 1 and one dump. Without it the signal
    // itself ends the child, after the step has still run.
    const struct
    {
        const char *name;
        Order order;
        Way way;
        bool exited;
        int code;
        const char *log;
        int dumps;
    } cases[] = {
        {"crash, restore registered first", Order::RestoreFirst, Way::Segfault, true, 1, "restore;", 1},
        {"crash, crash step registered first", Order::CrashFirst, Way::Segfault, true, 1, "restore;", 1},
        {"abort", Order::CrashFirst, Way::Abort, true, 1, "restore;", 1},
        {"crash without a crash step", Order::RestoreOnly, Way::Segfault, false, SIGSEGV, "restore;", 0},
        {"SIGTERM, restore registered first", Order::RestoreFirst, Way::Terminate, false, SIGTERM, "restore;", 0},
        {"SIGTERM, crash step registered first", Order::CrashFirst, Way::Terminate, false, SIGTERM, "restore;", 0},
        {"normal exit", Order::CrashFirst, Way::Exit, true, 0, "restore;", 0},
        {"SIGTERM ended by an earlier handler's exit(): the step runs once", Order::RestoreFirst,
         Way::TerminateThroughOwnHandler, true, 5, "restore;", 0},
        {"an ignored SIGHUP stays ignored", Order::RestoreFirst, Way::IgnoredHangup, true, 3, "alive;restore;", 0},
    };
    for (const auto &c : cases) {
        const Outcome out = runChild(c.order, c.way);
        EXPECT_EQ(out.exited, c.exited) << c.name;
        EXPECT_EQ(out.code, c.code) << c.name;
        EXPECT_EQ(out.log, QByteArray(c.log)) << c.name;
        EXPECT_EQ(out.dumps, c.dumps) << c.name;
    }
}

TEST(ProcessSignals, ACrashInsideAnExitStepStillLeavesTheDump)
{
    // The step raises SIGSEGV right after its message, so a second crash arrives while the first
    // is being handled. Exit code 1 and one dump must come out all the same.
    for (Order order : {Order::RestoreFirst, Order::CrashFirst}) {
        const Outcome out = runChild(order, Way::Segfault, crashingRestoreStep);
        EXPECT_TRUE(out.exited);
        EXPECT_EQ(out.code, 1);
        EXPECT_EQ(out.log, QByteArray("restore;")) << "the step is not started twice";
        EXPECT_EQ(out.dumps, 1);
    }
}
