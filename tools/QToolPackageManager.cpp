/*
 * Carries a request to open a tool through to its launch, fetching the package first when the
 * installed files do not match the update description. openTool drives this: ensureToolPackage
 * checks readiness and runs a task thread inside a nested event loop, then finishDownload turns
 * the result code into a bool, a log event and possibly a message. The task's signals reach slots
 * that store the outcome in members, and the finished slot ends the loop before those members are
 * read. Since that loop keeps delivering events, openTool can be entered again meanwhile; m_busy,
 * m_currentToolId and m_quitting guard against that.
 */
#include "QToolPackageManager.h"

#include "core/ImageHelpers.h"
#include "core/QLogWorker.h"
#include "core/QSettingManager.h"
#include "core/QStaticManager.h"
#include "platform/base/userfolders.h"
#include "tools/IToolHost.h"
#include "tools/QToolManager.h"
#include "tools/data/DotnetRuntime.h"
#include "tools/data/QToolPackageTask.h"
#include "tools/data/ToolManifest.h"
#include "tools/data/ToolPackageFiles.h"
#include "tools/data/ToolsLog.h"
#include "tools/data/UpdateDescription.h"
#include "widgets/frameless/MessageDialog.h"
#include "widgets/frameless/QProgressMessageDialog.h"
#include "widgets/tips/QTooltipsEx.h"

#include <QCursor>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>

#include <memory>

namespace {

// A single function-local static gives instance() and resetInstanceForTests() the same owning
// pointer. After a reset it is empty, and that is what makes instance() build a new manager.
std::unique_ptr<QToolPackageManager> &instanceHolder()
{
    static std::unique_ptr<QToolPackageManager> holder;
    return holder;
}

const QString &toolBoxTitle()
{
    static const QString title = QStringLiteral("急救工具箱");
    return title;
}

// Tools 2 and 3 were built for the .NET Framework 4.
bool needsDotNet(int toolId)
{
    return toolId == 2 || toolId == 3;
}

// Reads the update description's file entries; false when there are none.
bool readDescriptionEntries(UpdateFileMap &entries)
{
    pugi::xml_document document;
    pugi::xml_node root;
    // The second call reads from root, which the first one fills, and && skips it when loading
    // fails. document owns the tree behind root, so it has to outlive both calls.
    return loadUpdateDescription(document, root) && readUpdateFileEntries(root, entries);
}

} // namespace

QToolPackageManager *QToolPackageManager::instance()
{
    std::unique_ptr<QToolPackageManager> &holder = instanceHolder();
    if (!holder)
        holder.reset(new QToolPackageManager);
    return holder.get();
}

void QToolPackageManager::resetInstanceForTests()
{
    instanceHolder().reset();
}

QToolPackageManager::QToolPackageManager()
{
    // Progress records cross threads in queued signals, and Qt can queue an argument only if its
    // type is registered under the name used in the signature.
    qRegisterMetaType<ToolPackageProgressInfo>("ToolPackageProgressInfo");
    // The embedded manifest gives findTool a list to search before any update description has been
    // read.
    const ToolManifestData manifest = ToolManifest::loadEmbedded();
    m_minClientVersion = manifest.minClientVersion;
    m_tools = manifest.tools;
    m_sharedGroups = manifest.sharedGroups;
}

QProgressMessageDialog *QToolPackageManager::progressDialog() const
{
    return m_progressDialog.data();
}

QString QToolPackageManager::stagingDir()
{
    const QString path = QDir::cleanPath(QSettingManager::instance()->downloadDir() + QStringLiteral("/tools"));
    QDir().mkpath(path);
    return path + QLatin1Char('/');
}

// For an Apps folder of /x/apps the absolutePath is its parent /x, and the result is /x/, to which
// a package path beginning with "apps/" can be appended directly.
QString QToolPackageManager::installDir()
{
    // Package paths start with "apps/": the folder above the tools' own.
    return QFileInfo(platform::suiteFolder(platform::SuiteFolder::Apps)).absolutePath() + QLatin1Char('/');
}

// The result points into m_tools and is valid only until that list is assigned again, which each
// successful reloadManifestChecking does.
const ToolManifestEntry *QToolPackageManager::findTool(int toolId) const
{
    for (const ToolManifestEntry &entry : m_tools) {
        if (entry.toolId == toolId)
            return &entry;
    }
    return nullptr;
}

bool QToolPackageManager::reloadManifest()
{
    // With `ready` null the readiness part is skipped, so the id passed here is never read.
    return reloadManifestChecking(-1, nullptr);
}

bool QToolPackageManager::reloadManifestChecking(int toolId, bool *ready)
{
    UpdateFileMap entries;
    ToolManifestData described;
    const bool haveDescription = readDescriptionEntries(entries);
    ToolManifestData manifest;
    // The config copy and then the embedded manifest are tried only when the description cannot be
    // read. A readable description that resolves to no tools does not fall through to them: loaded
    // is false and the members keep their values.
    if (haveDescription) {
        described = ToolManifest::resolve(entries, false);
        manifest = described;
    } else {
        manifest = ToolManifest::loadConfig();
        if (!manifest.hasTools())
            manifest = ToolManifest::loadEmbedded();
    }
    const bool loaded = manifest.hasTools();
    if (loaded) {
        m_minClientVersion = manifest.minClientVersion;
        m_tools = manifest.tools;
        m_sharedGroups = manifest.sharedGroups;
    }
    // This follows the assignment above so that findTool searches the new list. A tool without a
    // manifest entry needs no package and counts as ready, as does one already marked in
    // m_readyTools. For the others an unreadable description means not ready, whatever is on disk.
    if (ready) {
        if (!findTool(toolId) || m_readyTools.contains(toolId))
            *ready = true;
        else
            *ready = haveDescription && toolInstalledAsDescribed(toolId, entries, described);
    }
    return loaded;
}

bool QToolPackageManager::isToolReady(int toolId)
{
    if (!findTool(toolId) || m_readyTools.contains(toolId))
        return true;
    // Unlike reloadManifestChecking, this leaves m_tools and m_sharedGroups as they are. It does
    // not mark the tool ready either, so the next call on an unmarked tool reads the description
    // again.
    UpdateFileMap entries;
    if (!readDescriptionEntries(entries))
        return false;
    return toolInstalledAsDescribed(toolId, entries, ToolManifest::resolve(entries, false));
}

bool QToolPackageManager::toolInstalledAsDescribed(int toolId, const UpdateFileMap &entries,
                                                   const ToolManifestData &manifest) const
{
    if (!manifest.hasTools())
        return false;
    // An empty minimum version means that no limit applies.
    if (!manifest.minClientVersion.isEmpty()
        && compareVersion(QStaticManager::instance()->version(), manifest.minClientVersion) < 0)
        return false;
    // The description may lack a tool that m_tools still lists. Both callers have already checked
    // that findTool(toolId) is not null, so the fallback can be dereferenced.
    const ToolManifestEntry *entry = manifest.findTool(toolId);
    if (!entry)
        entry = findTool(toolId);
    return toolFilesInstalled(*entry, manifest.sharedGroups, entries, installDir());
}

void QToolPackageManager::abortForQuit()
{
    // This is set even when idle, because ensureToolPackage tests it first and then refuses every
    // later request.
    m_quitting = true;
    if (!m_busy)
        return;
    // With the pointer cleared, progress signals still in the queue find no dialog and return
    // early. The event loop is not ended here; it runs on until the cancelled task reports that it
    // has finished.
    m_progressDialog = nullptr;
    if (m_task)
        m_task->requestCancel();
}

bool QToolPackageManager::ensureToolPackage(int toolId, QWidget *parent)
{
    if (m_quitting)
        return false;
    if (!findTool(toolId))
        return true;
    bool ready = false;
    // Readiness is settled before the busy test, so a tool whose files are in place can open while
    // another one is being downloaded.
    reloadManifestChecking(toolId, &ready);
    if (ready) {
        markToolReady(toolId);
        return true;
    }
    IToolHost *host = toolHost();
    // Being busy means that an earlier call is still waiting in its event loop further down this
    // stack, so a second download is turned away and not queued.
    if (m_busy) {
        if (m_currentToolId == toolId) {
            if (host)
                host->showAndActivate();
            return false;
        }
        const ToolManifestEntry *running = findTool(m_currentToolId);
        const QString tip = running ? QStringLiteral("正在下载「%1」组件，请等待当前下载完成").arg(running->name)
                                    : QStringLiteral("请等待当前下载完成");
        QTooltipsEx::showText(tip, QCursor::pos(), QMargins(), 2200, 2);
        return false;
    }
    if (host)
        host->showAndActivate();
    const ToolManifestEntry *found = findTool(toolId);
    if (!found)
        return true;
    // A copy is needed because another openTool during the wait can reload the manifest and
    // replace m_tools, which would leave `found` dangling.
    const ToolManifestEntry entry = *found;

    m_parentWidget = parent;
    // These are set before the dialog opens and the loop runs, so a call that arrives in between
    // already sees the manager as busy. The leftovers of the previous run are cleared too;
    // starting m_resultCode at -101 keeps a wait without any result from passing for the success
    // code 0.
    m_busy = true;
    m_currentToolId = toolId;
    m_resultCode = -101;
    m_needUpgrade = false;
    m_requiredVersion.clear();
    const QString displayName =
        entry.name.isEmpty() ? QToolManager::instance()->toolInfo(toolId).name : entry.name;
    openProgressDialog(parent, QStringLiteral("下载「%1」组件").arg(displayName));

    QString errorText;
    // The returned code is not used here, since finishDownload reads the same value from
    // m_resultCode.
    runPackageTask(toolId, entry, &errorText);

    m_busy = false;
    m_currentToolId = -1;
    if (m_quitting) {
        m_parentWidget = nullptr;
        return false;
    }
    return finishDownload(toolId, entry, errorText);
}

int QToolPackageManager::runPackageTask(int toolId, const ToolManifestEntry &entry, QString *errorText)
{
    auto *task = new QToolPackageTask(toolId, entry, m_sharedGroups, stagingDir(), installDir());
    m_task = task;
    m_taskErrorText.clear();
    connect(task, &QToolPackageTask::sigProgress, this, &QToolPackageManager::slotToolPackageProgress);
    connect(task, &QToolPackageTask::sigNeedUpgrade, this, &QToolPackageManager::slotToolPackageNeedUpgrade);
    connect(task, &QToolPackageTask::sigFinished, this, &QToolPackageManager::slotToolPackageFinished);
    connect(task, &QThread::finished, task, &QObject::deleteLater);

    QEventLoop loop;
    m_eventLoop = &loop;
    // The connections and m_eventLoop are in place before the thread starts. The signals arrive
    // queued, so even a task that finishes at once has its result delivered inside exec(), where
    // quit() takes effect.
    task->start(QThread::InheritPriority);
    loop.exec();
    m_eventLoop = nullptr;

    // The error text was taken when the result arrived: the task deletes
    // itself once its thread has ended.
    if (m_task)
        m_task->wait();
    m_task = nullptr;
    *errorText = m_taskErrorText;
    return m_resultCode;
}

bool QToolPackageManager::finishDownload(int toolId, const ToolManifestEntry &entry, const QString &errorText)
{
    // The caller's widget may have gone during the wait.
    QWidget *parent = m_parentWidget.data();
    m_parentWidget = nullptr;
    const QString comment = QStringLiteral("clientid:%1,name:%2").arg(toolId).arg(entry.name);

    bool ready = false;
    // After a 0 result only the manifest is refreshed. After any other code the files are checked
    // once more, so a tool that proves complete still opens despite the reported failure.
    reloadManifestChecking(toolId, m_resultCode == 0 ? nullptr : &ready);
    if (m_resultCode == 0 || ready) {
        markToolReady(toolId);
        QLogWorker::logResultEvent(102101, 0, comment);
        return true;
    }
    if (m_resultCode == -2 || m_needUpgrade) {
        const QString version = m_requiredVersion;
        m_requiredVersion.clear();
        // The upgrade question needs a version to name; with an empty one the call ends without a
        // message.
        if (!version.isEmpty()) {
            const int answer = MessageDialog::showMessage(
                parent, QStringLiteral("当前客户端版本较低，请升级至 %1 或以上版本后再使用此工具。").arg(version),
                toolBoxTitle(), 0x44, QStringLiteral("去升级"), QStringLiteral("取消"));
            if (answer == 6) {
                // The zero timer lets this call chain return first, so the update check starts
                // from the event loop and not inside the opening of a tool.
                QTimer::singleShot(0, this, [] {
                    if (IToolHost *host = toolHost())
                        host->requestUpdateCheck();
                });
            }
        }
        return false;
    }
    // A cancelled download is logged with its reason but shows no error box.
    if (m_resultCode == -99) {
        QLogWorker::logResultEvent(102101, -1, comment + QStringLiteral(",reason:userCanceled"));
        return false;
    }
    const QString message = errorText.isEmpty()
                                ? QStringLiteral("组件下载失败，请检查网络后重试。")
                                : QStringLiteral("组件下载失败（%1），请检查网络后重试。").arg(errorText);
    QLogWorker::logResultEvent(102101, -1, message);
    MessageDialog::showMessage(parent, message, toolBoxTitle(), 0x10, QStringLiteral("确定"));
    return false;
}

void QToolPackageManager::openProgressDialog(QWidget *parent, const QString &title)
{
    closeProgressDialog();
    auto *dialog = new QProgressMessageDialog(parent, title);
    dialog->buildBody();
    dialog->expandDetails();
    dialog->setProgress(0);
    dialog->messageLabel()->setText(QStringLiteral("正在获取组件清单，请稍候..."));
    dialog->targetLabel()->setText(QStringLiteral("0%"));
    connect(dialog, &QProgressMessageDialog::signalCancelOrCloseBtnClicked, this,
            &QToolPackageManager::slotToolPackageCancel);
    // The QPointer turns null if the dialog is deleted along with its parent during the download,
    // and the progress slot then does nothing.
    m_progressDialog = dialog;
    dialog->show();
}

void QToolPackageManager::closeProgressDialog()
{
    if (QProgressMessageDialog *dialog = m_progressDialog.data()) {
        m_progressDialog = nullptr;
        // Clearing the pointer and disconnecting come before close(), so that a signal raised by
        // closing cannot reach slotToolPackageCancel and be taken for a cancel by the user.
        dialog->disconnect(this);
        dialog->close();
    }
}

void QToolPackageManager::slotToolPackageProgress(ToolPackageProgressInfo info)
{
    QProgressMessageDialog *dialog = m_progressDialog.data();
    if (!dialog)
        return;
    QString message;
    switch (info.stage) {
    case ToolPackageProgressInfo::FetchingDescription:
        message = QStringLiteral("正在获取更新清单，请稍候...");
        break;
    case ToolPackageProgressInfo::Downloading: message = QStringLiteral("正在下载组件，请稍候..."); break;
    case ToolPackageProgressInfo::Deploying: message = QStringLiteral("正在部署，请稍候..."); break;
    default: break;
    }
    dialog->messageLabel()->setText(message);
    // A percent of 41.5 with the speed "1.2 MB/s" gives the label "1.2 MB/s , 41.50%", while the
    // bar below gets the truncated value 41.
    const QString percent = QString::number(double(info.percent), 'f', 2);
    dialog->targetLabel()->setText(info.speed.isEmpty() ? QStringLiteral("%1%").arg(percent)
                                                        : QStringLiteral("%1 , %2%").arg(info.speed, percent));
    dialog->setProgress(int(info.percent));
    // The file name is filled in last, so a marker such as "%1" inside it is not replaced by a
    // later arg(). A negative total is raised to 0 before the cast, which would otherwise turn it
    // into a huge unsigned number.
    dialog->setMessage(
        QStringLiteral("%1/%2 %3").arg(info.fileIndex).arg(info.fileCount).arg(info.fileName),
        QStringLiteral("总大小：%1").arg(formatByteSize(quint64(qMax<qint64>(0, info.totalBytes)))));
}

void QToolPackageManager::slotToolPackageNeedUpgrade(QString minClientVersion)
{
    // The demand is only recorded here; finishDownload asks the user once the loop has ended.
    m_needUpgrade = true;
    m_requiredVersion = minClientVersion;
}

void QToolPackageManager::slotToolPackageFinished(int resultCode)
{
    // The result is stored before quit() because runPackageTask and finishDownload read it as soon
    // as the loop has returned.
    m_resultCode = resultCode;
    if (m_task)
        m_taskErrorText = m_task->errorText();
    closeProgressDialog();
    if (m_eventLoop)
        m_eventLoop->quit();
}

void QToolPackageManager::slotToolPackageCancel(int)
{
    // The dialog closes itself.
    m_progressDialog = nullptr;
    // This only asks the task to stop. The loop keeps waiting for sigFinished, so the manager
    // stays busy until the task has wound down.
    if (m_task)
        m_task->requestCancel();
}

void QToolPackageManager::logOpenEvent(int toolId)
{
    struct Row
    {
        int toolId;
        int eventId;
        const char *shortName;
    };
    static const Row rows[] = {
        {2, 103000, "磁盘清理"},       {3, 104000, "大文件查找"},   {4, 106000, "网络修复"},
        {5, 107000, "启动项管理"},     {6, 105000, "文件粉碎"},     {7, 108000, "重复文件清理"},
        {100, 109000, "自动关机助手"}, {101, 110000, "广告抓取器"},
    };
    // A tool id without a row logs nothing.
    for (const Row &row : rows) {
        if (row.toolId == toolId) {
            QLogWorker::logEvent(row.eventId, QStringLiteral("高级工具-") + QString::fromUtf8(row.shortName));
            return;
        }
    }
}

bool QToolPackageManager::openTool(int toolId, QWidget *parent, const QString &title)
{
    const ToolInfo row = QToolManager::instance()->toolInfo(toolId);
    if (row.id == -1)
        return false;
    // The event is logged before any readiness check, so it also counts openings that are
    // cancelled or fail later.
    logOpenEvent(toolId);
    if (!row.isDownloadable())
        return QToolManager::instance()->launchTool(toolId);

    const QPointer<QWidget> guardedParent(parent);
    if (!ensureToolPackage(toolId, parent))
        return false;
    QString version;
    // The runtime is checked only once the package is in place. An empty version selects the "not
    // found" wording, any other the "incomplete" one. Both answers end in false: the host merely
    // starts the runtime download, and the tool has to be opened again afterwards.
    if (needsDotNet(toolId) && !dotNetRuntimePresent(&version)) {
        const QString question =
            version.isEmpty()
                ? QStringLiteral("未检测到 .NET Framework 4.0 或更高版本，「 %1 」无法运行。是否立即下载并安装？")
                      .arg(row.name)
                : QStringLiteral("本机 .NET Framework %1 环境不完整，「 %2 」无法运行。是否立即下载并修复？")
                      .arg(version, row.name);
        if (MessageDialog::showMessage(guardedParent.data(), question, title, 0x34, QStringLiteral("下载并安装"),
                                       QStringLiteral("取消"))
            == 6) {
            if (IToolHost *host = toolHost())
                host->startDotnetDownload();
        }
        return false;
    }
    if (QToolManager::instance()->launchTool(toolId))
        return true;
    MessageDialog::showMessage(guardedParent.data(), QStringLiteral("打开「 %1 」失败。").arg(row.name), title,
                               0x10, QStringLiteral("确定"));
    return false;
}
