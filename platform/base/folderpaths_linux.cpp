#include "folderpaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

enum class Entry { Missing, Folder, Other, Link };

Entry entryAt(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return Entry::Missing;
    if (S_ISLNK(st.st_mode))
        return Entry::Link;
    return S_ISDIR(st.st_mode) ? Entry::Folder : Entry::Other;
}

// The canonical path of `folder`; for a folder that does not exist yet, that
// of its nearest existing parent with the missing rest appended.
QString canonicalFolder(const QString &folder)
{
    QString existing = QDir::cleanPath(QDir(folder).absolutePath());
    QString rest;
    while (!QFileInfo::exists(existing)) {
        const int slash = existing.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0)
            return QString();
        rest = existing.mid(slash) + rest;
        existing.truncate(slash);
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    if (canonical.isEmpty() || entryAt(canonical) != Entry::Folder)
        return QString();
    return canonical == QLatin1String("/") && !rest.isEmpty() ? rest : canonical + rest;
}

} // namespace

QString plainRelativeName(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (n.isEmpty() || n.startsWith(QLatin1Char('/')) || drive.match(n).hasMatch())
        return QString();
    QStringList parts;
    for (const QString &part : n.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            return QString();
        if (part != QLatin1String("."))
            parts.append(part);
    }
    return parts.join(QLatin1Char('/'));
}

QString pathInside(const QString &folder, const QString &name)
{
    const QString plain = plainRelativeName(name);
    if (plain.isEmpty() || folder.isEmpty())
        return QString();
    const QString root = canonicalFolder(folder);
    if (root.isEmpty())
        return QString();
    const QStringList parts = plain.split(QLatin1Char('/'));
    const QString base = root == QLatin1String("/") ? QString() : root;
    QString path = base;
    for (int i = 0; i < parts.size(); ++i) {
        path += QLatin1Char('/') + parts.at(i);
        const Entry entry = entryAt(path);
        if (entry == Entry::Missing)
            break;
        const bool last = i == parts.size() - 1;
        if (entry == Entry::Link || (!last && entry != Entry::Folder))
            return QString();
    }
    return base + QLatin1Char('/') + plain;
}

FolderInside::FolderInside(const QString &root, const QString &folder)
{
    const QString plain = folder.isEmpty() ? QString() : plainRelativeName(folder);
    if (root.isEmpty() || (!folder.isEmpty() && plain.isEmpty()))
        return;
    // The root is the caller's own folder: links on its own path are
    // resolved as they would be by its canonical path.
    m_fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0) {
        m_state = errno == ENOENT ? Open::Missing : Open::Refused;
        return;
    }
    const QStringList parts = plain.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const int next =
            ::openat(m_fd, QFile::encodeName(part).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int code = errno;
        ::close(m_fd);
        m_fd = next;
        if (m_fd < 0) {
            m_state = code == ENOENT ? Open::Missing : Open::Refused;
            return;
        }
    }
    m_state = Open::Opened;
}

FolderInside::~FolderInside()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool FolderInside::exists(const QString &entry) const
{
    struct stat st;
    return m_fd >= 0 && ::fstatat(m_fd, QFile::encodeName(entry).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool FolderInside::renameOver(const QString &from, const QString &to)
{
    return m_fd >= 0
           && ::renameat(m_fd, QFile::encodeName(from).constData(), m_fd, QFile::encodeName(to).constData()) == 0;
}

bool FolderInside::removeFile(const QString &entry)
{
    if (m_fd < 0)
        return false;
    const QByteArray name = QFile::encodeName(entry);
    struct stat st;
    if (::fstatat(m_fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (S_ISDIR(st.st_mode))
        return false;
    return ::unlinkat(m_fd, name.constData(), 0) == 0 || errno == ENOENT;
}

bool FolderInside::removeEmptyFolder(const QString &entry)
{
    return m_fd >= 0 && ::unlinkat(m_fd, QFile::encodeName(entry).constData(), AT_REMOVEDIR) == 0;
}

QString relativeNameInside(const QString &folder, const QString &name)
{
    return pathInside(folder, name).isEmpty() ? QString() : plainRelativeName(name);
}

} // namespace platform
