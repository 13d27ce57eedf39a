/*
 * Checks how an entry is sorted into a category: the folder flag wins over the extension, and
 * otherwise the part after the last dot decides, whatever its letter case. One table of names
 * fills a result catalogue and collects the ids. The same ids are then counted in bulk, so the
 * single lookup and the counting are held to the same answers.
 */
#include <gtest/gtest.h>

#include "ResultTestCatalogue.h"
#include "search/app/FileCategory.h"

TEST(FileCategory, ByFolderFlagAndExtension)
{
    resulttest::ResultCatalogue c;
    const struct
    {
        const char *name;
        bool folder;
        int category;
    } cases[] = {
        {"Report.PDF", false, CategoryDocument},
        {"movie.MKV", false, CategoryMedia},
        {"archive.tar.gz", false, CategoryOther},
        {"Makefile", false, CategoryOther},
        {"ends.with.", false, CategoryOther},
        {".mp3", false, CategoryMedia},
        {"photo.jpg", true, CategoryFolder},
        {"scan.TIFF", false, CategoryImage},
        {"notes.md", false, CategoryDocument},
        {"clip.ts", false, CategoryMedia},
        {"\xE6\x8A\xA5\xE5\x91\x8A.docx", false, CategoryDocument}, // 报告.docx
        {"data.jpg.txt", false, CategoryDocument},
    };
    FileIdList ids;
    for (const auto &k : cases) {
        std::uint32_t id = 0;
        if (k.folder)
            c.addFolder(c.root(), k.name, false, &id);
        else
            id = c.addFile(c.root(), k.name, 0, 0, false);
        ids.push_back(id);
        EXPECT_EQ(fileCategoryOf(c.db, id), k.category) << k.name;
    }
    EXPECT_EQ(fileCategoryOf(c.db, 100000), CategoryOther);

    // The unknown id joins the list so that bulk counting has to place it too. Three table rows
    // plus this id make the 4 under Other, and the five counts add up to all 13 ids.
    ids.push_back(100000);
    const CategoryCounts counts = computeCategoryCounts(c.db, ids);
    EXPECT_EQ(counts.total(), int(ids.size()));
    EXPECT_EQ(counts.of(CategoryFolder), 1);
    EXPECT_EQ(counts.of(CategoryMedia), 3);
    EXPECT_EQ(counts.of(CategoryImage), 1);
    EXPECT_EQ(counts.of(CategoryDocument), 4);
    EXPECT_EQ(counts.of(CategoryOther), 4);
}
