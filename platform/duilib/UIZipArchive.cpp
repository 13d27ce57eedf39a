/*
 * Unpacks a whole zip archive from memory with libzip, so that later lookups need neither the
 * archive nor the caller's bytes. Open is all or nothing: one bad member empties the object again.
 * Lookups and storage share Key, which makes names independent of case and slash direction.
 */
#include "UIZipArchive.h"

#include "UILogging.h"

#include <zip.h>

namespace DuiLib {

bool CZipArchive::Open(const QByteArray &bytes)
{
    Close();
    if (bytes.isEmpty())
        return false;
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the buffer with the caller; libzip reads from it until the archive is discarded
    // below.
    zip_source_t *source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return false;
    }
    zip_t *archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive) {
        qCWarning(lcDuiLib, "skin archive unreadable: %s", zip_error_strerror(&error));
        // A failed open leaves the source with the caller, while a successful one hands it to the
        // archive.
        zip_source_free(source);
        zip_error_fini(&error);
        return false;
    }
    zip_error_fini(&error);

    bool ok = true;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count && ok; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)
            || !(st.valid & ZIP_STAT_SIZE)) {
            ok = false;
            break;
        }
        const QString name = QString::fromUtf8(st.name);
        if (name.endsWith(QLatin1Char('/')))
            continue; // a folder entry
        // Checked before the size is narrowed to int and memory is reserved for it.
        if (st.size > zip_uint64_t(kMaxMemberSize)) {
            ok = false;
            break;
        }
        QByteArray data(int(st.size), Qt::Uninitialized);
        zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        if (!file) {
            ok = false;
            break;
        }
        const zip_int64_t got = data.isEmpty() ? 0 : zip_fread(file, data.data(), st.size);
        zip_fclose(file);
        // Catches both a read error, reported as -1, and a member shorter than its stated size.
        if (got != zip_int64_t(st.size)) {
            ok = false;
            break;
        }
        m_files.insert(Key(name), data);
        m_names.append(name);
    }
    zip_discard(archive); // also frees the source
    if (!ok) {
        qCWarning(lcDuiLib, "skin archive has a damaged member");
        Close();
        return false;
    }
    m_open = true;
    return true;
}

void CZipArchive::Close()
{
    m_open = false;
    m_files.clear();
    m_names.clear();
}

bool CZipArchive::Contains(const QString &name) const
{
    return m_files.contains(Key(name));
}

QByteArray CZipArchive::Read(const QString &name) const
{
    // A missing name gives an empty array, just as an empty member does; Contains tells them
    // apart.
    return m_files.value(Key(name));
}

QString CZipArchive::Key(const QString &name)
{
    QString key = name.toLower();
    // Slashes are unified before the prefix is stripped, so ".\Skin\A.PNG" also ends up as
    // "skin/a.png".
    key.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (key.startsWith(QLatin1String("./")))
        key.remove(0, 2);
    return key;
}

} // namespace DuiLib
