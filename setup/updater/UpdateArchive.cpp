#include "UpdateArchive.h"

#include "UpdateFiles.h"

#include "core/AtomicFile.h"

#include "platform/base/folderpaths.h"

#include <QDir>
#include <QFileInfo>

#include <zip.h>

#include <memory>

namespace {

// The file-type bits of a member's Unix mode (upper half of its external
// attributes when it was made on Unix), and the value of a symbolic link.
constexpr zip_uint32_t kTypeMask = 0170000;
constexpr zip_uint32_t kTypeLink = 0120000;

struct ZipCloser
{
    void operator()(zip_t *archive) const { zip_discard(archive); }
};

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
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & kTypeMask) == kTypeLink;
}

bool extract(zip_t *archive, zip_uint64_t index, const QString &target, QString *error)
{
    zip_file_t *member = zip_fopen_index(archive, index, 0);
    if (!member)
        return fail(error, QStringLiteral("cannot read a member: ") + QString::fromUtf8(zip_strerror(archive)));
    AtomicFile out(target);
    bool ok = out.open(QIODevice::WriteOnly);
    char block[64 * 1024];
    while (ok) {
        const zip_int64_t got = zip_fread(member, block, sizeof(block));
        if (got < 0)
            ok = fail(error,
                      QStringLiteral("a member is damaged: ") + QString::fromUtf8(zip_file_strerror(member)));
        if (got <= 0)
            break;
        ok = out.write(block, got) == got;
    }
    zip_fclose(member);
    if (ok && !out.commit())
        return fail(error, out.errorString());
    if (!ok && error && error->isEmpty())
        *error = out.errorString();
    return ok;
}

} // namespace

bool UnpackArchive(const QString &archivePath, const QString &staging, const QString &destination,
                   QStringList *names, QString *error)
{
    names->clear();
    if (error)
        error->clear();
    int code = 0;
    std::unique_ptr<zip_t, ZipCloser> archive(
        zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY, &code));
    if (!archive)
        return fail(error, QStringLiteral("not a readable zip archive"));
    QDir(staging).removeRecursively();
    if (!QDir().mkpath(staging))
        return fail(error, QStringLiteral("cannot create ") + staging);
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    qint64 total = 0;
    QStringList unpacked;
    bool ok = true;
    for (zip_int64_t i = 0; i < count && ok; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive.get(), zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)
            || !(st.valid & ZIP_STAT_SIZE)) {
            ok = fail(error, QStringLiteral("a member cannot be read"));
            break;
        }
        const QString raw = QString::fromUtf8(st.name);
        if (raw.endsWith(QLatin1Char('/')) || raw.endsWith(QLatin1Char('\\')))
            continue; // a folder: made with the files below it
        const QString name = platform::relativeNameInside(destination, raw);
        if (name.isEmpty()) {
            ok = fail(error, QStringLiteral("the member \"%1\" would land outside the install folder").arg(raw));
            break;
        }
        if (isLink(archive.get(), zip_uint64_t(i))) {
            ok = fail(error, QStringLiteral("the member \"%1\" is a symbolic link").arg(raw));
            break;
        }
        total += qint64(st.size);
        if (st.size > zip_uint64_t(kMaxMemberSize) || total > kMaxArchiveSize) {
            ok = fail(error, QStringLiteral("the member \"%1\" is too large").arg(raw));
            break;
        }
        const QString target = staging + QLatin1Char('/') + name;
        if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
            ok = fail(error, QStringLiteral("cannot create the folder of ") + target);
            break;
        }
        ok = extract(archive.get(), zip_uint64_t(i), target, error);
        if (ok && !unpacked.contains(name))
            unpacked.append(name);
    }
    if (!ok) {
        QDir(staging).removeRecursively();
        return false;
    }
    *names = unpacked;
    return true;
}
