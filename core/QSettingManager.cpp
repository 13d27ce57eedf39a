#include "QSettingManager.h"

#include "InstallDir.h"
#include "PartitionList.h"
#include "QStaticManager.h"
#include "SettingsValues.h"
#include "SystemUtils.h"

#include "platform/autostart.h"
#include "platform/process.h"

#include <QAtomicPointer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {

// Keys of the first table, in the order the constructor reads them.
const QString kFirstClientLaunch = QStringLiteral("Generals/FirstClientLaunch");
const QString kQuitWhenClose = QStringLiteral("Generals/QuitWhenClose");
const QString kEnableHighDpi = QStringLiteral("Generals/EnableHighDpi");
const QString kFrequentGeometry = QStringLiteral("Generals/FrequentGeometry");
const QString kFrequentX = QStringLiteral("Generals/FrequentX");
const QString kFrequentY = QStringLiteral("Generals/FrequentY");
const QString kFrequentW = QStringLiteral("Generals/FrequentW");
const QString kFrequentH = QStringLiteral("Generals/FrequentH");
const QString kFrequentMaxCount = QStringLiteral("Generals/FrequentMaxCount");
const QString kQuickOpen = QStringLiteral("Shortcut/QuickOpen");
const QString kFrequentPanel = QStringLiteral("Shortcut/FrequentPanel");
const QString kDesktopPeek = QStringLiteral("Shortcut/DesktopPeek");
const QString kAutoInitSearchIndex = QStringLiteral("Generals/AutoInitSearchIndex");
const QString kDesktopEnable = QStringLiteral("Desktop/Enable");
const QString kFastOpenDir = QStringLiteral("Desktop/FastOpenDir");
const QString kFastOpenDeep = QStringLiteral("Desktop/FastOpenDeep");
const QString kNaverNotice = QStringLiteral("Desktop/NaverNotice");
const QString kCardAutoFold = QStringLiteral("Desktop/CardAutoFold");
const QString kEyeGuard = QStringLiteral("Desktop/EyeGuard");
const QString kEyeColorMode = QStringLiteral("Desktop/EyeColorMode");
const QString kEyeColorValue = QStringLiteral("Desktop/EyeColorValue");
const QString kCloseTodoNaverNotice = QStringLiteral("Desktop/CloseTodoNaverNotice");
const QString kUncollectTipShown = QStringLiteral("Desktop/UncollectTipShown");
const QString kUncollectPosCustomized = QStringLiteral("Desktop/UncollectPosCustomized");
const QString kTodoEnabled = QStringLiteral("Desktop/TodoEnabled");
const QString kDeskIconSize = QStringLiteral("Desktop/DeskIconSize");
const QString kAutoCollect = QStringLiteral("Desktop/AutoCollect");
const QString kHideEmptyTypePartitions = QStringLiteral("Desktop/HideEmptyTypePartitions");
const QString kDoubleClickHidePartitions = QStringLiteral("Desktop/DoubleClickHidePartitions");
const QString kCleanHideTipShown = QStringLiteral("Desktop/CleanHideTipShown");
const QString kBlurBackground = QStringLiteral("Desktop/BlurBackground");
const QString kShowFileExt = QStringLiteral("Desktop/ShowFileExt");
const QString kHideLinkIcon = QStringLiteral("Desktop/HideLinkIcon");
const QString kTodoLeftWidth = QStringLiteral("Desktop/TodoLeftWidth");
const QString kAutoWallpaperSkin = QStringLiteral("Desktop/AutoWallpaperSkin");
const QString kCardSkinId = QStringLiteral("Desktop/CardSkinId");
const QString kCardRadius = QStringLiteral("Desktop/CardRadius");
const QString kCardShadowVisible = QStringLiteral("Desktop/CardShadowVisible");
const QString kWallpaperPath = QStringLiteral("Desktop/WallpaperPath");
const QString kWallpaperStyle = QStringLiteral("Desktop/WallpaperStyle");
const QString kWallpaperColor = QStringLiteral("Desktop/WallpaperColor");
// Read or written later.
const QString kTestBuild = QStringLiteral("Generals/TestBuild");
const QString kDataPath = QStringLiteral("Generals/DataPath");
const QString kFrequentManualSize = QStringLiteral("Generals/FrequentManualSize");

const int kDesktopManagerEvent = 102005;

QKeySequence defaultQuickOpen() { return QKeySequence(QStringLiteral("Alt+Space"), QKeySequence::PortableText); }
QKeySequence defaultFrequentPanel() { return QKeySequence(QStringLiteral("Alt+X"), QKeySequence::PortableText); }
QKeySequence defaultDesktopPeek() { return QKeySequence(Qt::CTRL | Qt::Key_Space); }

QAtomicPointer<QSettingManager> g_instance;
QBasicMutex g_instanceMutex;
QSettingManager::UsageEventLogger g_eventLogger;
QSettingManager::ShortcutBinder g_shortcutBinder;

// Deletes the singleton at exit, which writes what is still pending.
struct InstanceReaper
{
    ~InstanceReaper() { delete g_instance.fetchAndStoreOrdered(nullptr); }
} g_reaper;

QKeySequence readShortcut(const QSettings &s, const QString &key, QKeySequence::SequenceFormat format,
                          const QKeySequence &fallback)
{
    const QVariant v = s.value(key);
    if (!v.isValid())
        return fallback;
    if (v.userType() == QMetaType::QKeySequence)
        return v.value<QKeySequence>();
    const QString text = norvo::readStringSetting(s, key).trimmed();
    if (text.isEmpty())
        return QKeySequence(); // cleared on purpose: no hot key
    const QKeySequence seq = QKeySequence::fromString(text, format);
    if (seq.isEmpty() || seq[0] == Qt::Key_unknown) {
        qWarning("[QSettingManager] %s holds no key sequence; using the default", qPrintable(key));
        return fallback;
    }
    return seq;
}

// The per-user data location; never the bare shared data folder, which is
// what Qt answers while no application name is set.
QString appDataFallback()
{
    QString path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (path.isEmpty() || path == QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
               + QLatin1Char('/') + QStaticManager::instance()->dataFolderName();
    return QDir::cleanPath(path);
}

// An existing folder we may create files in, or a new one made now.
bool usableFolder(const QString &path)
{
    if (path.isEmpty() || !QDir().mkpath(path))
        return false;
    const QFileInfo info(path);
    return info.isDir() && info.isWritable();
}

} // namespace

QSettingManager *QSettingManager::instance()
{
    QSettingManager *p = g_instance.loadAcquire();
    if (p)
        return p;
    bool created = false;
    {
        QMutexLocker locker(&g_instanceMutex);
        p = g_instance.loadAcquire();
        if (!p) {
            p = new QSettingManager;
            g_instance.storeRelease(p);
            created = true;
        }
    }
    // Outside the lock: the migration uses the singleton itself.
    if (created)
        migratePartitionFiles();
    return p;
}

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
    : QSettings(appSubDir(2) + QStringLiteral("settings.ini"), QSettings::IniFormat)
    // QSettings forgets a read error at its next refresh: take it now.
    , m_readStatus(status())
{
    QMutexLocker locker(&m_fileLock);
    if (m_readStatus == QSettings::FormatError
        || (QFileInfo::exists(fileName()) && m_readStatus == QSettings::NoError
            && !norvo::iniFileParses(fileName()))) {
        // QSettings drops what it could not parse on its next write; keep the
        // user's file as it was beside the repaired one.
        const QString backup = fileName() + QStringLiteral(".broken");
        QFile::remove(backup);
        QFile::copy(fileName(), backup);
        qWarning("[QSettingManager] %s is damaged; a copy was kept as %s", qPrintable(fileName()),
                 qPrintable(backup));
    } else if (m_readStatus == QSettings::AccessError) {
        qWarning("[QSettingManager] cannot read %s; using defaults", qPrintable(fileName()));
    }
    readAll();
    m_autoRun = isAutoRun();
    writeMissingDefaults();
}

QSettingManager::~QSettingManager()
{
    QMutexLocker locker(&m_fileLock);
    sync();
}

bool QSettingManager::event(QEvent *event)
{
    QMutexLocker locker(&m_fileLock);
    return QSettings::event(event);
}

void QSettingManager::readAll()
{
    // "Server" holds the deployment's host settings, which may be placed
    // before the first run; only the program's own keys mark a run.
    bool anyKey = false;
    for (const QString &key : allKeys()) {
        if (!key.startsWith(QLatin1String("Server/"))) {
            anyKey = true;
            break;
        }
    }
    m_firstClientLaunch = norvo::readBoolSetting(*this, kFirstClientLaunch, !anyKey);
    m_quitWhenClose = norvo::readBoolSetting(*this, kQuitWhenClose, false);
    m_enableHighDpi = norvo::readBoolSetting(*this, kEnableHighDpi, true);

    const QVariant geometry = value(kFrequentGeometry);
    m_frequentGeometry = geometry.userType() == QMetaType::QRect ? geometry.toRect() : QRect();
    if (!m_frequentGeometry.isValid() && contains(kFrequentX) && contains(kFrequentY)
        && contains(kFrequentW) && contains(kFrequentH)) {
        m_frequentGeometry = QRect(norvo::readIntSetting(*this, kFrequentX, 0),
                                   norvo::readIntSetting(*this, kFrequentY, 0),
                                   norvo::readIntSetting(*this, kFrequentW, 0),
                                   norvo::readIntSetting(*this, kFrequentH, 0));
    }
    m_frequentMaxCount = norvo::readIntSetting(*this, kFrequentMaxCount, 30);
    m_quickOpenShortcut = readShortcut(*this, kQuickOpen, QKeySequence::NativeText, defaultQuickOpen());
    m_frequentPanelShortcut =
        readShortcut(*this, kFrequentPanel, QKeySequence::NativeText, defaultFrequentPanel());
    m_desktopPeekShortcut =
        readShortcut(*this, kDesktopPeek, QKeySequence::PortableText, defaultDesktopPeek());
    m_autoInitSearchIndex = norvo::readBoolSetting(*this, kAutoInitSearchIndex, true);
    m_desktopEnable = norvo::readBoolSetting(*this, kDesktopEnable, false);
    m_fastOpenDir = norvo::readBoolSetting(*this, kFastOpenDir, true);
    m_fastOpenDeep = norvo::readIntSetting(*this, kFastOpenDeep, 5);
    m_naverNotice = norvo::readBoolSetting(*this, kNaverNotice, false);
    m_cardAutoFold = norvo::readBoolSetting(*this, kCardAutoFold, false);
    m_eyeGuard = norvo::readBoolSetting(*this, kEyeGuard, false);
    m_eyeColorMode = norvo::readIntSetting(*this, kEyeColorMode, 0);
    m_eyeColorValue = norvo::readIntSetting(*this, kEyeColorValue, 0);
    m_closeTodoNaverNotice = norvo::readBoolSetting(*this, kCloseTodoNaverNotice, false);
    m_uncollectTipShown = norvo::readBoolSetting(*this, kUncollectTipShown, false);
    m_uncollectPosCustomized = norvo::readBoolSetting(*this, kUncollectPosCustomized, false);
    m_todoEnabled = norvo::readBoolSetting(*this, kTodoEnabled, true);
    m_deskIconSize = norvo::readIntSetting(*this, kDeskIconSize, 4);
    if (m_deskIconSize < 0 || m_deskIconSize > 9)
        m_deskIconSize = 4;
    m_autoCollect = norvo::readBoolSetting(*this, kAutoCollect, true);
    m_hideEmptyTypePartitions = norvo::readBoolSetting(*this, kHideEmptyTypePartitions, false);
    m_doubleClickHidePartitions = norvo::readBoolSetting(*this, kDoubleClickHidePartitions, false);
    m_cleanHideTipShown = norvo::readBoolSetting(*this, kCleanHideTipShown, false);
    m_blurBackground = norvo::readBoolSetting(*this, kBlurBackground, true);
    m_showFileExt = norvo::readBoolSetting(*this, kShowFileExt, false);
    m_hideLinkIcon = norvo::readBoolSetting(*this, kHideLinkIcon, false);
    m_todoLeftWidth = norvo::readIntSetting(*this, kTodoLeftWidth, 160);
    m_autoWallpaperSkin = norvo::readBoolSetting(*this, kAutoWallpaperSkin, false);
    m_cardSkinId = norvo::readIntSetting(*this, kCardSkinId, 0);
    m_cardRadius = norvo::readIntSetting(*this, kCardRadius, 8);
    m_cardShadowVisible = norvo::readBoolSetting(*this, kCardShadowVisible, true);
    m_wallpaperPath = norvo::readStringSetting(*this, kWallpaperPath);
    m_wallpaperStyle = norvo::readStringSetting(*this, kWallpaperStyle);
    m_wallpaperColor = norvo::readStringSetting(*this, kWallpaperColor);
}

void QSettingManager::writeMissingDefaults()
{
    // A file we cannot read is not ours to overwrite.
    if (m_readStatus == QSettings::AccessError)
        return;
    const QList<QPair<QString, QVariant>> defaults = {
        {kFirstClientLaunch, m_firstClientLaunch},
        {kQuitWhenClose, false},
        {kEnableHighDpi, true},
        {kFrequentGeometry, QRect()},
        {kFrequentMaxCount, 30},
        {kQuickOpen, defaultQuickOpen().toString(QKeySequence::PortableText)},
        {kFrequentPanel, defaultFrequentPanel().toString(QKeySequence::PortableText)},
        {kDesktopPeek, defaultDesktopPeek().toString(QKeySequence::PortableText)},
        {kAutoInitSearchIndex, true},
        {kDesktopEnable, false},
        {kFastOpenDir, true},
        {kFastOpenDeep, 5},
        {kNaverNotice, false},
        {kCardAutoFold, false},
        {kEyeGuard, false},
        {kEyeColorMode, 0},
        {kEyeColorValue, 0},
        {kCloseTodoNaverNotice, false},
        {kUncollectTipShown, false},
        {kUncollectPosCustomized, false},
        {kTodoEnabled, true},
        {kDeskIconSize, 4},
        {kAutoCollect, true},
        {kHideEmptyTypePartitions, false},
        {kDoubleClickHidePartitions, false},
        {kCleanHideTipShown, false},
        {kBlurBackground, true},
        {kShowFileExt, false},
        {kHideLinkIcon, false},
        {kTodoLeftWidth, 160},
        {kAutoWallpaperSkin, false},
        {kCardSkinId, 0},
        {kCardRadius, 8},
        {kCardShadowVisible, true},
        {kWallpaperPath, QString()},
        {kWallpaperStyle, QString()},
        {kWallpaperColor, QString()},
        {kTestBuild, false},
        {kFrequentManualSize, false},
    };
    bool wrote = false;
    for (const auto &entry : defaults) {
        if (!contains(entry.first)) {
            setValue(entry.first, entry.second);
            wrote = true;
        }
    }
    if (wrote)
        sync();
}

template<typename T>
bool QSettingManager::writeIfChanged(const QString &key, T &member, const T &value)
{
    if (member == value)
        return false;
    {
        QMutexLocker locker(&m_fileLock);
        setValue(key, value);
    }
    member = value;
    return true;
}

// --- command line -------------------------------------------------------------------

void QSettingManager::parseCommandLine()
{
    parseCommandLine(QCoreApplication::arguments());
}

void QSettingManager::parseCommandLine(const QStringList &arguments)
{
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        if (arg == QLatin1String("auto")) {
            m_launchMode = 1;
        } else if (arg == QLatin1String("SELF_RESTART_SLIENT")) {
            m_launchMode = 2;
        } else if (arg == QLatin1String("DesktopManager=Enable")) {
            m_startHidden = true;
            setDesktopManagerEnabled(true);
        } else if (arg == QLatin1String("DesktopManager=Disable")) {
            m_startHidden = false;
        } else {
            const QStringList parts = arg.split(QLatin1Char('='));
            if (parts.size() != 2)
                continue;
            const int number = parts.at(1).toInt(); // not a number: 0
            if (parts.at(0) == QLatin1String("highdpi")) {
                setEnableHighDpi(number != 0);
            } else if (parts.at(0) == QLatin1String("testbuild")) {
                QMutexLocker locker(&m_fileLock);
                m_testBuild = number != 0 ? 1 : 0;
                m_testBuildFromCommandLine = true;
            }
        }
    }
}

// --- Generals ---------------------------------------------------------------------------

void QSettingManager::setFirstClientLaunch(bool value)
{
    writeIfChanged(kFirstClientLaunch, m_firstClientLaunch, value);
}

void QSettingManager::setQuitWhenClose(bool value)
{
    writeIfChanged(kQuitWhenClose, m_quitWhenClose, value);
}

void QSettingManager::setEnableHighDpi(bool value)
{
    if (writeIfChanged(kEnableHighDpi, m_enableHighDpi, value))
        emit sigHighDpiStateChanged(value);
}

QRect QSettingManager::frequentGeometry()
{
    QMutexLocker locker(&m_fileLock);
    if (contains(kFrequentX) && contains(kFrequentY) && contains(kFrequentW) && contains(kFrequentH)) {
        const QRect r(norvo::readIntSetting(*this, kFrequentX, 0), norvo::readIntSetting(*this, kFrequentY, 0),
                      norvo::readIntSetting(*this, kFrequentW, 0), norvo::readIntSetting(*this, kFrequentH, 0));
        if (r.isValid()) {
            m_frequentGeometry = r;
            return r;
        }
    }
    const QVariant v = value(kFrequentGeometry);
    const QRect r = v.userType() == QMetaType::QRect ? v.toRect() : QRect();
    if (r.isValid())
        m_frequentGeometry = r;
    return r;
}

void QSettingManager::setFrequentGeometry(const QRect &rect)
{
    if (!rect.isValid() || rect == m_frequentGeometry)
        return;
    QMutexLocker locker(&m_fileLock);
    setValue(kFrequentGeometry, rect);
    setValue(kFrequentX, rect.left());
    setValue(kFrequentY, rect.top());
    setValue(kFrequentW, rect.width());
    setValue(kFrequentH, rect.height());
    m_frequentGeometry = rect;
    sync();
}

void QSettingManager::setFrequentMaxCount(int value)
{
    writeIfChanged(kFrequentMaxCount, m_frequentMaxCount, value);
}

bool QSettingManager::frequentManualSize()
{
    QMutexLocker locker(&m_fileLock);
    return norvo::readBoolSetting(*this, kFrequentManualSize, false);
}

void QSettingManager::setFrequentManualSize(bool value)
{
    bool current = frequentManualSize();
    writeIfChanged(kFrequentManualSize, current, value);
}

void QSettingManager::setAutoInitSearchIndex(bool value)
{
    writeIfChanged(kAutoInitSearchIndex, m_autoInitSearchIndex, value);
}

bool QSettingManager::isTestBuild()
{
    QMutexLocker locker(&m_fileLock);
    if (m_testBuild < 0)
        m_testBuild = norvo::readBoolSetting(*this, kTestBuild, false) ? 1 : 0;
    return m_testBuild == 1;
}

// --- Shortcut ---------------------------------------------------------------------------

bool QSettingManager::setShortcut(int kind, const QString &key, QKeySequence &member,
                                  const QKeySequence &sequence)
{
    if (sequence == member)
        return false;
    if (g_shortcutBinder && !g_shortcutBinder(kind, sequence))
        return false; // the binder has reported the conflict
    {
        QMutexLocker locker(&m_fileLock);
        setValue(key, sequence.toString(QKeySequence::PortableText));
    }
    member = sequence;
    emit sigHotkeyChanged();
    return true;
}

void QSettingManager::setQuickOpenShortcut(const QKeySequence &sequence)
{
    setShortcut(0, kQuickOpen, m_quickOpenShortcut, sequence);
}

void QSettingManager::setFrequentPanelShortcut(const QKeySequence &sequence)
{
    setShortcut(1, kFrequentPanel, m_frequentPanelShortcut, sequence);
}

void QSettingManager::setDesktopPeekShortcut(const QKeySequence &sequence)
{
    setShortcut(2, kDesktopPeek, m_desktopPeekShortcut, sequence);
}

// --- Desktop ------------------------------------------------------------------------------

void QSettingManager::setDesktopManagerEnabled(bool value)
{
    if (!writeIfChanged(kDesktopEnable, m_desktopEnable, value))
        return;
    if (g_eventLogger)
        g_eventLogger(kDesktopManagerEvent,
                      value ? QStringLiteral("开启桌面管理") : QStringLiteral("关闭桌面管理"));
    emit sigDesktopManagerStateChanged(value);
}

void QSettingManager::setFastOpenDir(bool value) { writeIfChanged(kFastOpenDir, m_fastOpenDir, value); }
void QSettingManager::setFastOpenDeep(int value) { writeIfChanged(kFastOpenDeep, m_fastOpenDeep, value); }
void QSettingManager::setNaverNotice(bool value) { writeIfChanged(kNaverNotice, m_naverNotice, value); }

void QSettingManager::setCardAutoFold(bool value)
{
    if (writeIfChanged(kCardAutoFold, m_cardAutoFold, value))
        emit sigDesktopCardAutoFoldChanged();
}

void QSettingManager::setEyeGuard(bool value) { writeIfChanged(kEyeGuard, m_eyeGuard, value); }
void QSettingManager::setEyeColorMode(int value) { writeIfChanged(kEyeColorMode, m_eyeColorMode, value); }
void QSettingManager::setEyeColorValue(int value) { writeIfChanged(kEyeColorValue, m_eyeColorValue, value); }

void QSettingManager::setCloseTodoNaverNotice(bool value)
{
    writeIfChanged(kCloseTodoNaverNotice, m_closeTodoNaverNotice, value);
}

void QSettingManager::setUncollectTipShown(bool value)
{
    writeIfChanged(kUncollectTipShown, m_uncollectTipShown, value);
}

void QSettingManager::setUncollectPosCustomized(bool value)
{
    writeIfChanged(kUncollectPosCustomized, m_uncollectPosCustomized, value);
}

void QSettingManager::setTodoEnabled(bool value)
{
    if (writeIfChanged(kTodoEnabled, m_todoEnabled, value))
        emit sigDesktopTodoEnabled(value);
}

void QSettingManager::setDeskIconSize(int value)
{
    if (value < 0 || value > 9)
        return;
    if (writeIfChanged(kDeskIconSize, m_deskIconSize, value))
        emit sigDesktopIconSizeChanged(value);
}

void QSettingManager::setAutoCollect(bool value)
{
    if (writeIfChanged(kAutoCollect, m_autoCollect, value))
        emit sigDesktopAutoCollect(value);
}

void QSettingManager::setHideEmptyTypePartitions(bool value)
{
    if (writeIfChanged(kHideEmptyTypePartitions, m_hideEmptyTypePartitions, value))
        emit sigHideEmptyTypePartitionsChanged(value);
}

void QSettingManager::setDoubleClickHidePartitions(bool value)
{
    if (writeIfChanged(kDoubleClickHidePartitions, m_doubleClickHidePartitions, value))
        emit sigDesktopDoubleClickHidePartitionsChanged(value);
}

void QSettingManager::setCleanHideTipShown(bool value)
{
    writeIfChanged(kCleanHideTipShown, m_cleanHideTipShown, value);
}

void QSettingManager::setBlurBackground(bool value)
{
    if (writeIfChanged(kBlurBackground, m_blurBackground, value))
        emit sigDesktopBlurChanged(value);
}

void QSettingManager::setShowFileExt(bool value)
{
    if (writeIfChanged(kShowFileExt, m_showFileExt, value))
        emit sigShowFileExtChanged();
}

void QSettingManager::setHideLinkIcon(bool value)
{
    if (writeIfChanged(kHideLinkIcon, m_hideLinkIcon, value))
        emit sigHideLinkIconChanged();
}

void QSettingManager::setTodoLeftWidth(int value)
{
    writeIfChanged(kTodoLeftWidth, m_todoLeftWidth, value);
}

void QSettingManager::setAutoWallpaperSkin(bool value)
{
    writeIfChanged(kAutoWallpaperSkin, m_autoWallpaperSkin, value);
}

void QSettingManager::setCardSkinId(int value)
{
    if (writeIfChanged(kCardSkinId, m_cardSkinId, value))
        emit sigDesktopCardSkinStateChanged(value, false);
}

void QSettingManager::notifyCardSkinChanged(int skinId, bool preview)
{
    emit sigDesktopCardSkinStateChanged(skinId, preview);
}

void QSettingManager::setCardRadius(int value)
{
    if (writeIfChanged(kCardRadius, m_cardRadius, value))
        emit sigDesktopCardRadiusChanged(value);
}

void QSettingManager::setCardShadowVisible(bool value)
{
    if (writeIfChanged(kCardShadowVisible, m_cardShadowVisible, value))
        emit sigDesktopCardShadowVisible(value);
}

// --- autostart ----------------------------------------------------------------------------

bool QSettingManager::isAutoRun()
{
    m_autoRun = platform::taskPointsToExecutable(QStaticManager::instance()->productWord(),
                                                 platform::currentExecutablePath());
    return m_autoRun;
}

void QSettingManager::setAutoRun(bool on)
{
    const QString task = QStaticManager::instance()->productWord();
    const QString exe = platform::currentExecutablePath();
    if (on) {
        if (!platform::taskPointsToExecutable(task, exe) && !platform::createLogonTask(task, exe)) {
            qWarning("[QSettingManager] cannot set up autostart");
            return;
        }
        m_autoRun = true;
    } else {
        if (!platform::deleteLogonTask(task))
            qWarning("[QSettingManager] cannot remove the autostart entry");
        m_autoRun = false;
    }
}

// --- folders --------------------------------------------------------------------------------

QString QSettingManager::appSubDir(int kind)
{
    const QString root = norvo::installDir();
    QString sub;
    switch (kind) {
    case 1: sub = QStringLiteral("apps"); break;
    case 2: sub = QStringLiteral("config"); break;
    case 3: sub = QStringLiteral("cache"); break;
    case 4: sub = QStringLiteral("data"); break;
    default: return QDir::toNativeSeparators(root);
    }
    const QString path = root + QLatin1Char('/') + sub;
    QDir().mkpath(path); // a failure shows up when the folder is used
    return QDir::toNativeSeparators(path + QLatin1Char('/'));
}

QString QSettingManager::desktopCacheDir()
{
    const QString path = norvo::installDir() + QStringLiteral("/cache/desktopmgr");
    QDir().mkpath(path);
    return QDir::toNativeSeparators(path + QLatin1Char('/'));
}

QString QSettingManager::ensureDataFolder(const QString &candidate, bool *usedFallback)
{
    *usedFallback = false;
    if (usableFolder(candidate))
        return candidate;
    // Typically the largest file system's root belongs to root alone.
    const QString fallback = appDataFallback();
    *usedFallback = true;
    if (!usableFolder(fallback))
        qWarning("[QSettingManager] cannot create the data folder %s", qPrintable(fallback));
    return fallback;
}

QString QSettingManager::dataPath()
{
    QMutexLocker locker(&m_fileLock);
    const QString stored = norvo::readStringSetting(*this, kDataPath).trimmed();
    if (!stored.isEmpty())
        return stored;
    const QString root = largestFixedDrive();
    const QString candidate = root.isEmpty()
        ? QString()
        : QDir::cleanPath(root + QLatin1Char('/') + QStaticManager::instance()->dataFolderName());
    bool fallback = false;
    const QString path = QDir::toNativeSeparators(ensureDataFolder(candidate, &fallback));
    setDataPath(path);
    return path;
}

void QSettingManager::setDataPath(const QString &path)
{
    QMutexLocker locker(&m_fileLock);
    if (norvo::readStringSetting(*this, kDataPath) != path)
        setValue(kDataPath, path);
}

QString QSettingManager::downloadDir()
{
    QMutexLocker locker(&m_fileLock);
    const QString stored = norvo::readStringSetting(*this, kDataPath).trimmed();
    QString candidate = stored;
    if (candidate.isEmpty()) {
        const QString root = largestFixedDrive();
        if (!root.isEmpty())
            candidate = QDir::cleanPath(root + QLatin1Char('/')
                                        + QStaticManager::instance()->dataFolderName());
    }
    bool fallback = false;
    candidate = QDir::toNativeSeparators(ensureDataFolder(candidate, &fallback));
    if (fallback || stored.isEmpty())
        setDataPath(candidate);
    const QString download = QDir::cleanPath(candidate + QStringLiteral("/download"));
    QDir().mkpath(download);
    return QDir::toNativeSeparators(download + QLatin1Char('/'));
}
