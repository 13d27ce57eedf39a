/*
 * Saves a name order in a file beside the index and loads it back only if it still belongs to that
 * index. The size and checksum of the index file, stored in the header, tie the two together. The
 * writer builds the whole file in memory and hands it to an atomic writer. The reader goes from
 * cheap checks to costly ones, from magic, version and file size through the header fields to the
 * checksum, and leaves its outputs untouched when one fails.
 */
#include "NameOrderFile.h"

#include "PayloadChecksum.h"
#include "platform/base/atomicfile.h"

#include <QFile>
#include <QtEndian>

#include <cstring>
#include <new>

namespace seek {

namespace {

constexpr std::uint32_t KnownFlags = NameOrderNamesChecked;
// The header bytes the checksum of the current version covers.
constexpr std::uint32_t SummedHeaderBytes = 40;

// Covers the ids alone, so in this version the header is protected only by the reader's field
// checks.
std::uint64_t version1Checksum(const void *ids, std::size_t length)
{
    return PayloadChecksum::of(ids, length, NameOrderFileVersion1, 0, length, length);
}

// Sums header bytes 0 to 39 and then the ids; the sum itself is stored at byte 40 and cannot be
// part of it. With two ids the length is 40 + 8 = 48.
std::uint64_t fileChecksum(const std::uint8_t *header, const void *ids, std::size_t idBytes, std::uint32_t flags)
{
    PayloadChecksum sum;
    sum.add(header, SummedHeaderBytes);
    sum.add(ids, idBytes);
    const std::uint64_t length = SummedHeaderBytes + idBytes;
    return sum.finish(NameOrderFileVersion, flags, length, length);
}

} // namespace

QString nameOrderFilePath(const QString &indexPath)
{
    return indexPath + QStringLiteral(".order");
}

bool writeNameOrderFile(const QString &path, const IndexFileStamp &index, const std::vector<std::uint32_t> &order,
                        std::uint32_t dirCount, std::uint32_t flags, QString *error)
{
    std::vector<std::uint8_t> bytes;
    try {
        bytes.resize(NameOrderFileHeaderBytes + order.size() * sizeof(std::uint32_t));
    } catch (const std::bad_alloc &) {
        if (error)
            *error = QStringLiteral("out of memory");
        return false;
    }
    std::uint8_t *const ids = bytes.data() + NameOrderFileHeaderBytes;
    qToLittleEndian<quint32>(order.data(), qsizetype(order.size()), ids);
    const std::size_t idBytes = order.size() * sizeof(std::uint32_t);
    std::uint8_t *h = bytes.data();
    qToLittleEndian<quint32>(NameOrderFileMagic, h);
    qToLittleEndian<quint32>(NameOrderFileVersion, h + 4);
    qToLittleEndian<quint64>(index.size, h + 8);
    qToLittleEndian<quint64>(index.checksum, h + 16);
    qToLittleEndian<quint32>(quint32(order.size()), h + 24);
    qToLittleEndian<quint32>(dirCount, h + 28);
    qToLittleEndian<quint32>(flags, h + 32);
    qToLittleEndian<quint32>(0, h + 36);
    // Must come last, because it sums the stored bytes of the ids and of the fields above.
    qToLittleEndian<quint64>(fileChecksum(h, ids, idBytes, flags), h + 40);

    platform::AtomicFileWriter file(path);
    file.setOwnerOnly(true);
    if (!file.open() || !file.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size()))
        || !file.commit()) {
        if (error)
            *error = file.errorString();
        file.cancel();
        return false;
    }
    return true;
}

bool readNameOrderFile(const QString &path, const IndexFileStamp &index, std::uint32_t recordCount,
                       std::vector<std::uint32_t> *order, std::uint32_t *dirCount, std::uint32_t *flags)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    std::uint8_t h[NameOrderFileHeaderBytes];
    // Only eight bytes are read at first, because the version decides how long the rest of the
    // header is.
    if (file.read(reinterpret_cast<char *>(h), 8) != 8 || qFromLittleEndian<quint32>(h) != NameOrderFileMagic)
        return false;
    const std::uint32_t version = qFromLittleEndian<quint32>(h + 4);
    if (version != NameOrderFileVersion && version != NameOrderFileVersion1)
        return false;
    const std::uint32_t headerBytes =
        version == NameOrderFileVersion ? NameOrderFileHeaderBytes : NameOrderFileVersion1HeaderBytes;
    // Widened before multiplying: 2^30 records need 2^32 bytes, which would wrap to 0 in 32 bits.
    const std::uint64_t idBytes = std::uint64_t(recordCount) * sizeof(std::uint32_t);
    // An exact match is required before any memory is taken for the ids, so a truncated or
    // extended file ends here.
    if (std::uint64_t(file.size()) != headerBytes + idBytes)
        return false;
    if (file.read(reinterpret_cast<char *>(h + 8), headerBytes - 8) != qint64(headerBytes - 8))
        return false;
    if (qFromLittleEndian<quint64>(h + 8) != index.size || qFromLittleEndian<quint64>(h + 16) != index.checksum
        || qFromLittleEndian<quint32>(h + 24) != recordCount || qFromLittleEndian<quint32>(h + 28) > recordCount)
        return false;
    // Version 1 has no flags word, so its files report 0.
    const std::uint32_t fileFlags = version == NameOrderFileVersion ? qFromLittleEndian<quint32>(h + 32) : 0;
    // A flag bit this code does not know, or a reserved word that is not zero, rejects the file.
    if ((fileFlags & ~KnownFlags) != 0
        || (version == NameOrderFileVersion && qFromLittleEndian<quint32>(h + 36) != 0))
        return false;
    std::vector<std::uint32_t> ids;
    try {
        ids.resize(recordCount);
    } catch (const std::bad_alloc &) {
        return false;
    }
    char *const raw = reinterpret_cast<char *>(ids.data());
    if (idBytes != 0 && file.read(raw, qint64(idBytes)) != qint64(idBytes))
        return false;
    // Computed while the ids are still the little-endian bytes of the file; the conversion below
    // changes them in place on a big-endian machine.
    const std::uint64_t expected = version == NameOrderFileVersion
                                       ? fileChecksum(h, raw, std::size_t(idBytes), fileFlags)
                                       : version1Checksum(raw, std::size_t(idBytes));
    if (expected != qFromLittleEndian<quint64>(h + headerBytes - 8))
        return false;
    qFromLittleEndian<quint32>(raw, qsizetype(recordCount), ids.data());
    *dirCount = qFromLittleEndian<quint32>(h + 28);
    if (flags)
        *flags = fileFlags;
    // Takes the new ids without a copy; the caller's former content is freed with the local
    // vector.
    order->swap(ids);
    return true;
}

} // namespace seek
