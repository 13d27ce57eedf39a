/*
 * Builds a disposable installation for the uninstaller tests and gives them the means to watch it
 * go. Constructing an UninstallRoot prepares the desktop folder; install() then fills the install
 * folder, writes the record and registers the extension, and a test that wants no complete
 * installation leaves that call out. The tests start a SurveyServer before handing it to
 * pointAt(), open the window with makeUninstallerWindow() and keep events moving with runUntil()
 * while the removal goes on. UninstallRecorder sees the progress and end messages once it is added
 * to the window as a message filter.
 */
#pragma once

// A fake root for the uninstaller: an installation recorded by the
// installer's own writer (registry values, delete lists, menu, desktop and
// autostart entries) in a temporary install folder, with the registry, the
// XDG folders and the desktop folder inside the same temporary tree, the
// shell extension registered, and the API host pointed at the local HTTPS
// test server.

#include "tests/setup/common/SetupTestHelpers.h"
#include "tests/setup/common/SkinFixture.h"
#include "tests/support/FakeDesktopLayer.h"
#include "tests/support/ServerScope.h"

#include "core/InstallRecord.h"
#include "setup/common/MessageBoxScript.h"
#include "setup/uninstaller/CWndMain.h"
#include "setup/uninstaller/InstallRecordWriter.h"
#include "setup/uninstaller/UninstallWorker.h"
#include "setup/uninstaller/UninstallerMessages.h"

#include "setup/common/SetupUtils.h"

#include "platform/base/autostart.h"
#include "platform/base/comserver.h"
#include "platform/base/registry.h"
#include "platform/duilib/UITabLayout.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <httplib.h>

#include <mutex>

// These pointers are not const themselves, so they have external linkage; inline lets several test
// files include the header without a clash of definitions at link time.
inline const char *kExtensionClassKey = "Software\\Classes\\CLSID\\{97D8132B-D360-47C9-94D3-FB1FF1E67856}";
inline const char *kExtensionHandlerKey =
    "Software\\Classes\\Directory\\Background\\shellex\\ContextMenuHandlers\\NorvoMenu";

class UninstallRoot
{
public:
    UninstallRoot()
    {
        // The home folder is a sibling of the install folder: with the latter at /tmp/t/app, home
        // is /tmp/t/home and the desktop /tmp/t/home/Desktop. Removing the install folder
        // therefore cannot take the desktop with it.
        const QString home = QFileInfo(m_scope.dir.path()).absolutePath() + QStringLiteral("/home");
        m_desktop = home + QStringLiteral("/Desktop");
        QDir().mkpath(m_desktop);
        m_scope.dir.writeFile(home + QStringLiteral("/.config/user-dirs.dirs"),
                              "XDG_DESKTOP_DIR=\"" + m_desktop.toUtf8() + "\"\n");
    }

    // Ends in a slash, the form ReadInstallDir() returns, so the tests can compare the two
    // directly.
    QString folder() const { return m_scope.dir.path() + QLatin1Char('/'); }
    QString path(const QString &relative) const { return m_scope.dir.filePath(relative); }
    QString scratch() const { return m_scope.dir.scratchPath(); }
    QString desktop() const { return m_desktop; }
    bool exists(const QString &relative) const
    {
        // QFileInfo::exists() follows links and answers false for one whose target is gone; the
        // second test still counts such a link as left over.
        return QFileInfo::exists(path(relative)) || QFileInfo(path(relative)).isSymLink();
    }
    bool write(const QString &relative, const QByteArray &bytes) const
    {
        return m_scope.dir.writeFile(relative, bytes);
    }
    void pointAt(const testsupport::TestHttpsServer &server) { m_scope.pointAt(server); }

    // The suite as "cmake --install" leaves it, plus what the programs made
    // while they ran, with the shell extension registered.
    void install()
    {
        // The names handed to the record writer below. An ASSERT in here leaves install() alone,
        // not the calling test, which then goes on with a half-made installation and a recorded
        // failure.
        const QStringList files = {QStringLiteral("norvo"),
                                   QStringLiteral("norvoSearch"),
                                   QStringLiteral("updater"),
                                   QStringLiteral("regsvr32"),
                                   QStringLiteral("NorvoMenuShellExtension_1.4.so"),
                                   QStringLiteral("norvo.svg"),
                                   QStringLiteral("plugins/platforms/libqxcb.so")};
        for (const QString &f : files)
            write(f, "installed " + f.toUtf8());
        // Kept out of `files`, so the writer is not handed this name in its list.
        write(QStringLiteral("Uninstall"), "the uninstaller");
        ASSERT_TRUE(copyExecutable(QStringLiteral(NORVO_REGISTRATION_HOST), path(QStringLiteral("regsvr32"))));
        // QFile::copy() does not overwrite, so the placeholder has to go before the real library
        // can take its name.
        QFile::remove(path(QStringLiteral("NorvoMenuShellExtension_1.4.so")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(NORVO_FAKE_SHELL_EXTENSION),
                                path(QStringLiteral("NorvoMenuShellExtension_1.4.so"))));
        QString error;
        // Written before the run-time files below exist, so they are not among the names the
        // writer is given.
        ASSERT_TRUE(InstallRecordWriter::Write(m_scope.dir.path(), QStringLiteral("3.07.009"), files, &error))
            << qPrintable(error);
        // What the programs made at run time.
        write(QStringLiteral("config/settings.ini.bak"), "old settings");
        write(QStringLiteral("cache/desktopmgr/desktop_custom_1.ini"), "card");
        write(QStringLiteral("data/todo/todo.db"), "to-dos");
        write(QStringLiteral("apps/tool/bin/tool"), "tool");
        ASSERT_TRUE(platform::createLogonTask(InstallRecord::AutostartTaskName(), path(QStringLiteral("norvo"))));
        platform::Registry::setValue(platform::RegistryHive::LocalMachine, InstallRecord::MachineKey(),
                                     QStringLiteral("GUID"),
                                     QStringLiteral("{0F8E0D21-3C7B-4E55-9A5F-6B2C1D0E9F11}"));
        // Comes last because it needs the real library in place. The key check after it shows that
        // the registration took effect and did not merely report success.
        ASSERT_EQ(platform::callServerRegistration(path(QStringLiteral("NorvoMenuShellExtension_1.4.so")), false),
                  platform::kHResultOk);
        ASSERT_TRUE(platform::Registry::keyExists(platform::RegistryHive::LocalMachine,
                                                  QString::fromLatin1(kExtensionHandlerKey)));
    }

private:
    ServerScope m_scope;
    QString m_desktop;
};

// The survey requests that reached the local server.
struct SurveyServer
{
    testsupport::TestHttpsServer server;
    // Guards `bodies`, which the request handler appends to while the test may be reading.
    std::mutex mutex;
    std::vector<std::string> bodies;
    int status = 200;

    bool start()
    {
        // The handler keeps `this`, so the object must stay where it is while the server runs. The
        // route is added before start(), so it is there for the first request.
        server.server().Post("/client/postLog", [this](const httplib::Request &req, httplib::Response &res) {
            std::lock_guard<std::mutex> lock(mutex);
            bodies.push_back(req.body);
            res.status = status;
            res.set_content("{\"code\":0}", "application/json");
        });
        return server.start();
    }
    QList<QByteArray> received()
    {
        // Copies under the lock, so the caller can go through the result while further requests
        // arrive.
        std::lock_guard<std::mutex> lock(mutex);
        QList<QByteArray> out;
        for (const std::string &b : bodies)
            out.append(QByteArray::fromStdString(b));
        return out;
    }
};

// Progress and pages the window went through.
class UninstallRecorder : public DuiLib::IMessageFilterUI
{
public:
    DuiLib::LRESULT MessageHandler(DuiLib::UINT uMsg, DuiLib::WPARAM wParam, DuiLib::LPARAM,
                                   bool &bHandled) override
    {
        // Leaves the message unhandled, so the window still reacts to it and recording changes
        // nothing.
        bHandled = false;
        if (uMsg == WM_UNINSTALL_PROGRESS)
            progress.append(int(wParam));
        else if (uMsg == WM_UNINSTALL_DONE)
            done = true;
        return 0;
    }
    QList<int> progress;
    bool done = false;
};

// Runs the event loop until `done` holds (or 30 s passed); false on time-out.
inline bool runUntil(const std::function<bool()> &done, int timeoutMs = 30000)
{
    QTimer poll;
    poll.setInterval(10);
    // The condition is asked from inside the loop every 10 ms; one that holds from the start still
    // takes one tick.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done())
            QCoreApplication::exit(0);
    });
    poll.start();
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    limit.start(timeoutMs);
    // Only 99 means time-out; any other exit code counts as success.
    const bool ok = DuiLib::CPaintManagerUI::MessageLoop() != 99;
    // A quit request left in the queue could end the next event loop early.
    drainQuitRequests();
    return ok;
}

inline CWndMain *makeUninstallerWindow(const UninstallRoot &root, UninstallerOptions options = {})
{
    // A test that sets its own path keeps it; otherwise the uninstaller appears to run from the
    // install folder.
    if (options.uninstallerPath.isEmpty())
        options.uninstallerPath = root.path(QStringLiteral("Uninstall"));
    // The caller owns the window and deletes it, unless it has already gone by itself.
    auto *window = new CWndMain(options);
    window->Create(nullptr, QStringLiteral("诺沃宝盒卸载程序"), DuiLib::WS_VISIBLE | DuiLib::WS_OVERLAPPEDWINDOW,
                   0, QRect(0, 0, 500, 400));
    settle();
    return window;
}
