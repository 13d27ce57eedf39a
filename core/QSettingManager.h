#pragma once

// The main program's settings: <install>/config/settings.ini, Qt INI format,
// groups Generals, Shortcut, Desktop and the array CardList (key "path").
//
// Every key is read once, in the constructor; getters return members and
// never touch the file. A setter writes its key only when the value changes,
// then updates the member, then emits its signal (when the key has one): a
// slot always sees the new value. A window that changes one of its own keys
// goes through this object too (its setter here), never through the file.
// A key that is missing or holds something unreadable reads as its default; a
// new install folder gets a settings.ini with every default written out.
//
// The file is shared: the search program keeps its own keys in Generals, the
// folder-menu extension reads [Desktop] Enable ("true"/"false"). QSettings
// writes through a temporary file and a rename, and merges with what other
// processes wrote, so a crash leaves the old or the new file, never half.
//
// Threads: the object lives on the GUI thread, where all setters and signals
// run. isTestBuild(), dataPath() and downloadDir() may also be called from
// worker threads; every use of the file inside this class holds one lock.
// The static folder helpers keep no state and are safe anywhere.

#include <QKeySequence>
#include <QRecursiveMutex>
#include <QRect>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <functional>

class QSettingManager : public QSettings
{
    Q_OBJECT

public:
    // Created on the first call (over appSubDir(2) + "settings.ini"); the first
    // call in the process also moves old partition files into the partition
    // folder and repairs the paths that point at them.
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
    // "DesktopManager=Disable" -> not hidden, "highdpi=<n>" -> store n != 0,
    // "testbuild=<n>" -> test build for this process. Later arguments win.
    void parseCommandLine(const QStringList &arguments);
    void parseCommandLine(); // QCoreApplication::arguments()
    int launchMode() const { return m_launchMode; }      // 0 normal, 1 auto, 2 silent relaunch
    bool isStartHidden() const { return m_startHidden; }

    // --- Generals ---------------------------------------------------------------
    bool isFirstClientLaunch() const { return m_firstClientLaunch; }
    void setFirstClientLaunch(bool value);
    bool quitWhenClose() const { return m_quitWhenClose; }
    void setQuitWhenClose(bool value);
    bool enableHighDpi() const { return m_enableHighDpi; }
    void setEnableHighDpi(bool value);
    // The quick-access panel's geometry: from FrequentX/Y/W/H when all four
    // form a valid rectangle, else from FrequentGeometry (possibly not valid).
    QRect frequentGeometry();
    // Ignored for a rectangle that is not valid or unchanged; writes all five
    // keys and flushes the file at once.
    void setFrequentGeometry(const QRect &rect);
    int frequentMaxCount() const { return m_frequentMaxCount; }
    void setFrequentMaxCount(int value);
    bool frequentManualSize(); // read from the file on each call
    void setFrequentManualSize(bool value);
    bool autoInitSearchIndex() const { return m_autoInitSearchIndex; }
    void setAutoInitSearchIndex(bool value);
    // The command line's "testbuild=<n>" when given, else Generals/TestBuild as
    // read on the first call.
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
    void setFastOpenDir(bool value);
    int fastOpenDeep() const { return m_fastOpenDeep; }
    void setFastOpenDeep(int value);
    bool naverNotice() const { return m_naverNotice; }
    void setNaverNotice(bool value);
    bool cardAutoFold() const { return m_cardAutoFold; }
    void setCardAutoFold(bool value); // sigDesktopCardAutoFoldChanged
    // The eye-protection keys; the window that changes them emits
    // sigDesktopEyeGuardValueChanged with the colour temperature it computed.
    bool eyeGuard() const { return m_eyeGuard; }
    void setEyeGuard(bool value);
    int eyeColorMode() const { return m_eyeColorMode; }
    void setEyeColorMode(int value);
    int eyeColorValue() const { return m_eyeColorValue; }
    void setEyeColorValue(int value);
    bool closeTodoNaverNotice() const { return m_closeTodoNaverNotice; }
    void setCloseTodoNaverNotice(bool value);
    bool uncollectTipShown() const { return m_uncollectTipShown; }
    void setUncollectTipShown(bool value);
    bool uncollectPosCustomized() const { return m_uncollectPosCustomized; }
    void setUncollectPosCustomized(bool value);
    bool todoEnabled() const { return m_todoEnabled; }
    void setTodoEnabled(bool value); // sigDesktopTodoEnabled
    int deskIconSize() const { return m_deskIconSize; }
    void setDeskIconSize(int value); // 0..9, sigDesktopIconSizeChanged
    bool autoCollect() const { return m_autoCollect; }
    void setAutoCollect(bool value); // sigDesktopAutoCollect
    bool hideEmptyTypePartitions() const { return m_hideEmptyTypePartitions; }
    void setHideEmptyTypePartitions(bool value); // sigHideEmptyTypePartitionsChanged
    bool doubleClickHidePartitions() const { return m_doubleClickHidePartitions; }
    void setDoubleClickHidePartitions(bool value); // sigDesktopDoubleClickHidePartitionsChanged
    bool cleanHideTipShown() const { return m_cleanHideTipShown; }
    void setCleanHideTipShown(bool value);
    bool blurBackground() const { return m_blurBackground; }
    void setBlurBackground(bool value); // sigDesktopBlurChanged
    bool showFileExt() const { return m_showFileExt; }
    void setShowFileExt(bool value); // sigShowFileExtChanged
    bool hideLinkIcon() const { return m_hideLinkIcon; }
    void setHideLinkIcon(bool value); // sigHideLinkIconChanged
    int todoLeftWidth() const { return m_todoLeftWidth; }
    void setTodoLeftWidth(int value);
    bool autoWallpaperSkin() const { return m_autoWallpaperSkin; }
    void setAutoWallpaperSkin(bool value);
    int cardSkinId() const { return m_cardSkinId; }
    void setCardSkinId(int value); // sigDesktopCardSkinStateChanged(id, false)
    // Announces a skin (stored or previewed) without writing anything.
    void notifyCardSkinChanged(int skinId, bool preview);
    int cardRadius() const { return m_cardRadius; }
    void setCardRadius(int value); // sigDesktopCardRadiusChanged
    bool cardShadowVisible() const { return m_cardShadowVisible; }
    void setCardShadowVisible(bool value); // sigDesktopCardShadowVisible
    // The wallpaper the desktop host shows in place of the desktop
    // environment's (picture file, style word, colour name); empty: the
    // environment's. Edited by hand; constant while the program runs.
    QString wallpaperPath() const { return m_wallpaperPath; }
    QString wallpaperStyle() const { return m_wallpaperStyle; }
    QString wallpaperColor() const { return m_wallpaperColor; }

    // --- autostart ----------------------------------------------------------------------
    // Asks the system whether autostart runs this executable; caches the answer.
    bool isAutoRun();
    // The answer cached at construction or by the last isAutoRun/setAutoRun.
    bool autoRunState() const { return m_autoRun; }
    // Switches autostart on or off; a failed switch-on leaves the cached state.
    void setAutoRun(bool on);

    // --- folders -----------------------------------------------------------------------------
    // <install>/apps/ (1), config/ (2), cache/ (3), data/ (4), with a trailing
    // separator, created when missing; any other kind: <install> without one.
    static QString appSubDir(int kind);
    // The partition folder <install>/cache/desktopmgr/ (created), trailing separator.
    static QString desktopCacheDir();
    // The user's data folder (Generals/DataPath; by default NorvoData on the
    // largest writable file system, else the per-user data location).
    QString dataPath();
    void setDataPath(const QString &path); // always writes, no signal
    // dataPath() + "download/", created; trailing separator.
    QString downloadDir();

    // --- partition list ------------------------------------------------------------------------
    // The CardList array after the sweep that repairs and cleans it (and
    // deletes the files of broken custom partitions in the partition folder).
    QStringList cardList();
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

protected:
    // QSettings writes pending changes from an event on the GUI thread; that
    // write takes the same lock as the worker threads' reads.
    bool event(QEvent *event) override;

private:
    QSettingManager();

    void readAll();
    void writeMissingDefaults();
    template<typename T>
    bool writeIfChanged(const QString &key, T &member, const T &value);
    bool setShortcut(int kind, const QString &key, QKeySequence &member,
                     const QKeySequence &sequence);
    QString ensureDataFolder(const QString &candidate, bool *usedFallback);
    QStringList readCardArray();
    void writeCardArray(const QStringList &paths);

    friend void migratePartitionFiles();

    mutable QRecursiveMutex m_fileLock;
    QSettings::Status m_readStatus = QSettings::NoError;

    bool m_firstClientLaunch = true;
    bool m_quitWhenClose = false;
    bool m_enableHighDpi = true;
    QRect m_frequentGeometry;
    int m_frequentMaxCount = 30;
    QKeySequence m_quickOpenShortcut;
    QKeySequence m_frequentPanelShortcut;
    QKeySequence m_desktopPeekShortcut;
    bool m_autoInitSearchIndex = true;
    bool m_desktopEnable = false;
    bool m_fastOpenDir = true;
    int m_fastOpenDeep = 5;
    bool m_naverNotice = false;
    bool m_cardAutoFold = false;
    bool m_eyeGuard = false;
    int m_eyeColorMode = 0;
    int m_eyeColorValue = 0;
    bool m_closeTodoNaverNotice = false;
    bool m_uncollectTipShown = false;
    bool m_uncollectPosCustomized = false;
    bool m_todoEnabled = true;
    int m_deskIconSize = 4;
    bool m_autoCollect = true;
    bool m_hideEmptyTypePartitions = false;
    bool m_doubleClickHidePartitions = false;
    bool m_cleanHideTipShown = false;
    bool m_blurBackground = true;
    bool m_showFileExt = false;
    bool m_hideLinkIcon = false;
    int m_todoLeftWidth = 160;
    bool m_autoWallpaperSkin = false;
    int m_cardSkinId = 0;
    int m_cardRadius = 8;
    bool m_cardShadowVisible = true;
    QString m_wallpaperPath;
    QString m_wallpaperStyle;
    QString m_wallpaperColor;

    // Never stored.
    int m_launchMode = 0;
    bool m_startHidden = false;
    bool m_autoRun = false;
    int m_testBuild = -1; // -1 not known yet, else 0/1
    bool m_testBuildFromCommandLine = false;
    QStringList m_cardList;
};
