/*
 * Runs a package task from start to end inside a test, answers dialogs without a user and polls
 * for conditions. runTask connects its recorders before it starts the task, then spins a local
 * event loop until the finish signal or the guard timer quits it. MessageAnswers installs a hook
 * on QDialogEx as a whole, so it covers dialogs opened anywhere while it lives.
 */
#include "ToolTestUtil.h"

#include "tools/QToolPackageManager.h"
#include "tools/data/ToolManifest.h"
#include "widgets/frameless/MessageDialog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QThread>
#include <QTimer>

namespace tooltest {

QByteArray recordingScript()
{
    // The text goes to a ".part" file that is renamed at the end, so a test polling for
    // arguments.txt cannot read it half written.
    return "#!/bin/sh\n"
           "out=\"$(dirname \"$0\")/arguments.txt\"\n"
           "printf '%s\\n' \"$@\" > \"$out.part\"\n"
           "pwd >> \"$out.part\"\n"
           "mv \"$out.part\" \"$out\"\n";
}

void addNetFixPackage(PackageServer &server)
{
    server.addFile(kProgram, {recordingScript()});
    server.addFile(kResources, {QByteArray("resources of the network repair tool")});
    server.addFile(kSharedLib, {QByteArray(4096, 'L')});
    server.addFile(kNetData, {QByteArray("probe targets")});
}

QList<int> TaskRun::stages() const
{
    QList<int> list;
    for (const ToolPackageProgressInfo &p : progress)
        list.append(p.stage);
    return list;
}

TaskRun runTask(int toolId,
                const std::function<void(QToolPackageTask *, const ToolPackageProgressInfo &)> &onProgress)
{
    const ToolManifestData manifest = ToolManifest::loadEmbedded();
    const ToolManifestEntry *entry = manifest.findTool(toolId);
    TaskRun run;
    // An unknown id still runs, with an empty entry, and the outcome shows in the result.
    auto *task = new QToolPackageTask(toolId, entry ? *entry : ToolManifestEntry(), manifest.sharedGroups,
                                      QToolPackageManager::stagingDir(), QToolPackageManager::installDir());
    // As the receiver it brings the reports to the calling thread, so `run` needs no lock, and its
    // end cuts the connections.
    QObject context;
    QEventLoop loop;
    QObject::connect(task, &QToolPackageTask::sigProgress, &context, [&](ToolPackageProgressInfo info) {
        run.progress.append(info);
        if (onProgress)
            onProgress(task, info);
    });
    QObject::connect(task, &QToolPackageTask::sigNeedUpgrade, &context,
                     [&](QString version) { run.upgrades.append(version); });
    QObject::connect(task, &QToolPackageTask::sigFinished, &context, [&](int) {
        ++run.finishedSignals;
        loop.quit();
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, [&] {
        run.timedOut = true;
        // The wait() below has no time limit, so the task must be asked to stop before the loop is
        // left.
        task->requestCancel();
        loop.quit();
    });
    guard.start(60000);
    task->start();
    loop.exec();
    task->wait();
    // Reports still queued arrive before the run is judged.
    QCoreApplication::processEvents();
    run.result = task->result();
    run.errorText = task->errorText();
    delete task;
    return run;
}

bool waitUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds succeeds even with `ms`
    // at 0.
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

MessageAnswers::MessageAnswers(int result)
{
    QDialogEx::setExecAnswer([this, result](QDialogEx *dialog) {
        if (auto *box = qobject_cast<MessageDialog *>(dialog)) {
            texts << box->messagePlainText();
            titles << box->titleLabel()->text();
            parents << box->parentWidget();
            flags << box->flags();
        }
        // Other dialogs get the same answer but leave no entry, so the four lists stay in step,
        // one index per message box.
        return result;
    });
}

MessageAnswers::~MessageAnswers()
{
    // The hook holds `this` and must not outlive it.
    QDialogEx::setExecAnswer({});
}

} // namespace tooltest
