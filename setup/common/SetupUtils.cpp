/*
 * Wraps Qt and the platform layer in small helpers for both setup programs. Stopping a program
 * leads from FindProcessIdByPath through terminate to WaitForProcessEnd, which polls
 * IsProcessRunning; asking a program to quit goes through window messages instead. The path
 * helpers split and join text at "/" only.
 */
#include "SetupUtils.h"

#include "platform/base/atomicfile.h"
#include "platform/base/process.h"
#include "platform/desktoplayer.h"
#include "platform/windowmessages.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSysInfo>
#include <QThread>

#include <limits>

namespace {

constexpr quint32 kWmCopyData = 0x004A;
constexpr quint32 kWmQuit = 0x0012;

} // namespace

QString GetWindowsVersion(bool *server)
{
    const QStringList parts = QSysInfo::kernelVersion().split(QLatin1Char('.'));
    if (parts.size() < 2)
        return QString();
    bool okMajor = false;
    bool okMinor = false;
    const int major = parts.at(0).toInt(&okMajor);
    QString minorText = parts.at(1);
    int end = 0;
    // Only the leading digits of the second part count: "6.8-rc1" splits into "6" and "8-rc1",
    // which gives "6.8".
    while (end < minorText.size() && minorText.at(end).isDigit())
        ++end;
    const int minor = minorText.left(end).toInt(&okMinor);
    if (!okMajor || !okMinor)
        return QString();
    if (server)
        *server = false;
    return QStringLiteral("%1.%2").arg(major).arg(minor);
}

bool IsOs64Bit()
{
    // Matches names such as "x86_64" and "arm64". This is the architecture of the running system,
    // not the one the program was built for.
    return QSysInfo::currentCpuArchitecture().contains(QLatin1String("64"));
}

QByteArray WideToUtf8(const QString &text)
{
    return text.toUtf8();
}

QString Utf8ToWide(const QByteArray &bytes)
{
    // Invalid UTF-8 sequences become replacement characters, so such bytes do not survive a round
    // trip through WideToUtf8.
    return QString::fromUtf8(bytes);
}

bool FindProcessIdByPath(const QString &executablePath, qint64 *pid)
{
    if (executablePath.isEmpty())
        return false;
    const QList<platform::ProcessInfo> found = platform::processesByExecutable(executablePath);
    if (found.isEmpty())
        return false;
    if (pid)
        *pid = found.first().pid;
    return true;
}

void KillProcessByPath(const QString &exeName, const QString &folder)
{
    if (exeName.isEmpty() || folder.isEmpty())
        return;
    qint64 pid = 0;
    // On Unix a process id of zero or below can address a whole group of processes, so only a
    // positive one goes on.
    if (!FindProcessIdByPath(QDir(folder).filePath(exeName), &pid) || pid <= 0
        || pid == QCoreApplication::applicationPid())
        return;
    // The result of the wait is dropped; a caller that must know whether the process is gone has
    // to check for itself.
    if (platform::processes().terminate(pid, true))
        WaitForProcessEnd(pid, 4000);
}

bool IsProcessRunning(qint64 pid)
{
    // An id that is not in the list counts as not running, so WaitForProcessEnd returns true at
    // once for an unknown process.
    for (const platform::ProcessInfo &p : platform::processes().runningProcesses()) {
        if (p.pid == pid)
            return !p.ended;
    }
    return false;
}

bool WaitForProcessEnd(qint64 pid, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        // The process is checked before the clock, so one that ends during the last sleep is still
        // reported as ended. The loop blocks the calling thread and can overrun the limit by about
        // one sleep.
        if (!IsProcessRunning(pid))
            return true;
        if (timer.elapsed() >= timeoutMs)
            return false;
        QThread::msleep(50);
    }
}

bool RequestMainProgramQuit(qint64 pid)
{
    platform::WindowMessage quit;
    quit.message = kWmCopyData;
    quit.copyDataId = kQuitRequestId;
    // The sends run one after another, so three windows that do not answer can hold the caller for
    // about 30 seconds.
    for (const platform::RemoteWindow &w : platform::topLevelWindows()) {
        if (w.pid == pid)
            platform::sendWindowMessage(w, quit, kQuitRequestTimeoutMs);
    }
    return true;
}

bool PostQuitToWindow(const QString &className, const QString &title)
{
    platform::WindowMessage quit;
    quit.message = kWmQuit;
    bool posted = false;
    for (const platform::RemoteWindow &w : platform::findWindows(className, title)) {
        // The title must match exactly, including case. The post stands left of the "or" so that
        // it still runs for later windows once one has succeeded.
        if (w.title == title)
            posted = platform::postWindowMessage(w, quit) || posted;
    }
    return posted;
}

QString GetTempFolder()
{
    const QString temp = QDir::tempPath();
    if (temp.isEmpty() || !QFileInfo(temp).isDir())
        return QString();
    return temp.endsWith(QLatin1Char('/')) ? temp : temp + QLatin1Char('/');
}

QString GetExeFolder()
{
    QString path = platform::currentExecutablePath();
    if (path.isEmpty())
        path = QCoreApplication::applicationFilePath();
    return QFileInfo(path).absolutePath();
}

QString MakeMainProgramPath(const QString &folder)
{
    if (folder.isEmpty())
        return QString();
    return folder + (folder.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/"))
           + QStringLiteral("norvo");
}

void ShowDesktopIcons()
{
    platform::DesktopLayerBackend &desktop = platform::desktopLayer();
    for (platform::DesktopWindow window : desktop.desktopWindows()) {
        const platform::DesktopWindow view = desktop.desktopViewOf(window);
        // A zero handle means there is no such window. The search stops at the first desktop
        // window that leads to an icon view.
        const platform::DesktopWindow icons = view ? desktop.iconViewOf(view) : 0;
        if (icons) {
            desktop.showNoActivate(icons);
            return;
        }
    }
}

bool CreateDirectoryTree(const QString &path)
{
    // For "/a/b/c" the prefixes are "" (the root), "/a" and "/a/b"; "c" is left out. A doubled
    // slash does no harm, as "a/" is found to be a folder already.
    for (int i = path.indexOf(QLatin1Char('/')); i >= 0; i = path.indexOf(QLatin1Char('/'), i + 1)) {
        const QString prefix = path.left(i);
        if (prefix.isEmpty()) {
            if (i == 0)
                continue; // the root of an absolute path
            return false;
        }
        const QFileInfo info(prefix);
        if (info.isDir())
            continue;
        // Going from the left ensures that the parent exists, so a plain mkdir is enough. A file
        // standing where a folder is needed ends the walk.
        if (info.exists() || !QDir().mkdir(prefix))
            return false;
    }
    return true;
}

QString FileNameOfPath(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.mid(slash + 1);
}

QString FolderOfPath(const QString &path)
{
    // For "/a/b.txt" this gives "/a", but for "/a" it gives an empty string, the same as for a
    // path without a slash.
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

QByteArray ReadFileToString(const QString &path)
{
    QFile file(path);
    // The size is checked first because readAll takes the whole file into memory. An empty file
    // and a failed read look the same to the caller.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxReadSize)
        return QByteArray();
    QByteArray bytes = file.readAll();
    if (file.error() != QFile::NoError)
        return QByteArray();
    return bytes;
}

bool WriteStringToFile(const QString &path, const QByteArray &bytes)
{
    if (path.isEmpty())
        return false;
    // The checked atomic write: a full disk leaves the old file in place
    // instead of an empty one reported as saved.
    return platform::writeFileAtomically(path, bytes);
}

namespace {

void emptyFolder(const QString &folder)
{
    // Hidden is needed to reach hidden sub-folders, and System to list links whose target is gone.
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QString path = entry.absoluteFilePath();
        // This test comes before isDir, which follows links and would report a link to a folder as
        // a folder.
        if (entry.isSymLink()) {
            // A link goes as a link; its target is never entered.
            QFile::remove(path);
        } else if (entry.isDir()) {
            emptyFolder(path);
            // rmdir removes only an empty folder, so one that still holds a hidden file stays, and
            // so do the folders above it.
            QDir().rmdir(path);
        } else if (!entry.fileName().startsWith(QLatin1Char('.'))) {
            QFile::remove(path);
        }
    }
}

} // namespace

void DeleteFolderRecursive(const QString &folder)
{
    if (folder.isEmpty())
        return;
    const QFileInfo info(folder);
    if (info.isSymLink() || !info.isDir())
        return;
    // The length is that of the path as passed, not of the absolute path: "/ab" is not emptied,
    // "/abc" is.
    if (folder.size() >= 4)
        emptyFolder(info.absoluteFilePath());
    QDir().rmdir(info.absoluteFilePath());
}

QRect CenteredWindowRect(const QSize &screen)
{
    const int halfW = screen.width() / 2;
    const int halfH = screen.height() / 2;
    // A 1920 x 1080 screen gives left 960 - 300 = 660 and top 540 - 200 = 340; a screen 500 wide
    // gives left 0.
    const int left = halfW < 300 ? 0 : halfW - 300;
    const int top = halfH < 200 ? 0 : halfH - 200;
    return QRect(QPoint(left, top), QSize(600, 400));
}

QRect CenteredWindowRect()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    // Without a screen the zero size puts the rectangle at 0, 0.
    return CenteredWindowRect(screen ? screen->size() : QSize(0, 0));
}

QByteArray FileMd5Hex(const QString &path)
{
    if (path.isEmpty())
        return QByteArray();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash md5(QCryptographicHash::Md5);
    // The device is hashed piece by piece, so a large file is not held in memory. The error check
    // rejects a read that broke off midway. An empty file still has a digest, so an empty result
    // always means failure.
    if (!md5.addData(&file) || file.error() != QFile::NoError)
        return QByteArray();
    return md5.result().toHex().toUpper();
}
