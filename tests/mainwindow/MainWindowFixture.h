#pragma once

// What every main-window test needs: a throw-away install folder whose usage
// events go to a local HTTPS server, a process recorder (nothing is started
// for real: no search program, no browser, no updater), a recording desktop
// host, a recorded watchdog instead of the real one, and answers for the
// modal dialogs (message boxes are recorded and answered with `answer`).

#include "core/QSettingManager.h"
#include "desktop/DesktopHost.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/ShutdownWatchdog.h"
#include "platform/tray.h"
#include "tests/support/RecordingProcesses.h"
#include "tests/support/ServerScope.h"
#include "widgets/frameless/MessageDialog.h"

#include <QApplication>
#include <QLabel>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

class RecordingDesktopHost : public DesktopHost
{
public:
    void setManagerEnabled(bool on) override { calls << QStringLiteral("setManagerEnabled(%1)").arg(on); }
    void closeManager() override { calls << QStringLiteral("closeManager"); }
    void waitWorkerThreads() override { calls << QStringLiteral("waitWorkerThreads"); }
    void relayoutForScreens() override { calls << QStringLiteral("relayoutForScreens"); }
    void createCustomCard(const QString &folder) override
    {
        calls << QStringLiteral("createCustomCard(%1)").arg(folder);
    }
    void suspendForSkinDialog() override { calls << QStringLiteral("suspendForSkinDialog"); }
    void updateWallpaperSkin(bool wasAuto, bool skinChanged) override
    {
        calls << QStringLiteral("updateWallpaperSkin(%1,%2)").arg(wasAuto).arg(skinChanged);
    }
    bool isPinnedTop() const override { return pinned; }

    QStringList calls;
    bool pinned = false;
};

struct ShownMessage
{
    QString title;
    QString text;
    int flags = 0;
};

class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_scope.dir.isValid());
        // A test's own answers come first: the server takes the first route
        // that matches.
        addRoutes(m_server.server());
        m_server.server().Post("/client/postLog", [](const httplib::Request &, httplib::Response &res) {
            res.set_content("{\"code\":0}", "application/json");
        });
        // The update check is refused (404); while held, its answer waits
        // until the test lets it go.
        m_server.server().Get("/client/update", [this](const httplib::Request &, httplib::Response &res) {
            for (int i = 0; i < 4000 && m_holdUpdateCheck.load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            res.status = 404;
        });
        ASSERT_TRUE(m_server.start());
        m_scope.pointAt(m_server);
        // No index build of the search program behind the test's back, and
        // no first-run guide over the window unless the test asks for a
        // first launch.
        QByteArray ini = m_scope.dir.readFile(QStringLiteral("config/settings.ini"));
        ini += "[Generals]\nAutoInitSearchIndex=false\nFirstClientLaunch="
               + QByteArray(m_firstLaunch ? "true" : "false") + "\n" + m_extraSettings;
        m_scope.dir.writeFile(QStringLiteral("config/settings.ini"), ini);
        QSettingManager::resetInstanceForTests();

        // An embedded tray, unless a test says otherwise: balloons stay in
        // the (offscreen) tray and never reach the machine's notifications.
        setTrayHost(platform::TrayHost::XEmbed);
        s_host = &m_host;
        DesktopHost::setProvider([]() -> DesktopHost * { return s_host; });
        s_watchdogStarts = 0;
        ShutdownWatchdog::setStarterForTests([](int, int, ShutdownWatchdog::HoldTest) {
            ++s_watchdogStarts;
            return true;
        });
        QDialogEx::setExecAnswer([this](QDialogEx *dialog) {
            if (auto *box = qobject_cast<MessageDialog *>(dialog)) {
                messages.append({box->titleLabel() ? box->titleLabel()->text() : QString(),
                                 box->messagePlainText(), box->flags()});
                return messageAnswer;
            }
            return dialogAnswer ? dialogAnswer(dialog) : int(QDialogEx::ResultClosed);
        });
    }

    void TearDown() override
    {
        QDialogEx::setExecAnswer({});
        platform::setTrayHostOverride(nullptr);
        ShutdownWatchdog::setStarterForTests(nullptr);
        DesktopHost::setProvider(nullptr);
        s_host = nullptr;
        QSettingManager::resetInstanceForTests();
    }

    // Routes a test adds to the local API host before it starts.
    virtual void addRoutes(httplib::Server &server) { Q_UNUSED(server); }

    // The notification area the desktop is taken to have; null: the one
    // the session really has.
    static void setTrayHost(platform::TrayHost kind) { platform::setTrayHostOverride(&kind); }

    // Processes the events for `ms`, then once more: QTest::qWait returns as
    // soon as its time is up, so on a loaded machine a timer that fell due
    // during its last sleep would otherwise still be waiting.
    static void settle(int ms = 50)
    {
        QTest::qWait(ms);
        QCoreApplication::processEvents();
    }

    testsupport::TestHttpsServer m_server;
    ServerScope m_scope;
    testsupport::ProcessRecorder m_processes;
    RecordingDesktopHost m_host;
    QByteArray m_extraSettings;                 // more settings.ini lines, set before SetUp
    bool m_firstLaunch = false;                 // Generals/FirstClientLaunch, set before SetUp
    std::atomic<bool> m_holdUpdateCheck{false}; // the server's update-check answer waits while set
    QList<ShownMessage> messages;
    int messageAnswer = 7;
    std::function<int(QDialogEx *)> dialogAnswer;

    static inline RecordingDesktopHost *s_host = nullptr;
    static inline int s_watchdogStarts = 0;
};
