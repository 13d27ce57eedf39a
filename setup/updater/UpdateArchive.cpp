/*
 * Unpacks a zip archive into a staging folder in two passes, so that a bad archive is refused
 * before it has written anything. listMembers walks the directory of the archive and checks names,
 * links, sizes and the file count; extract then writes the accepted members one by one and holds
 * them to the sizes they declared. UnpackArchive joins the two, flushes the result once and
 * removes the staging folder when a member or the flush fails, so the caller sees a complete set
 * or nothing.
 */
#include "UpdateArchive.h"

#include "platform/base/atomicfile.h"
#include "platform/base/folderpaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <zip.h>

#include <memory>

namespace {

// The file-type bits of a member's Unix mode (upper half of its external
// attributes when it was made on Unix), and the value of a symbolic link.
constexpr zip_uint32_t kTypeMask = 0170000;
constexpr zip_uint32_t kTypeLink = 0120000;

struct ZipCloser
{
    // Discarding closes the archive without writing to it, which suits one opened just for
    // reading.
    void operator()(zip_t *archive) const { zip_discard(archive); }
};

struct Member
{
    zip_uint64_t index = 0;
    QString name; // plain, relative
    qint64 size = 0;
};

// Returns false so that a caller can set the text and leave in one statement; a null error drops
// the text.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

bool isLink(zip_t *archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0)
        return false;
    // The mode sits in the upper 16 bits: 0120777 masked with 0170000 gives 0120000, a link, while
    // 0100644 gives 0100000, a plain file. Attributes made on another system have no such mode and
    // count as no link.
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & kTypeMask) == kTypeLink;
}

// Writes the member to `target` (a plain file in the staging folder, which
// the caller flushes once for all), never more than the size it declares:
// the declared sizes are what the bounds were checked against. A member whose
// data does not match its CRC-32 is reported by libzip at its end.
bool extract(zip_t *archive, const Member &member, const QString &target, QString *error)
{
    zip_file_t *file = zip_fopen_index(archive, member.index, 0);
    if (!file)
        return fail(error, QStringLiteral("cannot read the member \"%1\": %2")
                               .arg(member.name, QString::fromUtf8(zip_strerror(archive))));
    QFile out(target);
    bool ok = out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    if (!ok)
        fail(error, QStringLiteral("cannot write %1: %2").arg(target, out.errorString()));
    qint64 written = 0;
    char block[64 * 1024];
    while (ok) {
        const zip_int64_t got = zip_fread(file, block, sizeof(block));
        if (got < 0) {
            ok = fail(error, QStringLiteral("the member \"%1\" is damaged: %2")
                                 .arg(member.name, QString::fromUtf8(zip_file_strerror(file))));
            break;
        }
        if (got == 0)
            break;
        // Tested before the block is written, so the file on the disk never grows past the
        // declared size, even by part of a block.
        if (written + got > member.size) {
            ok = fail(error, QStringLiteral("the member \"%1\" holds more than the %2 bytes it declares")
                                 .arg(member.name)
                                 .arg(member.size));
            break;
        }
        if (out.write(block, got) != got)
            ok = fail(error, QStringLiteral("cannot write %1: %2").arg(target, out.errorString()));
        written += got;
    }
    zip_fclose(file);
    // The other direction: the data ended early. With 100 bytes declared and 60 read, the member
    // is refused although no read failed.
    if (ok && written != member.size)
        ok = fail(error, QStringLiteral("the member \"%1\" holds %2 of the %3 bytes it declares")
                             .arg(member.name)
                             .arg(written)
                             .arg(member.size));
    out.close();
    // Closing writes out what QFile still buffers, so a full disk may show up here for the first
    // time.
    if (ok && out.error() != QFileDevice::NoError)
        ok = fail(error, QStringLiteral("cannot write %1: %2").arg(target, out.errorString()));
    return ok;
}

// The archive's file members, checked before anything is written: names,
// links, the declared sizes against the bounds and the number of files.
bool listMembers(zip_t *archive, const QString &destination, const ArchiveLimits &limits, QList<Member> *members,
                 QString *error)
{
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    qint64 total = 0;
    QSet<QString> files;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // The valid bits say which fields libzip filled in; name and size are needed below, so a
        // member without them refuses the archive.
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)
            || !(st.valid & ZIP_STAT_SIZE))
            return fail(error, QStringLiteral("a member cannot be read"));
        const QString raw = QString::fromUtf8(st.name);
        if (raw.endsWith(QLatin1Char('/')) || raw.endsWith(QLatin1Char('\\')))
            continue; // a folder: made with the files below it
        Member member;
        member.index = zip_uint64_t(i);
        member.name = platform::relativeNameInside(destination, raw);
        if (member.name.isEmpty())
            return fail(error, QStringLiteral("the member \"%1\" would land outside the install folder").arg(raw));
        if (isLink(archive, member.index))
            return fail(error, QStringLiteral("the member \"%1\" is a symbolic link").arg(raw));
        // Compared as unsigned before the conversion to qint64, where a huge declared size could
        // turn negative and pass the bound.
        if (st.size > zip_uint64_t(limits.memberSize))
            return fail(error, QStringLiteral("the member \"%1\" declares %2 bytes, more than one member may hold "
                                              "(%3)")
                                   .arg(raw)
                                   .arg(st.size)
                                   .arg(limits.memberSize));
        member.size = qint64(st.size);
        // Sizes are added per entry, also for a repeated name, while the set below counts that
        // name once. Two entries "a.dat" of 10 bytes make 20 bytes and one file.
        total += member.size;
        if (total > limits.totalSize)
            return fail(error,
                        QStringLiteral("the members declare more than %1 bytes together").arg(limits.totalSize));
        files.insert(member.name);
        if (files.size() > limits.files)
            return fail(error, QStringLiteral("the archive holds more than %1 files").arg(limits.files));
        members->append(member);
    }
    return true;
}

} // namespace

bool UnpackArchive(const QString &archivePath, const QString &staging, const QString &destination,
                   QStringList *names, QString *error, const ArchiveLimits &limits)
{
    // The list is filled on success alone, so after a failure the caller finds it empty.
    names->clear();
    if (error)
        error->clear();
    int code = 0;
    std::unique_ptr<zip_t, ZipCloser> archive(
        zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY, &code));
    if (!archive)
        return fail(error, QStringLiteral("not a readable zip archive"));
    // Leftovers of an earlier run go first; otherwise they would lie among the new members. This
    // happens before the check, so a refused archive leaves no old staging folder either.
    QDir(staging).removeRecursively();
    QList<Member> members;
    if (!listMembers(archive.get(), destination, limits, &members, error))
        return false;
    if (!QDir().mkpath(staging))
        return fail(error, QStringLiteral("cannot create ") + staging);
    QSet<QString> folders;
    QSet<QString> listed;
    QStringList unpacked;
    bool ok = true;
    for (const Member &member : qAsConst(members)) {
        const QString target = staging + QLatin1Char('/') + member.name;
        const QString folder = QFileInfo(target).absolutePath();
        // Remembers the folders already made, so many members in one folder cost one mkpath.
        if (!folders.contains(folder)) {
            if (!QDir().mkpath(folder)) {
                ok = fail(error, QStringLiteral("cannot create the folder of ") + target);
                break;
            }
            folders.insert(folder);
        }
        ok = extract(archive.get(), member, target, error);
        if (!ok)
            break;
        // A repeated name was just written over the earlier member's file, as extract truncates
        // its target; it is listed once, at its first position.
        if (!listed.contains(member.name)) {
            listed.insert(member.name);
            unpacked.append(member.name);
        }
    }
    // Every member is on the disk before any of them is installed.
    if (ok)
        ok = platform::syncFileSystemOf(staging, error);
    if (!ok) {
        QDir(staging).removeRecursively();
        return false;
    }
    *names = unpacked;
    return true;
}
