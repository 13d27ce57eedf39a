#pragma once

// The answer to one search, shared between the search thread and the views.
// The generation and the elapsed time travel beside it as signal arguments.

#include <cstdint>
#include <memory>

#include <QMetaType>

#include "search/engine/FileIdList.h"

struct SearchResultData
{
    enum Mode : int32_t {
        NoResult = 0,
        AllByName = 1, // every live record, rows in sorted-name-index order
        IdList = 2,    // the ids in `ids`
        AllBySlot = 3, // every record slot in id order (only without removed records)
    };

    int32_t mode = NoResult;
    FileIdListPtr ids;           // IdList: matching ids in result order; null otherwise
    uint32_t rangeBegin = 0;     // AllByName / AllBySlot: first row, always 0
    uint32_t rangeEnd = 0;       // AllByName / AllBySlot: the limit when 0 < limit < count, else count
    int32_t sortColumn = 0;      // AllByName: presorted order shown (0 name, 1 path, 2 size, 3 modified)
    bool sortDescending = false; // AllByName: rows shown in reverse
    uint64_t totalCount = 0;     // IdList: number of matches; virtual modes: the record count
    bool cancelled = false;      // the search was cancelled before it finished
    uint64_t catalogEpoch = 0;   // layout generation the ids belong to; 0 when never read
};

using SearchResultDataPtr = std::shared_ptr<SearchResultData>;

Q_DECLARE_METATYPE(SearchResultDataPtr)
