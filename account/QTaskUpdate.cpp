/*
 * Checks for an update on a worker thread and downloads the files that differ. run() loads the
 * update description into m_document, brings the updater up to date and lets parseUpdateConfig()
 * derive the release notes and the list m_entries; QUpdateManager gets the outcome before the
 * result signal goes out. downloadFiles() then works through m_entries while onDownloadProgress()
 * feeds the figures that report() sends. m_config is only a handle into m_document, so the two
 * have to change together. requestStop() sets flags that the download loops look at.
 */
#include "QTaskUpdate.h"

#include "account/QUpdateManager.h"
#include "core/Account/AccountLogging.h"
#include "core/Crypto.h"
#include "core/ImageHelpers.h"
#include "core/InstallDir.h"
#include "core/Network/HttpDownloader.h"
#include "core/QStaticManager.h"
#include "core/SystemUtils.h"
#include "platform/base/folderpaths.h"
#include "platform/base/userfolders.h"
#include "tools/data/AppManifest.h"
#include "tools/data/UpdateConfigFetch.h"
#include "tools/data/UpdateDescription.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kHistoryLimit = 20;
constexpr int kAttempts = 3;

// Only one task at a time downloads into cache/update_temp/.
QMutex &downloadFolderLock()
{
    static QMutex lock;
    return lock;
}

// Cut to 32 bits, the clock wraps about every 49.7 days. Callers subtract as quint32, which stays
// right across the wrap: from 4294967000 to 704 is 1000 ms.
quint32 tickNow()
{
    return quint32(QDateTime::currentMSecsSinceEpoch());
}

QString installFolder()
{
    return QDir::cleanPath(norvo::installDir());
}

} // namespace

QTaskUpdate::QTaskUpdate()
    // Made at once so that a stop from the main thread never races its
    // creation on the worker.
    : m_downloader(std::make_unique<HttpDownloader>(this))
{}

QTaskUpdate::~QTaskUpdate() = default;

// Splits a note into heading and changes. "版本:1.04.000 [新功能]" gives the title "版本:1.04.000" and
// the subtitle "新功能"; each further line is a change unless it is blank or starts with "说明". A
// first line without "[" leaves both title and subtitle empty, yet the result is true; only blank
// text gives false.
bool QTaskUpdate::parseReleaseNote(const QString &text, QString *title, QString *subtitle, QStringList *changes)
{
    const QStringList lines = text.trimmed().split(QLatin1Char('\n'));
    if (text.trimmed().isEmpty())
        return false;
    const QString first = lines.first().trimmed();
    const int bracket = first.indexOf(QLatin1Char('['));
    title->clear();
    subtitle->clear();
    if (bracket >= 0) {
        *title = first.left(bracket).trimmed();
        *subtitle = first.mid(bracket + 1).remove(QLatin1Char(']')).trimmed();
    }
    changes->clear();
    for (int i = 1; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty() || line.startsWith(QStringLiteral("说明")))
            continue;
        changes->append(line);
    }
    return true;
}

bool QTaskUpdate::loadDescription(const QByteArray &text)
{
    // The reset frees the nodes that m_config refers to, so the handle is cleared with it. After a
    // failure it stays empty and lookups through it find nothing.
    m_document.reset();
    m_config = pugi::xml_node();
    if (text.isEmpty() || !m_document.load_buffer(text.constData(), size_t(text.size())))
        return false;
    m_config = m_document.child("config");
    return bool(m_config);
}

// True when the installed updater already has the MD5 of the description or was replaced by one
// that has; on false, run() ends the check with UpdaterFailed.
bool QTaskUpdate::refreshUpdater()
{
    const pugi::xml_node updater = m_config.child("updater");
    const QString name = childText(updater, "name");
    const QString md5 = childText(updater, "md5");
    const QString url = childText(updater, "url");
    const QString local = platform::pathInside(installFolder(), name);
    if (local.isEmpty() || md5.isEmpty()) {
        qCWarning(lcAccount) << "update description names no usable updater:" << name;
        return false;
    }
    if (fileMd5Hex(local).compare(md5, Qt::CaseInsensitive) == 0)
        return true;
    if (url.isEmpty())
        return false;
    // The download goes beside the installed updater and takes its place
    // only once it has its MD5: a broken download never replaces it.
    const QFileInfo installed(local);
    if (!QDir().mkpath(installed.absolutePath()))
        return false;
    // Created in the same folder because rename() does not work across file systems. Every early
    // return below lets the object delete its part file.
    QTemporaryFile download(installed.absolutePath() + QLatin1Char('/') + QLatin1Char('.') + installed.fileName()
                            + QStringLiteral(".XXXXXX.part"));
    if (!download.open())
        return false;
    download.close();
    const QString part = download.fileName();
    if (!downloadFile(url, part) || fileMd5Hex(part).compare(md5, Qt::CaseInsensitive) != 0) {
        qCWarning(lcAccount) << "the downloaded updater does not have its MD5; the installed one stays";
        return false;
    }
    // The main window starts it as a program.
    const QFileDevice::Permissions mode = installed.exists() ? installed.permissions() : download.permissions();
    // Keeps the mode of the installed file and adds what a program needs. Done before the rename,
    // so the updater does not appear under its final name without the right to execute.
    if (!QFile::setPermissions(part, mode | QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                         | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther))
        return false;
    // std::rename is used since QFile::rename refuses a target that already exists.
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(local).constData()) != 0) {
        qCWarning(lcAccount) << "cannot put the downloaded updater in place:" << local;
        return false;
    }
    // The file now lives under its final name, so the temporary object has nothing left to delete.
    download.setAutoRemove(false);
    return true;
}

// Rebuilds the new record, the history and the download list from m_config, and returns the number
// of files to fetch. That is 0 when the offered version is not newer, but also when it is newer
// and no listed file needs fetching.
int QTaskUpdate::parseUpdateConfig()
{
    const QString installed = QStaticManager::instance()->version();
    m_entries.clear();
    m_totalBytes = 0;
    m_history.clear();
    m_newRecord = UpdateRecord();
    const QString version = childText(m_config, "version");
    const bool newer = compareVersion(version, installed) > 0;
    if (newer)
        m_newRecord.title = version;

    QList<UpdateRecord> candidates;
    for (const pugi::xml_node &note : m_config.child("lastchanges").children("version")) {
        const QString ver = QString::fromUtf8(note.attribute("ver").value());
        UpdateRecord record;
        if (!parseReleaseNote(QString::fromUtf8(note.child_value()), &record.title, &record.subtitle,
                              &record.changes))
            continue;
        // Titles are compared as text: "版本:1.02.009" is dropped and "版本:1.03.010" stays. Notes
        // whose heading had no "[" carry an empty title, which sorts before everything, and drop
        // out here too.
        if (record.title < QStringLiteral("版本:1.03.002"))
            continue;
        // Until its note turns up, m_newRecord.title holds the bare version number, which is what
        // ver is matched against; afterwards it holds the note's own title.
        if (newer && ver == m_newRecord.title) {
            m_newRecord.title = record.title;
            m_newRecord.subtitle = record.subtitle;
            m_newRecord.changes = record.changes;
            m_newRecord.highlighted = true;
        } else {
            record.isCurrent = ver == installed;
            candidates.append(record);
        }
    }
    // Newest title first. The sort is stable, so among equal titles the one that came first in the
    // description stays in front and is the one the loop below keeps.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const UpdateRecord &a, const UpdateRecord &b) { return a.title > b.title; });
    QSet<QString> titles;
    for (const UpdateRecord &record : qAsConst(candidates)) {
        if (m_history.size() >= kHistoryLimit)
            break;
        if (titles.contains(record.title))
            continue;
        titles.insert(record.title);
        m_history.append(record);
    }
    // Only now, so that the history is filled even when there is nothing to update.
    if (!newer)
        return 0;

    QString source;
    // The manifest found through the description comes first, then the embedded one. Without
    // either, the file list is taken unfiltered.
    AppManifestData manifest = AppManifest::resolve(m_config, &source);
    if (!manifest.hasFiles()) {
        manifest = AppManifest::loadEmbedded();
        if (manifest.hasFiles())
            source = QStringLiteral("qrc-fallback");
    }
    if (manifest.hasFiles())
        qCDebug(lcAccount, "AppManifest: using %s version %s platform %s with %d files", qUtf8Printable(source),
                qUtf8Printable(manifest.manifestVersion), qUtf8Printable(manifest.platform),
                int(manifest.files.size()));
    else
        qCWarning(lcAccount, "AppManifest: no valid manifest available, update file list is not filtered");

    const QString updateFolder = platform::suitePath(platform::SuiteFolder::Cache, QStringLiteral("update_temp"));
    for (const pugi::xml_node &file : m_config.children("file")) {
        UpdateFileEntry entry;
        entry.url = childText(file, "url");
        entry.name = childText(file, "name");
        entry.md5 = childText(file, "md5");
        entry.targetPath = platform::pathInside(updateFolder, entry.name);
        // The same relative name is used under the download folder and under the install folder,
        // so it has to stay inside both.
        if (entry.targetPath.isEmpty() || platform::pathInside(installFolder(), entry.name).isEmpty()) {
            qCWarning(lcAccount) << "update file skipped, its name leaves the install folder:" << entry.name;
            continue;
        }
        if (manifest.hasFiles() && !AppManifest::listsFile(manifest.files, entry.name))
            continue;
        entry.size = descriptionInteger(childText(file, "size"));
        if (!entryNeeded(file, entry.name))
            continue;
        m_entries.append(entry);
        // Only files that will really be fetched count, as this sum is the 100 percent of the
        // progress display.
        m_totalBytes += entry.size;
    }
    m_newRecord.packageSize = m_totalBytes;
    return m_entries.size();
}

// Compares the installed files with the description: an archive by the CRC of each item it brings,
// a single file by its MD5. An archive that lists no items is not needed.
bool QTaskUpdate::entryNeeded(const pugi::xml_node &file, const QString &name) const
{
    const QString folder = installFolder();
    if (const pugi::xml_node unzip = file.child("unzip")) {
        // An archive is needed as soon as one of the files it brings is
        // missing or differs (the updater unpacks it into the folder); one
        // that names a file outside the folder is not offered at all.
        bool needed = false;
        for (const pugi::xml_node &item : unzip.children("item")) {
            const QString itemName = QString::fromUtf8(item.child_value()).trimmed();
            const QString local = platform::pathInside(folder, itemName);
            if (local.isEmpty()) {
                qCWarning(lcAccount) << "archive skipped, an item leaves the install folder:" << name << itemName;
                return false;
            }
            const quint64 expected = quint64(descriptionInteger(QString::fromUtf8(item.attribute("crc").value())));
            // After the first difference no more checksums are computed, but the loop goes on
            // because the paths of the remaining items still have to be checked.
            if (!needed && quint64(fileCrc32(local)) != expected) {
                qCDebug(lcAccount, "INFO: Different File(%s) in %s.", qUtf8Printable(itemName),
                        qUtf8Printable(name));
                needed = true;
            }
        }
        return needed;
    }
    const QString local = platform::pathInside(folder, name);
    const QString md5 = childText(file, "md5");
    // A file without an MD5 cannot be shown to be current, so it is always fetched.
    if (!md5.isEmpty() && fileMd5Hex(local).compare(md5, Qt::CaseInsensitive) == 0)
        return false;
    qCDebug(lcAccount, "INFO: Different File(%s).", qUtf8Printable(name));
    return true;
}

// Sets both flags: m_stop ends the waiting and the loops over files and attempts, cancelled is for
// the transfer under way.
void QTaskUpdate::requestStop()
{
    m_stop = true;
    if (m_downloader)
        m_downloader->cancelled = true;
}

void QTaskUpdate::slotExit()
{
    requestStop();
}

int QTaskUpdate::downloadFiles()
{
    // Waits for another task's download into the same folder to end.
    QMutex &lock = downloadFolderLock();
    // Waits in slices of 100 ms so that a stop is noticed in between. Leaving from inside this
    // loop needs no unlock, as the lock was not obtained.
    while (!lock.tryLock(100)) {
        if (m_stop)
            return DownloadStopped;
    }
    m_bytesDone = 0;
    m_fileSample = 0;
    m_fileIndex = 0;
    // Both clocks start here, so the first report falls due after one second and the first speed
    // sample after three.
    m_lastReport = m_lastSample = tickNow();
    bool failed = false;
    for (int i = 0; i < m_entries.size() && !m_stop && !failed; ++i) {
        const UpdateFileEntry &entry = m_entries.at(i);
        QDir().mkpath(QFileInfo(entry.targetPath).absolutePath());
        // Names may use backslashes, which QFileInfo does not split at on every platform:
        // "bin\lib\a.dll" is shown as "a.dll".
        const QString shortName =
            QFileInfo(QString(entry.name).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
        int attempts = 0;
        bool done = false;
        while (!done && !m_stop) {
            m_downloader->setTarget(entry.url.toUtf8(), entry.targetPath);
            // Checked before fetching, so a file left complete by an earlier run is not downloaded
            // again.
            if (m_downloader->verifyMd5(entry.md5)) {
                done = true;
                break;
            }
            m_fileName = shortName;
            m_fileIndex = i + 1;
            if (m_downloader->download() && m_downloader->verifyMd5(entry.md5)) {
                done = true;
                break;
            }
            // The third failed attempt also ends the outer loop: one file that cannot be had makes
            // the whole update fail, and the files after it are not tried.
            if (++attempts >= kAttempts) {
                qCWarning(lcAccount) << "update file failed" << kAttempts << "times:" << entry.name;
                failed = true;
                break;
            }
        }
        if (done) {
            m_bytesDone += entry.size;
            // The full size has just gone into m_bytesDone; a sample left standing would count
            // part of the file twice.
            m_fileSample = 0;
            report();
        }
    }
    lock.unlock();
    // Looked at before failed, because a cancelled transfer also passes through the loop as a
    // failed attempt.
    if (m_stop)
        return DownloadStopped;
    return failed ? DownloadFailed : DownloadOk;
}

int QTaskUpdate::onDownloadProgress(double, double dlNow, double, double)
{
    const quint32 now = tickNow();
    if (quint32(now - m_lastSample) > 3000) {
        // A sample is the number of bytes received since the previous one, roughly three seconds
        // earlier. The last five are kept, so the speed is averaged over about 15 seconds.
        m_speedSamples.append(float(dlNow) - float(m_fileSample));
        while (m_speedSamples.size() > 5)
            m_speedSamples.removeFirst();
        m_fileSample = qint64(dlNow);
        m_lastSample = now;
    }
    if (quint32(now - m_lastReport) > 1000) {
        m_lastReport = now;
        report();
    }
    return 0;
}

void QTaskUpdate::report()
{
    QUpdateProgressInfo info;
    const qint64 reached = m_bytesDone + m_fileSample;
    // Without a total there is nothing to divide by, and the cap covers files larger than the
    // description says. In between, the division is in whole numbers: 750000 of 2000000 bytes
    // gives 37.
    if (m_totalBytes <= 0)
        info.percent = 0;
    else if (reached > m_totalBytes)
        info.percent = 100;
    else
        info.percent = float(reached * 100 / m_totalBytes);
    qint64 sum = 0;
    for (float sample : qAsConst(m_speedSamples))
        sum += qint64(sample);
    // Samples of 3000000 and 6000000 bytes give 9000000 / (3 * 2) = 1500000 bytes per second. The
    // test for a positive sum avoids dividing by zero while there are no samples, and hides a
    // negative sum, which can arise when a retried transfer starts counting from the beginning
    // again.
    const qint64 speed = sum > 0 ? sum / (3 * m_speedSamples.size()) : 0;
    info.speedText = formatSpeed(double(speed));
    info.totalSize = m_totalBytes;
    info.fileName = m_fileName;
    info.fileIndex = m_fileIndex;
    info.fileCount = m_entries.size();
    reportProgress(info);
}

void QTaskUpdate::reportProgress(const QUpdateProgressInfo &info)
{
    Q_EMIT sigShowProgress(info);
}

void QTaskUpdate::run()
{
    QUpdateManager *manager = QUpdateManager::instance();
    QString address;
    int must = 0;
    int code = requestUpdateCheck(&address, &must);
    QByteArray text;
    pugi::xml_node config;
    if (code == UpdateCheckAnswered) {
        // A description that cannot be saved could not be installed by the
        // updater either: that is reported like a missing one.
        if (!downloadUpdateDescription(address, m_document, config, &text) || !saveUpdateDescription(text))
            code = QUpdateManager::DescriptionFailed;
    }
    if (code != UpdateCheckAnswered) {
        Q_EMIT manager->sigUpdateCheckResult(code);
        manager->endCheck();
        return;
    }
    // The node belongs to m_document, which therefore must not be reloaded while the steps below
    // use it.
    m_config = config;
    // An install that cannot update itself (a system package, a folder the
    // user may not write): the check still tells what is new, but neither
    // the updater nor a file of the install is fetched.
    const bool updatable = platform::programFolderUpdatable(installFolder());
    if (updatable && !refreshUpdater()) {
        manager->endCheck();
        Q_EMIT manager->sigUpdateCheckResult(QUpdateManager::UpdaterFailed);
        return;
    }
    const int count = parseUpdateConfig();
    // 0 means nothing to fetch, 1 an update and 2 one the server marks with must == 1. With no
    // files to fetch, must has no effect.
    const int state = count == 0 ? 0 : (must == 1 ? 2 : 1);
    // Published before the signal, so that a slot answering it already reads the new record and
    // history.
    manager->publishCheck(state, m_newRecord, m_history);
    const bool download = state != 0 && updatable;
    // Set before the result goes out: an "update now" answered at once finds
    // the download under way rather than missing.
    if (download)
        manager->downloading = true;
    manager->endCheck();
    Q_EMIT manager->sigUpdateCheckResult(QUpdateManager::CheckSucceeded);
    if (!download)
        return;
    manager->setActiveTask(this);
    const int result = downloadFiles();
    manager->clearActiveTask(this);
    // Both flags are settled before sigDownloadFinished goes out. A stopped download counts as not
    // done, just like a failed one.
    manager->downloading = false;
    manager->downloadDone = result == DownloadOk;
    Q_EMIT sigDownloadFinished(result);
}
