#pragma once

// Ordering of result rows by one column: name, path, size or modified time.
// Folders come before files for name and path in both directions; equal
// sizes and times fall back to the name; ties keep the input order. Ids that
// lie outside the record table (stale ids of an older layout) sort after all
// others, by id.

#include <cstdint>

#include "search/engine/FileIdList.h"

namespace seek {

class Database;

enum ResultSortKey : int {
    SortByName = 0,
    SortByPath = 1,
    SortBySize = 2,
    SortByModified = 3,
};

// Returns a sorted copy (the input is not changed; null gives an empty
// list). Takes the catalogue mutex for the whole sort.
FileIdListPtr sortFileIds(Database *catalogue, const FileIdListPtr &ids, int sortKey, bool descending);

// Name comparison of result rows: bytes with A-Z folded, compared as signed
// 8-bit values; a prefix sorts first.
int compareRecordNames(const char *a, uint32_t aLength, const char *b, uint32_t bLength);

} // namespace seek
