/*
 * Checks how paths in a real temporary folder are seen: where a symbolic link or desktop entry
 * leads, which names and values count in an entry, and whether a path is visible, hidden, missing
 * or unreadable. The tests create their files through write() or directly with Qt, pass the
 * absolute paths to the platform functions and compare the answers. gtest builds a new fixture
 * object for each test, so no files carry over from one to the next.
 */
#include "platform/fileentry.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

class FileEntry : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_tmp.isValid()); }

    // Returns the absolute path, so a call can stand directly in a table of cases. The check is an
    // EXPECT because ASSERT macros return without a value and need a void function. QFile closes
    // on return, so the content is on disk before the caller uses the path.
    QString write(const QString &name, const QByteArray &content)
    {
        const QString path = m_tmp.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }

    QTemporaryDir m_tmp;
};

TEST_F(FileEntry, ShortcutTargets)
{
    const QString folder = m_tmp.filePath("folder");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = write("doc.txt", "text");
    ASSERT_TRUE(QFile::link(folder, m_tmp.filePath("to-folder")));
    // The link text is relative, yet the full path of doc.txt is expected: it has to be resolved
    // against the link's folder, not the working directory.
    ASSERT_TRUE(QFile::link("doc.txt", m_tmp.filePath("relative-link")));
    ASSERT_TRUE(QFile::link(m_tmp.filePath("gone"), m_tmp.filePath("broken")));
    const QString sh = QStandardPaths::findExecutable("sh");
    ASSERT_FALSE(sh.isEmpty());

    struct Case
    {
        QString path;
        QString target;
    };
    // The write() calls create the files while the table is being built. For Exec lines only the
    // program is expected: arguments and % codes fall away, env and its LANG=C are skipped, quotes
    // keep "/opt/my app/run" whole, and a bare "sh" becomes its full path. An empty target stands
    // for no shortcut or no program found.
    const Case cases[] = {
        {m_tmp.filePath("to-folder"), folder},
        {m_tmp.filePath("relative-link"), file},
        {m_tmp.filePath("broken"), m_tmp.filePath("gone")},
        {write("abs.desktop", "[Desktop Entry]\nType=Application\nName=A\nExec=/opt/app/bin/app --new %U\n"),
         "/opt/app/bin/app"},
        {write("path.desktop", "[Desktop Entry]\nExec=sh -c true\n"), sh},
        {write("env.desktop", "[Desktop Entry]\nType=Application\nExec=env LANG=C sh %f\n"), sh},
        {write("quoted.desktop", "[Desktop Entry]\nType=Application\nExec=\"/opt/my app/run\" %F\n"),
         "/opt/my app/run"},
        {write("link.desktop",
               QByteArray("[Desktop Entry]\nType=Link\nURL=file://") + QFile::encodeName(folder) + "\n"),
         folder},
        {write("web.desktop", "[Desktop Entry]\nType=Link\nURL=https://example.org/\n"), "https://example.org/"},
        {write("missing.desktop", "[Desktop Entry]\nType=Application\nExec=no-such-program-here\n"), QString()},
        {write("other-group.desktop", "[Desktop Action New]\nExec=/bin/x\n"), QString()},
        {write("dir.desktop", "[Desktop Entry]\nType=Directory\n"), QString()},
        {file, QString()},
        {folder, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.path));
        EXPECT_EQ(platform::shortcutTarget(c.path), c.target);
    }
}

TEST_F(FileEntry, LauncherNamesAndEntryValues)
{
    EXPECT_TRUE(platform::isLauncherName("app.desktop"));
    EXPECT_TRUE(platform::isLauncherName("APP.DESKTOP"));
    EXPECT_FALSE(platform::isLauncherName("app.desktop.txt"));
    EXPECT_FALSE(platform::isLauncherName("desktop"));

    // The localised name comes first and the second Icon last, so neither taking the first line
    // that starts with "Name" nor letting the last Icon win would pass.
    const QString entry = write("e.desktop", "[Desktop Entry]\nName[de]=Anwendung\nName = App \nIcon=app-icon\n"
                                             "[Other]\nIcon=wrong\n");
    EXPECT_EQ(platform::desktopEntryValue(entry, "Name"), "App");
    EXPECT_EQ(platform::desktopEntryValue(entry, "Icon"), "app-icon");
    EXPECT_EQ(platform::desktopEntryValue(entry, "Exec"), QString());
    EXPECT_EQ(platform::desktopEntryValue(m_tmp.filePath("none.desktop"), "Name"), QString());
}

TEST_F(FileEntry, Attributes)
{
    using platform::EntryAttributes;
    const QString file = write("seen.txt", "x");
    write(".hidden", "x");
    ASSERT_TRUE(QFile::link(m_tmp.filePath("gone"), m_tmp.filePath("broken")));
    EXPECT_EQ(platform::entryAttributes(file), EntryAttributes::Visible);
    EXPECT_EQ(platform::entryAttributes(m_tmp.filePath(".hidden")), EntryAttributes::Hidden);
    EXPECT_EQ(platform::entryAttributes(m_tmp.filePath("broken")), EntryAttributes::Visible);
    EXPECT_EQ(platform::entryAttributes(m_tmp.filePath("missing")), EntryAttributes::NotFound);
    EXPECT_EQ(platform::entryAttributes(m_tmp.filePath("missing/child")), EntryAttributes::NotFound);
    // A regular file used as a folder fails differently in the system than an absent parent, but
    // must give the same answer.
    EXPECT_EQ(platform::entryAttributes(file + "/child"), EntryAttributes::NotFound);

    if (::geteuid() != 0) { // permissions do not hold back the super-user
        const QString locked = m_tmp.filePath("locked");
        ASSERT_TRUE(QDir().mkpath(locked + "/inner"));
        // Without the execute bit a folder's names cannot be looked up, so nothing can be learnt
        // about "inner" although it exists.
        ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner));
        EXPECT_EQ(platform::entryAttributes(locked + "/inner"), EntryAttributes::Unreadable);
        // Gives the rights back so that the temporary folder can be deleted with its contents.
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

} // namespace
