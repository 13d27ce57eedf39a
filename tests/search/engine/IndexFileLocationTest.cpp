/*
 * Table test of indexFilePathForUser: an unprivileged run gets the shared path back unchanged, a
 * privileged one gets ".uid" and its number put before the extension, or at the end when there is
 * none, and an empty path stays empty.
 */
#include "search/engine/IndexFileLocation.h"

#include <gtest/gtest.h>

TEST(IndexFileLocation, PrivilegedRunsKeepAFileOfTheirOwn)
{
    const struct
    {
        const char *shared;
        bool privileged;
        unsigned uid;
        const char *expected;
    } cases[] = {
        {"/opt/norvo/data/searchIndex.db", false, 1000, "/opt/norvo/data/searchIndex.db"},
        {"/opt/norvo/data/searchIndex.db", true, 0, "/opt/norvo/data/searchIndex.uid0.db"},
        {"/opt/norvo/data/searchIndex.db", true, 1000, "/opt/norvo/data/searchIndex.uid1000.db"},
        {"/opt/norvo/data/index", true, 0, "/opt/norvo/data/index.uid0"},
        {"", true, 0, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(seek::indexFilePathForUser(QString::fromLatin1(c.shared), c.privileged, c.uid),
                  QString::fromLatin1(c.expected))
            << c.shared;
}
