#pragma once

// The five fixed categories of result rows, from the catalogue record alone
// (its folder flag and the lower-cased text after the last "." of its name),
// never from the file system.

#include <array>
#include <cstddef>
#include <cstdint>

#include "search/engine/FileIdList.h"

namespace seek {
class Database;
}

enum FileCategory : int {
    CategoryFolder = 1,
    CategoryMedia = 2, // audio and video
    CategoryImage = 3,
    CategoryDocument = 4,
    CategoryOther = 5, // everything else, and ids outside the record table
};

// Counters in this order: total, folders, audio/video, images, documents, other.
struct CategoryCounts
{
    std::array<int32_t, 6> counts{};

    int32_t total() const { return counts[0]; }
    int32_t of(int category) const { return category >= 1 && category <= 5 ? counts[category] : 0; }
    bool operator==(const CategoryCounts &other) const { return counts == other.counts; }
};

// The caller holds the catalogue mutex for these.
int fileCategoryOf(const seek::Database &catalogue, uint32_t id);
CategoryCounts computeCategoryCounts(const seek::Database &catalogue, const FileIdList &ids);
// Adds the categories of `count` ids to the five category counters (the
// total stays as it is), so that a long list can be counted in parts.
void addCategoryCounts(const seek::Database &catalogue, const uint32_t *ids, std::size_t count,
                       CategoryCounts &counts);
