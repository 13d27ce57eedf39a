// The suite as a user meets it, with the real programs of this build: it is
// installed with "cmake --install" into a prefix the user may write (the
// programs in <prefix>/lib/norvo, what they write in the user's XDG
// folders), the main program's first start records it and its update check
// fetches an update from the local API host (a changed search program and a
// new version of the shell extension), the real updater installs it, is
// killed in the middle of its install step three times and every
// interrupted install is made whole again at the next start of the main
// program or the updater, every program of the updated install starts, and
// the uninstaller removes the suite; what is left is listed.

#include "tests/account/UpdateServer.h"
#include "tests/setup/uninstaller/UninstallerFixture.h"

#include "core/InstallRecord.h"
#include "core/QStaticManager.h"
#include "core/QtLocalPeer.h"
#include "core/UpdateJournal.h"
#include "tests/support/ProgramSandbox.h"

#include "platform/base/userfolders.h"
#include "platform/dataprotection.h"
#include "platform/duilib/UIButton.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QProcess>
#include <QSignalSpy>

using platform::Registry;
using platform::RegistryHive;

namespace {

const char kWindowTitle[] = "诺沃宝盒更新程序";
const char kClassKey[] = "CLSID\\{97D8132B-D360-47C9-94D3-FB1FF1E67856}\\InProcServer32";

struct FileState
{
    QByteArray md5;
    QFile::Permissions mode;
    bool operator==(const FileState &o) const { return md5 == o.md5 && mode == o.mode; }
};

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray md5Hex(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

// Every file of the program folder: the programs write nothing there, only
// an update does; the delete lists, which an update may extend, are left out.
QMap<QString, FileState> snapshot(const QString &install)
{
    QMap<QString, FileState> files;
    QDirIterator it(install, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(install).relativeFilePath(path);
        if (name == InstallRecord::InternalListName() || name == InstallRecord::ExternalListName())
            continue;
        files.insert(name, {md5Hex(readAll(path)), QFile::permissions(path)});
    }
    return files;
}

QString describe(const QMap<QString, FileState> &files)
{
    QStringList lines;
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        lines << QStringLiteral("%1 %2 %3").arg(it.key(), QString::fromLatin1(it->md5)).arg(int(it->mode), 0, 16);
    return lines.join(QLatin1Char('\n'));
}

bool waitUntil(const std::function<bool()> &done, int timeoutMs = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

class InstalledSuite : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.isValid());
        m_root = QFileInfo(m_server.dir().path()).absolutePath();
        m_home = m_root + QStringLiteral("/home");
        m_runtime = m_root + QStringLiteral("/run");
        QDir().mkpath(m_home + QStringLiteral("/Desktop"));
        QDir().mkpath(m_runtime);
        QDir().mkpath(m_root + QStringLiteral("/tmp"));
        QFile::setPermissions(m_runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_server.dir().writeFile(m_home + QStringLiteral("/.config/user-dirs.dirs"),
                                 "XDG_DESKTOP_DIR=\"" + m_home.toUtf8() + "/Desktop\"\n");
        // This process finds the programs' windows in the same private
        // runtime folder as they publish them.
        // The installed layout: no single folder for everything; the
        // user's folders are the sandbox's (the XDG folders below HOME).
        for (const char *name : {"HOME", "XDG_RUNTIME_DIR", "TMPDIR", "XDG_STATE_HOME", "NORVO_INSTALL_DIR"})
            m_saved.append({name, qgetenv(name)});
        qputenv("HOME", QFile::encodeName(m_home));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime));
        qputenv("TMPDIR", QFile::encodeName(m_root + QStringLiteral("/tmp")));
        qputenv("XDG_STATE_HOME", QFile::encodeName(m_home + QStringLiteral("/.local/state")));
        for (platform::BaseFolder base : {platform::BaseFolder::ConfigHome, platform::BaseFolder::CacheHome,
                                          platform::BaseFolder::DataHome, platform::BaseFolder::StateHome})
            ASSERT_TRUE(platform::baseFolder(base).startsWith(m_home + QLatin1Char('/'))) << int(base);
        qunsetenv("NORVO_INSTALL_DIR");
        // The programs (and the uninstaller in this process) reach the
        // local API host through the user's settings.
        const QString settings =
            platform::suitePath(platform::SuiteFolder::Config, QStringLiteral("settings.ini"));
        ASSERT_TRUE(
            m_server.dir().writeFile(settings, m_server.dir().readFile(QStringLiteral("config/settings.ini"))));
        m_userSettings = settings;
        QStaticManager::instance()->reloadServerSettings();
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        platform::setSecretServiceAllowed(false);
    }

    void TearDown() override
    {
        testsupport::endProcesses(m_started);
        for (const auto &saved : qAsConst(m_saved)) {
            if (saved.second.isNull())
                qunsetenv(saved.first);
            else
                qputenv(saved.first, saved.second);
        }
        if (!m_userSettings.isEmpty())
            QFile::remove(m_userSettings);
        QStaticManager::instance()->reloadServerSettings();
    }

    QString install() const { return m_install; }
    QString path(const QString &name) const { return m_install + QLatin1Char('/') + name; }
    // What the main program downloads and the updater reads, in the user's cache.
    QString updateTemp(const QString &name) const
    {
        return platform::suitePath(platform::SuiteFolder::Cache, QStringLiteral("update_temp/") + name);
    }
    QByteArray updaterLog() const
    {
        return readAll(platform::suitePath(platform::SuiteFolder::State, QStringLiteral("updater.log")));
    }

    int run(const QString &program, const QStringList &arguments, const QProcessEnvironment &env,
            int timeoutMs = 120000)
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(program, arguments);
        if (!p.waitForStarted(10000) || !p.waitForFinished(timeoutMs))
            return -1;
        return p.exitStatus() == QProcess::CrashExit ? 1000 + p.exitCode() : p.exitCode();
    }

    // Starts a program of the install; it counts as running once it has
    // published its window (or its instance channel) in the runtime folder
    // and not ended.
    QProcess *startProgram(const QString &name, const QStringList &arguments = {})
    {
        auto *p = new QProcess;
        m_started.append(p);
        p->setProcessEnvironment(m_env);
        p->setStandardOutputFile(QProcess::nullDevice());
        p->setStandardErrorFile(QProcess::nullDevice());
        p->start(path(name), arguments);
        EXPECT_TRUE(p->waitForStarted(10000)) << qPrintable(name) << ": " << qPrintable(p->errorString());
        return p;
    }
    // `channel`: the app id of the program's single-instance channel, else
    // the program is seen by its published window.
    void expectRuns(const QString &name, const QString &channel = QString())
    {
        SCOPED_TRACE(qPrintable(name));
        // A channel left by a program that was ended earlier in the test.
        const QString socket =
            channel.isEmpty() ? QString() : m_runtime + QLatin1Char('/') + QtLocalPeer::pipeName(channel);
        if (!socket.isEmpty())
            QFile::remove(socket);
        QProcess *p = startProgram(name);
        const QString window = m_runtime + QStringLiteral("/norvo-windows/") + name + QLatin1Char('.')
                               + QString::number(p->processId());
        EXPECT_TRUE(waitUntil([&] {
            return p->state() != QProcess::Running || QFileInfo::exists(channel.isEmpty() ? window : socket);
        }));
        EXPECT_EQ(p->state(), QProcess::Running) << "exit code " << p->exitCode();
        testsupport::endProcesses(m_started);
    }

    // The installed main program's own update check, shortly after its
    // start: it compares the files of its program folder with the
    // description and downloads what differs into the user's cache.
    void download()
    {
        QProcess *norvo = startProgram(QStringLiteral("norvo"));
        const bool downloaded = waitUntil(
            [&] {
                return norvo->state() != QProcess::Running
                       || (QFileInfo::exists(updateTemp(QStringLiteral("updateconfig.xml")))
                           && md5Hex(readAll(updateTemp(QStringLiteral("norvoSearch")))) == m_searchMd5
                           && md5Hex(readAll(updateTemp(QStringLiteral("NorvoMenuShellExtension_1.5.so"))))
                                  == m_extensionMd5);
            },
            60000);
        EXPECT_TRUE(downloaded);
        EXPECT_EQ(norvo->state(), QProcess::Running) << "exit code " << norvo->exitCode();
        testsupport::endProcesses(m_started);
    }

    // The real updater, as the main program starts it.
    QProcess *startUpdater(int killAfterMoves)
    {
        QProcessEnvironment env = m_env;
        if (killAfterMoves > 0)
            env.insert(QStringLiteral("NORVO_UPDATER_KILL_AFTER_MOVES"), QString::number(killAfterMoves));
        auto *p = new QProcess;
        m_started.append(p);
        p->setProcessEnvironment(env);
        p->setStandardOutputFile(QProcess::nullDevice());
        p->setStandardErrorFile(QProcess::nullDevice());
        p->start(path(QStringLiteral("updater")),
                 {QStringLiteral("/replace"), QStringLiteral("/config"),
                  updateTemp(QStringLiteral("updateconfig.xml")), QStringLiteral("3.07.009")});
        EXPECT_TRUE(p->waitForStarted(10000));
        return p;
    }

    // A kill in the install step leaves the install mixed, with its journal.
    void killedUpdate(int killAfterMoves)
    {
        SCOPED_TRACE(testing::Message() << "killed after " << killAfterMoves << " moves");
        download();
        QProcess *updater = startUpdater(killAfterMoves);
        ASSERT_TRUE(updater->waitForFinished(60000));
        EXPECT_EQ(updater->exitStatus(), QProcess::CrashExit);
        EXPECT_TRUE(QFileInfo::exists(updatejournal::journalPath(m_install)));
        testsupport::endProcesses(m_started);
    }

    // The journal is gone and its lock given up.
    bool recovered() const
    {
        return !QFileInfo::exists(updatejournal::journalPath(m_install))
               && !QFileInfo::exists(updatejournal::lockPath(m_install));
    }

    // The next start of the main program makes the install whole.
    void recoveredByTheMainProgram(const QMap<QString, FileState> &expected)
    {
        QProcess *norvo = startProgram(QStringLiteral("norvo"));
        EXPECT_TRUE(waitUntil([&] { return recovered(); }));
        testsupport::endProcesses(m_started);
        EXPECT_EQ(describe(snapshot(m_install)), describe(expected));
        Q_UNUSED(norvo);
    }

    UpdateServer m_server;
    QString m_root;
    QString m_home;
    QString m_runtime;
    QString m_install;
    QString m_userSettings;
    QByteArray m_searchMd5;
    QByteArray m_extensionMd5;
    QProcessEnvironment m_env;
    QList<QProcess *> m_started;
    QList<QPair<const char *, QByteArray>> m_saved;
};

} // namespace

TEST_F(InstalledSuite, InstallUpdateThroughKillsRunEverythingAndUninstall)
{
    // Install into a prefix the user may write: the programs go to the
    // program folder below it, nothing is recorded for a user yet.
    const QString prefix = m_server.dir().path();
    ASSERT_EQ(
        run(QStringLiteral(NORVO_CMAKE),
            {QStringLiteral("--install"), QStringLiteral(NORVO_BUILD_DIR), QStringLiteral("--prefix"), prefix},
            m_env),
        0);
    m_install = prefix + QStringLiteral("/" NORVO_PROGRAM_DIR);
    ASSERT_TRUE(platform::programFolderUpdatable(m_install));
    ASSERT_TRUE(QFileInfo(prefix + QStringLiteral("/bin/norvo")).isSymLink());
    ASSERT_TRUE(QFileInfo(prefix + QStringLiteral("/share/applications/norvo.desktop")).isFile());
    ASSERT_TRUE(QFileInfo(prefix + QStringLiteral("/share/doc/norvo/copyright")).isFile());
    EXPECT_TRUE(Registry::stringValue(RegistryHive::LocalMachine, InstallRecord::UninstallEntryKey(),
                                      QStringLiteral("UninstallString"))
                    .isEmpty());
    // The main program started here builds no search index behind the test's back.
    {
        QFile settings(m_userSettings);
        ASSERT_TRUE(settings.open(QIODevice::Append));
        settings.write("\n[Generals]\nAutoInitSearchIndex=false\n");
    }
    const QMap<QString, FileState> before = snapshot(m_install);
    for (const char *program : {"norvo", "norvoSearch", "updater", "Uninstall", "regsvr32"})
        ASSERT_TRUE(QFileInfo(path(QString::fromLatin1(program))).isExecutable()) << program;
    ASSERT_TRUE(before.contains(QStringLiteral("NorvoMenuShellExtension_1.4.so")));

    // The update: a changed search program and the next extension version.
    const QByteArray search = readAll(path(QStringLiteral("norvoSearch"))) + "\nupdate 3.08.001\n";
    const QByteArray extension =
        readAll(path(QStringLiteral("NorvoMenuShellExtension_1.4.so"))) + "\nversion 1.5\n";
    m_searchMd5 = md5Hex(search);
    m_extensionMd5 = md5Hex(extension);
    m_server.serve("norvoSearch", {search});
    m_server.serve("NorvoMenuShellExtension_1.5.so", {extension});
    auto fileXml = [&](const QByteArray &name, const QByteArray &bytes) -> QByteArray {
        return "<file><url>" + m_server.url(QStringLiteral("/files/") + QString::fromUtf8(name)).toUtf8()
               + "</url><name>" + name + "</name><md5>" + md5Hex(bytes) + "</md5><size>"
               + QByteArray::number(bytes.size()) + "</size></file>";
    };
    m_server.setDescription(
        QByteArray()
        + "<?xml version=\"1.0\" encoding=\"utf-8\"?><config><appid>norvo</appid><version>3.08.001</version>"
          "<updater><name>updater</name><md5>"
        + md5Hex(readAll(path(QStringLiteral("updater")))) + "</md5><url>"
        + m_server.url(QStringLiteral("/files/updater")).toUtf8()
        + "</url></updater><lastchanges><version ver=\"3.08.001\">版本:3.08.001 [2026-12-19]\n更快的搜索"
          "</version></lastchanges>"
        + fileXml("norvoSearch", search) + fileXml("NorvoMenuShellExtension_1.5.so", extension) + "</config>");

    // Killed after the first backup, after the first file is in place, and
    // after the last move before the install was committed. The first and
    // the last are made whole by the main program, the second by the next
    // updater (which then finds no description and is closed).
    killedUpdate(1);
    // The first start recorded the install for this user: the uninstall
    // entry names the uninstaller of the program folder the main program
    // runs from (and its update check compared with), and the desktop has
    // its shortcut.
    EXPECT_EQ(Registry::stringValue(RegistryHive::LocalMachine, InstallRecord::UninstallEntryKey(),
                                    QStringLiteral("UninstallString")),
              path(InstallRecord::UninstallerName()));
    EXPECT_EQ(
        Registry::stringValue(RegistryHive::CurrentUser, InstallRecord::UserKey(), QStringLiteral("AppPath")),
        m_install);
    EXPECT_TRUE(
        QFileInfo::exists(InstallRecord::DesktopShortcut(QStaticManager::instance()->productTitle(false))));
    recoveredByTheMainProgram(before);
    killedUpdate(2);
    EXPECT_NE(describe(snapshot(m_install)), describe(before)); // mixed until the next start
    {
        QProcess *next = startUpdater(0);
        EXPECT_TRUE(waitUntil([&] { return recovered(); }));
        EXPECT_TRUE(waitUntil(
            [&] { return PostQuitToWindow(QStringLiteral("NorvoUpdater"), QString::fromUtf8(kWindowTitle)); }));
        EXPECT_TRUE(next->waitForFinished(30000));
        testsupport::endProcesses(m_started);
        EXPECT_TRUE(updaterLog().contains("rolled back an interrupted install"));
        EXPECT_EQ(describe(snapshot(m_install)), describe(before));
    }
    killedUpdate(3);
    recoveredByTheMainProgram(before);

    // The whole update, with the folder menu on (the update registers the
    // new library only then).
    ASSERT_EQ(run(path(QStringLiteral("regsvr32")),
                  {QStringLiteral("/s"), path(QStringLiteral("NorvoMenuShellExtension_1.4.so"))}, m_env, 30000),
              0);
    download();
    QProcess *updater = startUpdater(0);
    ASSERT_TRUE(waitUntil([&] {
        return updater->state() != QProcess::Running
               || (!QFileInfo::exists(updatejournal::journalPath(m_install))
                   && md5Hex(readAll(path(QStringLiteral("norvoSearch")))) == md5Hex(search)
                   && Registry::stringValue(RegistryHive::ClassesRoot, QString::fromLatin1(kClassKey), QString())
                          .endsWith(QStringLiteral("NorvoMenuShellExtension_1.5.so")));
    })) << "journal "
        << QFileInfo::exists(updatejournal::journalPath(m_install)) << ", registered "
        << qPrintable(Registry::stringValue(RegistryHive::ClassesRoot, QString::fromLatin1(kClassKey), QString()))
        << ", log:\n"
        << updaterLog().constData();
    ASSERT_EQ(updater->state(), QProcess::Running) << "the updater ended before its finished page";
    ASSERT_TRUE(PostQuitToWindow(QStringLiteral("NorvoUpdater"), QString::fromUtf8(kWindowTitle)));
    ASSERT_TRUE(updater->waitForFinished(30000));
    testsupport::endProcesses(m_started);
    // One line end per line, also after the arguments the updater logs.
    const QByteArray log = updaterLog();
    EXPECT_TRUE(log.contains(": arg1: /replace\n")) << log.constData();
    EXPECT_FALSE(log.contains('\r'));
    EXPECT_FALSE(log.contains("\n\n"));

    // Old files keep their modes, the new library is executable, nothing
    // of the install step is left over.
    QMap<QString, FileState> after = before;
    after[QStringLiteral("norvoSearch")].md5 = md5Hex(search);
    after[QStringLiteral("NorvoMenuShellExtension_1.5.so")] = {md5Hex(extension),
                                                               before.value(QStringLiteral("norvo")).mode};
    EXPECT_EQ(describe(snapshot(m_install)), describe(after));
    EXPECT_TRUE(readAll(path(QStringLiteral("Uninstall.xml"))).contains("NorvoMenuShellExtension_1.5.so"));

    // Every program of the updated install starts; the new extension loads.
    expectRuns(QStringLiteral("norvo"), QStringLiteral("NorvoClient"));
    expectRuns(QStringLiteral("norvoSearch"), QStringLiteral("NorvoSearch"));
    expectRuns(QStringLiteral("Uninstall"));
    EXPECT_EQ(run(path(QStringLiteral("regsvr32")),
                  {QStringLiteral("/s"), path(QStringLiteral("NorvoMenuShellExtension_1.5.so"))}, m_env, 30000),
              0);

    // The account's sealing key, as a login leaves it.
    QByteArray sealed;
    ASSERT_TRUE(platform::protectForCurrentUser("token", &sealed));

    // Uninstall, as the user goes through its pages.
    {
        SkinScope skin(SetupProgram::Uninstaller);
        UninstallerOptions options;
        options.uninstallerPath = path(QStringLiteral("Uninstall"));
        QPointer<CWndMain> w = new CWndMain(options);
        w->Create(nullptr, QStringLiteral("诺沃宝盒卸载程序"), DuiLib::WS_VISIBLE | DuiLib::WS_OVERLAPPEDWINDOW, 0,
                  QRect(0, 0, 500, 400));
        settle();
        auto click = [&](const char *name) {
            for (DuiLib::CControlUI *c : w->PaintManager().FindControlsByClass(QStringLiteral("ButtonUI"))) {
                auto *b = static_cast<DuiLib::CButtonUI *>(c);
                if (b->GetName() == QLatin1String(name) && b->IsVisible() && b->IsEnabled()) {
                    b->Activate();
                    return;
                }
            }
            ADD_FAILURE() << "no button " << name;
        };
        click("btn_uninstall_1");
        settle();
        click("btn_uninstall_2");
        ASSERT_TRUE(runUntil([&] { return w && w->Tab()->GetCurSel() == 3; }));
        EXPECT_TRUE(UninstallWorker::Finish(10000));
        delete w.data();
        drainQuitRequests();
    }

    // What is left: the uninstaller's own file (it removes itself once it
    // has ended), nothing else below the prefix (links, menu entries,
    // icons, documentation go), nothing in the registry, the menu, the
    // desktop or the user's suite folders (settings, cache, data, logs);
    // only what this test made itself: the server settings in the sandbox
    // and the user's folder names.
    // (The runtime and temporary folders are the system's to clear.)
    QStringList left;
    for (const QString &folder : {prefix, m_home, Registry::rootPath()}) {
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            if (!it.fileInfo().isDir() || it.fileInfo().isSymLink())
                left << QDir(m_root).relativeFilePath(it.filePath());
        }
    }
    left.sort();
    const QString prefixName = QDir(m_root).relativeFilePath(prefix);
    const QString installName = QDir(m_root).relativeFilePath(m_install);
    const QString homeName = QDir(m_root).relativeFilePath(m_home);
    EXPECT_EQ(left, (QStringList{homeName + QStringLiteral("/.config/user-dirs.dirs"),
                                 prefixName + QStringLiteral("/config/server.pem"),
                                 prefixName + QStringLiteral("/config/settings.ini"),
                                 installName + QStringLiteral("/Uninstall")}))
        << qPrintable(left.join(QLatin1Char('\n')));
    // The suite's own folders below the prefix go once empty; the shared
    // ones (bin/, share/applications) stay.
    EXPECT_FALSE(QFileInfo::exists(prefix + QStringLiteral("/share/doc/norvo")));
    EXPECT_TRUE(QFileInfo(prefix + QStringLiteral("/share/applications")).isDir());
    EXPECT_FALSE(QFileInfo::exists(Registry::rootPath()));
    // Folders the user owns apart from the suite stay.
    EXPECT_TRUE(QFileInfo(m_home + QStringLiteral("/Desktop")).isDir());
}
