#pragma once

// Helpers that write index files byte by byte for the index-file tests.

#include "search/engine/IndexFileFormat.h"
#include "search/engine/PayloadChecksum.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <vector>

namespace indexfiletest {

using Bytes = std::vector<std::uint8_t>;

inline void putLe(QByteArray &out, std::uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char(v >> (8 * i)));
}

inline void putBe(Bytes &out, std::uint64_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(std::uint8_t(v >> (8 * i)));
}

inline QByteArray header(std::uint32_t version, std::uint32_t flags, std::uint64_t raw, std::uint64_t stored)
{
    QByteArray h;
    putLe(h, seek::IndexFileMagic, 4);
    putLe(h, version, 4);
    putLe(h, flags, 4);
    putLe(h, raw, 8);
    putLe(h, stored, 8);
    return h;
}

inline QByteArray fileWith(const QByteArray &head, const Bytes &payload)
{
    return head + QByteArray(reinterpret_cast<const char *>(payload.data()), int(payload.size()));
}

// A file as this program writes it: header, payload and checksum trailer.
inline QByteArray checksummedFile(std::uint32_t version, const Bytes &payload)
{
    const std::uint32_t flags = seek::IndexFileChecksummed;
    QByteArray file = fileWith(header(version, flags, payload.size(), payload.size()), payload);
    putLe(
        file,
        seek::PayloadChecksum::of(payload.data(), payload.size(), version, flags, payload.size(), payload.size()),
        8);
    return file;
}

// A file as this program wrote it before the trailer: header and payload.
inline QByteArray plainFile(std::uint32_t version, const Bytes &payload)
{
    return fileWith(header(version, 0, payload.size(), payload.size()), payload);
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace indexfiletest
