#include "platform/volumes/frntranslator_p.h"
#include "platform/volumes/volumehandle.h"

#include <gtest/gtest.h>

using platform::detail::FrnTranslator;

// The numbers a change gets for the names of one file, step by step.
TEST(FrnTranslator, NamesReportedByChangesKeepTheirNumbers)
{
    FrnTranslator t(2);
    const std::uint64_t inode = 900;
    const struct
    {
        const char *what;
        std::uint32_t links;
        std::uint64_t parent;
        const char *name;
        bool created;
        bool inodesNumber; // the inode's own number, else one of its own
    } steps[] = {
        {"a file of one name", 1, 100, "a", false, true},
        {"a second name made for it", 2, 100, "b", true, false},
        {"the first name again", 2, 100, "a", false, true},
        {"a name seen first without being made", 2, 200, "c", false, false},
    };
    std::uint64_t second = 0;
    for (const auto &s : steps) {
        const std::uint64_t frn = t.frnOfChangedLink(inode, s.links, s.parent, s.name, 1, s.created);
        if (s.inodesNumber)
            EXPECT_EQ(frn, inode) << s.what;
        else
            EXPECT_GE(frn, FrnTranslator::SyntheticBase) << s.what;
        if (std::string(s.name) == "b")
            second = frn;
    }
    // Once the file has one name left, the name given its own number keeps it.
    EXPECT_EQ(t.frnOfChangedLink(inode, 1, 100, "b", 1, false), second);
    // The walk sees the same numbers for the same names.
    EXPECT_EQ(t.frnOfLink(inode, 2, 100, "b", 1), second);
    EXPECT_EQ(t.frnOfLink(inode, 2, 100, "a", 1), inode);
}
