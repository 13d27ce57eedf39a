/*
 * Checks the marks that tie something hidden to the process owning it: process id, start time and
 * host, written as text and read back. The owner is then looked up in a process table, for which
 * the test builds a small imitation of /proc. Id and start time must both match, since ids are
 * reused, and a mark from another host cannot be judged here.
 */
#include "platform/hiddenmark_p.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::HiddenMark;
using platform::MarkOwner;

TEST(HiddenMark, TextRoundTripsAndBadTextIsNoMark)
{
    const HiddenMark mark{4242, 987654321, "vm-1.local"};
    EXPECT_EQ(platform::formatHiddenMark(mark), QByteArray("4242:987654321@vm-1.local"));
    EXPECT_EQ(platform::parseHiddenMark("4242:987654321@vm-1.local"), mark);
    // The split is at the first @, so 1:0@a@b gives the host a@b.
    EXPECT_EQ(platform::parseHiddenMark("1:0@a@b").host, QByteArray("a@b")) << "the host is the rest";
    // Covers missing parts, parts that are not numbers, and process ids of zero or below.
    for (const char *bad : {"", "4242", "4242:1", "4242:1@", ":1@host", "x:1@host", "0:1@host", "-3:1@host",
                            "4242:@host", "4242:y@host"})
        EXPECT_FALSE(platform::parseHiddenMark(bad).isValid()) << bad;
}

TEST(HiddenMark, OwnerIsLookedUpInTheProcessTable)
{
    QTemporaryDir proc;
    ASSERT_TRUE(proc.isValid());
    // Writes just the stat file, with the start time as field 22 as in Linux's /proc.
    auto addProcess = [&](int pid, const QByteArray &name, char state, quint64 start) {
        ASSERT_TRUE(QDir(proc.path()).mkdir(QString::number(pid)));
        QFile stat(proc.filePath(QString::number(pid) + QStringLiteral("/stat")));
        ASSERT_TRUE(stat.open(QIODevice::WriteOnly));
        // pid (comm) state ppid pgrp session tty tpgid flags minflt cminflt
        // majflt cmajflt utime stime cutime cstime priority nice threads
        // itrealvalue starttime ...
        stat.write(QByteArray::number(pid) + " (" + name + ") " + state + " 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 "
                   + QByteArray::number(start) + " 1000 0\n");
    };
    addProcess(100, "norvo", 'S', 5000);
    // The name contains ") (", so splitting at blanks or at the first closing parenthesis would
    // shift the fields and miss 6000.
    addProcess(101, "odd) (name", 'R', 6000);
    addProcess(102, "norvo", 'Z', 7000);

    quint64 start = 0;
    ASSERT_TRUE(platform::processStartTime(101, &start, QFile::encodeName(proc.path())));
    EXPECT_EQ(start, 6000u) << "fields are counted after the last parenthesis";

    const QByteArray root = QFile::encodeName(proc.path());
    // Process 100 started at 5000, so a mark with 4000 belongs to an earlier holder of that id. Id
    // 103 is absent from the table: that means ended for the host "here" but unknown for "there".
    const struct
    {
        const char *name;
        HiddenMark mark;
        MarkOwner owner;
    } cases[] = {
        {"the process runs", {100, 5000, "here"}, MarkOwner::Running},
        {"a name with parentheses", {101, 6000, "here"}, MarkOwner::Running},
        {"the process is gone", {103, 5000, "here"}, MarkOwner::Ended},
        {"its id was taken by a later process", {100, 4000, "here"}, MarkOwner::Ended},
        {"it ended and was not reaped", {102, 7000, "here"}, MarkOwner::Ended},
        {"a process of another machine", {103, 5000, "there"}, MarkOwner::Unknown},
        {"no mark", {}, MarkOwner::Unknown},
    };
    for (const auto &c : cases)
        EXPECT_EQ(platform::markOwner(c.mark, "here", root), c.owner) << c.name;

    // No root is passed, so this lookup uses the default process table and must find the test
    // itself.
    const HiddenMark self = platform::currentHiddenMark();
    EXPECT_EQ(platform::markOwner(self, self.host), MarkOwner::Running);
}
