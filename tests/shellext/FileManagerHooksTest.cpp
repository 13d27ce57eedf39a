// The folder-background menu in the file managers' own formats: registering
// the library writes, for each installed file manager, the files it reads
// (checked as that file manager reads them: desktop-file-validate for the
// desktop-entry formats, an XML reader for Thunar's uca.xml, the Python
// extensions loaded with a stand-in of the file manager's module), every
// entry runs through the folder-menu command and the registered handler,
// and unregistering leaves the user's folders byte for byte as they were.

#include "ShellExtSandbox.h"

#include "core/QtLocalPeer.h"
#include "shellext/filemanagers/FileManagerHooks.h"
#include "shellext/filemanagers/HookFiles.h"
#include "shellext/filemanagers/ThunarActions.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

struct RunResult
{
    // Stays -1 when the program crashed or was still running at the time limit. The tests expect
    // 0, 1 or 5, so neither case passes for a normal end.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a program to its end while this thread's event loop runs (the
// channel's server of a test lives in it).
RunResult run(const QString &program, const QStringList &arguments, const QByteArray &input = QByteArray())
{
    QProcess process;
    process.start(program, arguments);
    if (!input.isEmpty())
        process.write(input);
    // Gives the program an end of file on its input, once pending data is written; a program that
    // reads to the end would otherwise hang until the limit.
    process.closeWriteChannel();
    QElapsedTimer timer;
    timer.start();
    // Waits in slices of 20 ms with event processing between them. One long waitForFinished()
    // would stop a server in this thread from answering the child. After 60 seconds the loop gives
    // up, and QProcess's destructor kills what still runs.
    while (process.state() != QProcess::NotRunning && timer.elapsed() < 60000)
        process.waitForFinished(20), QCoreApplication::processEvents();
    RunResult result;
    if (process.exitStatus() == QProcess::NormalExit && process.state() == QProcess::NotRunning)
        result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

QString python()
{
    const QString system = QStringLiteral("/usr/bin/python3");
    return QFileInfo(system).isExecutable()
               ? system
               : QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/local/bin")});
}

// Every file below `root`, with its content; folders as "<path>/".
QMap<QString, QByteArray> snapshot(const QString &root)
{
    QMap<QString, QByteArray> files;
    // Hidden is needed here: the trees compared start at .local and .config, which would otherwise
    // be skipped together with their contents.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(root).relativeFilePath(path);
        if (it.fileInfo().isDir()) {
            // The trailing slash tells folders from files. Recording folders lets a test notice an
            // empty one left behind, and callers that want files alone filter on the slash.
            files.insert(relative + QLatin1Char('/'), QByteArray());
        } else {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            files.insert(relative, file.readAll());
        }
    }
    // QMap keeps its keys sorted, so lists built by walking the result come out in order and can
    // be compared with a sorted list.
    return files;
}

// A stand-in for gi.repository with the parts of a file manager's Python
// module an extension uses, and a driver that loads an extension and prints
// what get_background_items returns (activating the item labelled argv[3]).
const char kStubRepository[] = R"PY(
import types

class _GObjectBase:
    pass

GObject = types.SimpleNamespace(GObject=_GObjectBase)

def _module():
    class MenuItem:
        def __init__(self, name, label, tip="", icon=""):
            self.name, self.label, self.icon = name, label, icon
            self.submenu, self.handlers = None, []
        def set_submenu(self, menu):
            self.submenu = menu
        def connect(self, signal, callback, *data):
            self.handlers.append((signal, callback, data))
        def activate(self):
            for signal, callback, data in self.handlers:
                if signal == "activate":
                    callback(self, *data)
    class Menu:
        def __init__(self):
            self.items = []
        def append_item(self, item):
            self.items.append(item)
    class MenuProvider:
        pass
    return types.SimpleNamespace(MenuItem=MenuItem, Menu=Menu, MenuProvider=MenuProvider)

Nautilus = _module()
Caja = _module()
)PY";

// Run with python -c, so sys.argv[1] to [3] are the extension, the module name and the folder, and
// an optional [4] is the label to activate. Nautilus is asked with one folder object that has
// get_location(), Caja with a window and a folder that has get_uri(). describe() walks into
// submenus and activates a matching item on the way, so an entry below the top level can be chosen
// too. The description goes to standard output as JSON.
const char kDriver[] = R"PY(
import importlib.machinery, json, sys, types, urllib.parse

path, module_name, folder = sys.argv[1], sys.argv[2], sys.argv[3]
activate = sys.argv[4] if len(sys.argv) > 4 else None
# Loaded as a file manager loads it, which leaves its compiled copy beside it.
loader = importlib.machinery.SourceFileLoader("extension", path)
extension = types.ModuleType("extension")
extension.__file__ = path
loader.exec_module(extension)

class Location:
    def get_path(self):
        return folder

class Nautilus43Folder:
    def get_location(self):
        return Location()

class CajaFolder:
    def get_uri(self):
        return "file://" + urllib.parse.quote(folder)

provider = extension.NorvoFolderMenuProvider()
if module_name == "Nautilus":
    items = provider.get_background_items(Nautilus43Folder())
else:
    items = provider.get_background_items(object(), CajaFolder())

def describe(items):
    out = []
    for item in items:
        entry = {"label": item.label, "icon": item.icon}
        if item.submenu is not None:
            entry["items"] = describe(item.submenu.items)
        else:
            entry["handlers"] = len(item.handlers)
        out.append(entry)
        if activate is not None and item.label == activate:
            item.activate()
    return out

print(json.dumps(describe(items), ensure_ascii=False))
)PY";

class FileManagerHooks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_sandbox.installSuite();
        m_dataHome = QFile::decodeName(qgetenv("XDG_DATA_HOME"));
        m_configHome = QFile::decodeName(qgetenv("XDG_CONFIG_HOME"));
        // The parent of the config folder. Paths in snapshots are relative to it, which is why the
        // tests name files as ".config/..." and ".local/share/...".
        m_home = QFileInfo(m_configHome).path();
        // Double quotes, single quotes, blanks and a variable name in one folder name: a command
        // line that is quoted wrongly anywhere on the way splits or expands it.
        m_folder = m_sandbox.scratchPath() + QStringLiteral("/My \"quoted\" 'folder' $HOME");
        ASSERT_TRUE(QDir().mkpath(m_folder));
        m_bin = m_sandbox.scratchPath() + QStringLiteral("/bin");
        ASSERT_TRUE(QDir().mkpath(m_bin));
        m_savedPath = qgetenv("PATH");
    }
    void TearDown() override { qputenv("PATH", m_savedPath); }

    // Only these file managers are installed: stand-in programs on PATH.
    void installFileManagers(const QStringList &programs)
    {
        // Emptied first, so that a second call in the same test replaces the earlier set instead
        // of adding to it.
        QDir(m_bin).removeRecursively();
        QDir().mkpath(m_bin);
        for (const QString &program : programs) {
            QFile file(m_bin + QLatin1Char('/') + program);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\n");
            file.close();
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // Only the stand-ins: this machine may have real file managers.
        qputenv("PATH", QFile::encodeName(m_bin));
    }
    // Works on the real extension library. The tests expect exit code 0 when its registering or
    // unregistering call succeeds and 5 when that call fails.
    RunResult regsvr32(bool unregister)
    {
        QStringList arguments{QStringLiteral("/s")};
        if (unregister)
            arguments << QStringLiteral("/u");
        return run(hostProgramPath(QStringLiteral("regsvr32")), arguments << extensionLibraryPath());
    }
    QString command() const { return hostProgramPath(QStringLiteral("NorvoFolderMenu")); }
    QByteArray read(const QString &path) const
    {
        QFile file(path);
        // A file that cannot be opened reads as empty, just like an empty one, so tests that care
        // about existence ask QFileInfo.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Loads a Python extension with the stand-in module; its items as JSON.
    QJsonArray loadPythonExtension(const QString &file, const char *module, const QString &activate = QString())
    {
        QTemporaryDir stub;
        EXPECT_TRUE(QDir().mkpath(stub.filePath(QStringLiteral("gi/repository"))));
        // Opening for writing is enough to create the empty file that makes "gi" a package; the
        // temporary QFile closes it at the end of the statement.
        QFile(stub.filePath(QStringLiteral("gi/__init__.py"))).open(QIODevice::WriteOnly);
        QFile repository(stub.filePath(QStringLiteral("gi/repository/__init__.py")));
        EXPECT_TRUE(repository.open(QIODevice::WriteOnly));
        repository.write(kStubRepository);
        repository.close();
        qputenv("PYTHONPATH", QFile::encodeName(stub.path()));
        // The order has to match the sys.argv positions kDriver reads; "-c" itself takes position
        // 0.
        QStringList arguments{QStringLiteral("-c"), QLatin1String(kDriver), file, QLatin1String(module), m_folder};
        if (!activate.isEmpty())
            arguments << activate;
        const RunResult result = run(python(), arguments);
        qunsetenv("PYTHONPATH");
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        // Output that is not JSON gives an empty array, so a script that fails also fails the
        // callers' comparisons instead of crashing them.
        return QJsonDocument::fromJson(result.out).array();
    }

    ShellExtSandbox m_sandbox;
    QString m_dataHome, m_configHome, m_home, m_folder, m_bin;
    QByteArray m_savedPath;
};

// What desktop-file-validate says about a format's own keys: these formats
// extend the desktop-entry format with keys and types it does not know.
bool toleratedByFormat(const QString &line)
{
    // The pattern is not anchored: it may match anywhere in a line, so the file name and severity
    // the validator prints around its message do not matter. A key or type outside these lists is
    // still reported as a failure.
    static const QRegularExpression tolerated(QStringLiteral(
        "(key \"(MimeType|Actions)\" is present in group \"Desktop Entry\", but the type is \"Service\""
        "|value \"(Action|Menu)\" for key \"Type\" in group \"Desktop Entry\" is not a registered type value"
        "|file contains key \"(Tooltip|TargetLocation|Profiles|ShowIfTrue|ItemsList)\" in group \"Desktop "
        "Entry\", "
        "but keys extending the format should start with \"X-\")"));
    return tolerated.match(line).hasMatch();
}

void expectValidDesktopFile(const QString &path)
{
    // PATH holds only the stand-in file managers while the tests run.
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"),
                                                             {QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
    ASSERT_FALSE(validator.isEmpty()) << "desktop-file-validate is not installed (desktop-file-utils)";
    // The exit code is left out of the verdict because tolerated complaints can make it non-zero
    // too. The output decides instead: each line has to be a tolerated one, and a file without
    // complaints prints nothing and passes.
    const RunResult result = run(validator, {path});
    for (const QString &line :
         QString::fromUtf8(result.out + result.err).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        EXPECT_TRUE(toleratedByFormat(line)) << qPrintable(line);
}

// Parses a key file's groups as GLib reads them (no escapes needed here).
QMap<QString, QMap<QString, QString>> keyFile(const QByteArray &content, QString *firstGroup)
{
    QMap<QString, QMap<QString, QString>> groups;
    QString group;
    for (const QString &line : QString::fromUtf8(content).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1Char('['))) {
            // Cuts off both brackets: "[Nemo Action]" has 13 characters, and mid(1, 11) leaves
            // "Nemo Action".
            group = line.mid(1, line.size() - 2);
            // Set while it is still empty, so the caller has to pass an empty string to learn
            // which group comes first.
            if (firstGroup->isEmpty())
                *firstGroup = group;
        } else {
            const int equals = line.indexOf(QLatin1Char('='));
            // Splits at the first "=", so a value may contain more of them. Lines with no "=" or
            // with nothing before it are dropped, and a repeated key keeps its last value.
            if (equals > 0)
                groups[group][line.left(equals)] = line.mid(equals + 1);
        }
    }
    return groups;
}

// Flattens the menu into one list. A submenu follows its parent as a single string in parentheses:
// a parent A with children B and C, then D, gives "A", "(B C)", "D".
QStringList labels(const QJsonArray &items)
{
    QStringList out;
    for (const QJsonValue &v : items) {
        const QJsonObject o = v.toObject();
        out << o.value(QStringLiteral("label")).toString();
        if (o.contains(QStringLiteral("items")))
            out << QStringLiteral("(") + labels(o.value(QStringLiteral("items")).toArray()).join(QLatin1Char(' '))
                       + QStringLiteral(")");
    }
    return out;
}

} // namespace

TEST_F(FileManagerHooks, EachFileManagerGetsWhatItReads)
{
    struct Case
    {
        const char *program;
        QStringList files; // below the user's data folder, besides the icon
    };
    const QList<Case> cases = {
        {"nautilus", {"nautilus-python/extensions/norvo-folder-menu.py"}},
        {"caja", {"caja-python/extensions/norvo-folder-menu.py"}},
        {"nemo",
         {"nemo/actions/norvo-folder-menu-0-0.nemo_action", "nemo/actions/norvo-folder-menu-1-3.nemo_action",
          "nemo/actions/norvo-folder-menu-2-1.nemo_action", "nemo/actions/norvo-folder-menu-3-2.nemo_action"}},
        {"dolphin",
         {"kio/servicemenus/norvo-folder-menu-0.desktop", "kio/servicemenus/norvo-folder-menu-1.desktop",
          "kio/servicemenus/norvo-folder-menu-2.desktop"}},
        {"pcmanfm-qt",
         {"file-manager/actions/norvo-folder-menu.desktop", "file-manager/actions/norvo-folder-menu-0.desktop",
          "file-manager/actions/norvo-folder-menu-1.desktop", "file-manager/actions/norvo-folder-menu-2.desktop",
          "file-manager/actions/norvo-folder-menu-3.desktop"}},
        {"pcmanfm",
         {"file-manager/actions/norvo-folder-menu.desktop", "file-manager/actions/norvo-folder-menu-0.desktop",
          "file-manager/actions/norvo-folder-menu-1.desktop", "file-manager/actions/norvo-folder-menu-2.desktop",
          "file-manager/actions/norvo-folder-menu-3.desktop"}},
        {"thunar", {}},
    };
    // Plain single quotes are enough for this path; a path that itself holds a quote is tried in
    // the ThunarActions test below.
    const QString quotedCommand = QLatin1Char('\'') + command() + QLatin1Char('\'');
    for (const Case &c : cases) {
        SCOPED_TRACE(c.program);
        installFileManagers({QLatin1String(c.program)});
        // Each round starts from a clean home because the round before ended with an
        // unregistration, and the check after it proved that nothing remained.
        ASSERT_EQ(regsvr32(false).exitCode, 0);

        QStringList expected;
        for (const QString &f : c.files)
            expected << QStringLiteral(".local/share/") + f;
        expected << QStringLiteral(".local/share/norvo/folder-menu-icon.png")
                 << QStringLiteral(".local/share/norvo/folder-menu-hooks.json");
        // Added apart from c.files, whose paths are relative to the data folder; Thunar's file
        // lies below the config folder.
        if (QLatin1String(c.program) == QLatin1String("thunar"))
            expected << QStringLiteral(".config/Thunar/uca.xml");
        QStringList present;
        const QMap<QString, QByteArray> tree = snapshot(m_home);
        for (auto it = tree.begin(); it != tree.end(); ++it)
            if (!it.key().endsWith(QLatin1Char('/')))
                present << it.key();
        // The whole list is compared, so a file too many fails as well as one missing. Sorting
        // brings it into the order of the snapshot's keys.
        expected.sort();
        EXPECT_EQ(present, expected);
        EXPECT_TRUE(read(m_dataHome + QStringLiteral("/norvo/folder-menu-icon.png")).startsWith("\x89PNG\r\n"));

        for (const QString &f : c.files) {
            const QString path = m_dataHome + QLatin1Char('/') + f;
            SCOPED_TRACE(qPrintable(f));
            // Recognising a file by its content alone is what registering and unregistering fall
            // back on when the record is lost, so it has to hold for each format.
            EXPECT_TRUE(shellext::isSuiteHookFile(read(path)));
            if (f.endsWith(QLatin1String(".desktop"))) {
                expectValidDesktopFile(path);
                const QString content = QString::fromUtf8(read(path));
                // A file of Type=Menu may pass without a folder type; the other desktop files have
                // to name inode/directory under one of the two key spellings.
                EXPECT_TRUE(content.contains(QStringLiteral("MimeType=inode/directory;"))
                            || content.contains(QStringLiteral("MimeTypes=inode/directory;"))
                            || content.contains(QStringLiteral("Type=Menu")));
                if (f.startsWith(QLatin1String("kio/")))
                    EXPECT_TRUE(QFileInfo(path).isExecutable()); // Dolphin's rule for user service menus
            } else if (f.endsWith(QLatin1String(".nemo_action"))) {
                QString first;
                const auto groups = keyFile(read(path), &first);
                EXPECT_EQ(first, QStringLiteral("Nemo Action"));
                const auto action = groups.value(QStringLiteral("Nemo Action"));
                EXPECT_EQ(action.value(QStringLiteral("Selection")), QStringLiteral("None"));
                EXPECT_EQ(action.value(QStringLiteral("Extensions")), QStringLiteral("dir;"));
                EXPECT_FALSE(action.value(QStringLiteral("Name")).isEmpty());
                EXPECT_TRUE(
                    action.value(QStringLiteral("Exec")).startsWith(quotedCommand + QStringLiteral(" --invoke ")));
                EXPECT_TRUE(action.value(QStringLiteral("Exec")).endsWith(QStringLiteral(" %P")));
                // Nemo puts the folder in unquoted without it.
                EXPECT_EQ(action.value(QStringLiteral("Quote")), QStringLiteral("double"));
            } else if (f.endsWith(QLatin1String(".py"))) {
                const bool nautilus = QLatin1String(c.program) == QLatin1String("nautilus");
                const QJsonArray items = loadPythonExtension(path, nautilus ? "Nautilus" : "Caja");
                // The organiser is on (no settings) and the main program does not run.
                EXPECT_EQ(labels(items),
                          (QStringList{QStringLiteral("启用诺沃桌面"), QStringLiteral("打开诺沃搜索")}));
                for (const QJsonValue &item : items) {
                    // With no handler a click would do nothing, and with two it would run the
                    // command twice.
                    EXPECT_EQ(item.toObject().value(QStringLiteral("handlers")).toInt(), 1);
                    EXPECT_EQ(item.toObject().value(QStringLiteral("icon")).toString(),
                              m_dataHome + QStringLiteral("/norvo/folder-menu-icon.png"));
                }
            }
        }
        if (QLatin1String(c.program) == QLatin1String("thunar")) {
            QXmlStreamReader xml(read(m_configHome + QStringLiteral("/Thunar/uca.xml")));
            QStringList names, commands;
            int directories = 0;
            while (!xml.atEnd()) {
                if (xml.readNext() != QXmlStreamReader::StartElement)
                    continue;
                // readElementText() leaves the reader on the element's end tag, so the loop goes
                // on with the next sibling. Names and commands are gathered in document order.
                if (xml.name() == QLatin1String("name"))
                    names << xml.readElementText();
                else if (xml.name() == QLatin1String("command"))
                    commands << xml.readElementText();
                else if (xml.name() == QLatin1String("directories"))
                    ++directories;
            }
            // atEnd() is also true after a parse error, so the loop ends quietly on a broken file
            // and this check is what catches it.
            EXPECT_FALSE(xml.hasError()) << qPrintable(xml.errorString());
            // Four names, where the Python extensions showed two: an XML file cannot follow the
            // program's state, so it holds the entries of both states.
            EXPECT_EQ(names, (QStringList{QStringLiteral("启用诺沃桌面"), QStringLiteral("从此目录新建分区"),
                                          QStringLiteral("退出诺沃桌面"), QStringLiteral("打开诺沃搜索")}));
            EXPECT_EQ(directories, 4);
            for (const QString &line : commands)
                EXPECT_TRUE(line.startsWith(quotedCommand + QStringLiteral(" --invoke "))
                            && line.endsWith(QStringLiteral(" %f")))
                    << qPrintable(line);
        }

        ASSERT_EQ(regsvr32(true).exitCode, 0);
        // Compares folders as well as files. The folders made for the hooks have to go too, which
        // leaves the four named here.
        EXPECT_TRUE(snapshot(m_home).keys()
                    == (QStringList{QStringLiteral(".cache/"), QStringLiteral(".config/"),
                                    QStringLiteral(".local/"), QStringLiteral(".local/share/")}))
            << qPrintable(snapshot(m_home).keys().join(QLatin1Char(' ')));
    }
}

TEST_F(FileManagerHooks, RegisterThenUnregisterLeavesTheUsersFoldersAsTheyWere)
{
    // The user's own actions in the same places.
    const QByteArray userActions =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n<action>\n"
        "\t<icon>utilities-terminal</icon>\n\t<name>Open Terminal Here</name>\n"
        "\t<unique-id>1700000000000000-1</unique-id>\n"
        "\t<command>exo-open --working-directory %f --launch TerminalEmulator</command>\n"
        "\t<description>我的终端</description>\n\t<patterns>*</patterns>\n"
        "\t<startup-notify/>\n\t<directories/>\n</action>\n</actions>\n";
    ASSERT_TRUE(QDir().mkpath(m_configHome + QStringLiteral("/Thunar")));
    QFile uca(m_configHome + QStringLiteral("/Thunar/uca.xml"));
    ASSERT_TRUE(uca.open(QIODevice::WriteOnly));
    uca.write(userActions);
    uca.close();
    ASSERT_TRUE(QDir().mkpath(m_dataHome + QStringLiteral("/nemo/actions")));
    QFile mine(m_dataHome + QStringLiteral("/nemo/actions/mine.nemo_action"));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    // Lies in a folder the suite writes to as well, so unregistering has to clear its own files
    // there and keep both this file and the folder.
    mine.write("[Nemo Action]\nName=Mine\nExec=true\nSelection=None\nExtensions=dir;\n");
    mine.close();

    installFileManagers({QStringLiteral("nautilus"), QStringLiteral("nemo"), QStringLiteral("caja"),
                         QStringLiteral("dolphin"), QStringLiteral("thunar"), QStringLiteral("pcmanfm-qt"),
                         QStringLiteral("pcmanfm")});
    const QMap<QString, QByteArray> before = snapshot(m_home);
    ASSERT_EQ(regsvr32(false).exitCode, 0);
    // A loose lower bound that shows the registration did something, without which the comparison
    // after unregistering would prove nothing. The exact names are checked in the test above.
    EXPECT_GT(snapshot(m_home).size(), before.size() + 10);
    const QByteArray merged = read(m_configHome + QStringLiteral("/Thunar/uca.xml"));
    EXPECT_TRUE(merged.contains("<unique-id>1700000000000000-1</unique-id>"));
    // The user's one action and the suite's four. The closing bracket in the pattern keeps the
    // root element "<actions>" out of the count.
    EXPECT_EQ(merged.count("<action>"), 5);

    // Registering again (the start-up step does) replaces, never doubles.
    ASSERT_EQ(regsvr32(false).exitCode, 0);
    EXPECT_EQ(read(m_configHome + QStringLiteral("/Thunar/uca.xml")), merged);

    ASSERT_EQ(regsvr32(true).exitCode, 0);
    // Compares contents as well as names, so a uca.xml that came back with different white space
    // would fail here.
    EXPECT_EQ(snapshot(m_home), before);
    // Unregistering twice fails the second time (no handler key) and touches nothing.
    EXPECT_EQ(regsvr32(true).exitCode, 5);
    EXPECT_EQ(snapshot(m_home), before);
}

TEST_F(FileManagerHooks, ThunarActionsFileIsEditedWithoutLosingTheUsers)
{
    installFileManagers({QStringLiteral("thunar")});
    const QString path = m_configHome + QStringLiteral("/Thunar/uca.xml");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    // The file is closed when the lambda returns, so the text is on disk before regsvr32 reads it.
    // A failed ASSERT in here leaves the lambda, not the test.
    const auto writeUca = [&](const QByteArray &content) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    };

    // Not an actions file: left alone, byte for byte, on both ways.
    for (const QByteArray &broken : {QByteArray("<actions><action><name>half"), QByteArray("<other/>\n"),
                                     QByteArray("<actions>\xff\xfe</actions>"),
                                     QByteArray("<actions>\n</actions>\n<action><name>after</name>\n")}) {
        // In turn: cut off inside an element, a different root element, bytes that are not UTF-8,
        // and more content after the root has ended.
        SCOPED_TRACE(broken.constData());
        writeUca(broken);
        // Not one file manager got the menu: the call fails, though the
        // registration itself stands (unregistering below finds it).
        EXPECT_EQ(regsvr32(false).exitCode, 5);
        EXPECT_EQ(read(path), broken);
        EXPECT_EQ(regsvr32(true).exitCode, 0);
        EXPECT_EQ(read(path), broken);
    }

    // Thunar rewrote the file after its user added an action: the suite's
    // actions are found by their ids wherever they stand.
    writeUca("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n</actions>\n");
    ASSERT_EQ(regsvr32(false).exitCode, 0);
    QByteArray text = read(path);
    // Puts one action of the user before the suite's and, below, one after them, so that neither
    // the start nor the end of the list marks the suite's part.
    text.replace("<actions>\n",
                 "<actions>\n  <action><name>Mine first</name><unique-id>u-1</unique-id></action>\n");
    text.replace(
        "</actions>",
        "  <action>\n    <name>Mine last</name>\n    <unique-id>u-2</unique-id>\n  </action>\n</actions>");
    // Changes the indentation throughout, as another program's rewrite might; a removal that
    // searched for the exact text once inserted would then miss wherever that text held a tab.
    text.replace("\t", "    ");
    writeUca(text);
    ASSERT_EQ(regsvr32(true).exitCode, 0);
    // Nothing of the suite's actions may remain, blank lines included, while the user's two keep
    // their text and spacing.
    EXPECT_EQ(read(path), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n"
                                     "  <action><name>Mine first</name><unique-id>u-1</unique-id></action>\n"
                                     "  <action>\n    <name>Mine last</name>\n    <unique-id>u-2</unique-id>\n"
                                     "  </action>\n</actions>\n"));

    // Made for the suite alone: gone with its actions, and its folder too.
    QFile::remove(path);
    // rmdir() removes an empty folder and nothing else. The registration that follows therefore
    // has to make both the folder and the file.
    QDir().rmdir(QFileInfo(path).path());
    ASSERT_EQ(regsvr32(false).exitCode, 0);
    EXPECT_TRUE(QFileInfo::exists(path));
    ASSERT_EQ(regsvr32(true).exitCode, 0);
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(path).path()));
}

TEST_F(FileManagerHooks, FilesThatAreNotTheSuitesAreNeverOverwrittenOrRemoved)
{
    installFileManagers({QStringLiteral("caja"), QStringLiteral("nemo")});
    // A file of the same name that the suite did not write.
    const QString caja = m_dataHome + QStringLiteral("/caja-python/extensions/norvo-folder-menu.py");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(caja).path()));
    QFile other(caja);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("# the user's\n");
    other.close();
    // The exit code is not looked at, since this test is about the files; whether a refusal at one
    // file manager fails the call is tested separately below.
    regsvr32(false);
    EXPECT_EQ(read(caja), QByteArray("# the user's\n"));

    // A file the suite wrote and the user changed afterwards stays.
    const QString nemo = m_dataHome + QStringLiteral("/nemo/actions/norvo-folder-menu-3-2.nemo_action");
    QFile changed(nemo);
    // Appending leaves the suite's own text in place at the start, so the file still resembles one
    // of the suite's but no longer holds exactly what was written.
    ASSERT_TRUE(changed.open(QIODevice::Append));
    changed.write("Comment=mine now\n");
    changed.close();
    const QByteArray kept = read(nemo);
    ASSERT_EQ(regsvr32(true).exitCode, 0);
    EXPECT_EQ(read(nemo), kept);
    EXPECT_EQ(read(caja), QByteArray("# the user's\n"));
    // An unchanged sibling is removed in the same run, so the edited file stayed because of its
    // change and not because Nemo's files were skipped.
    EXPECT_FALSE(
        QFileInfo::exists(m_dataHome + QStringLiteral("/nemo/actions/norvo-folder-menu-1-3.nemo_action")));
    // The record goes even though one of the files it listed was left in place.
    EXPECT_FALSE(QFileInfo::exists(shellext::fileManagerHooksRecordPath()));
}

TEST_F(FileManagerHooks, TheSuitesFilesAreKnownByWhatTheyHoldWhenTheRecordIsLost)
{
    installFileManagers({QStringLiteral("nautilus"), QStringLiteral("nemo"), QStringLiteral("caja"),
                         QStringLiteral("dolphin"), QStringLiteral("thunar"), QStringLiteral("pcmanfm-qt"),
                         QStringLiteral("pcmanfm")});
    // Lists files and leaves folders out, so this test does not judge empty folders that stay
    // behind.
    const auto files = [this] {
        QStringList names;
        const QMap<QString, QByteArray> tree = snapshot(m_home);
        for (auto it = tree.begin(); it != tree.end(); ++it)
            if (!it.key().endsWith(QLatin1Char('/')))
                names << it.key();
        return names;
    };
    const QString record = shellext::fileManagerHooksRecordPath();
    const QStringList before = files();
    struct Case
    {
        const char *what;
        // A null array and an empty one are different here: "" gives a record of zero bytes,
        // QByteArray() no record at all.
        QByteArray record; // null: the record is deleted
    } cases[] = {
        {"cut off", "{\"files\": [{\"path\""},
        {"empty", ""},
        {"no object", "[1, 2]"},
        {"deleted", QByteArray()},
    };
    const auto damageRecord = [&record](const QByteArray &content) {
        // Removing first covers the "deleted" case in full; for the others the file is then
        // written anew with the damaged text.
        QFile::remove(record);
        QFile damaged(record);
        // isNull() and not isEmpty(), because isEmpty() is true for both and would turn the
        // "empty" case into a second "deleted" one.
        if (!content.isNull())
            ASSERT_TRUE(damaged.open(QIODevice::WriteOnly) && damaged.write(content) == content.size());
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(regsvr32(false).exitCode, 0);
        const QStringList registered = files();
        const QByteArray thunar = read(m_configHome + QStringLiteral("/Thunar/uca.xml"));
        damageRecord(c.record);
        // The next registration takes its earlier files for its own.
        ASSERT_EQ(regsvr32(false).exitCode, 0);
        EXPECT_EQ(files(), registered);
        EXPECT_EQ(read(m_configHome + QStringLiteral("/Thunar/uca.xml")), thunar) << "the actions not twice";
        // By the lists in EachFileManagerGetsWhatItReads: 1 for Nautilus, 1 for Caja, 4 for Nemo,
        // 3 for Dolphin, 5 shared by the two PCManFMs, plus the icon, the record and uca.xml make
        // 17 new files, so 15 are recorded.
        EXPECT_EQ(QJsonDocument::fromJson(read(record)).object().value(QStringLiteral("files")).toArray().size(),
                  registered.size() - before.size() - 2); // all but uca.xml and the record itself
        // So does an unregistration that finds the record damaged.
        damageRecord(c.record);
        // The record was damaged a second time just above, because the registration in between had
        // written a good one.
        ASSERT_EQ(regsvr32(true).exitCode, 0);
        QStringList left = files();
        // With the record gone, nothing tells that uca.xml was created for the suite, so it stays
        // behind. removeOne() takes it out of the list before the comparison.
        left.removeOne(QStringLiteral(".config/Thunar/uca.xml")); // made for the suite, now without its actions
        EXPECT_EQ(left, before);
        // Deleted by hand so that the next case starts from the same files as this one.
        QFile::remove(m_configHome + QStringLiteral("/Thunar/uca.xml"));
    }
}

TEST_F(FileManagerHooks, RegisteringFailsWhenNoFileManagerGetsTheMenu)
{
    installFileManagers({QStringLiteral("caja")});
    const QString caja = m_dataHome + QStringLiteral("/caja-python/extensions/norvo-folder-menu.py");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(caja).path()));
    QFile other(caja);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("# the user's\n");
    other.close();
    // Caja is the one file manager installed and its place is taken by the user's file, so no menu
    // was put anywhere and the call reports failure.
    EXPECT_EQ(regsvr32(false).exitCode, 5);
    EXPECT_EQ(read(caja), QByteArray("# the user's\n"));
    // The registration itself stands, and goes.
    EXPECT_EQ(regsvr32(true).exitCode, 0);
    EXPECT_EQ(read(caja), QByteArray("# the user's\n"));

    // One file manager of two is enough.
    installFileManagers({QStringLiteral("caja"), QStringLiteral("nemo")});
    // Caja is still refused because the user's file is still there; Nemo's success is enough for
    // the call to succeed.
    EXPECT_EQ(regsvr32(false).exitCode, 0);
    EXPECT_EQ(regsvr32(true).exitCode, 0);
}

TEST_F(FileManagerHooks, TheCommandListsAndRunsTheRegisteredMenu)
{
    installFileManagers({});
    // Having no file manager at all is no failure, unlike having one that could not be given the
    // menu. The handler is registered either way, which is what the command needs.
    ASSERT_EQ(regsvr32(false).exitCode, 0);
    struct Case
    {
        const char *what;
        QStringList arguments;
        // 0 means done or shown, 1 that the arguments or the folder cannot be used, 5 that the
        // entry is not shown or the handler refused it.
        int exitCode;
        // Left empty where the output does not matter; it is then not compared, so an empty value
        // does not demand silence.
        QByteArray out;
    };
    const QList<Case> cases = {
        {"list",
         {QStringLiteral("--list"), m_folder},
         0,
         QStringLiteral(
             "[{\"clsid\":\"{97D8132B-D360-47C9-94D3-FB1FF1E67856}\",\"command\":0,\"text\":\"启用诺沃桌面\"},"
             "{\"clsid\":\"{97D8132B-D360-47C9-94D3-FB1FF1E67856}\",\"command\":2,\"text\":\"打开诺沃搜索\"}]\n")
             .toUtf8()},
        {"a file: URI",
         {QStringLiteral("--list"), QUrl::fromLocalFile(m_folder).toString(QUrl::FullyEncoded)},
         0,
         {}},
        {"shows an entry of this state", {QStringLiteral("--shows"), QStringLiteral("0")}, 0, "true\n"},
        {"not one of another", {QStringLiteral("--shows"), QStringLiteral("3"), m_folder}, 5, "false\n"},
        {"another handler",
         {QStringLiteral("--clsid"), QStringLiteral("{00000000-0000-0000-0000-000000000001}"),
          QStringLiteral("--shows"), QStringLiteral("0")},
         5,
         "false\n"},
        {"a relative folder", {QStringLiteral("--list"), QStringLiteral("My Files")}, 1, {}},
        {"a missing folder",
         {QStringLiteral("--invoke"), QStringLiteral("3"), m_folder + QStringLiteral("/none")},
         1,
         {}},
        {"a remote URI", {QStringLiteral("--list"), QStringLiteral("sftp://host/tmp")}, 1, {}},
        {"no folder to run in", {QStringLiteral("--invoke"), QStringLiteral("3")}, 1, {}},
        {"an offset the handler refuses", {QStringLiteral("--invoke"), QStringLiteral("4"), m_folder}, 5, {}},
        {"no mode", {m_folder}, 1, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Runs with the main program stopped, so the table describes the menu of that state:
        // commands 0 and 2 are shown and 3 is not.
        const RunResult result = run(command(), c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err.toStdString();
        if (!c.out.isEmpty())
            EXPECT_EQ(result.out, c.out);
    }

    // With the organiser's program running the menu is the organiser's.
    QFile::remove(m_sandbox.installPath() + QStringLiteral("/norvo"));
    // QFile::copy() does not overwrite, hence the removal before it. The copy gives a process that
    // runs from the main program's own path and does nothing but wait.
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), m_sandbox.installPath() + QStringLiteral("/norvo")));
    QProcess mainProgram;
    // The 60 seconds are an upper bound on its life; it is killed below, or by QProcess's
    // destructor if an assertion ends the test early.
    mainProgram.start(m_sandbox.installPath() + QStringLiteral("/norvo"), {QStringLiteral("60")});
    ASSERT_TRUE(mainProgram.waitForStarted(5000));
    const RunResult listed = run(command(), {QStringLiteral("--list"), m_folder});
    const QJsonArray items = QJsonDocument::fromJson(listed.out).array();
    ASSERT_EQ(items.size(), 2) << listed.out.toStdString();
    EXPECT_EQ(items.at(0).toObject().value(QStringLiteral("text")).toString(), QStringLiteral("诺沃桌面"));
    EXPECT_EQ(items.at(0).toObject().value(QStringLiteral("items")).toArray().size(), 2);
    // The reverse of the table above: entry 3 is now shown and entry 0 is not, so the answer
    // follows the running program and not the registration.
    EXPECT_EQ(run(command(), {QStringLiteral("--shows"), QStringLiteral("3")}).exitCode, 0);
    EXPECT_EQ(run(command(), {QStringLiteral("--shows"), QStringLiteral("0")}).exitCode, 5);
    mainProgram.kill();
    mainProgram.waitForFinished(5000);
}

TEST_F(FileManagerHooks, ChoosingAnEntryInAFileManagerReachesTheRunningProgram)
{
    installFileManagers({QStringLiteral("nautilus")});
    ASSERT_EQ(regsvr32(false).exitCode, 0);
    // Has to go before the copy below, which would fail on an existing file.
    QFile::remove(m_sandbox.installPath() + QStringLiteral("/norvo"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), m_sandbox.installPath() + QStringLiteral("/norvo")));
    QProcess mainProgram;
    mainProgram.start(m_sandbox.installPath() + QStringLiteral("/norvo"), {QStringLiteral("60")});
    ASSERT_TRUE(mainProgram.waitForStarted(5000));
    // Takes the server's place under the name the handler sends to. isClient() has to be false: if
    // another process held the name, the messages would go there and the test would wait in vain.
    QtLocalPeer server(nullptr, QStringLiteral("NorvoClient"));
    ASSERT_FALSE(server.isClient()) << qPrintable(server.errorString());
    // Connected before anything is invoked, since a message that arrives while run() processes
    // events would otherwise be missed.
    QSignalSpy received(&server, &QtLocalPeer::messageReceived);

    const QJsonArray items =
        loadPythonExtension(m_dataHome + QStringLiteral("/nautilus-python/extensions/norvo-folder-menu.py"),
                            "Nautilus", QStringLiteral("从此目录新建分区"));
    // The chosen entry sits inside the submenu, so this also shows that a nested item can be
    // activated.
    EXPECT_EQ(labels(items),
              (QStringList{QStringLiteral("诺沃桌面"), QStringLiteral("(从此目录新建分区 退出诺沃桌面)"),
                           QStringLiteral("打开诺沃搜索")}));
    // The folder arrives as one piece, quotes, blanks and "$HOME" as they are.
    ASSERT_TRUE(received.count() > 0 || received.wait(10000));
    EXPECT_EQ(received.at(0).at(0).toString(), QStringLiteral("NewCustomCard=") + m_folder);

    // The static formats call the command the same way.
    received.clear();
    // Calls the command directly with the folder as a single argument, without a shell, so the
    // same message has to come out as from the Python extension.
    const RunResult invoked = run(command(), {QStringLiteral("--invoke"), QStringLiteral("3"), m_folder});
    EXPECT_EQ(invoked.exitCode, 0) << invoked.err.toStdString();
    // The message may already have come in while run() was processing events. wait() returns for a
    // signal emitted after it was called, so asking it alone could time out; the count is looked
    // at first.
    ASSERT_TRUE(received.count() > 0 || received.wait(10000));
    EXPECT_EQ(received.at(0).at(0).toString(), QStringLiteral("NewCustomCard=") + m_folder);
    mainProgram.kill();
    mainProgram.waitForFinished(5000);
}

TEST(ThunarActions, AddingAndRemovingRestoresTheFile)
{
    // A blank and an apostrophe in the path: the first needs quotes in the command line, the
    // second breaks simple single quotes.
    const shellext::HookCommand command{QStringLiteral("/opt/My Suite/it's/NorvoFolderMenu"),
                                        QStringLiteral("/x/icon.png")};
    QStringList ids;
    const QByteArray actions = shellext::thunarActions(command, &ids);
    EXPECT_EQ(ids.size(), 4);
    // Inside single quotes a shell has no escape, so the quote is closed, a backslashed one added
    // and the quoting reopened: it's becomes 'it'\''s'.
    EXPECT_TRUE(actions.contains("<command>'/opt/My Suite/it'\\''s/NorvoFolderMenu' --invoke 3 %f</command>"));
    // A file that does not exist yet, one without actions, one with an escaped character that must
    // not be rewritten, and one with a leading comment and no final line break. The last also
    // holds an id that begins like the suite's but is not among ids, so removal has to compare
    // whole ids.
    const QList<QByteArray> files = {
        QByteArray(),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n</actions>\n",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n<action><name>a &amp; b</name>"
        "<unique-id>x</unique-id></action>\n</actions>\n",
        "<!-- mine -->\n<actions>\n\t<action><unique-id>norvo-folder-menu-9</unique-id></action>\n</actions>",
    };
    for (const QByteArray &file : files) {
        SCOPED_TRACE(file.constData());
        QByteArray added, removed;
        QString error;
        ASSERT_TRUE(shellext::addThunarActions(file, actions, &added, &error)) << qPrintable(error);
        // The block has to go in as one unchanged piece, whatever the file around it looks like.
        EXPECT_TRUE(added.contains(actions));
        ASSERT_TRUE(shellext::removeThunarActions(added, ids, &removed, &error)) << qPrintable(error);
        // Empty input cannot come back as empty, because adding had to create the surrounding
        // document; what remains is that document without actions. The other inputs return byte
        // for byte.
        EXPECT_EQ(removed, file.isEmpty() ? shellext::emptyThunarActionsFile() : file);
    }
}
