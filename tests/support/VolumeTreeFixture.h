#pragma once

// A throw-away folder tree for the volume tests, with the awkward names and
// items a real disk holds, and the reference listing `find -xdev` gives of it.
// Everything lives under a QTemporaryDir; a file system mounted inside is
// unmounted again when the fixture goes away.

#include <QByteArray>
#include <QByteArrayList>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>

#include <fcntl.h>
#include <ftw.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace volumetest {

inline bool writeBytes(const QByteArray &path, const QByteArray &content)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, content.constData(), size_t(content.size())) == content.size();
    ::close(fd);
    return ok;
}

inline bool appendBytes(const QByteArray &path, const QByteArray &content)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, content.constData(), size_t(content.size())) == content.size();
    ::close(fd);
    return ok;
}

inline bool makeDir(const QByteArray &path)
{
    return ::mkdir(path.constData(), 0755) == 0;
}

// Every path below `root` as find lists it without leaving the file system.
inline QByteArrayList findPaths(const QByteArray &root)
{
    QProcess find;
    find.start(QStringLiteral("find"),
               {QString::fromLocal8Bit(root), QStringLiteral("-xdev"), QStringLiteral("-mindepth"),
                QStringLiteral("1"), QStringLiteral("-print0")});
    find.waitForFinished(60000);
    QByteArrayList out = find.readAllStandardOutput().split('\0');
    out.removeAll(QByteArray());
    std::sort(out.begin(), out.end());
    return out;
}

class TreeFixture
{
public:
    // With `ownFileSystem` the tree and the folder beside it lie on a tmpfs
    // of their own where the process may mount one (a whole-file-system
    // notifier then sees only the test's changes).
    explicit TreeFixture(bool ownFileSystem = false)
        : m_base(QFile::encodeName(m_dir.path()) + "/fs")
    {
        makeDir(m_base);
        if (ownFileSystem && ::mount("none", m_base.constData(), "tmpfs", 0, "size=64m") == 0) {
            m_mounts.append(m_base);
            m_ownFileSystem = true;
        }
        m_root = m_base + "/tree";
        makeDir(m_root);
    }
    bool hasOwnFileSystem() const { return m_ownFileSystem; }
    ~TreeFixture()
    {
        unlock();
        for (auto it = m_mounts.rbegin(); it != m_mounts.rend(); ++it)
            ::umount2(it->constData(), MNT_DETACH);
        // Names that are not UTF-8 do not survive QString, so the tree is
        // removed byte-wise before QTemporaryDir removes the rest.
        ::nftw(
            m_base.constData(),
            [](const char *path, const struct stat *, int, struct FTW *) { return ::remove(path) == 0 ? 0 : 0; },
            32, FTW_DEPTH | FTW_PHYS);
    }

    bool isValid() const { return m_dir.isValid(); }
    const QByteArray &root() const { return m_root; }
    // A folder beside the tree on the same file system (for moves into it).
    QByteArray outside() const
    {
        const QByteArray p = m_base + "/outside";
        ::mkdir(p.constData(), 0755);
        return p;
    }
    QByteArray path(const QByteArray &relative) const { return m_root + "/" + relative; }

    // Mounts a small tmpfs at `relative` (a new folder); false where the
    // process may not mount.
    bool mountTmpfs(const QByteArray &relative)
    {
        const QByteArray target = relative.isEmpty() ? m_root : path(relative);
        ::mkdir(target.constData(), 0755);
        if (::mount("none", target.constData(), "tmpfs", 0, "size=4m") != 0)
            return false;
        m_mounts.append(target);
        return true;
    }

    // Names with blanks, a line break, bytes that are not UTF-8, Chinese
    // text, symbolic links (to a file, a folder, nowhere), a hard link, a
    // folder nobody may read, deep nesting and empty folders.
    void populate()
    {
        makeDir(path("docs"));
        writeBytes(path("docs/report 2024.txt"), "quarterly");
        writeBytes(path("docs/line\nbreak.txt"), "x");
        writeBytes(path("docs/raw\xff\xfe.bin"), "raw");
        writeBytes(path("docs/\xe6\x8a\xa5\xe5\x91\x8a.docx"), "cn");
        makeDir(path("docs/empty folder"));
        ::symlink("report 2024.txt", path("docs/link-to-file").constData());
        ::symlink("../docs", path("docs/link-to-folder").constData());
        ::symlink("/nonexistent/target", path("dangling").constData());
        writeBytes(path("docs/original"), "linked");
        ::link(path("docs/original").constData(), path("second name").constData());
        makeDir(path("locked"));
        writeBytes(path("locked/secret"), "s");
        ::chmod(path("locked").constData(), 0);
        QByteArray deep = "deep";
        makeDir(path(deep));
        for (int i = 0; i < 12; ++i) {
            deep += "/d" + QByteArray::number(i);
            makeDir(path(deep));
        }
        writeBytes(path(deep + "/leaf.txt"), "leaf");
    }

    void unlock() { ::chmod(path("locked").constData(), 0755); }

private:
    QTemporaryDir m_dir;
    QByteArray m_base;
    QByteArray m_root;
    bool m_ownFileSystem = false;
    QByteArrayList m_mounts;
};

} // namespace volumetest
