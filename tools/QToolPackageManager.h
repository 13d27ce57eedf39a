#pragma once

// The one way the user interface opens a tool (openTool). A built-in tool is
// launched at once. A downloadable tool's package is first checked against
// the server's update description; when files are missing or outdated, one
// QToolPackageTask at a time fetches them while a progress dialog shows the
// stages, and the caller waits inside ensureToolPackage in a local event
// loop (the rest of the interface keeps working, and another openTool finds
// the manager busy). The tool manifest's minimum client version is
// enforced, the .NET runtime is checked for the tools that were built for it
// (dotNetRuntimePresent), and then the tool program is launched
// (QToolManager::launchTool).
//
// Usage events: one per opened tool (103000 to 110000), 102101 for each
// package download with its outcome.
//
// Widgets passed in may go away while a download is awaited: they are held
// through QPointer, and the dialogs after the wait get a null parent then.
//
// GUI thread only. The task's signals arrive queued; its cancel flag is the
// only value written across threads.

#include "tools/data/ManifestRecords.h"
#include "tools/data/ToolPackageProgressInfo.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

class QEventLoop;
class QProgressMessageDialog;
class QToolPackageTask;
class QWidget;

class QToolPackageManager : public QObject
{
    Q_OBJECT

public:
    static QToolPackageManager *instance();
    // A fresh manager for the next instance() call (the old one is deleted).
    // Tests only, and never while a download runs.
    static void resetInstanceForTests();

    // Opens tool `toolId`; `title` is the title of the dialogs it shows (the
    // tool box passes "急救工具箱"). True when the tool was started or shown.
    bool openTool(int toolId, QWidget *parent, const QString &title);
    // True when the tool may be started now; may run a download first.
    bool ensureToolPackage(int toolId, QWidget *parent);
    bool isToolReady(int toolId);
    // Re-reads the tool manifest (update description and config copy, no
    // download); false (keeping the old values) when it has no tools.
    bool reloadManifest();
    // From the main window's quit: no more downloads; a running one is
    // cancelled and its outcome dropped.
    void abortForQuit();

    bool isBusy() const { return m_busy; }
    int currentToolId() const { return m_currentToolId; }
    QProgressMessageDialog *progressDialog() const;
    QString minClientVersion() const { return m_minClientVersion; }
    // <download folder>/tools/ (created) and the folder that holds the
    // downloaded tools' "apps/" (platform::SuiteFolder::Apps), both ending in "/".
    static QString stagingDir();
    static QString installDir();

public Q_SLOTS:
    void slotToolPackageProgress(ToolPackageProgressInfo info);
    void slotToolPackageNeedUpgrade(QString minClientVersion);
    void slotToolPackageFinished(int resultCode);
    void slotToolPackageCancel(int type);

private:
    QToolPackageManager();
    const ToolManifestEntry *findTool(int toolId) const;
    void markToolReady(int toolId) { m_readyTools.insert(toolId); }
    // reloadManifest from one reading of the update description; with
    // `ready`, also isToolReady(toolId) from that same reading.
    bool reloadManifestChecking(int toolId, bool *ready);
    // Whether the tool's package files are in place as `manifest` and the
    // description entries name them; false below its minimum client version.
    bool toolInstalledAsDescribed(int toolId, const UpdateFileMap &entries,
                                  const ToolManifestData &manifest) const;
    void openProgressDialog(QWidget *parent, const QString &title);
    void closeProgressDialog();
    int runPackageTask(int toolId, const ToolManifestEntry &entry, QString *errorText);
    bool finishDownload(int toolId, const ToolManifestEntry &entry, const QString &errorText);
    static void logOpenEvent(int toolId);

    QString m_minClientVersion;
    QList<ToolManifestEntry> m_tools;
    QMap<QString, SharedGroup> m_sharedGroups;
    bool m_busy = false;
    bool m_quitting = false;
    int m_currentToolId = -1;
    QSet<int> m_readyTools;
    QPointer<QProgressMessageDialog> m_progressDialog;
    QPointer<QToolPackageTask> m_task;
    QEventLoop *m_eventLoop = nullptr;
    QPointer<QWidget> m_parentWidget;
    int m_resultCode = -101;
    bool m_needUpgrade = false;
    QString m_requiredVersion;
    QString m_taskErrorText;
};
