/*
 * Carries out the update on a worker thread, in passes that the user can have repeated. A pass
 * checks access to the install folder, reads the description, chooses the files that differ,
 * verifies the downloads, unpacks archives and then swaps the files in under a lock and a journal,
 * so that an interruption can be undone or finished. The window learns of progress through posted
 * messages. It reaches back through RequestQuit and RequestStop, whose flags are guarded by
 * m_lock; between BeginReplacing and EndReplacing a quit request is put off instead of obeyed.
 */
#include "UpdateEngine.h"

#include "UpdateArchive.h"
#include "UpdateFiles.h"
#include "UpdaterMessages.h"

#include "setup/common/CMessageBox.h"
#include "setup/common/SetupUtils.h"
#include "setup/common/StringTable.h"
#include "setup/common/UpdateLog.h"

#include "core/Crypto.h"
#include "core/InstallRecord.h"
#include "core/QStaticManager.h"
#include "core/UpdateJournal.h"

#include "platform/base/comserver.h"
#include "platform/base/folderpaths.h"
#include "platform/base/process.h"
#include "platform/base/userfolders.h"
#include "platform/shell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QMutexLocker>
#include <QSet>
#include <QThread>

#include <pugixml.hpp>

using namespace DuiLib;

namespace {

QString lang(const QString &id)
{
    // An empty id stays empty instead of being looked up; boxes with one button pass it for the
    // second label.
    return id.isEmpty() ? QString() : GetLangString(id);
}

QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// The root keeps its slash: "/opt/suite//" becomes "/opt/suite", but "/" stays "/".
QString withoutSlash(QString folder)
{
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

// exists() follows a link and is false for one whose target is gone; the second test catches that,
// since such a link still occupies the name.
bool existsOrIsLink(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Integers of the description: decimal, or hexadecimal after "0x".
quint64 descriptionNumber(const char *text)
{
    const QString t = QString::fromUtf8(text).trimmed();
    bool ok = false;
    const quint64 value = t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? t.mid(2).toULongLong(&ok, 16)
                                                                                 : t.toULongLong(&ok, 10);
    // The whole text must be a number: "0x1F" gives 31, "12" gives 12, while "1F" without the
    // prefix and an empty text give 0.
    return ok ? value : 0;
}

// Whether one of the files an archive lists is missing or has another
// CRC-32 than its "crc"; false when it lists none.
bool ArchiveNeeded(const pugi::xml_node &unzip, const QString &dest)
{
    // The first item that differs settles it. An item whose name does not lie inside the install
    // folder ends the test with false, so the archive is left alone.
    for (const pugi::xml_node &item : unzip.children("item")) {
        const QString name = platform::relativeNameInside(dest, QString::fromUtf8(item.child_value()).trimmed());
        if (name.isEmpty())
            return false;
        if (fileCrc32(dest + QLatin1Char('/') + name) != descriptionNumber(item.attribute("crc").value()))
            return true;
    }
    return false;
}

} // namespace

UpdateEngine::UpdateEngine(UpdateJob &job, const UpdaterSettings &settings, WindowHandle window, Options options)
    : m_job(job)
    , m_settings(settings)
    , m_window(window)
    , m_options(std::move(options))
{}

QString UpdateEngine::UpdaterFolder() const
{
    const QString exe = m_job.exePath.isEmpty() ? platform::currentExecutablePath() : m_job.exePath;
    return QFileInfo(exe).absolutePath();
}

// The result ends in a slash in both cases, so callers append a relative name directly.
// DestinationFolder is the opposite: its callers add the slash themselves.
QString UpdateEngine::TempFolder() const
{
    if (!m_settings.tmpFolder.isEmpty())
        return withSlash(m_settings.tmpFolder);
    return platform::suitePath(platform::SuiteFolder::Cache, QStringLiteral("update_temp")) + QLatin1Char('/');
}

QString UpdateEngine::DestinationFolder() const
{
    return m_settings.destFolder.isEmpty() ? UpdaterFolder() : withoutSlash(m_settings.destFolder);
}

QStringList UpdateEngine::CompanionPrograms()
{
    QStringList names = {QStringLiteral("QtWebEngineProcess"), QStringLiteral("norvoSearch"),
                         QStringLiteral("Zephra")};
    // The build supplies the tool names as one comma-separated text; empty parts are dropped so
    // that no empty name reaches the search for processes.
    names += QString::fromUtf8(NORVO_TOOL_PROGRAMS).split(QLatin1Char(','), Qt::SkipEmptyParts);
    names += QStringLiteral("Uninstall");
    return names;
}

// ---- the run -------------------------------------------------------------------

int UpdateEngine::UpdateWorker()
{
    // An install that an earlier updater left unfinished is made whole
    // first (unless another updater is at work on the folder).
    const updatejournal::Recovery recovered = updatejournal::recover(DestinationFolder());
    // The remaining outcomes are not handled here: ReplaceInstalledFiles recovers again while it
    // holds the lock and deals with a failed or damaged journal there.
    if (recovered == updatejournal::Recovery::RolledBack)
        UPDATE_LOG(0, "rolled back an interrupted install");
    else if (recovered == updatejournal::Recovery::Finished)
        UPDATE_LOG(0, "finished an interrupted install");
    // One round is one pass; it is repeated when the user picked retry in a box, and otherwise the
    // pass's result is the result of the run.
    for (;;) {
        bool again = false;
        const int r = RunPass(&again);
        if (!again)
            return r;
    }
}

int UpdateEngine::RunPass(bool *again)
{
    // A repeated pass builds both lists anew; entries left from the pass before would be verified
    // and installed twice.
    m_job.items.clear();
    m_job.archives.clear();
    QList<UpdateItem> failed;
    Post(WM_UPDATE_PROGRESS, 1, 0);
    // The pause ends early when a stop is requested, and then nothing has been read yet.
    if (!Sleep(m_options.passDelayMs))
        return UPDATE_USER_CANCELLED;

    // An install folder whose files this updater may not replace is told
    // before anything is read or verified.
    m_lockFailed = false;
    const int access = DestinationAccess();
    if (access != UPDATE_OK)
        return ReportNotReplaced(access);

    const int r = LoadUpdateConfig();
    // A stop outranks the result: the window may be closing, so no box is opened and no message
    // posted for it.
    if (StopRequested())
        return UPDATE_USER_CANCELLED;
    if (r == UPDATE_NOTHING_NEW) {
        Post(WM_UPDATE_PROGRESS, 1, 100);
        Box(QStringLiteral("update"), QStringLiteral("box_newest_version"), 256, QStringLiteral("ok"), QString());
        Post(WM_CLOSE_UPDATER);
        return r;
    }
    if (r != UPDATE_OK) {
        const int answer =
            Box(QStringLiteral("box_title_get_config_failed"), QStringLiteral("box_get_config_failed"), 20,
                QStringLiteral("retry"), QStringLiteral("ok"));
        if (StopRequested())
            return r;
        // Retry is the first button of this box and therefore arrives as ResultOk; in the box for
        // failed downloads below it is the second one and arrives as ResultNo.
        if (answer == CMessageBox::ResultOk) {
            *again = true;
            return r;
        }
        Post(WM_CLOSE_UPDATER);
        return r;
    }

    // Archives are verified together with the plain files, and unpacking starts only when all have
    // their md5, so no archive is opened whose bytes are not those the description names.
    int v = VerifyDownloadedFiles(m_job.items + m_job.archives, failed);
    if (v == UPDATE_OK)
        v = UnpackArchives();
    if (v != UPDATE_OK) {
        const int answer = Box(QStringLiteral("update"), QStringLiteral("box_update_failed_goto_offical_site"), 20,
                               QStringLiteral("goto_offical_site"), QStringLiteral("retry"));
        if (StopRequested())
            return v;
        if (answer == CMessageBox::ResultNo) {
            *again = true;
            return v;
        }
        OpenWebSite();
        CleanUpdateTemp();
        Post(WM_CLOSE_UPDATER);
        return v;
    }

    m_lockFailed = false;
    const int s = ReplaceInstalledFiles(m_job.items);
    // Asked before the result is looked at: after a deferred quit the window closes without the
    // finished page or a failure box, whether the files were replaced or put back.
    if (QuitDeferred()) {
        // Asked to end while files were moving: now they are consistent.
        Post(WM_CLOSE_UPDATER);
        return s;
    }
    if (s == UPDATE_OK) {
        Post(WM_SHOW_FINISHED_PAGE, 0, 2);
        return s;
    }
    if (s == UPDATE_USER_CANCELLED || StopRequested())
        return s;
    return ReportNotReplaced(s);
}

// Shared by the early access check and the replacing step. The package-managed case gets a box of
// its own without the web site button; the rest differ in their text alone. A stop during the box
// leaves the downloads and the window to whoever asked for it.
int UpdateEngine::ReportNotReplaced(int s)
{
    if (StopRequested())
        return s;
    if (s == UPDATE_PACKAGE_MANAGED) {
        // The web site's installer is no way to update a system package.
        Box(QStringLiteral("update"), QStringLiteral("box_update_package_managed"), 48, QStringLiteral("ok"),
            QString());
        CleanUpdateTemp();
        Post(WM_CLOSE_UPDATER);
        return s;
    }
    const QString reason = s == UPDATE_NOT_WRITABLE ? QStringLiteral("box_update_no_write_access")
                                                    : QStringLiteral("box_update_failed_goto_offical_site");
    const int answer =
        Box(QStringLiteral("update"), reason, 20, QStringLiteral("goto_offical_site"), QStringLiteral("ok"));
    if (StopRequested())
        return s;
    if (answer == CMessageBox::ResultOk)
        OpenWebSite();
    // Another updater that holds the install folder still needs the downloads.
    if (!m_lockFailed)
        CleanUpdateTemp();
    Post(WM_CLOSE_UPDATER);
    return s;
}

// ---- the description -----------------------------------------------------------------

int UpdateEngine::LoadUpdateConfig()
{
    QString path = m_settings.configPath;
    // A configured path wins; the copy in the cache is looked for only when none is given. If
    // neither yields a file, the text stays empty and parsing reports an invalid description.
    if (m_settings.useConfig && path.isEmpty()) {
        const QString local =
            platform::suitePath(platform::SuiteFolder::Cache, QStringLiteral("update_temp/updateconfig.xml"));
        if (QFileInfo::exists(local)) {
            path = local;
            UPDATE_LOG(0, "LocalConfig.xml already download, load it directly.");
        }
    }
    QByteArray text;
    if (m_settings.useConfig && !path.isEmpty()) {
        UPDATE_LOG(0, "Loading local config.");
        text = ReadFileToString(path);
        QFile::remove(path);
    }
    UPDATE_LOG(0, "Parsing config...");
    return ParseUpdateConfig(text);
}

int UpdateEngine::ParseUpdateConfig(const QByteArray &description)
{
    QByteArray text = description;
    // The text counts up to its first zero byte; what follows is not given to the parser. A text
    // that begins with one is empty and so invalid.
    const int nul = text.indexOf('\0');
    if (nul >= 0)
        text.truncate(nul);
    pugi::xml_document doc;
    if (text.isEmpty() || !doc.load_buffer(text.constData(), size_t(text.size())))
        return UPDATE_CONFIG_INVALID;
    const pugi::xml_node config = doc.child("config");
    if (!config)
        return UPDATE_CONFIG_INVALID;
    const QString dest = DestinationFolder();
    const QString temp = TempFolder();
    // Two spellings of one file ("a.dat", "./a.dat") would be two moves of
    // one name, the second backup over the first: the description is
    // refused whole before anything is chosen.
    QHash<QString, QString> spelling;
    for (const pugi::xml_node &file : config.children("file")) {
        const QString raw = QString::fromUtf8(file.child_value("name"));
        const QString plain = platform::plainRelativeName(raw);
        // A name without a plain form is passed over here, so it does not refuse the whole
        // description; this loop looks for doubles and nothing else.
        if (plain.isEmpty())
            continue;
        const auto seen = spelling.constFind(plain);
        // The same spelling listed twice is refused as well, not just two spellings of one file.
        if (seen != spelling.constEnd()) {
            UPDATE_LOG(1, "refused the description: \"%s\" and \"%s\" name one file", qUtf8Printable(*seen),
                       qUtf8Printable(raw));
            m_job.items.clear();
            m_job.archives.clear();
            return UPDATE_CONFIG_INVALID;
        }
        spelling.insert(plain, raw);
    }
    for (const pugi::xml_node &file : config.children("file")) {
        const QString raw = QString::fromUtf8(file.child_value("name"));
        const QByteArray md5 = file.child_value("md5");
        const QString name = platform::relativeNameInside(dest, raw);
        // The name is joined to both folders, to read the download and to write the installed
        // file, so it has to stay inside each of them. One bad name costs its own entry, not the
        // update.
        if (name.isEmpty() || platform::relativeNameInside(withoutSlash(temp), raw).isEmpty()) {
            UPDATE_LOG(1, "refused the file name \"%s\": not a path inside the install folder",
                       qUtf8Printable(raw));
            continue;
        }
        UpdateItem item;
        item.md5 = md5;
        item.name = name;
        item.tempPath = temp + name;
        item.destinationPath = dest + QLatin1Char('/') + name;
        const QFileInfo download(item.tempPath);
        // A listed file that was not downloaded is skipped without an error; the update consists
        // of what lies in the temporary folder.
        if (!download.exists() || download.isDir())
            continue;
        if (const pugi::xml_node unzip = file.child("unzip")) {
            // An archive is installed when one of the files it lists
            // differs, by the same test as the main program's.
            if (ArchiveNeeded(unzip, dest)) {
                // The archive itself is never installed, so it gets no destination; its members
                // become items of their own in UnpackArchives.
                item.destinationPath.clear();
                m_job.archives.append(item);
            }
            continue;
        }
        const QByteArray installed = FileMd5OrEmpty(item.destinationPath);
        // An empty sum means there is no installed file to compare, so the download is chosen. Hex
        // digits are compared without regard to case, as the description may use either.
        if (!installed.isEmpty() && qstricmp(installed.constData(), md5.constData()) == 0)
            continue;
        m_job.items.append(item);
    }
    // With archives waiting, an empty item list does not mean that nothing is new: their members
    // are added after unpacking.
    if (!m_job.archives.isEmpty())
        return UPDATE_OK;
    return m_job.items.isEmpty() ? UPDATE_NOTHING_NEW : UPDATE_OK;
}

int UpdateEngine::VerifyDownloadedFiles(const QList<UpdateItem> &items, QList<UpdateItem> &failed)
{
    UPDATE_LOG(0, "verify download items...");
    if (items.isEmpty())
        return UPDATE_OK;
    failed.clear();
    Post(WM_UPDATE_PROGRESS, 0, 0);
    const int n = items.size();
    for (int i = 0; i < n; ++i) {
        const UpdateItem &item = items.at(i);
        // The first mismatch ends the check, so the list of failed items holds one entry at most.
        // A download that vanished since it was chosen has an empty sum and fails here too.
        if (qstricmp(FileMd5OrEmpty(item.tempPath).constData(), item.md5.constData()) != 0) {
            UPDATE_LOG(1, "%s does not have its md5", qUtf8Printable(item.name));
            failed.append(item);
            return UPDATE_MD5_MISMATCH;
        }
        // Counted in finished files: three items give 33, 66 and 100. The first parameter 0 makes
        // the window show the text for verifying.
        Post(WM_UPDATE_PROGRESS, 0, LPARAM((i + 1) * 100.0 / n));
    }
    return UPDATE_OK;
}

int UpdateEngine::UnpackArchives()
{
    const QString dest = DestinationFolder();
    for (int a = 0; a < m_job.archives.size(); ++a) {
        const UpdateItem &archive = m_job.archives.at(a);
        // Each archive gets a numbered folder, ".unpacked/0", ".unpacked/1" and so on, so equal
        // names in two archives do not overwrite each other before the later one is chosen.
        const QString staging = TempFolder() + QStringLiteral(".unpacked/") + QString::number(a);
        QStringList names;
        QString error;
        if (!UnpackArchive(archive.tempPath, staging, dest, &names, &error)) {
            UPDATE_LOG(1, "refused the archive %s: %s", qUtf8Printable(archive.name), qUtf8Printable(error));
            // The same result as a wrong md5, so the user gets the same box with the choice to try
            // again.
            return UPDATE_MD5_MISMATCH;
        }
        // A later source of the same file wins.
        const QSet<QString> unpacked(names.cbegin(), names.cend());
        QList<UpdateItem> kept;
        kept.reserve(m_job.items.size() + names.size());
        // Items that this archive also supplies are dropped. With a.dat and b.dat chosen and an
        // archive holding b.dat and c.dat, where c.dat equals the installed one, the list becomes
        // a.dat and the archive's b.dat. No name is left twice, which the backups in MoveItems
        // rely on.
        for (const UpdateItem &item : qAsConst(m_job.items)) {
            if (!unpacked.contains(item.name))
                kept.append(item);
        }
        for (const QString &name : qAsConst(names)) {
            UpdateItem item;
            item.name = name;
            item.tempPath = staging + QLatin1Char('/') + name;
            item.destinationPath = dest + QLatin1Char('/') + name;
            // The description has no md5 for members, so it is taken from the unpacked file. Both
            // sums come from the same function, so a plain comparison is enough.
            item.md5 = FileMd5OrEmpty(item.tempPath);
            if (FileMd5OrEmpty(item.destinationPath) != item.md5)
                kept.append(item);
        }
        m_job.items = kept;
    }
    return UPDATE_OK;
}

// ---- installing ------------------------------------------------------------------------

int UpdateEngine::DestinationAccess() const
{
    const QString dest = DestinationFolder();
    // A package of the system is updated by its package manager, never
    // replaced here, also not by root; a folder the user may not write is
    // left as it is.
    switch (platform::programFolderAccess(dest)) {
    case platform::ProgramFolderAccess::Updatable: return UPDATE_OK;
    case platform::ProgramFolderAccess::PackageManaged:
        UPDATE_LOG(1, "%s belongs to the system's package manager; nothing is replaced", qUtf8Printable(dest));
        return UPDATE_PACKAGE_MANAGED;
    case platform::ProgramFolderAccess::NotWritable: break;
    }
    UPDATE_LOG(1, "%s may not be written by this user; nothing is replaced", qUtf8Printable(dest));
    return UPDATE_NOT_WRITABLE;
}

// The order matters: access and lock come first, then an older install is repaired, then the
// programs using the files are ended, and only then does moving begin. The lock lives as long as
// this call, so it covers the repair, the moves, an undo and the start of the registration.
int UpdateEngine::ReplaceInstalledFiles(const QList<UpdateItem> &items)
{
    const QString dest = DestinationFolder();
    // Checked again although the pass began with it: downloads were verified and archives unpacked
    // in between, and the folder may have changed.
    const int access = DestinationAccess();
    if (access != UPDATE_OK)
        return access;
    QLockFile lock(updatejournal::lockPath(dest));
    // Only a lock whose process is gone is stale: a replace may take long.
    lock.setStaleLockTime(0);
    if (!lock.tryLock(m_options.lockWaitMs)) {
        UPDATE_LOG(1, "another updater is replacing files in %s", qUtf8Printable(dest));
        // Tells ReportNotReplaced to keep the downloads, which it would otherwise delete along
        // with the other failures.
        m_lockFailed = true;
        return UPDATE_MOVE_FAILED;
    }
    // An install that was cut short is made whole before anything else.
    QString damage;
    const updatejournal::Recovery recovered = updatejournal::recover(dest, true, &damage);
    if (recovered == updatejournal::Recovery::Failed) {
        UPDATE_LOG(1, "an interrupted install in %s cannot be made whole", qUtf8Printable(dest));
        return UPDATE_MOVE_FAILED;
    }
    if (recovered == updatejournal::Recovery::Damaged && !SetAsideDamagedJournal(damage))
        return UPDATE_MOVE_FAILED;
    const int closed = CloseMainProgram();
    if (closed != UPDATE_OK)
        return closed;
    // A main program that was ended may have left the desktop icons hidden.
    ShowDesktopIcons();
    EndCompanionPrograms();
    // The last point at which a quit can cancel the install. Once this succeeds, RequestQuit only
    // notes the wish, so no return may be placed between here and EndReplacing.
    if (!BeginReplacing())
        return UPDATE_USER_CANCELLED;
    // The folder menu is the user's choice: a new library is registered
    // only where the old one was.
    const bool menuRegistered = platform::IsShellExtensionRegistered();
    const int r = MoveItems(items);
    if (r == UPDATE_OK) {
        bool extension = false;
        // One extension library among the items is enough; a file of that kind deeper in the tree
        // does not count, as the test is for the top level.
        for (const UpdateItem &item : items)
            extension = extension || IsTopLevelShellExtension(item.name);
        if (extension && menuRegistered) {
            const QString newest = FindNewestShellExtensionDll(dest);
            if (!newest.isEmpty())
                RegisterShellExtension(dest + QLatin1Char('/') + newest);
        } else if (extension) {
            UPDATE_LOG(0, "the folder menu is off; the new extension library is not registered");
        }
        Post(WM_UPDATE_PROGRESS, 1, 100);
    }
    // Reached after success and failure alike, when the moves are complete or undone. A quit noted
    // meanwhile stays noted, and RunPass acts on it.
    EndReplacing();
    return r;
}

bool UpdateEngine::SetAsideDamagedJournal(const QString &damage)
{
    // Nothing the journal names is touched: this install replaces every file
    // that differs from the update, whatever the cut install left.
    const QString dest = DestinationFolder();
    QString error;
    // An empty name means that the journal could not be moved away. The install then stops, since
    // its own journal would have to be written over the damaged one.
    const QString kept = updatejournal::setAside(dest, &error);
    if (kept.isEmpty()) {
        UPDATE_LOG(1, "the install journal in %s is damaged (%s) and cannot be set aside: %s",
                   qUtf8Printable(dest), qUtf8Printable(damage), qUtf8Printable(error));
        return false;
    }
    UPDATE_LOG(1,
               "the install journal of an interrupted install is damaged (%s); it is kept as %s and the files "
               "it names stay as they are",
               qUtf8Printable(damage), qUtf8Printable(kept));
    Box(QStringLiteral("update"), QStringLiteral("box_damaged_journal"), 48, QStringLiteral("ok"), QString());
    return true;
}

int UpdateEngine::CloseMainProgram()
{
    const QString mainProgram = MakeMainProgramPath(UpdaterFolder());
    qint64 pid = 0;
    // Each round looks the program up again, so a new process of the same file is found under its
    // new id. Round 0 asks the user and then the program, rounds 1 to 4 end it by force, and round
    // 5 gives up. If it quits on request, round 1 finds nothing and returns success.
    for (int r = 0; r <= 5; ++r) {
        if (!FindProcessIdByPath(mainProgram, &pid))
            return UPDATE_OK;
        if (r == 0) {
            const int answer = Box(QStringLiteral("update"), QStringLiteral("box_close_tool"), 52,
                                   QStringLiteral("update"), QStringLiteral("cancel"));
            if (StopRequested())
                return UPDATE_USER_CANCELLED;
            if (answer == CMessageBox::ResultNo) {
                // The request goes through the window, whose handler calls RequestQuit and then
                // lets the program end, just as when another updater asks.
                Post(WM_QUIT);
                return UPDATE_USER_CANCELLED;
            }
            // The main program quits on this request (its window messages);
            // it gets a bounded time before it is ended.
            UPDATE_LOG(0, "asking the main program (%lld) to quit", pid);
            RequestMainProgramQuit(pid);
            WaitForProcessEnd(pid, m_options.quitWaitMs);
        } else if (r <= 4) {
            UPDATE_LOG(0, "ending the main program (%lld), attempt %d", pid, r);
            if (platform::processes().terminate(pid, true))
                WaitForProcessEnd(pid, m_options.terminateWaitMs);
            // Gives the system time before the next look; a stop wakes it and cancels, which is
            // still possible as no file has been moved.
            if (!Sleep(m_options.retryDelayMs))
                return UPDATE_USER_CANCELLED;
        } else {
            // Shown here, before the caller's failure box, so that the user
            // reads both, the cause first, before the updater closes.
            Box(QStringLiteral("update"), QStringLiteral("box_exit_reboot"), 16, QStringLiteral("ok"), QString());
            return UPDATE_CLOSE_FAILED;
        }
    }
    return UPDATE_OK;
}

void UpdateEngine::EndCompanionPrograms()
{
    const QString folder = UpdaterFolder();
    // The folder is passed along with each name, so the search is tied to this install and not to
    // the name alone.
    for (const QString &name : CompanionPrograms())
        KillProcessByPath(name, folder);
}

// Works in four steps: plan and clear old backups, write the journal, move the files, then commit
// and drop the backups. Failures in the first two steps return directly because no installed file
// has moved yet; later ones go through UndoMoves.
int UpdateEngine::MoveItems(const QList<UpdateItem> &items)
{
    const QString root = DestinationFolder();
    // The plan goes to the journal before the first move; a backup left by
    // an earlier run would pass for this run's, so it goes first.
    QList<updatejournal::Move> plan;
    QStringList added;
    for (const UpdateItem &item : items) {
        updatejournal::Move move;
        move.name = item.name;
        // Decides how the item is handled from here on: an existing file or link is renamed to
        // ".bak" and can be brought back, a new name has no backup and is deleted on an undo.
        move.backup = existsOrIsLink(item.destinationPath);
        const QString backup = item.destinationPath + QStringLiteral(".bak");
        if (move.backup && existsOrIsLink(backup) && !QFile::remove(backup)) {
            UPDATE_LOG(1, "cannot delete the old backup %s", qUtf8Printable(backup));
            return UPDATE_MOVE_FAILED;
        }
        if (!move.backup)
            added.append(item.name);
        plan.append(move);
    }
    // What the install adds is recorded for the uninstaller first: a name
    // listed that never arrives costs nothing, a file not listed stays.
    RecordAddedFiles(added);
    QString error;
    // The flag false marks the plan as not committed: an updater that finds it after a crash puts
    // the old files back.
    if (!updatejournal::write(root, plan, false, &error)) {
        UPDATE_LOG(1, "cannot write the install journal: %s", qUtf8Printable(error));
        return UPDATE_MOVE_FAILED;
    }
    const int n = items.size();
    for (int i = 0; i < n; ++i) {
        const UpdateItem &item = items.at(i);
        const QString &dest = item.destinationPath;
        // The file takes its final mode before it appears under its name.
        if (!PrepareInstalledPermissions(item.tempPath, dest))
            UPDATE_LOG(1, "cannot set the mode of %s", qUtf8Printable(item.tempPath));
        if (plan.at(i).backup) {
            UpdateMoveRecord record;
            record.destination = dest;
            record.backup = dest + QStringLiteral(".bak");
            // Between this move and the next the name does not exist. If the process dies there,
            // the journal tells the next start that the ".bak" file has to return.
            if (!Move(dest, record.backup)) {
                UPDATE_LOG(1, "cannot back up %s", qUtf8Printable(dest));
                return UndoMoves();
            }
            // Noted only once the backup exists. Had the first move failed, the old file would
            // still be in place and an undo must not touch it.
            m_job.moves.append(record);
            if (!Move(item.tempPath, dest)) {
                UPDATE_LOG(1, "cannot install %s", qUtf8Printable(dest));
                return UndoMoves();
            }
            Post(WM_UPDATE_PROGRESS, 1, LPARAM((i + 1) * 100 / n));
        } else {
            UpdateMoveRecord record;
            record.destination = dest;
            // Noted before the move, unlike above: there is no old file to lose, and the undo
            // simply finds nothing to delete if the new one never arrived.
            m_job.moves.append(record);
            CreateDirectoryTree(dest);
            if (!Move(item.tempPath, dest)) {
                UPDATE_LOG(1, "cannot install %s", qUtf8Printable(dest));
                return UndoMoves();
            }
        }
    }
    // Every file is in place: from here on an interruption finishes the
    // install instead of undoing it.
    if (!updatejournal::write(root, plan, true, &error)) {
        UPDATE_LOG(1, "cannot commit the install journal: %s", qUtf8Printable(error));
        // The backups are still there at this point, so the install can be undone like any failed
        // move.
        return UndoMoves();
    }
    // Backups may go only after the commit, because until then they are the sole copies of the old
    // files. One that cannot be deleted is logged, and the install still counts as done.
    for (const UpdateMoveRecord &move : qAsConst(m_job.moves)) {
        if (!move.backup.isEmpty() && existsOrIsLink(move.backup) && !QFile::remove(move.backup))
            UPDATE_LOG(1, "cannot delete the backup %s", qUtf8Printable(move.backup));
    }
    if (!updatejournal::remove(root))
        UPDATE_LOG(1, "cannot delete the install journal in %s", qUtf8Printable(root));
    return UPDATE_OK;
}

// Returns the failure code in every case, so that MoveItems can end with it directly; how complete
// the undo was shows in the log and in whether the journal remains.
int UpdateEngine::UndoMoves()
{
    RollbackReplacedFiles();
    // The journal goes once the folder is whole again; a file that could
    // not be put back keeps it, so that the next start tries again.
    bool whole = true;
    // A replaced file is whole again when its backup is gone, because it was moved back to its
    // name; an added file when nothing is left under its name. One item that fails this keeps the
    // journal.
    for (const UpdateMoveRecord &move : qAsConst(m_job.moves))
        whole =
            whole && (move.backup.isEmpty() ? !existsOrIsLink(move.destination) : !existsOrIsLink(move.backup));
    if (!whole)
        UPDATE_LOG(1, "the install in %s could not be undone completely", qUtf8Printable(DestinationFolder()));
    else if (!updatejournal::remove(DestinationFolder()))
        UPDATE_LOG(1, "cannot delete the install journal in %s", qUtf8Printable(DestinationFolder()));
    return UPDATE_MOVE_FAILED;
}

void UpdateEngine::RecordAddedFiles(const QStringList &names)
{
    const QString list = DestinationFolder() + QLatin1Char('/') + InstallRecord::InternalListName();
    // An install without the internal list gets none created here; the update goes on without a
    // record.
    if (names.isEmpty() || !QFileInfo(list).isFile())
        return;
    QString error;
    if (!InstallRecord::AppendInstalledFiles(list, names, &error))
        UPDATE_LOG(1, "cannot record the added files in %s: %s", qUtf8Printable(list), qUtf8Printable(error));
}

void UpdateEngine::RollbackReplacedFiles()
{
    const int count = m_job.moves.size();
    for (int k = 0; k < count; ++k) {
        UpdateMoveRecord &record = m_job.moves[k];
        Post(WM_ROLLBACK_PROGRESS, WPARAM(k + 1), LPARAM(count));
        if (record.rolledBack)
            continue;
        // Marked before the attempt, so a second call does not repeat a record, whether its undo
        // worked or not.
        record.rolledBack = true;
        const QString &dest = record.destination;
        if (!record.backup.isEmpty()) {
            // The new file is set aside first and dropped only once the old
            // one is back, so that a failure never leaves the name empty.
            const QString aside = dest + QStringLiteral(".tmp");
            const bool hasNew = existsOrIsLink(dest);
            // For a.dat the steps are a.dat to a.dat.tmp, a.dat.bak to a.dat, then a.dat.tmp is
            // deleted. If the second fails, a.dat.tmp goes back to a.dat and the backup stays,
            // which UndoMoves takes as not whole. Without a new file, as when installing it
            // failed, the first and last step fall away.
            if (hasNew && !Move(dest, aside)) {
                UPDATE_LOG(1, "cannot undo %s; the old file stays as %s", qUtf8Printable(dest),
                           qUtf8Printable(record.backup));
            } else if (Move(record.backup, dest)) {
                if (hasNew)
                    QFile::remove(aside);
            } else {
                UPDATE_LOG(1, "cannot bring back %s; the old file stays as %s", qUtf8Printable(dest),
                           qUtf8Printable(record.backup));
                if (hasNew)
                    Move(aside, dest);
            }
        } else if (existsOrIsLink(dest)) {
            // An added file had no predecessor, so deleting it restores the old state; folders
            // created for it are left.
            QFile::remove(dest);
        }
        QThread::msleep(10);
    }
}

int UpdateEngine::CleanUpdateTemp()
{
    // A temporary folder named in the settings is not deleted: it was chosen from outside and may
    // hold other things.
    if (m_settings.tmpFolder.isEmpty())
        DeleteFolderRecursive(platform::suitePath(platform::SuiteFolder::Cache, QStringLiteral("update_temp")));
    return 0;
}

void UpdateEngine::RegisterShellExtension(const QString &library)
{
    // Registered from where it was installed: a library is never loaded
    // from the shared temporary folder, where anyone may put files.
    const QString host = UpdaterFolder() + QStringLiteral("/regsvr32");
    if (!QFileInfo(host).isExecutable()) {
        UPDATE_LOG(1, "no registration host %s", qUtf8Printable(host));
        return;
    }
    // The host is started and not waited for, so its outcome is unknown here. The files are
    // already installed, and a failed start is logged without changing the result of the update.
    if (!platform::startDetached(host, {QStringLiteral("/s"), library}))
        UPDATE_LOG(1, "cannot start %s", qUtf8Printable(host));
}

// ---- helpers ---------------------------------------------------------------------------

bool UpdateEngine::Move(const QString &from, const QString &to)
{
    // The option can stand in for the real move; installing, backing up and undoing all pass
    // through here, so a replacement sees each of those moves.
    return m_options.moveFile ? m_options.moveFile(from, to) : MoveFileReplacing(from, to);
}

bool UpdateEngine::Post(UINT message, WPARAM wParam, LPARAM lParam)
{
    return CWindowWnd::PostMessage(m_window, message, wParam, lParam);
}

int UpdateEngine::Box(const QString &captionId, const QString &textId, quint32 style, const QString &okId,
                      const QString &noId)
{
    // After a stop no new box opens. The callers that use an answer ask StopRequested before they
    // read it, so this value is not taken for a choice.
    if (StopRequested())
        return CMessageBox::ResultClosed;
    return ShowMessageBox(m_window, lang(textId), lang(captionId), style, lang(okId), lang(noId));
}

void UpdateEngine::OpenWebSite()
{
    platform::shellOpen(QStaticManager::instance()->websiteUrl());
}

bool UpdateEngine::Sleep(int ms)
{
    QMutexLocker locker(&m_lock);
    // The flag is tested under the same lock that the setters hold, so a stop made just before the
    // wait is not slept through. A wait may also end early without one; the result therefore comes
    // from the flag, not from the elapsed time.
    if (!m_stop && ms > 0)
        m_wake.wait(&m_lock, ulong(ms));
    return !m_stop;
}

bool UpdateEngine::BeginReplacing()
{
    QMutexLocker locker(&m_lock);
    // Testing the stop and setting m_replacing happen under one lock. A quit request thus comes
    // either before, and prevents the moves, or after, and is put off; it cannot slip in between.
    if (m_stop)
        return false;
    m_replacing = true;
    return true;
}

void UpdateEngine::EndReplacing()
{
    QMutexLocker locker(&m_lock);
    m_replacing = false;
}

// Called by the window. True means that the engine has been told to stop and the window may go;
// false means that files are moving and the request is kept in m_quitDeferred until RunPass closes
// the window.
bool UpdateEngine::RequestQuit()
{
    QMutexLocker locker(&m_lock);
    if (m_replacing) {
        m_quitDeferred = true;
        return false;
    }
    m_stop = true;
    m_wake.wakeAll();
    return true;
}

// Unlike RequestQuit this sets the stop even while files are being replaced. The loop in MoveItems
// does not look at the flag, so moves that have begun still run to their end or are undone; the
// stop takes effect at the next check after them.
void UpdateEngine::RequestStop()
{
    QMutexLocker locker(&m_lock);
    m_stop = true;
    m_wake.wakeAll();
}

bool UpdateEngine::StopRequested() const
{
    QMutexLocker locker(&m_lock);
    return m_stop;
}

// The flag is never cleared here, so it can still be read after EndReplacing.
bool UpdateEngine::QuitDeferred() const
{
    QMutexLocker locker(&m_lock);
    return m_quitDeferred;
}
