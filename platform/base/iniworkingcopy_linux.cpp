#include "iniworkingcopy.h"

#include "atomicfile.h"
#include "platformlog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QSettings>
#include <QTextCodec>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// How long store() waits for another writer of the same file.
constexpr int kLockWaitMs = 5000;

// The process's folder of working copies: made on demand, removed with its
// last copy. Settings objects that live in static storage release their
// copies during exit, after ordinary statics are gone: the name is kept in an
// array that is never destroyed (no allocation, so nothing is left behind
// either when this code lives in a library that is unloaded).
QBasicMutex g_folderMutex;
char g_copyFolder[PATH_MAX] = {};
int g_liveCopies = 0;
std::atomic<bool> g_readFault{false};
quint64 g_lastName = 0;

const QLatin1String kFolderPrefix("norvo-ini-");

// Folders of this user's processes that ended without removing theirs (a
// crash, a kill); the name holds the process id.
void removeFoldersOfEndedProcesses()
{
    const QDir temp(QDir::tempPath());
    const QStringList names = temp.entryList({kFolderPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden);
    for (const QString &name : names) {
        bool isNumber = false;
        const qint64 pid = name.mid(kFolderPrefix.size()).section(QLatin1Char('-'), 0, 0).toLongLong(&isNumber);
        if (!isNumber || pid <= 0 || pid == ::getpid())
            continue;
        const QFileInfo info(temp.filePath(name));
        if (info.isSymLink() || info.ownerId() != ::getuid())
            continue;
        if (::kill(pid_t(pid), 0) == -1 && errno == ESRCH)
            QDir(info.filePath()).removeRecursively();
    }
}

QString newCopyPath()
{
    QMutexLocker locker(&g_folderMutex);
    if (!g_copyFolder[0] || !QFileInfo(QFile::decodeName(g_copyFolder)).isDir()) {
        removeFoldersOfEndedProcesses();
        QByteArray folder = QFile::encodeName(QDir::tempPath() + QLatin1Char('/') + kFolderPrefix
                                              + QString::number(::getpid()) + QStringLiteral("-XXXXXX"));
        if (!::mkdtemp(folder.data())) // mode 0700
            return QString();
        if (size_t(folder.size()) >= sizeof g_copyFolder)
            return QString();
        qstrncpy(g_copyFolder, folder.constData(), sizeof g_copyFolder);
    }
    ++g_liveCopies;
    return QFile::decodeName(g_copyFolder) + QLatin1Char('/') + QString::number(++g_lastName)
           + QStringLiteral(".ini");
}

void releaseCopyPath(const QString &copy)
{
    QMutexLocker locker(&g_folderMutex);
    QFile::remove(copy);
    QFile::remove(copy + QStringLiteral(".lock"));
    if (--g_liveCopies == 0 && g_copyFolder[0]) {
        ::rmdir(g_copyFolder);
        g_copyFolder[0] = '\0';
    }
}

// Writes bytes to a private file (0600) and checks them by reading back.
bool writeScratch(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    bool ok = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    QFile back(path);
    ok = ok && back.open(QIODevice::ReadOnly) && back.readAll() == bytes;
    return ok;
}

bool sameStored(const QVariant &a, const QVariant &b)
{
    if (a.userType() == b.userType())
        return a == b;
    return a.toString() == b.toString();
}

// Whether a new QSettings object may be made: not while the process tears
// down after its application object, when Qt's settings cache is gone.
bool canParseAfresh()
{
    return QCoreApplication::instance() != nullptr;
}

// Calls read with a QSettings that parses text afresh, under group.
template<typename Read>
bool readAfresh(const QByteArray &text, const QString &group, Read read)
{
    if (!canParseAfresh())
        return false;
    const QString path = newCopyPath();
    bool ok = !path.isEmpty() && writeScratch(path, text);
    if (ok) {
        QSettings fresh(path, QSettings::IniFormat);
        if (!group.isEmpty())
            fresh.beginGroup(group);
        ok = read(fresh);
    }
    if (!path.isEmpty())
        releaseCopyPath(path);
    return ok;
}

// Whether text reads as exactly the keys and values settings holds.
bool textMatches(const QByteArray &text, const QSettings &settings)
{
    if (!canParseAfresh())
        return text.isEmpty() == settings.allKeys().isEmpty();
    return readAfresh(text, settings.group(), [&settings](const QSettings &fresh) {
        const QStringList keys = settings.allKeys();
        if (fresh.allKeys().size() != keys.size())
            return false;
        for (const QString &key : keys) {
            if (!fresh.contains(key) || !sameStored(fresh.value(key), settings.value(key)))
                return false;
        }
        return true;
    });
}

// Marks as changed every key in which settings differs from the file text
// base, so that QSettings writes them again when it merges with a newer file.
void markChangesSince(QSettings &settings, const QByteArray &base)
{
    if (!canParseAfresh()) {
        for (const QString &key : settings.allKeys())
            settings.setValue(key, settings.value(key));
        return;
    }
    QHash<QString, QVariant> before;
    readAfresh(base, settings.group(), [&before](const QSettings &fresh) {
        for (const QString &key : fresh.allKeys())
            before.insert(key, fresh.value(key));
        return true;
    });
    const QStringList keys = settings.allKeys();
    for (const QString &key : keys) {
        const auto old = before.constFind(key);
        if (old == before.cend() || !sameStored(*old, settings.value(key)))
            settings.setValue(key, settings.value(key));
    }
    const QSet<QString> held(keys.cbegin(), keys.cend());
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!held.contains(it.key()))
            settings.remove(it.key());
    }
}

// The deferred save QSettings asks for after a change: the save under way
// does its work.
void dropSaveRequests(QSettings &settings)
{
    if (QCoreApplication::instance())
        QCoreApplication::removePostedEvents(&settings, QEvent::UpdateRequest);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The end of the quoted and escaped part of an INI line as QSettings reads
// it: false when a quote is left open or the line ends in a lone backslash.
bool lineQuotesClose(const QByteArray &line)
{
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const char c = line.at(i);
        if (c == '\\') {
            if (i + 1 == line.size())
                return false; // continued on the next line
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ';' && !quoted) {
            return true; // the rest is a comment
        }
    }
    return !quoted;
}

} // namespace

bool iniTextIsSound(const QByteArray &text)
{
    QByteArray body = text;
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    QTextCodec::ConverterState state;
    QTextCodec::codecForName("UTF-8")->toUnicode(body.constData(), body.size(), &state);
    if (state.invalidChars > 0 || state.remainingChars > 0)
        return false;
    for (QByteArray line : body.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        for (const char c : qAsConst(line)) {
            if (uchar(c) < 0x20 && c != '\t')
                return false;
        }
        const QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(';') || trimmed.startsWith('#'))
            continue;
        if (trimmed.startsWith('[')) {
            if (!trimmed.endsWith(']'))
                return false;
            continue;
        }
        const int equals = trimmed.indexOf('=');
        if (equals <= 0 || !lineQuotesClose(trimmed))
            return false;
    }
    return true;
}

QByteArray soundIniLines(const QByteArray &text)
{
    QByteArray body = text;
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    QByteArray out;
    for (QByteArray line : body.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.trimmed().isEmpty() && iniTextIsSound(line))
            out += line + '\n';
    }
    return out;
}

bool repairDamagedIniFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    const QByteArray text = file.readAll();
    file.close();
    if (iniTextIsSound(text))
        return true;
    const QString broken = path + QStringLiteral(".broken");
    if (!writeFileAtomically(broken, text, error))
        return false;
    if (!writeFileAtomically(path, soundIniLines(text), error))
        return false;
    qCWarning(lcPlatform, "%s was damaged; a copy was kept as %s and the lines that read were kept",
              qPrintable(path), qPrintable(broken));
    return true;
}

IniWorkingCopy::IniWorkingCopy(const QString &path)
    : m_path(path)
    , m_copyPath(newCopyPath())
{
    QByteArray bytes;
    if (readSource(&bytes))
        m_stored = bytes;
    // The copy exists from the start (0600), so QSettings keeps its mode.
    if (!m_copyPath.isEmpty() && !writeScratch(m_copyPath, m_stored))
        m_copyFailed = true;
    m_copyStamp = copyStamp();
}

QByteArray IniWorkingCopy::copyStamp() const
{
    struct stat info;
    if (::stat(QFile::encodeName(m_copyPath).constData(), &info) != 0)
        return QByteArray();
    QByteArray stamp;
    for (const qint64 part :
         {qint64(info.st_ino), qint64(info.st_size), qint64(info.st_mtim.tv_sec), qint64(info.st_mtim.tv_nsec)})
        stamp += QByteArray::number(part) + ' ';
    return stamp;
}

IniWorkingCopy::~IniWorkingCopy()
{
    if (!m_copyPath.isEmpty())
        releaseCopyPath(m_copyPath);
}

void setSourceReadFaultForTesting(bool on)
{
    g_readFault = on;
}

bool IniWorkingCopy::readSource(QByteArray *bytes)
{
    QFile file(m_path);
    m_sourceExisted = file.exists();
    m_sourceReadable = true;
    if (!m_sourceExisted) {
        bytes->clear();
        return true;
    }
    if (g_readFault || !file.open(QIODevice::ReadOnly)) {
        m_sourceReadable = false;
        return false;
    }
    *bytes = file.readAll();
    return true;
}

bool IniWorkingCopy::replaceCopy(const QByteArray &bytes)
{
    const QFileInfo before(m_copyPath);
    const QDateTime oldTime = before.exists() ? before.lastModified() : QDateTime();
    if (!writeScratch(m_copyPath, bytes))
        return false;
    // QSettings notices a changed file by its size and modification time;
    // a rewrite within the same millisecond must still show.
    if (oldTime.isValid() && QFileInfo(m_copyPath).lastModified() <= oldTime) {
        const qint64 ms = oldTime.toMSecsSinceEpoch() + 1;
        struct timespec times[2];
        times[0].tv_sec = 0;
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_sec = ms / 1000;
        times[1].tv_nsec = (ms % 1000) * 1000000;
        ::utimensat(AT_FDCWD, QFile::encodeName(m_copyPath).constData(), times, 0);
    }
    return true;
}

bool IniWorkingCopy::pull(QSettings &settings)
{
    if (m_copyPath.isEmpty())
        return false;
    QByteArray bytes;
    if (!readSource(&bytes) || bytes == m_stored)
        return false;
    // Changes a failed store left in the copy are no longer pending in
    // settings: mark them again, so that the merge keeps them.
    const QByteArray copy = readAll(m_copyPath);
    if (copy != m_stored) {
        settings.sync();
        markChangesSince(settings, m_stored);
    }
    if (!replaceCopy(bytes)) {
        m_copyFailed = true;
        return false;
    }
    m_stored = bytes;
    m_copyFailed = false;
    m_copyStamp = copyStamp();
    return true;
}

bool IniWorkingCopy::store(QSettings &settings, QString *error)
{
    const auto fail = [this, error](const QString &why) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(m_path, why);
        return false;
    };
    if (m_copyPath.isEmpty())
        return fail(QStringLiteral("no private folder for the working copy"));
    // Nothing changed on either side: no lock, no folder made.
    settings.sync();
    dropSaveRequests(settings);
    QByteArray source;
    // (QSettings did not write the copy since it last matched the file.)
    if (!m_copyFailed && copyStamp() == m_copyStamp && readSource(&source) && source == m_stored
        && (m_sourceExisted || m_stored.isEmpty()))
        return true;

    // Missing folders are made as QSettings makes them; a save with nothing
    // to write succeeds even where nothing may be written.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QLockFile lock(m_path + QStringLiteral(".lock"));
    const bool locked = lock.tryLock(kLockWaitMs);
    pull(settings);
    if (m_copyFailed)
        return fail(QStringLiteral("the working copy cannot be written"));

    settings.sync();
    QByteArray bytes = readAll(m_copyPath);
    if (!textMatches(bytes, settings)) {
        // QSettings wrote less than it holds (its own write met a full
        // disk): let it write everything once more.
        for (const QString &key : settings.allKeys())
            settings.setValue(key, settings.value(key));
        settings.sync();
        bytes = readAll(m_copyPath);
    }
    dropSaveRequests(settings);
    if (!textMatches(bytes, settings))
        return fail(QStringLiteral("the settings could not be serialised"));
    if (bytes == m_stored && (m_sourceExisted || bytes.isEmpty())) {
        m_copyStamp = copyStamp();
        return true;
    }
    if (!m_sourceReadable)
        return fail(QStringLiteral("the file cannot be read"));
    if (!locked)
        return fail(QStringLiteral("the file cannot be locked"));
    if (m_sourceExisted && !QFileInfo(m_path).isWritable())
        return fail(QStringLiteral("the file is read-only"));
    QString why;
    if (!writeFileAtomically(m_path, bytes, &why)) {
        if (error)
            *error = why;
        return false;
    }
    m_stored = bytes;
    m_sourceExisted = true;
    m_copyStamp = copyStamp();
    return true;
}

} // namespace platform
