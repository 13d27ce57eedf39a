/*
 * Keeps the program's own settings in settings.ini behind one instance made on first use, and
 * handles the command line, shortcuts, autostart entry and data folders that go with them. The
 * constructor notes the read status, sets a damaged file aside, reads the keys into members and
 * then writes missing ones, in that order. Later changes go through the setting members, and
 * flush() saves them and checks that the file really holds them. Methods that hold m_fileLock call
 * others that take it again, so that lock has to be recursive.
 */
#include "QSettingManager.h"
#include "core/CoreLog.h"

#include "AtomicFile.h"
#include "InstallDir.h"
#include "QStaticManager.h"
#include "SettingsValues.h"
#include "SystemUtils.h"

#include "platform/base/autostart.h"
#include "platform/base/iniworkingcopy.h"
#include "platform/base/process.h"
#include "platform/base/userfolders.h"

#include <QAtomicPointer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStorageInfo>
#include <QTemporaryFile>

namespace {

// Switching on and switching off share this id; the text sent with it tells them apart.
const int kDesktopManagerEvent = 102005;

QAtomicPointer<QSettingManager> g_instance;
QBasicMutex g_instanceMutex;
// This and the binder below are replaced without a lock, so they have to be set before other
// threads change settings. Either may be empty: then nothing is logged, or a shortcut is stored
// without being bound.
QSettingManager::UsageEventLogger g_eventLogger;
QSettingManager::ShortcutBinder g_shortcutBinder;

// Deletes the singleton at exit, which writes what is still pending.
struct InstanceReaper
{
    // The pointer is swapped for null before the deletion, so nobody can fetch the object while it
    // is being destroyed.
    ~InstanceReaper() { delete g_instance.fetchAndStoreOrdered(nullptr); }
} g_reaper;

// The data folder in the user's own data home.
QString appDataFallback()
{
    return platform::baseFolder(platform::BaseFolder::DataHome) + QLatin1Char('/')
           + QStaticManager::instance()->dataFolderName();
}

// An existing folder we may create files in, or a new one made now.
bool usableFolder(const QString &path)
{
    if (path.isEmpty() || !QDir().mkpath(path))
        return false;
    const QFileInfo info(path);
    // mkpath also succeeds for a folder that already exists, even one we may not write to, so that
    // is tested separately.
    return info.isDir() && info.isWritable();
}

} // namespace

QSettingManager *QSettingManager::instance()
{
    QSettingManager *p = g_instance.loadAcquire();
    if (p)
        return p;
    // The constructor runs under this mutex, which is not recursive: calling instance() from
    // within it would block forever.
    QMutexLocker locker(&g_instanceMutex);
    // Another thread may have made the object while this one waited for the mutex, so the pointer
    // is read again.
    p = g_instance.loadAcquire();
    if (!p) {
        p = new QSettingManager;
        g_instance.storeRelease(p);
    }
    return p;
}

// Pointers fetched earlier dangle after this. The next instance() call reads the file afresh.
void QSettingManager::resetInstanceForTests()
{
    QMutexLocker locker(&g_instanceMutex);
    delete g_instance.fetchAndStoreOrdered(nullptr);
}

void QSettingManager::setUsageEventLogger(UsageEventLogger logger)
{
    g_eventLogger = std::move(logger);
}

void QSettingManager::setShortcutBinder(ShortcutBinder binder)
{
    g_shortcutBinder = std::move(binder);
}

QSettingManager::QSettingManager()
    : IniSettings(appSubDir(2) + QStringLiteral("settings.ini"))
    // QSettings forgets a read error at its next refresh: take it now.
    , m_readStatus(isSourceReadable() ? status() : QSettings::AccessError)
{
    QMutexLocker locker(&m_fileLock);
    if (m_readStatus == QSettings::AccessError)
        qCWarning(lcCore, "cannot read %s; using defaults", qPrintable(fileName()));
    else if (!keepDamagedFile())
        m_readStatus = QSettings::AccessError; // damaged and not kept aside: not written over here
    // Has to follow the repair, which may have replaced the file, and precede writeMissing(): once
    // defaults are written, the search for own keys would take a first run for a later one.
    readAll();
    // Comes from the system's autostart entry, not from the settings file.
    m_autoRun = isAutoRun();
    // A file we cannot read is not ours to overwrite.
    if (m_readStatus != QSettings::AccessError && m_table.writeMissing())
        flush();
}

QSettingManager::~QSettingManager()
{
    flush();
}

bool QSettingManager::event(QEvent *event)
{
    // QSettings posts itself this event after a change to save later. Catching it sends the
    // delayed save through flush(), with its lock and its check; returning true keeps the base
    // class from handling it as well.
    if (event->type() != QEvent::UpdateRequest)
        return IniSettings::event(event);
    flush();
    return true;
}

void QSettingManager::readAll()
{
    m_table.readAll();

    // "Server" holds the deployment's host settings, which may be placed
    // before the first run; only the program's own keys mark a run.
    if (!m_firstClientLaunch.isStored()) {
        // A file holding nothing but "Server/..." keys still counts as a first launch; one key
        // from another group is enough to make it a later one.
        bool anyKey = false;
        for (const QString &key : allKeys()) {
            if (!key.startsWith(QLatin1String("Server/"))) {
                anyKey = true;
                break;
            }
        }
        m_firstClientLaunch.hold(!anyKey);
    }
    // Falls back to the four separate numbers when the rectangle key gives no valid rectangle. All
    // four must be present, as a partial set says nothing usable.
    if (!m_frequentGeometry.value().isValid() && m_frequentX.isStored() && m_frequentY.isStored()
        && m_frequentW.isStored() && m_frequentH.isStored())
        m_frequentGeometry.hold(QRect(m_frequentX, m_frequentY, m_frequentW, m_frequentH));
}

// Returns false in one case: the file is damaged and no copy could be kept. The constructor then
// treats it as unreadable, so its defaults are not written over the user's only copy.
bool QSettingManager::keepDamagedFile()
{
    QFile file(fileName());
    if (!file.open(QIODevice::ReadOnly))
        return true; // no file yet
    const QByteArray text = file.readAll();
    file.close();
    // The file counts as sound only when QSettings reported no format error and both further
    // checks, of the file and of its raw text, agree.
    if (m_readStatus != QSettings::FormatError && norvo::iniFileParses(fileName()) && norvo::iniTextIsSound(text))
        return true;
    // QSettings drops what it could not read on its next write; keep the
    // user's file as it was beside the repaired one. The repaired one holds
    // only the lines that read as they are (the defaults fill in the rest):
    // what QSettings made of the damage (keys of garbage, a value that took
    // the rest of the file) is never written back.
    const QString backup = fileName() + QStringLiteral(".broken");
    QString error;
    // The copy must be stored before the file is rewritten; on failure the original is still
    // untouched.
    if (!writeFileAtomically(backup, text, &error)) {
        qCWarning(lcCore, "settings file %s is damaged and no copy could be kept: %s", qPrintable(fileName()),
                  qPrintable(error));
        return false;
    }
    qCWarning(lcCore, "settings file %s is damaged; a copy was kept as %s", qPrintable(fileName()),
              qPrintable(backup));
    // After the rewrite the object reloads, so that it holds the repaired lines. If the rewrite
    // fails the result is still true, because the copy exists.
    if (writeFileAtomically(fileName(), platform::soundIniLines(text), &error))
        refresh();
    else
        qCWarning(lcCore, "settings file %s cannot be repaired: %s", qPrintable(fileName()), qPrintable(error));
    return true;
}

void QSettingManager::flush()
{
    // Held across the save and the check, so that no other thread changes a value between the two.
    QMutexLocker locker(&m_fileLock);
    checkSaved(save());
}

void QSettingManager::checkSaved(bool stored)
{
    // Compared with what this object holds now: after a save QSettings also
    // holds what other writers put into the file since.
    QHash<QString, QVariant> expected;
    for (auto it = m_table.written().cbegin(); it != m_table.written().cend(); ++it) {
        const QVariant held = value(it.key());
        // A key without a value any more is left out of the comparison.
        if (held.isValid())
            expected.insert(it.key(), held);
    }
    // A successful save is not enough: the file is compared with the expected values before the
    // list of written keys is cleared. Otherwise the list stays, and the next flush checks those
    // keys again.
    if (stored && norvo::iniFileHolds(fileName(), expected)) {
        m_table.clearWritten();
        m_saveFailureReported = false;
        return;
    }
    // One warning per run of failures; the flag is cleared by the next save that passes the check.
    if (m_saveFailureReported)
        return;
    m_saveFailureReported = true;
    const QString folder = QFileInfo(fileName()).absolutePath();
    const QStorageInfo storage(folder);
    // The reason is worked out after the failure from the state of the folder. Less than 64 * 1024
    // = 65536 free bytes counts as full.
    const char *why = "the file cannot be written";
    if (storage.isReadOnly() || !QFileInfo(folder).isWritable())
        why = "the folder is read-only";
    else if (storage.bytesAvailable() < 64 * 1024)
        why = "the disk is full";
    qCWarning(lcCore, "settings cannot be saved to %s: %s; the changes are kept and saved with the next change",
              qPrintable(fileName()), why);
}

// --- command line -------------------------------------------------------------------

void QSettingManager::parseCommandLine()
{
    parseCommandLine(QCoreApplication::arguments());
}

void QSettingManager::parseCommandLine(const QStringList &arguments)
{
    // Argument 0 is the program itself. Where arguments contradict each other, the last one wins.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        if (arg == QLatin1String("auto")) {
            m_launchMode = 1;
        } else if (arg == QLatin1String("SELF_RESTART_SLIENT")) {
            m_launchMode = 2;
        } else if (arg == QLatin1String("DesktopManager=Enable")) {
            m_startHidden = true;
            // Changes the stored setting, so the choice outlasts this run.
            setDesktopManagerEnabled(true);
        } else if (arg == QLatin1String("DesktopManager=Disable")) {
            // The organiser goes off, as the same word sent to a running
            // instance does: a start asked to leave the desktop alone must not
            // take it over.
            m_startHidden = false;
            setDesktopManagerEnabled(false);
        } else {
            const QStringList parts = arg.split(QLatin1Char('='));
            // Needs exactly one "=": "a=b=c" splits into three parts and is ignored, as is a word
            // without any.
            if (parts.size() != 2)
                continue;
            // "highdpi=yes" therefore switches it off, just as "highdpi=0" does.
            const int number = parts.at(1).toInt(); // not a number: 0
            if (parts.at(0) == QLatin1String("highdpi")) {
                setEnableHighDpi(number != 0);
            } else if (parts.at(0) == QLatin1String("testbuild")) {
                QMutexLocker locker(&m_fileLock);
                // Held in memory for this run and not written to the file; isTestBuild() prefers
                // it to the stored value.
                m_testBuild = number != 0 ? 1 : 0;
            }
        }
    }
}

// --- Generals ---------------------------------------------------------------------------

QRect QSettingManager::frequentGeometry()
{
    QMutexLocker locker(&m_fileLock);
    // The four separate keys take precedence over the rectangle key. With 10, 20, 300 and 200 the
    // result is QRect(10, 20, 300, 200); a width of 0 makes it invalid and the rectangle key is
    // tried instead.
    if (m_frequentX.isStored() && m_frequentY.isStored() && m_frequentW.isStored() && m_frequentH.isStored()) {
        const QRect r(m_frequentX.reread(), m_frequentY.reread(), m_frequentW.reread(), m_frequentH.reread());
        if (r.isValid()) {
            m_frequentGeometry.hold(r);
            return r;
        }
    }
    // Rereading replaces the member, so the last good rectangle is kept aside and put back if the
    // file's one is invalid. The caller still gets the invalid one and has to test it.
    const QRect held = m_frequentGeometry;
    const QRect r = m_frequentGeometry.reread();
    if (!r.isValid())
        m_frequentGeometry.hold(held);
    return r;
}

void QSettingManager::setFrequentGeometry(const QRect &rect)
{
    if (!rect.isValid() || rect == m_frequentGeometry.value())
        return;
    QMutexLocker locker(&m_fileLock);
    m_frequentGeometry.set(rect);
    // Both forms are written together because the getter reads the numbers first; updating the
    // rectangle alone would bring back the old place. Width and height are stored, not right and
    // bottom.
    m_frequentX.store(rect.left());
    m_frequentY.store(rect.top());
    m_frequentW.store(rect.width());
    m_frequentH.store(rect.height());
    flush();
}

bool QSettingManager::takeFirstClientLaunch()
{
    // Copied before the store below clears the value, so the first call can still report true and
    // later ones false.
    const bool first = m_firstClientLaunch;
    // Also stores the key when this is no first launch but the key is absent, so that later starts
    // need not search the other keys.
    if (first || !m_firstClientLaunch.isStored()) {
        m_firstClientLaunch.store(false);
        flush();
    }
    return first;
}

bool QSettingManager::frequentManualSize()
{
    return m_frequentManualSize.reread();
}

void QSettingManager::setFrequentManualSize(bool value)
{
    QMutexLocker locker(&m_fileLock);
    // set() writes only on a difference from the member. If the member says true but the file has
    // since been changed to false, setting true without rereading would write nothing.
    m_frequentManualSize.reread();
    m_frequentManualSize.set(value);
}

bool QSettingManager::isTestBuild()
{
    QMutexLocker locker(&m_fileLock);
    // A negative m_testBuild means the command line gave no choice, so the stored value applies.
    return m_testBuild >= 0 ? m_testBuild == 1 : m_testBuildStored.value();
}

// --- Shortcut ---------------------------------------------------------------------------

bool QSettingManager::setShortcut(int kind, SettingValue<QKeySequence> &setting, const QKeySequence &sequence)
{
    // An unchanged sequence never reaches the binder, so it is not bound a second time.
    if (sequence == setting.value())
        return false;
    // Binding comes before storing: when the binder refuses, the old sequence stays in the
    // settings.
    if (g_shortcutBinder && !g_shortcutBinder(kind, sequence))
        return false;             // the binder has reported the conflict
    return setting.set(sequence); // emits sigHotkeyChanged
}

void QSettingManager::setQuickOpenShortcut(const QKeySequence &sequence)
{
    // The numbers 0, 1 and 2 passed by these three setters tell the binder which shortcut is
    // meant, so they must match what it expects.
    setShortcut(0, m_quickOpenShortcut, sequence);
}

void QSettingManager::setFrequentPanelShortcut(const QKeySequence &sequence)
{
    setShortcut(1, m_frequentPanelShortcut, sequence);
}

void QSettingManager::setDesktopPeekShortcut(const QKeySequence &sequence)
{
    setShortcut(2, m_desktopPeekShortcut, sequence);
}

// --- Desktop ------------------------------------------------------------------------------

void QSettingManager::setDesktopManagerEnabled(bool value)
{
    // set() returns true only for a real change, so setting the same value again logs nothing.
    if (m_desktopEnable.set(value) && g_eventLogger)
        g_eventLogger(kDesktopManagerEvent,
                      value ? QStringLiteral("开启桌面管理") : QStringLiteral("关闭桌面管理"));
}

void QSettingManager::setCardSkinId(int value)
{
    if (m_cardSkinId.set(value))
        emit sigDesktopCardSkinStateChanged(value, false);
}

void QSettingManager::notifyCardSkinChanged(int skinId, bool preview)
{
    // Announces a skin without storing it; setCardSkinId is the one that stores, and it emits with
    // preview false.
    emit sigDesktopCardSkinStateChanged(skinId, preview);
}

// --- autostart ----------------------------------------------------------------------------

bool QSettingManager::isAutoRun()
{
    // Asks the system on each call. An entry that starts a different executable counts as off.
    m_autoRun = platform::taskPointsToExecutable(QStaticManager::instance()->productWord(),
                                                 platform::currentExecutablePath());
    return m_autoRun;
}

void QSettingManager::setAutoRun(bool on)
{
    const QString task = QStaticManager::instance()->productWord();
    const QString exe = platform::currentExecutablePath();
    if (on) {
        // An entry that already points here is left alone. If a new one cannot be made, the
        // function returns with m_autoRun unchanged.
        if (!platform::taskPointsToExecutable(task, exe)
            && !platform::createLogonTask(task, exe, QStringLiteral("norvo"))) {
            qCWarning(lcCore, "cannot set up autostart");
            return;
        }
        m_autoRun = true;
    } else {
        if (!platform::deleteLogonTask(task))
            qCWarning(lcCore, "cannot remove the autostart entry");
        m_autoRun = false;
    }
}

// --- folders --------------------------------------------------------------------------------

QString QSettingManager::appSubDir(int kind)
{
    // The constructor calls this for the base class argument, before any member exists, so it must
    // not use members.
    platform::SuiteFolder folder;
    switch (kind) {
    case 1: folder = platform::SuiteFolder::Apps; break;
    case 2: folder = platform::SuiteFolder::Config; break;
    case 3: folder = platform::SuiteFolder::Cache; break;
    case 4: folder = platform::SuiteFolder::Data; break;
    // Any other number gives the install folder; no separator is added and nothing is created.
    default: return QDir::toNativeSeparators(platform::installFolder());
    }
    const QString path = platform::suiteFolder(folder);
    platform::ensureSuiteFolder(folder); // a failure shows up when the folder is used
    // The closing separator is part of the result: the constructor appends "settings.ini" directly
    // to it.
    return QDir::toNativeSeparators(path + QLatin1Char('/'));
}

QString QSettingManager::desktopCacheDir()
{
    const QString path = platform::suiteFolder(platform::SuiteFolder::Partitions);
    platform::ensureSuiteFolder(platform::SuiteFolder::Partitions);
    return QDir::toNativeSeparators(path + QLatin1Char('/'));
}

QString QSettingManager::ensureDataFolder(const QString &candidate, bool *usedFallback)
{
    *usedFallback = false;
    // An empty candidate, as passed when no drive was found, fails this test and leads to the
    // fallback.
    if (usableFolder(candidate))
        return candidate;
    // Typically the largest file system's root belongs to root alone.
    const QString fallback = appDataFallback();
    *usedFallback = true;
    // The fallback is returned even when it is unusable, so callers get a path but no promise that
    // it exists.
    if (!usableFolder(fallback))
        qCWarning(lcCore, "cannot create the data folder %s", qPrintable(fallback));
    return fallback;
}

QString QSettingManager::dataPath()
{
    QMutexLocker locker(&m_fileLock);
    const QString stored = m_dataPath.reread().trimmed();
    // A stored path is returned as it stands, without testing or creating it; downloadDir() does
    // test it. Text of blanks alone counts as not set.
    if (!stored.isEmpty())
        return stored;
    const QString root = largestFixedDrive();
    // cleanPath matters when the drive is the root "/": the joined text would begin with "//" and
    // is reduced to one slash.
    const QString candidate =
        root.isEmpty() ? QString()
                       : QDir::cleanPath(root + QLatin1Char('/') + QStaticManager::instance()->dataFolderName());
    bool fallback = false;
    const QString path = QDir::toNativeSeparators(ensureDataFolder(candidate, &fallback));
    // Stored at once, so later calls keep this folder even if another drive becomes the largest.
    setDataPath(path);
    return path;
}

void QSettingManager::setDataPath(const QString &path)
{
    QMutexLocker locker(&m_fileLock);
    // Rereads first so that set() compares with what the file holds now, as in
    // setFrequentManualSize.
    m_dataPath.reread();
    m_dataPath.set(path);
}

QString QSettingManager::downloadDir()
{
    QMutexLocker locker(&m_fileLock);
    const QString stored = m_dataPath.reread().trimmed();
    QString candidate = stored;
    if (candidate.isEmpty()) {
        const QString root = largestFixedDrive();
        if (!root.isEmpty())
            candidate = QDir::cleanPath(root + QLatin1Char('/') + QStaticManager::instance()->dataFolderName());
    }
    bool fallback = false;
    candidate = QDir::toNativeSeparators(ensureDataFolder(candidate, &fallback));
    // The setting is rewritten only when the folder was newly chosen or the stored one proved
    // unusable; a working stored path is left as the user has it.
    if (fallback || stored.isEmpty())
        setDataPath(candidate);
    const QString download = QDir::cleanPath(candidate + QStringLiteral("/download"));
    QDir().mkpath(download);
    return QDir::toNativeSeparators(download + QLatin1Char('/'));
}
