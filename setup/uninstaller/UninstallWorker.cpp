#include "UninstallWorker.h"

#include "DeleteListFile.h"
#include "UninstallRegistry.h"
#include "UninstallSurvey.h"
#include "UninstallerMessages.h"

#include "core/InstallRecord.h"
#include "core/UpdateJournal.h"
#include "setup/common/CSetupWindowFrame.h"
#include "setup/common/SetupLogging.h"
#include "setup/common/SetupUtils.h"
#include "setup/common/StringTable.h"

#include "platform/base/autostart.h"
#include "platform/base/process.h"
#include "platform/base/registry.h"
#include "platform/base/userfolders.h"
#include "platform/dataprotection.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <atomic>
#include <set>

using namespace DuiLib;

namespace {

std::atomic<UninstallWorker *> g_current{nullptr};

void removeFile(const QString &path)
{
    if (!path.isEmpty() && (QFileInfo::exists(path) || QFileInfo(path).isSymLink()))
        QFile::remove(path);
}

bool isEmptyFolder(const QString &folder)
{
    const QFileInfo info(folder);
    return info.isDir() && !info.isSymLink()
           && QDir(folder)
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                  .isEmpty();
}

} // namespace

UninstallWorker::UninstallWorker(const UninstallJob &job, WindowHandle window)
    : m_job(job)
    , m_window(window)
{
    if (!m_job.installFolder.isEmpty() && !m_job.installFolder.endsWith(QLatin1Char('/')))
        m_job.installFolder += QLatin1Char('/');
    setObjectName(QStringLiteral("UninstallWorker"));
    g_current = this;
}

UninstallWorker::~UninstallWorker()
{
    UninstallWorker *self = this;
    g_current.compare_exchange_strong(self, nullptr);
}

UninstallWorker *UninstallWorker::Current()
{
    return g_current.load();
}

bool UninstallWorker::Finish(int timeoutMs)
{
    UninstallWorker *worker = Current();
    if (!worker)
        return true;
    if (!worker->wait(ulong(qMax(0, timeoutMs))))
        return false;
    delete worker;
    return true;
}

void UninstallWorker::run()
{
    try {
        Steps();
    } catch (...) {
        qCWarning(lcSetup, "the uninstall stopped on an unexpected error");
    }
    if (!SetupWindowClosingFlag())
        CWindowWnd::PostMessage(m_window, WM_UNINSTALL_DONE, 0, 0);
}

void UninstallWorker::SetUninstallProgress(float value)
{
    m_progress = value;
    if (!SetupWindowClosingFlag())
        CWindowWnd::PostMessage(m_window, WM_UNINSTALL_PROGRESS, WPARAM(int(value)), 0);
}

void UninstallWorker::Steps()
{
    const QString folder = m_job.installFolder;
    SetUninstallProgress(0);
    m_installedVersion = ReadInstalledVersion();
    UnregisterShellExtension(folder);
    RemoveShortcuts();
    DeleteAppPathValues();
    DeleteUninstallEntryValues();
    SetUninstallProgress(35);
    RemoveInstallFolder(folder);
    if (isEmptyFolder(folder))
        QDir().rmdir(folder);
    SurveyAnswers answers;
    answers.contact = m_job.contact;
    answers.reasons = m_job.reasons;
    answers.comment = m_job.comment;
    answers.mainProgram64Bit = m_job.mainProgram64Bit;
    answers.installedVersion = m_installedVersion;
    PostUninstallSurvey(answers, m_job.surveyUrl);
    RemoveUserRecords();
    SetUninstallProgress(100);
    ShowDesktopIcons();
}

void UninstallWorker::RemoveUserRecords()
{
    // The machine id was read for the survey; it goes now, and with it
    // every key of the suite's registry that is left empty.
    platform::Registry::removeValue(platform::RegistryHive::LocalMachine, InstallRecord::MachineKey(),
                                    QStringLiteral("GUID"));
    platform::Registry::removeEmptyKeys();
    // The key that sealed the account's token goes with the account data.
    const QString key = platform::userDataKeyFilePath();
    const QFileInfo keyFile(key);
    if (keyFile.isFile() || keyFile.isSymLink())
        QFile::remove(key);
    // Its private folder and the suite's own configuration folder above
    // it, once nothing else is inside.
    QString folder = keyFile.absolutePath();
    for (int level = 0; level < 2 && isEmptyFolder(folder); ++level) {
        QDir().rmdir(folder);
        folder = QFileInfo(folder).absolutePath();
    }
    RemoveUserSuiteFolders();
}

void UninstallWorker::UnregisterShellExtension(const QString &folder)
{
    const QString name = FindNewestShellExtensionDll(folder);
    if (name.isEmpty())
        return;
    // The installed library unregisters itself (the registration is the
    // same whichever copy wrote it); nothing is loaded from the shared
    // temporary folder. Its files are deleted next, so the host is awaited.
    const QString host = folder + QStringLiteral("regsvr32");
    qint64 pid = 0;
    if (QFileInfo(host).isExecutable()
        && platform::startDetached(host, {QStringLiteral("/s"), QStringLiteral("/u"), folder + name}, QString(),
                                   &pid))
        WaitForProcessEnd(pid, kHostWaitMs);
    // A copy that an older main program registered from the temporary
    // folder goes too (a link there is left alone).
    const QString temp = GetTempFolder();
    if (!temp.isEmpty()) {
        const QFileInfo copy(temp + QStringLiteral("NorvoMenu/") + name);
        if (copy.isFile() && !copy.isSymLink())
            QFile::remove(copy.filePath());
    }
}

void UninstallWorker::RemoveShortcuts()
{
    const QString client = GetLangString(QStringLiteral("ClientName"));
    removeFile(InstallRecord::DesktopShortcut(client));
    SetUninstallProgress(5);
    // There is no desktop shared by all users here.
    SetUninstallProgress(10);
    removeFile(InstallRecord::MenuShortcut(client));
    SetUninstallProgress(15);
    removeFile(InstallRecord::MenuUninstallShortcut(client, GetLangString(QStringLiteral("UNINSTALL"))));
    SetUninstallProgress(20);
    SetUninstallProgress(25);
    const QString menu = InstallRecord::MenuFolder(client);
    if (!menu.isEmpty() && isEmptyFolder(menu))
        QDir().rmdir(menu);
    SetUninstallProgress(30);
    platform::deleteLogonTask(InstallRecord::AutostartTaskName());
}

void UninstallWorker::RemoveInstallFolder(const QString &folder)
{
    RemovePrefixFiles(folder);
    QStringList items;
    if (LoadDeleteLists(items, folder))
        DeleteListedItems(items, folder);
    RemoveUpdateFiles(folder);
}

void UninstallWorker::RemoveUpdateFiles(const QString &folder)
{
    // What the updater makes beside the installed files (its journal, the
    // journal's lock, temporary and kept-aside copies) is in no delete
    // list. A live updater's lock keeps them.
    QLockFile lock(updatejournal::lockPath(folder));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0)) {
        qCWarning(lcSetup, "left alone: an updater is at work in %s", qUtf8Printable(folder));
        return;
    }
    const QString lockName = QFileInfo(updatejournal::lockPath(folder)).fileName();
    for (const QString &name : updatejournal::ownFiles(folder)) {
        if (name != lockName)
            QFile::remove(folder + name);
    }
}

void UninstallWorker::RemovePrefixFiles(const QString &folder)
{
    const QString prefix = InstallRecord::PrefixOf(folder);
    if (prefix.isEmpty())
        return;
    const QString base = prefix + QLatin1Char('/');
    const DeleteList listed =
        DeleteListFile::Load(folder + InstallRecord::InternalListName(), InstallRecord::PrefixSectionName(), base);
    for (const QString &item : listed.items) {
        // Only listed files: a folder below the prefix (bin/, share/...)
        // is shared with everything else installed there.
        if (item.endsWith(QStringLiteral("/*.*")) || !DeleteListFile::IsSafeItem(item, base)) {
            qCWarning(lcSetup, "left alone: \"%s\" is not a file below the install prefix", qUtf8Printable(item));
            continue;
        }
        const QFileInfo info(base + item);
        if (!info.isSymLink() && (!info.exists() || info.isDir()))
            continue;
        QFile::remove(info.filePath());
        SetUninstallProgress(m_progress < 99 ? m_progress + 0.5f : 99);
        // The suite's own folder there (share/doc/norvo) goes once empty.
        const QString parent = info.absolutePath();
        if (QFileInfo(parent).fileName() == InstallRecord::MainProgramName() && isEmptyFolder(parent))
            QDir().rmdir(parent);
    }
}

bool UninstallWorker::LoadDeleteLists(QStringList &items, const QString &folder)
{
    const QString internalFile = folder + InstallRecord::InternalListName();
    const QString externalFile = folder + InstallRecord::ExternalListName();
    const DeleteList internal = DeleteListFile::Load(internalFile, "Internal", folder);
    items += internal.items;
    const DeleteList external = DeleteListFile::Load(externalFile, "External", folder);
    items += external.items;
    for (const QString &program : external.processes) {
        if (DeleteListFile::IsSafeItem(program, folder))
            KillProcessByPath(program, folder);
    }
    QFile::remove(internalFile);
    QFile::remove(externalFile);
    return internal.counts || external.counts;
}

void UninstallWorker::DeleteListedItems(const QStringList &items, const QString &folder)
{
    // A listed folder ("<folder>/*.*") goes with everything in it; a listed
    // file goes alone, and the folders it lay in only once they are empty:
    // what the user keeps beside the suite's files stays.
    static const QString allFiles = QStringLiteral("/*.*");
    std::set<QString> folders; // QString's order: UTF-16 code units
    std::set<QString> fileFolders;
    for (const QString &item : items) {
        if (!DeleteListFile::IsSafeItem(item, folder)) {
            qCWarning(lcSetup, "left alone: \"%s\" does not lie inside the install folder", qUtf8Printable(item));
            continue;
        }
        if (item.endsWith(allFiles)) {
            const QString listed = item.left(item.size() - allFiles.size());
            if (!listed.isEmpty())
                folders.insert(listed);
            continue;
        }
        const QString path = folder + item;
        const QFileInfo info(path);
        if (info.isSymLink() || (info.exists() && !info.isDir())) {
            QFile::remove(path);
            SetUninstallProgress(m_progress < 99 ? m_progress + 0.5f : 99);
        }
        const int slash = item.lastIndexOf(QLatin1Char('/'));
        if (slash > 0)
            fileFolders.insert(item.left(slash));
    }
    for (const QString &name : folders)
        DeleteFolderRecursive(folder + name);
    // Deepest first, so that a folder emptied by its sub-folder's removal
    // goes too.
    for (auto it = fileFolders.rbegin(); it != fileFolders.rend(); ++it) {
        QString relative = *it;
        while (!relative.isEmpty() && isEmptyFolder(folder + relative) && QDir().rmdir(folder + relative)) {
            const int slash = relative.lastIndexOf(QLatin1Char('/'));
            relative = slash > 0 ? relative.left(slash) : QString();
        }
    }
}

int UninstallWorker::DeleteFolderRecursive(const QString &folder)
{
    if (folder.isEmpty())
        return 0;
    const QFileInfo info(folder);
    if (info.isSymLink()) {
        // A link is removed as a link; what it points at is never entered.
        QFile::remove(folder);
        return 1;
    }
    if (!info.isDir())
        return 0;
    const QString base = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    const QFileInfoList entries =
        QDir(base).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QString path = entry.absoluteFilePath();
        if (entry.isDir() && !entry.isSymLink()) {
            DeleteFolderRecursive(path);
            continue;
        }
        if (!QFile::remove(path))
            QFile::remove(path);
        SetUninstallProgress(m_progress < 99 ? m_progress + 0.5f : 99);
    }
    QDir().rmdir(base);
    return 1;
}

void RemoveUserSuiteFolders()
{
    using platform::SuiteFolder;
    for (SuiteFolder kind :
         {SuiteFolder::Apps, SuiteFolder::Data, SuiteFolder::Cache, SuiteFolder::Config, SuiteFolder::State}) {
        const QString folder = platform::suiteFolder(kind);
        const QFileInfo info(folder);
        if (folder.isEmpty() || QDir::cleanPath(folder) == QLatin1String("/"))
            continue;
        if (info.isSymLink())
            QFile::remove(folder);
        else if (info.isDir() && !QDir(folder).removeRecursively())
            qCWarning(lcSetup, "could not delete all of %s", qUtf8Printable(folder));
    }
}

bool IsMainProgram64Bit(const QString &uninstallerPath)
{
    QString path = uninstallerPath;
    const int at = path.lastIndexOf(InstallRecord::UninstallerName());
    if (at >= 0)
        path = path.left(at) + InstallRecord::MainProgramName();
    QFile program(path);
    if (!program.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = program.read(5);
    // An ELF file: "\x7FELF", then the class byte (2: 64-bit).
    return head.size() == 5
           && head.startsWith("\x7F"
                              "ELF")
           && head.at(4) == 2;
}
