/*
 * Lists the desktop's special items and opens items of several kinds, checking which process each
 * one starts. The listing adds to the list it is given and gives up when its stop callback says
 * so. For opening, small files and links are made in a temporary folder and described by
 * hand-built items, while a recorder takes the place of real processes. A recorder or a trust
 * answer acts only while its object lives, so each has to exist before the call it observes.
 */
#include "desktop/monitor/DesktopShellItems.h"

#include "platform/fileicons.h"
#include "tests/desktop/DesktopFolderFixture.h"
#include "tests/support/LauncherTrustAnswers.h"
#include "tests/support/RecordingProcesses.h"

#include <QTemporaryDir>

namespace {

TEST(DesktopShellItems, SpecialItemsOnceEach)
{
    QList<QFileData> items;
    // An empty callback means the listing is never asked to stop.
    ASSERT_TRUE(listDesktopShellItems(items, {}));
    ASSERT_EQ(items.size(), 3);
    for (const QFileData &d : items) {
        EXPECT_TRUE(d.isSpecial);
        EXPECT_TRUE(d.isDir);
        // Each path has to map back to a special item, because opening relies on the path to know
        // which one is meant.
        EXPECT_NE(platform::specialItemOf(d.path), platform::SpecialItem::None) << qPrintable(d.path);
        EXPECT_FALSE(d.baseName.isEmpty());
    }
    // Items already gathered are not added again.
    ASSERT_TRUE(listDesktopShellItems(items, {}));
    EXPECT_EQ(items.size(), 3);

    QList<QFileData> stopped;
    // A stop asked for from the start is reported as false, so a caller can tell a broken-off
    // listing from a complete one that found nothing.
    EXPECT_FALSE(listDesktopShellItems(stopped, [] { return true; }));
    EXPECT_TRUE(stopped.isEmpty());
}

TEST(DesktopShellItems, OpeningItems)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString doc = tmp.filePath("doc.txt");
    ASSERT_TRUE(touchFile(doc));
    const QString launcher = tmp.filePath("tool.desktop");
    ASSERT_TRUE(touchFile(launcher, "[Desktop Entry]\nType=Application\nName=Tool\nExec=/opt/tool/run %F\n"));
    // The owner's execute bit lets this launcher start without a question. The downloaded launcher
    // further down is left without it.
    ASSERT_TRUE(QFile::setPermissions(launcher, QFile::permissions(launcher) | QFileDevice::ExeOwner));
    const QString folderLink = tmp.filePath("to-tmp");
    ASSERT_TRUE(QFile::link(tmp.path(), folderLink));

    // Sets the flags by hand instead of reading them from the disk, so a case can describe an item
    // that has since gone.
    auto item = [](const QString &path, bool dir = false, bool link = false, const QString &target = {}) {
        QFileData d;
        d.path = path;
        d.isDir = dir;
        d.isLink = link;
        d.linkTarget = target;
        return d;
    };
    QFileData trash = item(platform::specialItemParsingName(platform::SpecialItem::Trash), true);
    trash.isSpecial = true;

    // The launcher's %F adds no argument, as no files are passed. The gone shortcut's target still
    // exists, yet it is not opened in the shortcut's place.
    const struct
    {
        const char *what;
        QFileData item;
        bool opened;
        QStringList command; // program and arguments started; empty: nothing
    } cases[] = {
        {"the trash", trash, true, {"xdg-open", "trash:///"}},
        {"a file", item(doc), true, {"xdg-open", doc}},
        {"a missing file", item(tmp.filePath("gone.txt")), false, {}},
        {"a missing folder", item(tmp.filePath("gone"), true), false, {}},
        {"a launcher starts its program", item(launcher, false, true, "/opt/tool/run"), true, {"/opt/tool/run"}},
        {"a link to a folder", item(folderLink, true, true, tmp.path()), true, {"xdg-open", folderLink}},
        {"a shortcut that has gone", item(tmp.filePath("gone.desktop"), false, true, doc), false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh recorder for each case, so the starts counted are this case's alone.
        testsupport::ProcessRecorder recorder;
        EXPECT_EQ(openFileData(c.item), c.opened);
        if (c.command.isEmpty()) {
            EXPECT_TRUE(recorder.starts.isEmpty());
            continue;
        }
        ASSERT_EQ(recorder.starts.size(), 1);
        EXPECT_EQ(QStringList{recorder.starts.first().program} + recorder.starts.first().arguments, c.command);
    }

    // A downloaded launcher the user does not trust: nothing runs, not even
    // the program of its Exec line in its place, and no failure is reported.
    const QString program = tmp.filePath("payload");
    // The target is a real, executable program, so falling back to it would work and would show up
    // in the recorder.
    ASSERT_TRUE(touchFile(program, "#!/bin/sh\n"));
    ASSERT_TRUE(QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner));
    const QString downloaded = tmp.filePath("downloaded.desktop");
    ASSERT_TRUE(
        touchFile(downloaded, "[Desktop Entry]\nType=Application\nName=Free\nExec=" + program.toUtf8() + "\n"));
    {
        testsupport::ProcessRecorder recorder;
        testsupport::LauncherTrustAnswers answers(false);
        // Declining is the user's choice and not an error, hence true although nothing was
        // started.
        EXPECT_TRUE(openFileData(item(downloaded, false, true, program)));
        EXPECT_EQ(answers.asked, QStringList{downloaded});
        EXPECT_TRUE(recorder.starts.isEmpty());
    }

    // A launcher that cannot be started falls back to its target.
    testsupport::ProcessRecorder recorder;
    // The first start, the launcher's own, fails and is still recorded. The second is the target,
    // which makes two entries.
    recorder.failuresLeft = 1;
    EXPECT_TRUE(openFileData(item(launcher, false, true, doc)));
    ASSERT_EQ(recorder.starts.size(), 2);
    EXPECT_EQ(recorder.starts.last().arguments, QStringList{doc});
}

} // namespace
