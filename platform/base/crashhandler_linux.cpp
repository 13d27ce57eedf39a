/*
 * Writes a small text dump and starts a reporter program when the process crashes, working from
 * data laid out beforehand. installCrashHandler() fills a spare Prepared, copies it to g_prepared
 * and only then hands writeDumpAndReport() to setCrashStep(). That function builds the dated path
 * with the append helpers, writes the file, forks the reporter and ends the process, so it does
 * not return. The helpers use fixed buffers and no Qt types, because the heap may be in any state
 * during a crash.
 */
#include "crashhandler.h"
#include "crashhandler_p.h"

#include "processsignals.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kPathMax = 4096;
constexpr int kMaxArgs = 16;
constexpr int kArgMax = 2048;

// Everything the handler uses, prepared outside it.
struct Prepared
{
    char folder[kPathMax] = {};
    char prefix[64] = {};
    char reporter[kPathMax] = {};
    char args[kMaxArgs][kArgMax] = {};
    int argCount = 0;
    // -1 when no argument is the placeholder. No loop index equals that, so the arguments are then
    // passed as they stand.
    int dumpArgIndex = -1;
    long utcOffsetSeconds = 0;
};

Prepared g_prepared;

bool copyText(char *dst, size_t size, const QByteArray &src)
{
    // One byte is kept for the terminator: a text of 63 bytes fits the 64-byte prefix, one of 64
    // is refused and not cut.
    if (size_t(src.size()) + 1 > size)
        return false;
    memcpy(dst, src.constData(), size_t(src.size()));
    dst[src.size()] = '\0';
    return true;
}

// --- async-signal-safe helpers -------------------------------------------

size_t safeLen(const char *s)
{
    size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

void safeAppend(char *dst, size_t size, const char *src)
{
    // dst must already be terminated. Text that does not fit is cut, and the result stays
    // terminated.
    size_t n = safeLen(dst);
    for (size_t i = 0; src[i] && n + 1 < size; ++i)
        dst[n++] = src[i];
    dst[n] = '\0';
}

void appendNumber(char *dst, size_t size, unsigned long value, int width, int base = 10)
{
    char digits[32];
    int n = 0;
    // Digits come out last first and are reversed below. The do loop makes 0 print as "0"; a 7
    // with width 2 is stored as "7", "0" and becomes "07".
    do {
        const unsigned d = unsigned(value % unsigned(base));
        digits[n++] = char(d < 10 ? '0' + d : 'a' + d - 10);
        value /= unsigned(base);
    } while (value && n < 31);
    while (n < width && n < 31)
        digits[n++] = '0';
    char out[33];
    for (int i = 0; i < n; ++i)
        out[i] = digits[n - 1 - i];
    out[n] = '\0';
    safeAppend(dst, size, out);
}

void writeText(int fd, const char *text)
{
    size_t left = safeLen(text);
    while (left > 0) {
        const ssize_t w = ::write(fd, text, left);
        // A partial write goes on with the rest and an interrupted one is repeated; other errors
        // leave the dump short.
        if (w <= 0) {
            if (w < 0 && errno == EINTR)
                continue;
            return;
        }
        text += w;
        left -= size_t(w);
    }
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civilFromDays(long z, int *y, unsigned *m, unsigned *d)
{
    z += 719468;
    // Splits time into eras of 400 years, or 146097 days, with years that begin in March so that a
    // leap day comes last. Day 0 becomes 719468: era 4, year 1969, day 306 of that year, month
    // index 10, which is 1 January, and January and February move to the next year, 1970.
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long yy = long(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = int(yy + (*m <= 2));
}

void makeFolders(char *path)
{
    // Begins after the first character, so the leading slash is not cut to an empty path. Results
    // are ignored, as existing folders fail too; a folder that is really missing shows when the
    // dump is opened.
    for (char *p = path + 1; *p; ++p) {
        if (*p == '/') {
            *p = '\0';
            ::mkdir(path, 0700);
            *p = '/';
        }
    }
    ::mkdir(path, 0700);
}

// The crash step of platform/base/processsignals.h: runs after the exit steps,
// on the crashing thread.
void writeDumpAndReport(int sig, void *address)
{
    // Local time from the offset taken at installation (localtime is not safe here).
    const long now = long(::time(nullptr)) + g_prepared.utcOffsetSeconds;
    long days = now / 86400;
    long secs = now % 86400;
    // Division rounds towards zero: -1 gives day 0 and second -1, which becomes day -1 and second
    // 86399.
    if (secs < 0) {
        secs += 86400;
        --days;
    }
    int year;
    unsigned month, day;
    civilFromDays(days, &year, &month, &day);

    // makeFolders() writes into its argument, so it gets a copy and g_prepared stays whole for the
    // dump path.
    char folder[kPathMax];
    memcpy(folder, g_prepared.folder, sizeof folder);
    makeFolders(folder);

    char dump[kPathMax] = {};
    safeAppend(dump, sizeof dump, g_prepared.folder);
    safeAppend(dump, sizeof dump, "/");
    safeAppend(dump, sizeof dump, g_prepared.prefix);
    appendNumber(dump, sizeof dump, unsigned(year), 4);
    appendNumber(dump, sizeof dump, month, 2);
    appendNumber(dump, sizeof dump, day, 2);
    safeAppend(dump, sizeof dump, "-");
    appendNumber(dump, sizeof dump, unsigned(secs / 3600), 2);
    appendNumber(dump, sizeof dump, unsigned(secs / 60 % 60), 2);
    appendNumber(dump, sizeof dump, unsigned(secs % 60), 2);
    safeAppend(dump, sizeof dump, ".dmp");

    const int fd = ::open(dump, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        char line[256] = "signal ";
        appendNumber(line, sizeof line, unsigned(sig), 1);
        safeAppend(line, sizeof line, "\naddress 0x");
        appendNumber(line, sizeof line, reinterpret_cast<unsigned long>(address), 1, 16);
        safeAppend(line, sizeof line, "\npid ");
        appendNumber(line, sizeof line, unsigned(::getpid()), 1);
        safeAppend(line, sizeof line, "\nbacktrace\n");
        writeText(fd, line);
        void *frames[64];
        const int n = ::backtrace(frames, 64);
        ::backtrace_symbols_fd(frames, n, fd);
        ::close(fd);

        if (g_prepared.reporter[0] && ::access(g_prepared.reporter, X_OK) == 0) {
            // Room for the program name, kMaxArgs arguments and the closing null.
            char *argv[kMaxArgs + 2];
            int a = 0;
            argv[a++] = g_prepared.reporter;
            for (int i = 0; i < g_prepared.argCount; ++i)
                argv[a++] = i == g_prepared.dumpArgIndex ? dump : g_prepared.args[i];
            argv[a] = nullptr;
            const pid_t child = ::fork();
            if (child == 0) {
                ::setsid();
                ::execv(g_prepared.reporter, argv);
                ::_exit(127);
            }
        }
    }
    ::_exit(1);
}

} // namespace

// Builds the same pattern that writeDumpAndReport() puts together by hand, so a change to one
// belongs in both.
QString dumpFileName(const QString &prefix, int year, int month, int day, int hour, int minute, int second)
{
    return prefix + QString::asprintf("%04d%02d%02d-%02d%02d%02d.dmp", year, month, day, hour, minute, second);
}

bool installCrashHandler(const CrashHandlerConfig &config)
{
    // Prepared aside, so that a config that does not fit leaves the one in
    // use as it was.
    static Prepared next;
    // Clears what an earlier call left in the static buffer.
    next = Prepared();
    Prepared &p = next;
    const QByteArray folder = QFile::encodeName(QDir::cleanPath(config.dumpFolder));
    if (folder.isEmpty() || !copyText(p.folder, sizeof p.folder, folder)
        || !copyText(p.prefix, sizeof p.prefix, config.dumpPrefix.toUtf8())
        || !copyText(p.reporter, sizeof p.reporter, QFile::encodeName(config.reporterPath)))
        return false;
    if (config.reporterArguments.size() > kMaxArgs)
        return false;
    p.argCount = 0;
    p.dumpArgIndex = -1;
    for (const QString &arg : config.reporterArguments) {
        // Only an argument that is the placeholder as a whole is replaced. Its slot is counted but
        // stays empty until the dump path is known.
        if (arg == QLatin1String("%DUMP%"))
            p.dumpArgIndex = p.argCount;
        else if (!copyText(p.args[p.argCount], kArgMax, arg.toUtf8()))
            return false;
        ++p.argCount;
    }

    const time_t now = ::time(nullptr);
    struct tm local;
    ::localtime_r(&now, &local);
    p.utcOffsetSeconds = local.tm_gmtoff;

    // The first backtrace loads the unwinder, which may allocate: do it now.
    void *frame[1];
    ::backtrace(frame, 1);

    // Filled before the step is registered, so that a crash right afterwards finds its data
    // complete.
    g_prepared = next;
    setCrashStep(writeDumpAndReport);
    return true;
}

} // namespace platform
