#pragma once

// Shared pieces of the tool tests: the package of tool 4 ("网络修复") as the
// server describes it, running a task to its end, and answering the message
// boxes.

#include "tests/tools/PackageServer.h"
#include "tools/IToolHost.h"
#include "tools/data/QToolPackageTask.h"
#include "widgets/frameless/QDialogEx.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace tooltest {

constexpr int kNetFix = 4;
// The program of tool 4 and the other files of its package.
inline const QString kProgram = QStringLiteral("apps\\netfix\\netfix");
inline const QString kResources = QStringLiteral("apps\\netfix\\netfix.rcc");
inline const QString kSharedLib = QStringLiteral("apps\\shared\\lib\\libnetprobe.so.1");
inline const QString kNetData = QStringLiteral("apps\\shared\\net\\probe.dat");

// A program that writes its arguments, one per line, and its working folder
// to "arguments.txt" beside itself.
QByteArray recordingScript();

// Serves the four files of tool 4's package (the program as recordingScript).
void addNetFixPackage(PackageServer &server);

// What a task reported, in order, and how it ended.
struct TaskRun
{
    QList<ToolPackageProgressInfo> progress;
    QStringList upgrades;
    int finishedSignals = 0;
    int result = 1;
    QString errorText;
    bool timedOut = false;
    QList<int> stages() const;
};

// Runs a task for `toolId` (entry from the embedded manifest) over the
// manager's folders; `onProgress` may act on each report (cancel...).
TaskRun runTask(int toolId,
                const std::function<void(QToolPackageTask *, const ToolPackageProgressInfo &)> &onProgress = {});

// Answers every exec() of a frameless dialog (message boxes) with `result`
// and records the boxes' texts and parents while it lives.
struct MessageAnswers
{
    explicit MessageAnswers(int result);
    ~MessageAnswers();
    QStringList texts;
    QStringList titles;
    QList<QWidget *> parents;
    QList<int> flags;
};

// A main window stand-in that records what the tools asked of it.
struct RecordingHost : IToolHost
{
    RecordingHost() { setToolHost(this); }
    ~RecordingHost() override { setToolHost(nullptr); }
    QWidget *mainWindow() override { return window; }
    void showAndActivate() override { ++activations; }
    void requestUpdateCheck() override { ++updateChecks; }
    void startDotnetDownload() override { ++dotnetDownloads; }

    QWidget *window = nullptr;
    int activations = 0;
    int updateChecks = 0;
    int dotnetDownloads = 0;
};

// Waits (processing events) until `done` holds, at most `ms`.
bool waitUntil(const std::function<bool()> &done, int ms = 15000);

} // namespace tooltest
