/*
 * Sorts catalogue records into categories and counts them. One function decides the category of a
 * single id, and the counting functions call it once per id, using its result directly as the
 * index of the counter. Index 0 is the total, which is set from the length of the list.
 */
#include "search/app/FileCategory.h"

#include <string>
#include <unordered_set>

#include "search/engine/Database.h"
#include "search/engine/NameIndex.h"

namespace {

using ExtensionSet = std::unordered_set<std::string>;

// Built on first use and kept for the life of the process.
const ExtensionSet &mediaExtensions()
{
    // Lookups are exact, so entries are written in lower case and without the dot. A file
    // "main.ts" counts as media.
    static const ExtensionSet set{"mp3", "wav", "flac", "aac",  "ogg", "wma", "m4a",  "ape", "mp4", "mkv",  "avi",
                                  "mov", "wmv", "flv",  "webm", "m4v", "mpg", "mpeg", "3gp", "ts",  "rmvb", "rm"};
    return set;
}

const ExtensionSet &imageExtensions()
{
    static const ExtensionSet set{"jpg", "jpeg", "png",  "gif",  "bmp", "webp", "svg", "ico",
                                  "tif", "tiff", "heic", "heif", "raw", "psd",  "ai",  "eps"};
    return set;
}

const ExtensionSet &documentExtensions()
{
    static const ExtensionSet set{"pdf",  "doc", "docx", "xls", "xlsx", "ppt", "pptx", "txt",
                                  "md",   "rtf", "odt",  "ods", "odp",  "csv", "json", "xml",
                                  "html", "htm", "wps",  "et",  "dps",  "one", "epub", "mobi"};
    return set;
}

} // namespace

int fileCategoryOf(const seek::Database &catalogue, uint32_t id)
{
    // Must come before the record is indexed: with 100 records, id 100 is already outside.
    if (id >= catalogue.records.size())
        return CategoryOther;
    const seek::FileRecord &record = catalogue.records[id];
    // The folder flag wins over the name, so a folder called "photos.png" stays a folder.
    if (record.isDirectory())
        return CategoryFolder;
    const auto name = catalogue.recordName(record);
    // A name that is only a dot and an extension (".mp3") has that extension.
    const std::string extension = name.first ? seek::extensionOf(name.first, name.second) : std::string();
    if (extension.empty())
        return CategoryOther;
    if (mediaExtensions().count(extension))
        return CategoryMedia;
    if (imageExtensions().count(extension))
        return CategoryImage;
    if (documentExtensions().count(extension))
        return CategoryDocument;
    return CategoryOther;
}

void addCategoryCounts(const seek::Database &catalogue, const uint32_t *ids, std::size_t count,
                       CategoryCounts &counts)
{
    // Each id adds one to exactly one of the counters 1 to 5, and an id listed twice counts twice.
    for (std::size_t k = 0; k < count; ++k)
        ++counts.counts[fileCategoryOf(catalogue, ids[k])];
}

CategoryCounts computeCategoryCounts(const seek::Database &catalogue, const FileIdList &ids)
{
    CategoryCounts result;
    // Set here because addCategoryCounts leaves it alone; whoever counts in parts has to set the
    // total too.
    result.counts[0] = int32_t(ids.size());
    addCategoryCounts(catalogue, ids.data(), ids.size(), result);
    return result;
}
