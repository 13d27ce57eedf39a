/*
 * Brings one tool's files up to date in fixed steps on the task's thread: read the update
 * description, resolve the manifest, plan, download into the staging folder, deploy, tidy up.
 * buildPlan() fills m_plan and the later steps only read it, so it must stay unchanged until
 * removeStagingFiles() is done. A file goes from the server to staging and from there to the
 * install folder, with its MD5 checked at both places. requestCancel() only sets a flag, which the
 * loops and the progress callback look at.
 */
#include "QToolPackageTask.h"

#include "core/AtomicFile.h"
#include "core/ImageHelpers.h"
#include "core/Network/HttpDownloader.h"
#include "core/QStaticManager.h"
#include "core/SystemUtils.h"
#include "tools/data/PackagePaths.h"
#include "tools/data/ToolManifest.h"
#include "tools/data/ToolPackageFiles.h"
#include "tools/data/ToolsLog.h"
#include "tools/data/UpdateConfigFetch.h"
#include "tools/data/UpdateDescription.h"

#include "platform/base/folderpaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// Either separator works: "apps\diskclean\diskclean" and "apps/diskclean/diskclean" both give
// "diskclean".
QString lastComponent(const QString &name)
{
    QString s = name;
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return s.section(QLatin1Char('/'), -1);
}

QString withoutTrailingSeparator(const QString &folder)
{
    return QDir::cleanPath(QDir::fromNativeSeparators(folder));
}

// Copies `from` over `to` so that `to` is either the whole copy or as it was.
bool copyFileAtomically(const QString &from, const QString &to, QString *error)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        *error = source.errorString();
        return false;
    }
    AtomicFile target(to);
    if (!target.open(QIODevice::WriteOnly)) {
        *error = target.errorString();
        return false;
    }
    QByteArray block;
    // Blocks of 1 MiB keep a large file from being held in memory whole. An empty block means the
    // end or a read error, which is why source.error() is asked after the loop.
    while (!(block = source.read(1 << 20)).isEmpty()) {
        if (target.write(block) != block.size()) {
            *error = target.errorString();
            return false;
        }
    }
    if (source.error() != QFile::NoError) {
        *error = source.errorString();
        return false;
    }
    // Until commit() succeeds `to` keeps its old content, so the early returns above leave it as
    // it was.
    if (!target.commit()) {
        *error = target.errorString();
        return false;
    }
    return true;
}

} // namespace

QToolPackageTask::QToolPackageTask(int toolId, const ToolManifestEntry &entry,
                                   const QMap<QString, SharedGroup> &sharedGroups, const QString &stagingDir,
                                   const QString &installDir)
    : m_toolId(toolId)
    , m_entry(entry)
    , m_sharedGroups(sharedGroups)
    , m_stagingDir(withoutTrailingSeparator(stagingDir))
    , m_installDir(withoutTrailingSeparator(installDir))
{
    qRegisterMetaType<ToolPackageProgressInfo>("ToolPackageProgressInfo");
}

QToolPackageTask::~QToolPackageTask() = default;

void QToolPackageTask::requestCancel()
{
    m_cancelRequested.exchange(true);
}

void QToolPackageTask::run()
{
    // Stays -101 when a step throws, so sigFinished is sent after such a run too.
    int result = -101;
    try {
        result = runSteps();
    } catch (...) {
        qCWarning(lcTools, "tool package %d: the run failed unexpectedly", m_toolId);
    }
    m_result = result;
    emit sigFinished(m_result);
}

// Results: 0 done or nothing to do, -1 no usable description or manifest, -2 client too old, -99
// cancelled, -101 a file could not be downloaded or put into place.
int QToolPackageTask::runSteps()
{
    report(ToolPackageProgressInfo::FetchingDescription, 0, QString(), QString(), 0);

    // `root` is only a handle into `document`, so the document must live as long as the node is
    // used.
    pugi::xml_document document;
    pugi::xml_node root;
    // The description is fetched only when loading it fails.
    if (!loadUpdateDescription(document, root) && !fetchUpdateConfig(document, root))
        return -1;
    UpdateFileMap entries;
    if (!readUpdateFileEntries(root, entries))
        return -1;
    const ToolManifestData manifest = ToolManifest::resolve(entries, true);
    if (!manifest.hasTools())
        return -1;
    // Client 1.4 against a required 1.5 ends here with -2; an empty minimum lets any client pass.
    if (!manifest.minClientVersion.isEmpty()
        && compareVersion(QStaticManager::instance()->version(), manifest.minClientVersion) < 0) {
        emit sigNeedUpgrade(manifest.minClientVersion);
        return -2;
    }
    // The entry given to the constructor stays in use only when the manifest does not list the
    // tool; the shared groups are replaced in either case.
    if (const ToolManifestEntry *fresh = manifest.findTool(m_toolId))
        m_entry = *fresh;
    m_sharedGroups = manifest.sharedGroups;

    buildPlan(entries);
    // Files that are already right are left out of the plan, so an empty plan is a success.
    if (m_plan.isEmpty())
        return 0;
    // Both steps return plain false for a cancel and for a failure; the flag tells the two apart.
    if (!downloadPlan())
        return m_cancelRequested ? -99 : -101;
    if (!deployPlan())
        return m_cancelRequested ? -99 : -101;
    removeStagingFiles();
    return 0;
}

// A file whose installed copy matches is left out, one whose staged copy matches is only deployed,
// and the others are downloaded and counted in the total. With files of 10, 20 and 30 bytes, the
// first installed and the second staged, the plan has two items and m_totalBytes is 30.
void QToolPackageTask::buildPlan(const UpdateFileMap &entries)
{
    m_plan.clear();
    m_totalBytes = 0;
    for (const QString &name : collectToolFiles(m_entry, m_sharedGroups, entries, m_installDir)) {
        const UpdateFileEntry *entry = findUpdateFileEntry(entries, name);
        if (!entry)
            continue;
        PackagePlanItem item;
        item.name = name;
        item.url = entry->url;
        item.md5 = entry->md5;
        item.size = entry->size;
        // An empty path marks a refused name; downloadItem() and deployPlan() both end the run on
        // an empty target path.
        item.targetPath = packageTargetPath(m_installDir, name);
        item.stagingPath = platform::pathInside(m_stagingDir, name);
        if (fileMatchesMd5(item.targetPath, item.md5))
            continue;
        item.needsDownload = !fileMatchesMd5(item.stagingPath, item.md5);
        if (item.needsDownload)
            m_totalBytes += item.size;
        m_plan.append(item);
    }
    // Keeps the total above zero when nothing has to be fetched or no sizes are given, because the
    // progress percentage divides by it.
    if (m_totalBytes <= 0)
        m_totalBytes = 1;
}

bool QToolPackageTask::downloadPlan()
{
    const int needed = int(
        std::count_if(m_plan.cbegin(), m_plan.cend(), [](const PackagePlanItem &i) { return i.needsDownload; }));
    m_fileIndex = 0;
    for (const PackagePlanItem &item : qAsConst(m_plan)) {
        if (!item.needsDownload)
            continue;
        if (m_cancelRequested)
            return false;
        ++m_fileIndex;
        m_currentFileName = lastComponent(item.name);
        // The sampler starts again at 0 for each file; the bytes of finished files are carried in
        // m_doneBytes.
        m_speed.restart(0);
        if (!downloadItem(item)) {
            // m_errorText names the file after a real failure; a cancel leaves it alone.
            if (!m_cancelRequested)
                m_errorText = item.name;
            return false;
        }
        m_doneBytes += item.size;
    }
    // With everything staged already no transfer runs to report progress, so 100 percent is
    // reported once here.
    if (needed == 0)
        report(ToolPackageProgressInfo::Downloading, 100, QString(), QString(), 0);
    return true;
}

bool QToolPackageTask::downloadItem(const PackagePlanItem &item)
{
    // Nothing could ever verify a file without an MD5: it is not fetched.
    if (item.md5.isEmpty()) {
        qCWarning(lcTools, "tool package %d: %s has no MD5 in the update description; refused", m_toolId,
                  qUtf8Printable(item.name));
        return false;
    }
    if (item.stagingPath.isEmpty() || item.targetPath.isEmpty())
        return false;
    makeDirectories(item.stagingPath);
    if (!m_downloader)
        m_downloader = std::make_unique<HttpDownloader>(this);
    // onDownloadProgress() compares the running transfer with this limit, so it has to be set
    // before download() is called.
    m_limitBytes = item.size > 0 ? item.size : maxUnsizedFileBytes;
    for (int attempt = 0; attempt < attemptsPerFile; ++attempt) {
        if (m_cancelRequested)
            return false;
        // Tested before each attempt, the first included, so a file that has become right since
        // the planning is not fetched again.
        if (fileMatchesMd5(item.stagingPath, item.md5))
            return true;
        QFile::remove(item.stagingPath);
        m_downloader->setTarget(item.url.toUtf8(), item.stagingPath);
        // A finished transfer counts only when the content matches; a wrong file uses up an
        // attempt and is removed before the next.
        if (m_downloader->download() && fileMatchesMd5(item.stagingPath, item.md5))
            return true;
        if (m_cancelRequested)
            return false;
        qCWarning(lcTools, "tool package %d: attempt %d for %s failed", m_toolId, attempt + 1,
                  qUtf8Printable(item.name));
    }
    return false;
}

bool QToolPackageTask::deployPlan()
{
    const int n = m_plan.size();
    // A staged file that changed after its download (another program, a
    // second run) is caught before anything of the installed tool is
    // replaced: a tool is never left half old, half new by a bad file.
    for (const PackagePlanItem &item : qAsConst(m_plan)) {
        if (item.targetPath.isEmpty() || !fileMatchesMd5(item.stagingPath, item.md5)) {
            qCWarning(lcTools,
                      "tool package %d: the staged %s no longer matches its MD5; nothing is put into place",
                      m_toolId, qUtf8Printable(item.name));
            QFile::remove(item.stagingPath);
            m_errorText = item.name;
            return false;
        }
    }
    for (int k = 1; k <= n; ++k) {
        const PackagePlanItem &item = m_plan.at(k - 1);
        if (m_cancelRequested)
            return false;
        // Sent before the copy: with four files the first shows 25 percent, and the last shows 100
        // while it is still being put into place.
        report(ToolPackageProgressInfo::Deploying, n < 1 ? 100.0f : float(k * 100.0 / n), QString(),
               lastComponent(item.name), k);
        QString error;
        // The staged file is checked again just before its own copy, since time has passed while
        // earlier files were deployed; the installed copy is checked after it.
        bool ok = !item.targetPath.isEmpty() && fileMatchesMd5(item.stagingPath, item.md5);
        if (ok) {
            makeDirectories(item.targetPath);
            ok = copyFileAtomically(item.stagingPath, item.targetPath, &error)
                 && fileMatchesMd5(item.targetPath, item.md5);
        }
        if (!ok) {
            qCWarning(lcTools, "tool package %d: cannot put %s into place %s", m_toolId, qUtf8Printable(item.name),
                      qUtf8Printable(error));
            m_errorText = item.name;
            return false;
        }
    }
    return true;
}

void QToolPackageTask::removeStagingFiles()
{
    QStringList folders;
    for (const PackagePlanItem &item : qAsConst(m_plan)) {
        QFile::remove(item.stagingPath);
        const QString folder = QFileInfo(item.stagingPath).absolutePath();
        if (!folders.contains(folder))
            folders.append(folder);
    }
    // Longer paths come first, so a subfolder is handled before its parent. A parent that an
    // earlier walk removed ends at the exists() test.
    std::sort(folders.begin(), folders.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
    // The slash keeps a sibling such as /tmp/stage2 from passing for /tmp/stage, and it ends the
    // walk at the root: /tmp/stage/apps/x goes, then /tmp/stage/apps, then the loop stops.
    const QString rootPrefix = m_stagingDir + QLatin1Char('/');
    for (QString folder : qAsConst(folders)) {
        // Walk upward while the folder is empty; the staging root stays.
        while (folder.startsWith(rootPrefix) && folder != m_stagingDir) {
            QDir dir(folder);
            if (!dir.exists()
                || !dir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
                break;
            if (!QDir().rmdir(folder))
                break;
            folder = QFileInfo(folder).absolutePath();
        }
    }
}

int QToolPackageTask::onDownloadProgress(double dlTotal, double dlNow, double, double)
{
    const int cancel = m_cancelRequested ? 1 : 0;
    if (cancel)
        return cancel;
    // The description says how large the file is; more is not this file.
    if (m_limitBytes > 0 && (dlNow > double(m_limitBytes) || dlTotal > double(m_limitBytes))) {
        qCWarning(lcTools, "tool package %d: %s is larger than described", m_toolId,
                  qUtf8Printable(m_currentFileName));
        return 1;
    }
    const qint64 now = SpeedSampler::nowMs();
    m_speed.sample(qint64(dlNow), now);
    // Limits reports to about one every 300 ms. The sampler is fed before this test, so it also
    // gets the values that are not reported.
    if (now - m_lastEmitMs < 300)
        return cancel;
    m_lastEmitMs = now;
    // With 30 bytes from finished files, 20 of the current one and 200 in all, this gives 50 and
    // so 25 percent.
    const qint64 done = m_doneBytes + m_speed.sampledBytes();
    float percent = 0;
    if (m_totalBytes > 0)
        percent = done >= m_totalBytes ? 100.0f : float(double(done) * 100.0 / double(m_totalBytes));
    const double speed = m_speed.bytesPerSecond();
    report(ToolPackageProgressInfo::Downloading, percent, speed > 0 ? formatSpeed(speed) : QString(),
           m_currentFileName, m_fileIndex);
    return cancel;
}

void QToolPackageTask::report(int stage, float percent, const QString &speed, const QString &fileName,
                              int fileIndex)
{
    ToolPackageProgressInfo info;
    info.stage = stage;
    info.percent = percent;
    info.speed = speed;
    info.fileName = fileName;
    info.fileIndex = fileIndex;
    // The first stage runs before buildPlan(), so there is no file count or total to report yet.
    if (stage != ToolPackageProgressInfo::FetchingDescription) {
        info.fileCount = m_plan.size();
        info.totalBytes = m_totalBytes;
    }
    emit sigProgress(info);
}
