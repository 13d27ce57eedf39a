// Figures for unpacking an update's archive: many small members (one byte
// each), as an archive of resources can hold, unpacked below a staging
// folder the way the updater does before it installs them.
//
// Usage: bench_update_archive [members]   (default: 50000)

#include "setup/updater/UpdateArchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

#include <zip.h>

namespace {

// Queues the members in libzip and lets zip_close write them; false means that libzip refused a
// step.
bool writeArchive(const QString &path, int members)
{
    int error = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z)
        return false;
    // libzip reads a buffer source only while zip_close runs, and the 0 passed as its last flag
    // leaves the memory with the caller. The byte must therefore outlive the loop; one static
    // serves every member.
    static const char byte = 'x';
    for (int i = 0; i < members; ++i) {
        // The remainder spreads the members over at most 100 folders: i = 250 gives
        // res/50/m250.dat.
        const QByteArray name = QStringLiteral("res/%1/m%2.dat").arg(i % 100).arg(i).toUtf8();
        zip_source_t *src = zip_source_buffer(z, &byte, 1, 0);
        const zip_int64_t index = zip_file_add(z, name.constData(), src, ZIP_FL_ENC_UTF_8);
        if (index < 0)
            return false;
        zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    return zip_close(z) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Text that is no number makes atoi return 0, which is raised to 1, so the division by members
    // below never meets zero.
    const int members = argc > 1 ? qMax(1, std::atoi(argv[1])) : 50000;
    QTemporaryDir tmp;
    if (!tmp.isValid())
        return 1;
    const QString archive = tmp.filePath(QStringLiteral("pack.zip"));
    const QString install = tmp.filePath(QStringLiteral("install"));
    QDir().mkpath(install);
    if (!writeArchive(archive, members)) {
        std::fprintf(stderr, "cannot write the archive\n");
        return 1;
    }
    QStringList names;
    QString error;
    QElapsedTimer timer;
    timer.start();
    const bool ok = UnpackArchive(archive, tmp.filePath(QStringLiteral("staging")), install, &names, &error);
    const qint64 ms = timer.elapsed();
    if (!ok) {
        std::fprintf(stderr, "refused: %s\n", qPrintable(error));
        return 1;
    }
    // Milliseconds become microseconds before the division: 400 ms for 50000 members prints 8.0
    // us.
    std::printf("unpack %d one-byte members: %lld ms (%.1f us per member), %d names\n", members, ms,
                ms * 1000.0 / members, int(names.size()));
    return 0;
}
