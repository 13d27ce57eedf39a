#include "NameOrderFile.h"

#include "PayloadChecksum.h"
#include "platform/base/atomicfile.h"

#include <QFile>
#include <QtEndian>

#include <cstring>
#include <new>

namespace seek {

namespace {

std::uint64_t idsChecksum(const void *bytes, std::size_t length)
{
    return PayloadChecksum::of(bytes, length, NameOrderFileVersion, 0, length, length);
}

} // namespace

QString nameOrderFilePath(const QString &indexPath)
{
    return indexPath + QStringLiteral(".order");
}

bool writeNameOrderFile(const QString &path, const IndexFileStamp &index, const std::vector<std::uint32_t> &order,
                        std::uint32_t dirCount, QString *error)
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
    qToLittleEndian<quint64>(idsChecksum(ids, idBytes), h + 32);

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
                       std::vector<std::uint32_t> *order, std::uint32_t *dirCount)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const std::uint64_t idBytes = std::uint64_t(recordCount) * sizeof(std::uint32_t);
    if (std::uint64_t(file.size()) != NameOrderFileHeaderBytes + idBytes)
        return false;
    std::uint8_t h[NameOrderFileHeaderBytes];
    if (file.read(reinterpret_cast<char *>(h), sizeof h) != qint64(sizeof h))
        return false;
    if (qFromLittleEndian<quint32>(h) != NameOrderFileMagic
        || qFromLittleEndian<quint32>(h + 4) != NameOrderFileVersion
        || qFromLittleEndian<quint64>(h + 8) != index.size || qFromLittleEndian<quint64>(h + 16) != index.checksum
        || qFromLittleEndian<quint32>(h + 24) != recordCount || qFromLittleEndian<quint32>(h + 28) > recordCount)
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
    if (idsChecksum(raw, std::size_t(idBytes)) != qFromLittleEndian<quint64>(h + 32))
        return false;
    qFromLittleEndian<quint32>(raw, qsizetype(recordCount), ids.data());
    *dirCount = qFromLittleEndian<quint32>(h + 28);
    order->swap(ids);
    return true;
}

} // namespace seek
