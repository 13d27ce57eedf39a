#pragma once

// Full paths of many records at once, as the result views hand them out for
// copying, exporting and the context menu: the folders the paths need are
// resolved once each and shared (seek::FolderPathCache, one lane a thread),
// and the texts are made on up to `threads` threads (0: as many as the scan
// pool has), visiting the records in id order.
//
// Texts equal seek::Database::recordPath; an id outside the record table
// gives an empty text. The caller holds catalogueMutex.

#include <cstddef>
#include <cstdint>

#include <QString>
#include <QVector>

namespace seek {

class FolderPathCache;

QVector<QString> recordPathTexts(FolderPathCache &cache, const std::uint32_t *ids, std::size_t count,
                                 std::size_t threads = 0);
// The same into `out`, `count` strings side by side (a QVector's data, or a
// QStringList's items, which QList keeps side by side for QString).
void recordPathTexts(FolderPathCache &cache, const std::uint32_t *ids, std::size_t count, QString *out,
                     std::size_t threads = 0);

} // namespace seek
