/*
 * Starts programs, opens files and folders, and answers questions about drives, screens and the
 * system, mostly by combining platform calls with checks that turn failures into result codes.
 * shellExecute sorts its input into special item, URL, program, launcher or document; launchers go
 * on to startLauncher, which asks the stored trust question when needed. Parameters pass through
 * splitCommandLine and stay a list from there on. That question is the one piece of shared state
 * and has to be set before untrusted launchers can run. The clipboard and the question are used on
 * the GUI thread alone.
 */
#include "core/SystemUtils.h"
#include "core/CoreLog.h"

#include "core/AtomicFile.h"
#include "platform/base/mounts.h"
#include "platform/base/process.h"
#include "platform/base/registry.h"
#include "platform/fileentry.h"
#include "platform/fileicons.h"
#include "platform/shell.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>
#include <QVariant>

namespace {

// A URL with a scheme of two or more letters ("https://", "mailto:",
// "trash:///"); "C:/x" style text and plain paths are not URLs.
bool isUrl(const QString &text)
{
    // No colon gives -1 and a drive letter as in "C:/x" gives 1; both are below 2.
    const int colon = text.indexOf(QLatin1Char(':'));
    if (colon < 2)
        return false;
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && url.scheme().size() == colon;
}

// Holds the one question that setLauncherTrustQuestion replaces and startLauncher reads. It starts
// empty, which means untrusted launchers are refused until one is set.
LauncherTrustQuestion &launcherTrustQuestion()
{
    static LauncherTrustQuestion question;
    return question;
}

bool isDesktopEntry(const QFileInfo &fi)
{
    return fi.isFile() && fi.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0;
}

// Why a folder could not be made, as a system error number; QDir::mkdir
// gives no reason, so it is read back from what is on disk.
quint32 mkdirFailureReason(const QString &folder)
{
    const QFileInfo fi(folder);
    // exists() follows links and is false for a dangling one, hence the separate link test.
    if (fi.exists() || fi.isSymLink())
        return 183; // already exists (as a file or a dangling link)
    const QFileInfo parent(fi.absolutePath());
    if (!parent.exists())
        return 3; // path not found
    if (!parent.isDir())
        return 267; // a file stands where a folder is needed
    if (!parent.isWritable())
        return 5; // access denied
    // File systems on Linux limit a name in bytes, not characters: 86 Chinese characters of three
    // bytes each make 258 and are too long.
    if (fi.fileName().toLocal8Bit().size() > 255)
        return 206; // name too long
    return 0;
}

} // namespace

// Walks the text once, collecting `current` and closing it at a blank outside quotes. For example,
// a "b c" "" gives three arguments: a, b c and an empty one.
QStringList splitCommandLine(const QString &commandLine)
{
    QStringList out;
    QString current;
    bool inQuotes = false;
    bool haveArgument = false; // "" makes an empty argument
    const int n = commandLine.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = commandLine.at(i);
        // Tested before the plain quote, so \" is a literal quote inside and outside quotes and
        // never toggles them. A backslash before anything else is kept as it is.
        if (c == QLatin1Char('\\') && i + 1 < n && commandLine.at(i + 1) == QLatin1Char('"')) {
            current += QLatin1Char('"');
            haveArgument = true;
            ++i;
        } else if (c == QLatin1Char('"')) {
            // Only a pair inside quotes is a literal quote: "a""b" gives a"b. Outside, the first
            // quote opens and the second closes, which leaves an empty argument.
            if (inQuotes && i + 1 < n && commandLine.at(i + 1) == QLatin1Char('"')) {
                current += QLatin1Char('"');
                ++i;
            } else {
                // Quotes may open in the middle of a word: --x="a b" becomes the single argument
                // --x=a b.
                inQuotes = !inQuotes;
            }
            haveArgument = true;
        } else if (!inQuotes && c.isSpace()) {
            // After the first blank haveArgument is false, so a run of blanks adds no empty
            // arguments.
            if (haveArgument)
                out.append(current);
            current.clear();
            haveArgument = false;
        } else {
            current += c;
            haveArgument = true;
        }
    }
    // The last argument has no blank after it to close it. With a quote left open, the rest of the
    // line lands here as one argument.
    if (haveArgument)
        out.append(current);
    return out;
}

int shellExecute(const QString &file, const QString &parameters)
{
    if (file.trimmed().isEmpty())
        return ShellExecuteBadArguments;
    if (platform::specialItemOf(file) != platform::SpecialItem::None)
        return openInExplorer(file) ? ShellExecuteOk : ShellExecuteNoAssociation;
    // A file that exists under this name wins over its reading as a URL, since a file name may
    // contain a colon.
    if (isUrl(file) && !QFileInfo::exists(file))
        return platform::shellOpen(file) ? ShellExecuteOk : ShellExecuteNoAssociation;

    const QStringList arguments = splitCommandLine(parameters);
    const QFileInfo fi(file);
    if (!fi.exists()) {
        // A bare program name ("gedit") is looked up on the search path.
        if (!file.contains(QLatin1Char('/'))) {
            const QString program = QStandardPaths::findExecutable(file);
            if (!program.isEmpty())
                return platform::startDetached(program, arguments) ? ShellExecuteOk : ShellExecuteAccessDenied;
        }
        return ShellExecuteFileNotFound;
    }
    // Must come before the executable test: a launcher marked trusted carries the execute bit and
    // would otherwise be run directly as a program, past startLauncher.
    if (isDesktopEntry(fi))
        return startLauncher(fi.absoluteFilePath(), arguments);
    // isFile() matters because folders normally carry the execute bit too; they go on to shellOpen
    // below.
    if (fi.isFile() && fi.isExecutable()) {
        // The parameters are a command line written for this program: they
        // become its arguments as they stand, never shell text.
        return platform::startDetached(fi.absoluteFilePath(), arguments) ? ShellExecuteOk
                                                                         : ShellExecuteAccessDenied;
    }
    if (!fi.isReadable())
        return ShellExecuteAccessDenied;
    return platform::shellOpen(fi.absoluteFilePath()) ? ShellExecuteOk : ShellExecuteNoAssociation;
}

void setLauncherTrustQuestion(LauncherTrustQuestion question)
{
    launcherTrustQuestion() = std::move(question);
}

int startLauncher(const QString &path, const QStringList &files)
{
    const QFileInfo fi(path);
    if (path.isEmpty() || !fi.isFile())
        return ShellExecuteFileNotFound;
    // The trust check, the question, the marking and the start all use this one absolute path, so
    // they concern the same file.
    const QString launcher = fi.absoluteFilePath();
    if (!platform::isTrustedLauncher(launcher)) {
        // The question is a window of the GUI thread; elsewhere there is no
        // one to ask, and an untrusted launcher does not run.
        const QCoreApplication *app = QCoreApplication::instance();
        const LauncherTrustQuestion &ask = launcherTrustQuestion();
        if (!ask || !app || QThread::currentThread() != app->thread()) {
            qCWarning(lcCore, "untrusted launcher %s not started", qUtf8Printable(launcher));
            return ShellExecuteCancelled;
        }
        if (!ask(launcher))
            return ShellExecuteCancelled;
        // A failure to mark does not stop this start, because the user has already agreed; while
        // the launcher stays untrusted, the next start asks again.
        if (!platform::markLauncherTrusted(launcher))
            qCWarning(lcCore, "could not mark %s as trusted", qUtf8Printable(launcher));
    }
    return platform::shellOpenWith(launcher, files) ? ShellExecuteOk : ShellExecuteNoAssociation;
}

bool startDetachedProcess(const QString &commandLine, const QString &workingFolder)
{
    QStringList arguments = splitCommandLine(commandLine);
    // A line of just "" splits into one empty argument, which names no program.
    if (arguments.isEmpty() || arguments.first().isEmpty())
        return false;
    const QString program = arguments.takeFirst();
    if (platform::startDetached(program, arguments))
        return true;
    if (workingFolder.isEmpty())
        return false;
    qCWarning(lcCore, "start of %s failed, retrying in %s", qUtf8Printable(program),
              qUtf8Printable(workingFolder));
    return platform::startDetached(program, arguments, workingFolder);
}

bool openInExplorer(const QString &path)
{
    if (path.trimmed().isEmpty())
        return false;
    const platform::SpecialItem special = platform::specialItemOf(path);
    // A special name is not a path, so it is translated into its location before opening.
    if (special != platform::SpecialItem::None)
        return platform::shellOpen(platform::specialItemLocation(special));
    return platform::shellOpen(path);
}

bool openFolderAndSelect(const QString &path)
{
    if (platform::specialItemOf(path) != platform::SpecialItem::None)
        return openInExplorer(path);
    const QFileInfo fi(path);
    if (path.isEmpty() || !fi.exists())
        return false;
    // A folder is opened itself rather than shown selected in its parent.
    if (fi.isDir())
        return platform::shellOpen(fi.absoluteFilePath());
    return platform::openFolderAndSelect(fi.absoluteFilePath());
}

bool setClipboardText(const QString &text)
{
    // Null is refused, but an empty text that is not null is passed on.
    if (text.isNull())
        return false;
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    // The clipboard belongs to the GUI thread; elsewhere it may not be touched.
    if (!app || QThread::currentThread() != app->thread())
        return false;
    platform::setClipboardText(text);
    // Reading the text back is what decides the result.
    return platform::clipboardText() == text;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QString error;
    if (writeFileAtomically(path, bytes, &error))
        return true;
    qCWarning(lcCore, "%s", qUtf8Printable(error));
    return false;
}

qint32 makeDirectoryTree(const QString &path)
{
    if (path.isEmpty())
        return makeDirectoryTreeError(3);
    // The added slash makes the last name a prefix too: "/a/b/" yields "", "/a" and "/a/b",
    // whereas "/a/b" would stop at "/a".
    QString full = path;
    if (!full.endsWith(QLatin1Char('/')))
        full += QLatin1Char('/');
    qint32 result = DirectoryTreeExisted;
    for (int i = full.indexOf(QLatin1Char('/')); i >= 0; i = full.indexOf(QLatin1Char('/'), i + 1)) {
        const QString prefix = full.left(i);
        // The empty text before a leading "/" is the root; "a//b" repeats "a/".
        if (prefix.isEmpty() || prefix.endsWith(QLatin1Char('/')) || QFileInfo::exists(prefix))
            continue;
        // Parents come first, so mkdir has one level to make. If "/a" is a file, it is skipped as
        // existing, "/a/b" fails here, and reason 267 gives 0x8007010B.
        if (!QDir().mkdir(prefix))
            return makeDirectoryTreeError(mkdirFailureReason(prefix));
        result = DirectoryTreeCreated;
    }
    return result;
}

bool makeDirectories(const QString &path)
{
    if (path.isEmpty())
        return false;
    // No slash is added here, so "/a/b/c.txt" makes "/a" and "/a/b". A path without any slash
    // makes nothing and returns true.
    for (int i = path.indexOf(QLatin1Char('/')); i >= 0; i = path.indexOf(QLatin1Char('/'), i + 1)) {
        const QString prefix = path.left(i);
        if (prefix.isEmpty() || prefix.endsWith(QLatin1Char('/')) || QFileInfo::exists(prefix))
            continue;
        if (!QDir().mkdir(prefix)) {
            qCWarning(lcCore, "cannot create folder %s", qUtf8Printable(prefix));
            return false;
        }
    }
    return true;
}

QString driveRoot(const QString &path)
{
    if (path.isEmpty() || QDir::isRelativePath(path))
        return QString();
    QString root = platform::mountPointOf(path);
    // The root "/" already ends in a slash; "/media/data" does not.
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    return root;
}

QString largestFixedDrive()
{
    QString best;
    qint64 bestFree = 0;
    for (const platform::MountInfo &m : platform::localDataFileSystems()) {
        if (m.removable || m.readOnly || !m.writable || m.pseudo || !m.local)
            continue;
        // The strict comparison against a start of 0 is what keeps the earlier of two equals and
        // leaves out full file systems.
        if (m.freeBytes > bestFree) {
            bestFree = m.freeBytes;
            best = m.mountPoint;
        }
    }
    if (!best.isEmpty() && !best.endsWith(QLatin1Char('/')))
        best += QLatin1Char('/');
    return best;
}

bool enableShutdownPrivilege()
{
    return platform::sessionCanPowerOff();
}

bool isWindows10OrLater()
{
    return true;
}

QString dotNetVersionForRelease(qint64 release)
{
    struct Row
    {
        qint64 release;
        const char *version;
    };
    // Rows must stay in descending order, because the first one not above `release` wins: 461000
    // passes over 461808 and 461308 and gives "4.7" from 460798.
    static const Row table[] = {
        {533320, "4.8.1"}, {528040, "4.8"},   {461808, "4.7.2"}, {461308, "4.7.1"},
        {460798, "4.7"},   {394802, "4.6.2"}, {394254, "4.6.1"}, {393295, "4.6"},
        {379893, "4.5.2"}, {378758, "4.5.1"}, {378389, "4.5"},
    };
    for (const Row &row : table) {
        if (release >= row.release)
            return QString::fromLatin1(row.version);
    }
    return QString();
}

bool dotNetFramework4Installed(QString *version)
{
    static const char *const keys[] = {
        "SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full",
        "SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Client",
    };
    // Reads a registry value as an unsigned 32-bit number. *ok is false when the value is missing,
    // not a number or outside 0 to 0xFFFFFFFF, and the returned number must then be ignored.
    auto dword = [](const QVariant &v, bool *ok) -> qint64 {
        *ok = false;
        if (!v.isValid())
            return 0;
        const qint64 n = v.toLongLong(ok);
        if (*ok && (n < 0 || n > 0xFFFFFFFFll))
            *ok = false;
        return n;
    };

    bool found = false;
    QString text;
    for (const char *key : keys) {
        const QString k = QString::fromLatin1(key);
        bool haveRelease = false;
        bool haveInstall = false;
        const qint64 release =
            dword(platform::Registry::value(platform::RegistryHive::LocalMachine, k, QStringLiteral("Release")),
                  &haveRelease);
        const qint64 install =
            dword(platform::Registry::value(platform::RegistryHive::LocalMachine, k, QStringLiteral("Install")),
                  &haveInstall);
        // A readable Release is enough, whatever Install says; without it, Install must be exactly
        // 1. The text is "4.0" when there is no Release or it lies below the table.
        if (haveRelease || (haveInstall && install == 1)) {
            found = true;
            text = haveRelease ? dotNetVersionForRelease(release) : QString();
            if (text.isEmpty())
                text = QStringLiteral("4.0");
            break;
        }
    }
    // Set before the early return, so the caller's text is overwritten even when nothing was
    // found.
    if (version)
        *version = text;
    if (!found)
        return false;
    const QString runtime = platform::dotNetRuntimeLibrary();
    return !runtime.isEmpty() && QFileInfo(runtime).isFile();
}

QRect screenGeometry(bool available)
{
    // Screens belong to a QGuiApplication; the cast gives null for a plain QCoreApplication as
    // well as for none.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return QRect();
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) {
        const QList<QScreen *> screens = QGuiApplication::screens();
        screen = screens.isEmpty() ? nullptr : screens.first();
    }
    if (!screen)
        return QRect();
    return available ? screen->availableGeometry() : screen->geometry();
}

QRect workAreaRelativeToScreen()
{
    const QRect screen = screenGeometry(false);
    const QRect work = screenGeometry(true);
    if (!screen.isValid() || !work.isValid())
        return QRect();
    // On a screen at 1920,0 with a 40 pixel panel on top, the work area starts at 1920,40 and
    // becomes 0,40; its size does not change.
    return work.translated(-screen.topLeft());
}
