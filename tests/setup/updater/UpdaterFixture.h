#pragma once

// An install folder for one updater test (with the downloads and the
// description in cache/update_temp/), a process backend that plays the
// running programs and records every start, and a run of the updater
// window with its engine until the window closes or shows its finished
// page, recording the engine's messages and the boxes.

#include "tests/setup/common/SetupTestHelpers.h"
#include "tests/setup/common/SkinFixture.h"
#include "tests/support/FakeDesktopLayer.h"
#include "tests/support/TempInstallDir.h"

#include "setup/common/MessageBoxScript.h"
#include "setup/common/UpdateLog.h"
#include "setup/updater/CWndMain.h"
#include "setup/updater/UpdateFiles.h"
#include "setup/updater/UpdateThread.h"
#include "setup/updater/UpdaterMessages.h"

#include "platform/base/process.h"
#include "platform/duilib/UILabel.h"
#include "platform/duilib/UIProgress.h"
#include "platform/duilib/UITabLayout.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QTimer>

#include <functional>

struct PostedMessage
{
    DuiLib::UINT message = 0;
    DuiLib::WPARAM wParam = 0;
    DuiLib::LPARAM lParam = 0;
    QString text; // WM_SHOW_ERROR_AND_CLOSE
};

// Records the engine's messages before the window handles them.
class MessageRecorder : public DuiLib::IMessageFilterUI
{
public:
    DuiLib::LRESULT MessageHandler(DuiLib::UINT uMsg, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam,
                                   bool &bHandled) override
    {
        bHandled = false;
        if (uMsg >= WM_UPDATE_PROGRESS && uMsg <= WM_CLOSE_UPDATER) {
            PostedMessage m{uMsg, wParam, lParam, QString()};
            if (uMsg == WM_SHOW_ERROR_AND_CLOSE && lParam)
                m.text = *reinterpret_cast<const QString *>(lParam);
            messages.append(m);
        }
        return 0;
    }
    // The (wParam, lParam) pairs of one message, in order.
    QList<QPair<int, int>> values(DuiLib::UINT message) const
    {
        QList<QPair<int, int>> out;
        for (const PostedMessage &m : messages) {
            if (m.message == message)
                out.append({int(m.wParam), int(m.lParam)});
        }
        return out;
    }
    bool saw(DuiLib::UINT message) const { return !values(message).isEmpty(); }

    QList<PostedMessage> messages;
};

// Plays the running processes and records starts; the engine's thread
// calls it, so everything is behind a lock.
class FakeProcesses final : public platform::ProcessBackend
{
public:
    struct Start
    {
        QString program;
        QStringList arguments;
    };
    FakeProcesses() { platform::setProcessBackend(this); }
    ~FakeProcesses() override { platform::setProcessBackend(nullptr); }

    void addRunning(qint64 pid, const QString &path)
    {
        QMutexLocker l(&m_lock);
        m_running.append({pid, 1, QFileInfo(path).canonicalFilePath(), QFileInfo(path).fileName()});
    }
    void setTerminable(bool on)
    {
        QMutexLocker l(&m_lock);
        m_terminable = on;
    }
    QList<Start> starts() const
    {
        QMutexLocker l(&m_lock);
        return m_starts;
    }
    QList<qint64> terminated() const
    {
        QMutexLocker l(&m_lock);
        return m_terminated;
    }

    bool startDetached(const QString &program, const QStringList &arguments, const QString &, qint64 *pid) override
    {
        QMutexLocker l(&m_lock);
        m_starts.append({program, arguments});
        if (pid)
            *pid = 999999;
        return true;
    }
    QList<platform::ProcessInfo> runningProcesses() override
    {
        QMutexLocker l(&m_lock);
        return m_running;
    }
    bool terminate(qint64 pid, bool) override
    {
        QMutexLocker l(&m_lock);
        m_terminated.append(pid);
        if (!m_terminable)
            return false;
        for (int i = 0; i < m_running.size(); ++i) {
            if (m_running[i].pid == pid)
                m_running.removeAt(i--);
        }
        return true;
    }

private:
    mutable QMutex m_lock;
    QList<platform::ProcessInfo> m_running;
    QList<qint64> m_terminated;
    QList<Start> m_starts;
    bool m_terminable = true;
};

inline QByteArray md5Of(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

struct DescribedFile
{
    QString name;
    QByteArray md5;
    bool unzip = false;
};

class UpdaterFolder
{
public:
    UpdaterFolder()
    {
        writeFile(QStringLiteral("updater"), "program");
        QDir().mkpath(path(QStringLiteral("cache/update_temp")));
        UpdateLog::instance().openIn(path(QStringLiteral("cache")));
    }
    ~UpdaterFolder() { UpdateLog::instance().close(); }

    QString root() const { return m_dir.path(); }
    QString path(const QString &relative) const { return m_dir.filePath(relative); }
    QString exePath() const { return path(QStringLiteral("updater")); }
    QString tempPath(const QString &name) const { return path(QStringLiteral("cache/update_temp/") + name); }
    QString descriptionPath() const { return tempPath(QStringLiteral("updateconfig.xml")); }
    QString scratch() const { return m_dir.scratchPath(); }

    bool writeFile(const QString &relative, const QByteArray &bytes) const
    {
        return m_dir.writeFile(relative, bytes);
    }
    QByteArray read(const QString &relative) const { return m_dir.readFile(relative); }
    bool exists(const QString &relative) const { return QFileInfo::exists(path(relative)); }
    void installed(const QString &name, const QByteArray &bytes) const { writeFile(name, bytes); }
    void download(const QString &name, const QByteArray &bytes) const
    {
        writeFile(QStringLiteral("cache/update_temp/") + name, bytes);
    }
    // A download with its right MD5 in the description list.
    DescribedFile newFile(const QString &name, const QByteArray &bytes) const
    {
        download(name, bytes);
        return {name, md5Of(bytes), false};
    }
    void describe(const QList<DescribedFile> &files) const
    {
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<config>\n  <appid>norvo</appid>\n"
                         "  <version>3.08.001</version>\n";
        for (const DescribedFile &f : files) {
            xml += "  <file><url>https://example.invalid/" + f.name.toUtf8() + "</url><name>" + f.name.toUtf8()
                   + "</name><md5>" + f.md5 + "</md5><size>1</size>" + (f.unzip ? "<unzip>1</unzip>" : "")
                   + "</file>\n";
        }
        xml += "</config>\n";
        writeFile(QStringLiteral("cache/update_temp/updateconfig.xml"), xml);
    }
    UpdaterSettings settings() const
    {
        return UpdaterSettings::FromArguments({exePath(), QStringLiteral("/replace"), QStringLiteral("/config"),
                                               descriptionPath(), QStringLiteral("3.07.009")});
    }

private:
    testsupport::TempInstallDir m_dir;
};

// Short waits, so that a run takes milliseconds.
inline UpdateEngine::Options quickOptions()
{
    UpdateEngine::Options o;
    o.passDelayMs = 0;
    o.quitWaitMs = 300;
    o.retryDelayMs = 10;
    o.terminateWaitMs = 300;
    o.lockWaitMs = 300;
    return o;
}

// A title of this test process's own, so that the quit requests of tests
// running beside it (to every updater window of the user) never reach it.
inline QString testWindowTitle()
{
    return QStringLiteral("诺沃宝盒更新程序 %1").arg(QCoreApplication::applicationPid());
}

// A process id no system hands out (above the kernel's largest).
constexpr qint64 kFakeMainPid = 999999999;

struct UpdaterRun
{
    int result = -1;
    bool finishedPage = false;
    bool windowClosed = false;
    QList<ShownMessageBox> boxes;
    MessageRecorder recorder;
    QList<UpdateMoveRecord> moves;

    QStringList boxTexts() const
    {
        QStringList t;
        for (const ShownMessageBox &b : boxes)
            t.append(b.text);
        return t;
    }
};

// Runs the updater window over `folder` until it closes or shows its
// finished page; boxes are answered in turn by `answers` (then closed).
// `inspect` sees every box while it is open, with the window.
inline void runUpdater(UpdaterRun &run, const UpdaterFolder &folder, const UpdaterSettings &settings,
                       UpdateEngine::Options options, const QList<int> &answers,
                       std::function<void(CMessageBox &, CWndMain *)> inspect = {},
                       const QString &title = testWindowTitle())
{
    MessageBoxScript script(answers);
    QPointer<CWndMain> window = new CWndMain(settings, std::move(options), folder.exePath());
    if (inspect)
        script.SetInspector([&](CMessageBox &box) { inspect(box, window.data()); });
    window->Create(nullptr, title, DuiLib::WS_VISIBLE | DuiLib::WS_OVERLAPPEDWINDOW, 0, QRect(0, 0, 600, 400));
    window->PaintManager().AddMessageFilter(&run.recorder);
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!window || !window->IsCreated()) {
            run.windowClosed = true;
            QCoreApplication::exit(0);
        } else if (window->Tab() && window->Tab()->GetCurSel() == 1) {
            run.finishedPage = true;
            QCoreApplication::exit(0);
        }
    });
    poll.start();
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    limit.start(30000);
    const int code = DuiLib::CPaintManagerUI::MessageLoop();
    // Once the window is gone the poll would go on ending every loop, also
    // that of a last box the engine still shows.
    poll.stop();
    limit.stop();
    EXPECT_NE(code, 99) << "the updater did not finish";
    drainQuitRequests();
    if (window && window->IsCreated())
        window->PaintManager().RemoveMessageFilter(&run.recorder);
    else
        run.windowClosed = true;
    if (UpdateThread *thread = UpdateThread::Current()) {
        // The engine may still be asking this thread for a box (a blocking
        // call): events are handled while it is waited for.
        QElapsedTimer waited;
        waited.start();
        while (!thread->wait(20) && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        run.result = thread->Result();
        run.moves = thread->Job().moves;
    }
    EXPECT_TRUE(UpdateThread::Finish(10000));
    run.boxes = script.Shown();
    if (window)
        delete window.data();
}
