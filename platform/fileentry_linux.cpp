/*
 * Answers questions about single entries of the file system: what a shortcut points at, what a
 * desktop entry file says, and what attributes an entry has. Launchers go through DesktopEntry,
 * and the program is then picked out of the Exec line; attributes come straight from the system's
 * stat calls and are turned into a DirectoryEntry by one shared helper. Nothing is kept between
 * calls, so each answer reflects the disk at that moment.
 */
#include "fileentry.h"

#include "platform/base/desktopentry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool isLauncherName(const QString &fileName)
{
    return fileName.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive);
}

QHash<QString, QString> desktopEntryValues(const QString &file, const QStringList &keys)
{
    QHash<QString, QString> values;
    if (keys.isEmpty())
        return values;
    // The file is parsed once however many keys are asked for.
    const DesktopEntry entry = DesktopEntry::fromFile(file);
    for (const QString &key : keys) {
        const QString value = entry.value(key);
        // A key written with an empty value is left out just like a missing one.
        if (!value.isEmpty())
            values.insert(key, value);
    }
    return values;
}

QString desktopEntryValue(const QString &file, const QString &key)
{
    return desktopEntryValues(file, {key}).value(key);
}

bool isTrustedLauncher(const QString &path)
{
    // The real location counts, not that of a link to it; a missing file gives an empty path.
    const QString real = QFileInfo(path).canonicalFilePath();
    struct stat st;
    if (real.isEmpty() || ::stat(QFile::encodeName(real).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    for (const QString &folder : desktopApplicationFolders()) {
        const QString menu = QFileInfo(folder).canonicalFilePath();
        // The added slash keeps a neighbour such as "/usr/share/applications-old" from matching
        // "/usr/share/applications".
        if (!menu.isEmpty() && real.startsWith(menu + QLatin1Char('/')))
            return true;
    }
    return st.st_uid == ::geteuid() && (st.st_mode & S_IXUSR) != 0;
}

bool markLauncherTrusted(const QString &path)
{
    const QByteArray real = QFile::encodeName(QFileInfo(path).canonicalFilePath());
    struct stat st;
    if (real.isEmpty() || ::stat(real.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // The mask drops the file type bits and keeps the permission and set-id bits: 0100644 becomes
    // 0744.
    return ::chmod(real.constData(), (st.st_mode & 07777) | S_IXUSR) == 0;
}

namespace {

// The program an Exec line starts; "env NAME=value program" starts program.
QString execProgram(const QString &exec)
{
    QStringList tokens = expandDesktopExec(exec, {});
    if (!tokens.isEmpty() && tokens.first() == QLatin1String("env")) {
        tokens.removeFirst();
        // "env A=1 B=2 prog -x" loses "env", then both assignments, and leaves "prog" first.
        while (!tokens.isEmpty() && tokens.first().contains(QLatin1Char('=')))
            tokens.removeFirst();
    }
    if (tokens.isEmpty() || tokens.first().isEmpty())
        return QString();
    const QString program = tokens.first();
    if (QDir::isAbsolutePath(program))
        return QDir::toNativeSeparators(QDir::cleanPath(program));
    // findExecutable gives an empty string for a program not on the search path, which the caller
    // gets as "no target".
    return QDir::toNativeSeparators(QStandardPaths::findExecutable(program));
}

} // namespace

QString shortcutTarget(const QString &path)
{
    const QFileInfo fi(path);
    // Links are handled first, so a link named "x.desktop" gives the file it points at and is not
    // parsed; a dangling link would also fail the isFile() test below.
    if (fi.isSymLink())
        return QDir::toNativeSeparators(fi.symLinkTarget());
    if (!isLauncherName(fi.fileName()) || !fi.isFile())
        return QString();
    const DesktopEntry entry = DesktopEntry::fromFile(path);
    if (entry.type() == DesktopEntry::Type::Link) {
        const QString url = entry.url();
        const QUrl parsed(url);
        if (parsed.isLocalFile())
            return QDir::toNativeSeparators(QDir::cleanPath(parsed.toLocalFile()));
        // A bare path such as "/srv/data" has no "file" scheme, so it is not a local-file URL and
        // is recognised here.
        return QDir::isAbsolutePath(url) ? QDir::toNativeSeparators(QDir::cleanPath(url)) : url;
    }
    if (entry.type() != DesktopEntry::Type::Application)
        return QString();
    return execProgram(entry.exec());
}

namespace {

void fillEntry(const struct stat &st, DirectoryEntry *entry)
{
    // Sockets, pipes and devices match no branch and keep the kind Other that the entry starts
    // with.
    if (S_ISLNK(st.st_mode))
        entry->kind = DirectoryEntry::SymLink;
    else if (S_ISDIR(st.st_mode))
        entry->kind = DirectoryEntry::Folder;
    else if (S_ISREG(st.st_mode))
        entry->kind = DirectoryEntry::File;
    entry->size = qint64(st.st_size);
    // Nanoseconds are cut to whole milliseconds: 5 s and 999999999 ns give 5999.
    entry->modifiedMs = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    entry->executable = (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
    entry->inode = quint64(st.st_ino);
    entry->device = quint64(st.st_dev);
}

} // namespace

bool readEntry(const QString &path, DirectoryEntry *out)
{
    struct stat st;
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    DirectoryEntry entry;
    entry.name = QFileInfo(path).fileName();
    fillEntry(st, &entry);
    // A null `out` is allowed and makes this a plain test for the entry.
    if (out)
        *out = entry;
    return true;
}

EntryAttributes entryAttributes(const QString &path)
{
    struct stat st;
    // ENOTDIR means that a part of the path before the last is no folder, so the entry cannot
    // exist either.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? EntryAttributes::NotFound : EntryAttributes::Unreadable;
    return QFileInfo(path).fileName().startsWith(QLatin1Char('.')) ? EntryAttributes::Hidden
                                                                   : EntryAttributes::Visible;
}

bool listDirectory(const QString &folder, const std::function<bool(const DirectoryEntry &)> &visit)
{
    // O_DIRECTORY makes the call fail for anything but a folder; O_CLOEXEC keeps the descriptor
    // out of programs started meanwhile.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // From here the stream owns the descriptor: closedir() closes both, and only the failed case
    // closes it by hand.
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    bool more = true;
    while (more) {
        errno = 0;
        const dirent *d = ::readdir(dir);
        if (!d)
            break;
        // Only the exact names "." and ".." are skipped; ".x" and "..x" are passed on.
        if (d->d_name[0] == '.' && (d->d_name[1] == 0 || (d->d_name[1] == '.' && d->d_name[2] == 0)))
            continue;
        DirectoryEntry entry;
        entry.name = QFile::decodeName(d->d_name);
        struct stat st;
        // An entry removed since readdir() returned it fails here and goes to `visit` with its
        // name and default values.
        if (::fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
            fillEntry(st, &entry);
        // Stopping early still leads through closedir() and counts as success.
        more = visit(entry);
    }
    ::closedir(dir);
    return true;
}

} // namespace platform
