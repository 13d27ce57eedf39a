#pragma once

// The main program's settings: <install>/config/settings.ini, Qt INI format,
// groups Generals, Shortcut, Desktop and the array CardList (key "path").
//
// Every key is declared once, as a SettingValue member below (key, default,
// signal, check); the table reads them all in the constructor, writes the
// defaults a file lacks, and the setters write through them. Getters return
// the held values and never touch the file.
//
// Adding a key: one member line in the settings block below, plus its getter
// and setter here (a setter with nothing special is a one-line set() call):
//   bool fooBar() const { return m_fooBar; }
//   void setFooBar(bool value) { m_fooBar.set(value); }
//   SettingValue<bool> m_fooBar{m_table, "Desktop/FooBar", false, &Self::sigFooBar};
// The new key is then read, written as a default into a file that lacks it,
// and checked by the defaults test, which reads the same table.
//
// A setter writes its key and saves the file only when the value changes,
// then updates the held value, then emits its signal (when the key has one):
// a slot always sees the new value. A window that changes one of its own keys
// goes through this object too (its setter here), never through the file.
// A key that is missing or holds something unreadable reads as its default; a
// new install folder gets a settings.ini with every default written out.
//
// A file that QSettings cannot parse, or whose text is not what QSettings
// reads (an open quote, UTF-16, binary), is copied to settings.ini.broken
// before anything is written into it. A save that does not reach the disk
// (read-only folder, full disk) is reported once in the log; the values stay
// held and are written again with the next save.
//
// The file is shared: the search program keeps its own keys in Generals, the
// folder-menu extension reads [Desktop] Enable ("true"/"false"). Saves merge
// with what other processes wrote and replace the file atomically
// (IniSettings.h), so a crash or a full disk leaves the old or the new file,
// never half of it.
//
// Threads: the object lives on the GUI thread, where all setters and signals
// run. isTestBuild(), dataPath() and downloadDir() may also be called from
// worker threads; every use of the file inside this class holds one lock.
// The static folder helpers keep no state and are safe anywhere.

#include "IniSettings.h"
#include "SettingValue.h"

#include <QKeySequence>
#include <QRect>
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>
#include <functional>

class QSettingManager : public IniSettings
{
    Q_OBJECT

public:
    // Created on the first call (over appSubDir(2) + "settings.ini"). Moving
    // old partition files is a separate start-up step (migratePartitionFiles).
    static QSettingManager *instance();

    // Tests only: destroys the singleton (writing what is pending), so that the
    // next instance() builds a new one over the current install folder.
    static void resetInstanceForTests();

    ~QSettingManager() override;

    // Where usage events go (event id, comment). Until one is installed the
    // events are dropped, as they are before the reporter runs.
    using UsageEventLogger = std::function<void(int eventId, const QString &comment)>;
    static void setUsageEventLogger(UsageEventLogger logger);
    // Who binds a new hot key (kind 0 quick search, 1 quick-access panel,
    // 2 desktop peek); false refuses the sequence. Unset: every sequence is taken.
    using ShortcutBinder = std::function<bool(int kind, const QKeySequence &sequence)>;
    static void setShortcutBinder(ShortcutBinder binder);

    // --- command line ---------------------------------------------------------
    // Folds the program's arguments (arguments[0] is the program) into the
    // settings: "auto" -> launch mode 1, "SELF_RESTART_SLIENT" -> 2,
    // "DesktopManager=Enable" -> start hidden and switch the organiser on,
    // "DesktopManager=Disable" -> not hidden and the organiser off,
    // "highdpi=<n>" -> store n != 0,
    // "testbuild=<n>" -> test build for this process. Later arguments win.
    void parseCommandLine(const QStringList &arguments);
    void parseCommandLine();                        // QCoreApplication::arguments()
    int launchMode() const { return m_launchMode; } // 0 normal, 1 auto, 2 silent relaunch
    bool isStartHidden() const { return m_startHidden; }

    // --- Generals ---------------------------------------------------------------
    bool isFirstClientLaunch() const { return m_firstClientLaunch; }
    void setFirstClientLaunch(bool value) { m_firstClientLaunch.set(value); }
    // Whether this is the first launch; afterwards the key reads false, in
    // memory and in the file (written and flushed when it was true or the
    // file did not hold it).
    bool takeFirstClientLaunch();
    bool quitWhenClose() const { return m_quitWhenClose; }
    void setQuitWhenClose(bool value) { m_quitWhenClose.set(value); }
    bool enableHighDpi() const { return m_enableHighDpi; }
    void setEnableHighDpi(bool value) { m_enableHighDpi.set(value); }
    // The quick-access panel's geometry: from FrequentX/Y/W/H when all four
    // form a valid rectangle, else from FrequentGeometry (possibly not valid).
    QRect frequentGeometry();
    // Ignored for a rectangle that is not valid or unchanged; writes all five
    // keys and flushes the file at once.
    void setFrequentGeometry(const QRect &rect);
    int frequentMaxCount() const { return m_frequentMaxCount; }
    void setFrequentMaxCount(int value) { m_frequentMaxCount.set(value); }
    bool frequentManualSize(); // read from the file on each call
    void setFrequentManualSize(bool value);
    bool autoInitSearchIndex() const { return m_autoInitSearchIndex; }
    void setAutoInitSearchIndex(bool value) { m_autoInitSearchIndex.set(value); }
    // The command line's "testbuild=<n>" when given, else Generals/TestBuild as
    // read at start.
    bool isTestBuild();

    // --- Shortcut -----------------------------------------------------------------
    QKeySequence quickOpenShortcut() const { return m_quickOpenShortcut; }
    QKeySequence frequentPanelShortcut() const { return m_frequentPanelShortcut; }
    QKeySequence desktopPeekShortcut() const { return m_desktopPeekShortcut; }
    // When different and the hot-key binder accepts it: write the portable
    // text, set the member, emit sigHotkeyChanged. A refused key changes nothing.
    void setQuickOpenShortcut(const QKeySequence &sequence);
    void setFrequentPanelShortcut(const QKeySequence &sequence);
    void setDesktopPeekShortcut(const QKeySequence &sequence);

    // --- Desktop --------------------------------------------------------------------
    bool isDesktopManagerEnabled() const { return m_desktopEnable; }
    void setDesktopManagerEnabled(bool value); // logs 102005, sigDesktopManagerStateChanged
    bool fastOpenDir() const { return m_fastOpenDir; }
    void setFastOpenDir(bool value) { m_fastOpenDir.set(value); }
    int fastOpenDeep() const { return m_fastOpenDeep; }
    void setFastOpenDeep(int value) { m_fastOpenDeep.set(value); }
    // The release an automatic check last told a package-managed install of
    // (its title), so that each release is told of once.
    QString packagedUpdateNotice() const { return m_packagedUpdateNotice; }
    void setPackagedUpdateNotice(const QString &release) { m_packagedUpdateNotice.set(release); }
    bool naverNotice() const { return m_naverNotice; }
    void setNaverNotice(bool value) { m_naverNotice.set(value); }
    bool cardAutoFold() const { return m_cardAutoFold; }
    void setCardAutoFold(bool value) { m_cardAutoFold.set(value); }
    // The eye-protection keys; the window that changes them emits
    // sigDesktopEyeGuardValueChanged with the colour temperature it computed.
    bool eyeGuard() const { return m_eyeGuard; }
    void setEyeGuard(bool value) { m_eyeGuard.set(value); }
    int eyeColorMode() const { return m_eyeColorMode; }
    void setEyeColorMode(int value) { m_eyeColorMode.set(value); }
    int eyeColorValue() const { return m_eyeColorValue; }
    void setEyeColorValue(int value) { m_eyeColorValue.set(value); }
    bool closeTodoNaverNotice() const { return m_closeTodoNaverNotice; }
    void setCloseTodoNaverNotice(bool value) { m_closeTodoNaverNotice.set(value); }
    bool uncollectTipShown() const { return m_uncollectTipShown; }
    void setUncollectTipShown(bool value) { m_uncollectTipShown.set(value); }
    bool uncollectPosCustomized() const { return m_uncollectPosCustomized; }
    void setUncollectPosCustomized(bool value) { m_uncollectPosCustomized.set(value); }
    bool todoEnabled() const { return m_todoEnabled; }
    void setTodoEnabled(bool value) { m_todoEnabled.set(value); }
    int deskIconSize() const { return m_deskIconSize; }
    void setDeskIconSize(int value) { m_deskIconSize.set(value); } // 0..9, others refused
    bool autoCollect() const { return m_autoCollect; }
    void setAutoCollect(bool value) { m_autoCollect.set(value); }
    bool hideEmptyTypePartitions() const { return m_hideEmptyTypePartitions; }
    void setHideEmptyTypePartitions(bool value) { m_hideEmptyTypePartitions.set(value); }
    bool doubleClickHidePartitions() const { return m_doubleClickHidePartitions; }
    void setDoubleClickHidePartitions(bool value) { m_doubleClickHidePartitions.set(value); }
    bool cleanHideTipShown() const { return m_cleanHideTipShown; }
    void setCleanHideTipShown(bool value) { m_cleanHideTipShown.set(value); }
    bool blurBackground() const { return m_blurBackground; }
    void setBlurBackground(bool value) { m_blurBackground.set(value); }
    bool showFileExt() const { return m_showFileExt; }
    void setShowFileExt(bool value) { m_showFileExt.set(value); }
    bool hideLinkIcon() const { return m_hideLinkIcon; }
    void setHideLinkIcon(bool value) { m_hideLinkIcon.set(value); }
    int todoLeftWidth() const { return m_todoLeftWidth; }
    void setTodoLeftWidth(int value) { m_todoLeftWidth.set(value); }
    bool autoWallpaperSkin() const { return m_autoWallpaperSkin; }
    void setAutoWallpaperSkin(bool value) { m_autoWallpaperSkin.set(value); }
    int cardSkinId() const { return m_cardSkinId; }
    void setCardSkinId(int value); // sigDesktopCardSkinStateChanged(id, false)
    // Announces a skin (stored or previewed) without writing anything.
    void notifyCardSkinChanged(int skinId, bool preview);
    int cardRadius() const { return m_cardRadius; }
    void setCardRadius(int value) { m_cardRadius.set(value); }
    bool cardShadowVisible() const { return m_cardShadowVisible; }
    void setCardShadowVisible(bool value) { m_cardShadowVisible.set(value); }
    // The wallpaper the desktop host shows in place of the desktop
    // environment's (picture file, style word, colour name); empty: the
    // environment's. Edited by hand; constant while the program runs.
    QString wallpaperPath() const { return m_wallpaperPath; }
    QString wallpaperStyle() const { return m_wallpaperStyle; }
    QString wallpaperColor() const { return m_wallpaperColor; }

    // Every key declared above with its default: what a new file is given.
    const SettingsTable &settingsTable() const { return m_table; }

    // --- autostart ----------------------------------------------------------------------
    // Asks the system whether autostart runs this executable; caches the answer.
    bool isAutoRun();
    // The answer cached at construction or by the last isAutoRun/setAutoRun.
    bool autoRunState() const { return m_autoRun; }
    // Switches autostart on or off; a failed switch-on leaves the cached state.
    void setAutoRun(bool on);

    // --- folders -----------------------------------------------------------------------------
    // The suite's folder (platform/base/userfolders.h) for apps (1), config (2),
    // cache (3), data (4), with a trailing separator, created when missing;
    // any other kind: the install folder without one.
    static QString appSubDir(int kind);
    // The partition folder (platform::SuiteFolder::Partitions, created),
    // trailing separator.
    static QString desktopCacheDir();
    // The user's data folder (Generals/DataPath; by default NorvoData on the
    // largest writable file system, else the per-user data location).
    QString dataPath();
    void setDataPath(const QString &path); // always writes, no signal
    // dataPath() + "download/", created; trailing separator.
    QString downloadDir();

    // --- partition list ------------------------------------------------------------------------
    // The CardList array after the sweep that repairs and cleans it. A custom
    // partition file of the partition folder that reads but is no usable
    // partition keeps its entry and its files; a copy is kept as
    // "<name>.broken" and reported (no card is made of it). Nothing is deleted.
    QStringList cardList();
    // The array as stored, without the sweep.
    QStringList storedCardList();
    // Cleans the list (dedupeCardPaths) and writes it as the whole array.
    void setCardList(const QStringList &paths);
    void addCard(const QString &path);    // appended when not yet listed
    void removeCard(const QString &path); // first equal entry removed

signals:
    void sigHighDpiStateChanged(bool bEnable);
    void sigDesktopManagerStateChanged(bool bEnable);
    void sigDesktopCardSkinStateChanged(int nSkinId, bool bPreview);
    void sigDesktopEyeGuardValueChanged(int nValue);
    void sigDesktopBlurChanged(bool bEnable);
    void sigShowFileExtChanged();
    void sigHideLinkIconChanged();
    void sigDesktopTodoEnabled(bool bEnabled);
    void sigDesktopIconSizeChanged(int nValue);
    void sigDesktopAutoCollect(bool bValue);
    void sigHideEmptyTypePartitionsChanged(bool bValue);
    void sigDesktopDoubleClickHidePartitionsChanged(bool bValue);
    void sigHotkeyChanged();
    void sigDesktopCardAutoFoldChanged();
    void sigDesktopCardRadiusChanged(int nRadius);
    void sigDesktopCardShadowVisible(bool bValue);

public:
    // Saves what is pending, under the lock of the file.
    void sync() { flush(); }

protected:
    // Pending changes are saved from an event on the GUI thread; that save
    // takes the same lock as the worker threads' reads.
    bool event(QEvent *event) override;

private:
    QSettingManager();

    void readAll();
    // Copies a damaged file to settings.ini.broken and leaves only its sound
    // lines; false when the file is damaged and no copy could be kept.
    bool keepDamagedFile();
    void flush();
    // After a save (stored: whether it replaced the file): whether the file
    // holds what was written; reports the first failure of a run of failures.
    void checkSaved(bool stored);
    bool setShortcut(int kind, SettingValue<QKeySequence> &setting, const QKeySequence &sequence);
    QString ensureDataFolder(const QString &candidate, bool *usedFallback);
    void writeCardArray(const QStringList &paths);

    mutable QRecursiveMutex m_fileLock;
    QSettings::Status m_readStatus = QSettings::NoError;
    bool m_saveFailureReported = false;

    // The keys, one line each: key, default, then the signal a change emits
    // and the check a value must pass (see SettingValue.h).
    // clang-format off
    using Policy = SettingBase::DefaultPolicy;
    using Self = QSettingManager;
    SettingsTable m_table{*this, &m_fileLock, [this] { flush(); }};
    SettingValue<bool> m_firstClientLaunch{m_table, "Generals/FirstClientLaunch", true};
    SettingValue<bool> m_quitWhenClose{m_table, "Generals/QuitWhenClose", false};
    SettingValue<bool> m_enableHighDpi{m_table, "Generals/EnableHighDpi", true, &Self::sigHighDpiStateChanged};
    SettingValue<QRect> m_frequentGeometry{m_table, "Generals/FrequentGeometry", QRect()};
    SettingValue<int> m_frequentX{m_table, "Generals/FrequentX", 0, Policy::NotWritten};
    SettingValue<int> m_frequentY{m_table, "Generals/FrequentY", 0, Policy::NotWritten};
    SettingValue<int> m_frequentW{m_table, "Generals/FrequentW", 0, Policy::NotWritten};
    SettingValue<int> m_frequentH{m_table, "Generals/FrequentH", 0, Policy::NotWritten};
    SettingValue<int> m_frequentMaxCount{m_table, "Generals/FrequentMaxCount", 30};
    SettingValue<QKeySequence> m_quickOpenShortcut{m_table, "Shortcut/QuickOpen", QKeySequence(Qt::ALT | Qt::Key_Space), &Self::sigHotkeyChanged};
    SettingValue<QKeySequence> m_frequentPanelShortcut{m_table, "Shortcut/FrequentPanel", QKeySequence(Qt::ALT | Qt::Key_X), &Self::sigHotkeyChanged};
    SettingValue<QKeySequence> m_desktopPeekShortcut{m_table, "Shortcut/DesktopPeek", QKeySequence(Qt::CTRL | Qt::Key_Space), &Self::sigHotkeyChanged};
    SettingValue<bool> m_autoInitSearchIndex{m_table, "Generals/AutoInitSearchIndex", true};
    SettingValue<bool> m_desktopEnable{m_table, "Desktop/Enable", false, &Self::sigDesktopManagerStateChanged};
    SettingValue<bool> m_fastOpenDir{m_table, "Desktop/FastOpenDir", true};
    SettingValue<int> m_fastOpenDeep{m_table, "Desktop/FastOpenDeep", 5};
    SettingValue<bool> m_naverNotice{m_table, "Desktop/NaverNotice", false};
    SettingValue<bool> m_cardAutoFold{m_table, "Desktop/CardAutoFold", false, &Self::sigDesktopCardAutoFoldChanged};
    SettingValue<bool> m_eyeGuard{m_table, "Desktop/EyeGuard", false};
    SettingValue<int> m_eyeColorMode{m_table, "Desktop/EyeColorMode", 0};
    SettingValue<int> m_eyeColorValue{m_table, "Desktop/EyeColorValue", 0};
    SettingValue<bool> m_closeTodoNaverNotice{m_table, "Desktop/CloseTodoNaverNotice", false};
    SettingValue<bool> m_uncollectTipShown{m_table, "Desktop/UncollectTipShown", false};
    SettingValue<bool> m_uncollectPosCustomized{m_table, "Desktop/UncollectPosCustomized", false};
    SettingValue<bool> m_todoEnabled{m_table, "Desktop/TodoEnabled", true, &Self::sigDesktopTodoEnabled};
    SettingValue<int> m_deskIconSize{m_table, "Desktop/DeskIconSize", 4, &Self::sigDesktopIconSizeChanged, &inRange<0, 9>};
    SettingValue<bool> m_autoCollect{m_table, "Desktop/AutoCollect", true, &Self::sigDesktopAutoCollect};
    SettingValue<bool> m_hideEmptyTypePartitions{m_table, "Desktop/HideEmptyTypePartitions", false, &Self::sigHideEmptyTypePartitionsChanged};
    SettingValue<bool> m_doubleClickHidePartitions{m_table, "Desktop/DoubleClickHidePartitions", false, &Self::sigDesktopDoubleClickHidePartitionsChanged};
    SettingValue<bool> m_cleanHideTipShown{m_table, "Desktop/CleanHideTipShown", false};
    SettingValue<bool> m_blurBackground{m_table, "Desktop/BlurBackground", true, &Self::sigDesktopBlurChanged};
    SettingValue<bool> m_showFileExt{m_table, "Desktop/ShowFileExt", false, &Self::sigShowFileExtChanged};
    SettingValue<bool> m_hideLinkIcon{m_table, "Desktop/HideLinkIcon", false, &Self::sigHideLinkIconChanged};
    SettingValue<int> m_todoLeftWidth{m_table, "Desktop/TodoLeftWidth", 160};
    SettingValue<bool> m_autoWallpaperSkin{m_table, "Desktop/AutoWallpaperSkin", false};
    SettingValue<int> m_cardSkinId{m_table, "Desktop/CardSkinId", 0}; // signal with two arguments: setCardSkinId
    SettingValue<int> m_cardRadius{m_table, "Desktop/CardRadius", 8, &Self::sigDesktopCardRadiusChanged};
    SettingValue<bool> m_cardShadowVisible{m_table, "Desktop/CardShadowVisible", true, &Self::sigDesktopCardShadowVisible};
    SettingValue<QString> m_wallpaperPath{m_table, "Desktop/WallpaperPath", QString()};
    SettingValue<QString> m_wallpaperStyle{m_table, "Desktop/WallpaperStyle", QString()};
    SettingValue<QString> m_wallpaperColor{m_table, "Desktop/WallpaperColor", QString()};
    SettingValue<bool> m_testBuildStored{m_table, "Generals/TestBuild", false};
    SettingValue<bool> m_frequentManualSize{m_table, "Generals/FrequentManualSize", false};
    SettingValue<QString> m_dataPath{m_table, "Generals/DataPath", QString(), Policy::NotWritten};
    SettingValue<QString> m_packagedUpdateNotice{m_table, "Generals/PackagedUpdateNotice", QString(), Policy::NotWritten};
    // clang-format on

    // Never stored.
    int m_launchMode = 0;
    bool m_startHidden = false;
    bool m_autoRun = false;
    int m_testBuild = -1; // the command line's "testbuild=<n>": -1 not given, else 0/1
    QStringList m_cardList;
};
