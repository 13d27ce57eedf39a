// The shell's own item verbs: the entries by selection, the applications
// that declare an item's type, and what open with, link and copy do.
#include "desktop/contextmenu/ShellVerbMenu.h"
#include "desktop/contextmenu/ShellMenuPrimitives.h"
#include "platform/desktopapps.h"
#include "platform/fileclipboard.h"
#include "tests/support/MessageBoxAnswers.h"
#include "tests/support/RecordingProcesses.h"
#include "tests/support/TempInstallDir.h"
#include "widgets/menu/FacileMenu.h"
#include "widgets/menu/FacileMenuItem.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Checks the item verbs of a shell menu against a test home directory that holds three desktop
// entries and one C source file. The fixture writes these before each test. The tests then build
// ShellItemVerbs for a selection, let queryMenu fill a MenuModel, and invoke verbs by their offset
// from the first command id. Program starts and message boxes are caught by recorder objects,
// which have to exist before the verb is invoked. A separate test shows a MenuModel as a real
// popup and drives it from timers, because the showing call returns when the menu has closed.
class ShellVerbsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // No session bus: a file manager of the machine never opens a window.
        m_bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
        m_apps = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
        // Ends the setup before anything is written unless the folder lies in a home made for
        // tests; otherwise the entries would land among the applications of whoever runs the
        // tests.
        ASSERT_TRUE(m_apps.endsWith(QStringLiteral("/home/.local/share/applications"))) << qPrintable(m_apps);
        entry(QStringLiteral("texteditor.desktop"),
              "Name=Text Editor\nName[zh_CN]=文本编辑器\nExec=texteditor %F\nMimeType=text/plain;\n");
        entry(QStringLiteral("viewer.desktop"), "Name=Viewer\nExec=viewer %f\nMimeType=image/png;\n");
        // Declares the same type as the text editor, so NoDisplay is what keeps it out of the
        // results.
        entry(QStringLiteral("hidden.desktop"),
              "Name=Hidden\nExec=hidden %f\nNoDisplay=true\nMimeType=text/plain;\n");
        m_file = m_dir.scratchPath() + QStringLiteral("/main.c");
        QFile f(m_file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The text is 28 characters and a newline, 29 bytes; the properties test expects that
        // size, so both change together.
        f.write("int main(void) { return 0; }\n");
    }

    void TearDown() override { qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus); }

    void entry(const QString &name, const QByteArray &body)
    {
        QDir().mkpath(m_apps);
        QFile f(m_apps + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The trailing action group carries a MimeType of its own. A reader that ignored group
        // headers would take image/png for the text editor as well, or let it replace text/plain.
        f.write("[Desktop Entry]\nType=Application\n" + body + "\n[Desktop Action x]\nMimeType=image/png;\n");
    }

    // Flattens the top level of a menu to its texts: a popup gets a trailing '>' and is not
    // descended into, and separators are left out.
    static QStringList commands(const platform::MenuModel &menu)
    {
        QStringList out;
        for (std::size_t i = 0; i < menu.count(); ++i) {
            const auto &item = menu.item(i);
            if (item.kind == platform::MenuModel::Kind::Popup)
                out << QString::fromStdString(item.text) + QLatin1Char('>');
            else if (item.kind == platform::MenuModel::Kind::Command)
                out << QString::fromStdString(item.text);
        }
        return out;
    }

    testsupport::TempInstallDir m_dir;
    QByteArray m_bus;
    QString m_apps;
    QString m_file;
};

TEST_F(ShellVerbsTest, ApplicationsThatDeclareTheTypeOrAnAncestorAreOffered)
{
    const QList<platform::DesktopApplication> apps =
        platform::applicationsForMimeType(QStringLiteral("text/x-csrc"));
    QStringList names;
    for (const platform::DesktopApplication &app : apps) {
        // Applications installed on the machine may declare the type too, so entries from other
        // folders are skipped.
        if (app.entryPath.startsWith(m_apps))
            names << app.name;
    }
    EXPECT_EQ(names, QStringList{QStringLiteral("文本编辑器")})
        << "text/plain covers C source; hidden entries and "
           "other groups' types do not count";
}

TEST_F(ShellVerbsTest, OneItemGetsOpenWithAndRenameSeveralDoNot)
{
    ShellItemVerbs one({m_file});
    platform::MenuModel menu;
    // Ids start at 100 here, so a command's id is 100 plus its verb offset. A result of at least
    // FirstApplication + 1 means that one application or more got an id.
    ASSERT_GE(one.queryMenu(menu, 0, 100, 0x7FFF, ShellMenuFlags::ItemMenuFlags),
              int(ShellItemVerbs::FirstApplication + 1));
    EXPECT_EQ(commands(menu),
              (QStringList{QStringLiteral("打开(&O)"), QStringLiteral("打开方式(&H)>"), QStringLiteral("剪切(&T)"),
                           QStringLiteral("复制(&C)"), QStringLiteral("创建快捷方式(&S)"),
                           QStringLiteral("删除(&D)"), QStringLiteral("重命名(&M)"), QStringLiteral("属性(&R)")}));
    EXPECT_EQ(one.verbFor(ShellItemVerbs::Rename), QStringLiteral("rename"));
    EXPECT_EQ(one.verbFor(ShellItemVerbs::FirstApplication), QStringLiteral("openwith"));

    const QString other = m_dir.scratchPath() + QStringLiteral("/notes.txt");
    // The temporary closes at the end of the statement and leaves an empty file behind, which is
    // enough for a second selected item.
    QFile(other).open(QIODevice::WriteOnly);
    ShellItemVerbs two({m_file, other});
    platform::MenuModel menu2;
    two.queryMenu(menu2, 0, 1, 0x7FFF, ShellMenuFlags::ItemMenuFlags);
    EXPECT_FALSE(commands(menu2).contains(QStringLiteral("重命名(&M)")));
    EXPECT_FALSE(commands(menu2).contains(QStringLiteral("打开方式(&H)>")));

    // Open with: the entry's program with the file as an argument, no shell.
    testsupport::ProcessRecorder processes;
    // Stays -1 if the editor is not in the popup, which the assertion below catches before the
    // value is turned into an unsigned offset.
    int editor = -1;
    const platform::MenuModel *popup = nullptr;
    // The list checked above has a single popup, so this finds the open-with menu. The pointer is
    // borrowed from the model, which keeps ownership.
    for (std::size_t i = 0; i < menu.count(); ++i) {
        if (menu.item(i).popup)
            popup = menu.item(i).popup.get();
    }
    ASSERT_TRUE(popup);
    for (std::size_t i = 0; i < popup->count(); ++i) {
        // Searched by name, since applications of the machine may stand before it; taking off the
        // first id, 100, gives the offset that invoke expects.
        if (popup->item(i).text == "文本编辑器")
            editor = int(popup->item(i).commandId) - 100;
    }
    ASSERT_GE(editor, 0);
    EXPECT_TRUE(one.invoke(unsigned(editor), ShellInvokeInfo()));
    ASSERT_EQ(processes.starts.size(), 1);
    EXPECT_EQ(processes.starts.first().program, QStringLiteral("texteditor"));
    EXPECT_EQ(processes.starts.first().arguments, QStringList{m_file});

    // Open: a program runs itself, a document opens with its application.
    const QString tool = m_dir.scratchPath() + QStringLiteral("/tool.sh");
    QFile t(tool);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("#!/bin/sh\n");
    t.close();
    // The owner's execute bit is what sets this file apart from main.c, which is opened as a
    // document.
    t.setPermissions(t.permissions() | QFile::ExeOwner);
    ShellItemVerbs program({tool});
    EXPECT_TRUE(program.invoke(ShellItemVerbs::Open, ShellInvokeInfo()));
    EXPECT_TRUE(one.invoke(ShellItemVerbs::Open, ShellInvokeInfo()));
    // The recorder has been running since the open-with step: index 0 is the editor, 1 the script,
    // 2 the document.
    ASSERT_EQ(processes.starts.size(), 3);
    EXPECT_EQ(processes.starts.at(1).program, tool);
    // Just the last argument is compared, which leaves open which application is the default and
    // what options it puts before the path.
    EXPECT_EQ(processes.starts.at(2).arguments.last(), m_file);
}

TEST_F(ShellVerbsTest, LinkAndCopyActOnTheSelection)
{
    ShellItemVerbs verbs({m_file});
    EXPECT_TRUE(verbs.invoke(ShellItemVerbs::Link, ShellInvokeInfo()));
    // The first link already holds the plain name, so the second must get " (2)" instead of
    // failing or replacing it.
    EXPECT_TRUE(verbs.invoke(ShellItemVerbs::Link, ShellInvokeInfo()));
    const QString link = m_dir.scratchPath() + QStringLiteral("/main.c - 快捷方式");
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), m_file);
    EXPECT_EQ(QFileInfo(link + QStringLiteral(" (2)")).symLinkTarget(), m_file);

    EXPECT_TRUE(verbs.invoke(ShellItemVerbs::Cut, ShellInvokeInfo()));
    const platform::ClipboardFiles files = platform::clipboardFiles();
    EXPECT_EQ(files.paths, QStringList{m_file});
    // Cut and copy both put paths on the clipboard; the Move mode is what tells a later paste to
    // take the source away.
    EXPECT_EQ(files.mode, platform::FileTransferMode::Move);

    // Properties without a file manager to show them: the program's own box.
    testsupport::MessageBoxAnswers boxes(6);
    // The bus address set in SetUp leads nowhere, so the request to a file manager fails and the
    // message box appears.
    EXPECT_TRUE(verbs.invoke(ShellItemVerbs::Properties, ShellInvokeInfo()));
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(boxes.titles.first(), QStringLiteral("属性"));
    EXPECT_TRUE(boxes.texts.first().startsWith(QStringLiteral("名称：main.c\n")))
        << qPrintable(boxes.texts.first());
    EXPECT_TRUE(boxes.texts.first().contains(QStringLiteral("（29 字节）"))) << qPrintable(boxes.texts.first());
}

} // namespace

namespace {

// The shown menu itself: the popup menu of the widget library, filled from
// the model (greyed entries, popups), returns the chosen id once it closes.
TEST(ShellMenuPopup, ShowsTheModelAndReturnsTheChosenCommand)
{
    platform::MenuModel menu;
    menu.insertCommand(0, 7, "第一");
    menu.insertCommand(1, 8, "灰色");
    menu.setItemEnabled(1, false);
    menu.insertSeparator(2);
    std::unique_ptr<platform::MenuModel> popup = menu.createPopupMenu();
    popup->insertCommand(0, 9, "里面");
    // The popup is filled before this move, because the menu owns it afterwards and the local
    // pointer is null.
    menu.insertPopup(3, std::move(popup), "新建");
    QWidget owner;
    QStringList seen;
    bool greyed = false;
    // Armed before showMenu, which blocks; the timer fires in the event loop that runs while the
    // menu is open.
    QTimer::singleShot(100, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *shown = qobject_cast<FacileMenu *>(w);
            // Leaves out hidden menus and submenus, so that seen holds the top level alone:
            // neither "里面" nor the separator is expected in it.
            if (!shown || !shown->isVisible() || shown->parentMenu())
                continue;
            for (FacileMenuItem *item : shown->items()) {
                seen << item->text();
                if (item->text() == QStringLiteral("灰色"))
                    greyed = !item->isEnabled();
            }
            // Clicked after the loop has read the items, since the click closes the menu. The
            // first item has id 7, the result expected below.
            QTest::mouseClick(shown->items().first(), Qt::LeftButton);
        }
    });
    EXPECT_EQ(ShellMenuPrimitives::showMenu(menu, &owner, QPoint(20, 20)), 7u);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("第一"), QStringLiteral("灰色"), QStringLiteral("新建")}));
    EXPECT_TRUE(greyed);

    // Closed without a choice: 0.
    QTimer::singleShot(100, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *shown = qobject_cast<FacileMenu *>(w); shown && shown->isVisible())
                shown->closeAll();
        }
    });
    EXPECT_EQ(ShellMenuPrimitives::showMenu(menu, &owner, QPoint(20, 20)), 0u);
}

} // namespace
