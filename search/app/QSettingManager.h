#pragma once

// The search program's settings: a QSettings over
// <install>/config/settings.ini (INI format), the file the organiser keeps
// too. This class is the search program's own (it lives in the searchapp
// namespace, apart from the organiser's QSettingManager): it reads only the
// values below, writes only Generals/SearchPos, Generals/SearchSize and
// Generals/SearchShowMode, and emits no signals.
//
// Keys, each declared once below, read once in the constructor (a missing or
// unreadable value gives its default):
//   Generals/EnableHighDpi   bool, true     high-DPI scaling at start
//   Generals/SearchPos       QPoint, (0,0)  top-left of the main window
//                                           (outer frame); (0,0) = none saved
//   Generals/SearchSize      QSize, 640x520 main window without its 8 px
//                                           shadow margins
//   Generals/SearchShowMode  int, 0         0 compact list, 1 detail table
//   Generals/TestBuild       bool, false    read on the first testBuild() call
// Points and sizes use QSettings' own encoding ("@Point(x y)", "@Size(w h)").
//
// A setter does nothing when the value equals the member; otherwise it
// writes the key, saves the file (merged with what the organiser wrote
// meanwhile and replaced atomically, see core/IniSettings.h) and stores the
// member.
//
// The silent flag and the keyword come from the command line and live in
// memory only. GUI thread only.

#include "core/IniSettings.h"
#include "core/SettingValue.h"

#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

namespace searchapp {

class QSettingManager : public IniSettings
{
    Q_OBJECT

public:
    // Makes sure <install>/config exists on every call; the first call builds
    // the object over <install>/config/settings.ini.
    static QSettingManager *instance();
    // Tests only: destroys the singleton, so that the next instance() reads
    // the file of the current install folder again.
    static void resetInstanceForTests();

    // The settings file of the current install folder.
    static QString settingsFilePath();

    // Fills silentInit and keyword from the arguments after the program path
    // (see CommandLine.h). Returns true.
    bool parseCommandLine(const QStringList &arguments);

    bool enableHighDpi() const { return m_enableHighDpi; }
    bool silentInit() const { return m_silentInit; }
    void setSilentInit(bool silent) { m_silentInit = silent; }
    QString keyword() const { return m_keyword; }
    QPoint searchPos() const { return m_searchPos; }
    void setSearchPos(const QPoint &pos);
    QSize searchSize() const { return m_searchSize; }
    void setSearchSize(const QSize &size);
    int searchShowMode() const { return m_searchShowMode; }
    void setSearchShowMode(int mode);
    // Generals/TestBuild as read on the first call.
    bool testBuild();

    const SettingsTable &settingsTable() const { return m_table; }

    static constexpr int kDefaultWidth = 640;
    static constexpr int kDefaultHeight = 520;

private:
    explicit QSettingManager(const QString &path);
    // Sizes a window can have; a stored size beyond them was not written by us.
    static bool isUsableSize(const QSize &size);

    SettingsTable m_table{*this};
    SettingValue<bool> m_enableHighDpi{m_table, "Generals/EnableHighDpi", true};
    SettingValue<QPoint> m_searchPos{m_table, "Generals/SearchPos", QPoint(0, 0)};
    SettingValue<QSize> m_searchSize{m_table, "Generals/SearchSize", QSize(kDefaultWidth, kDefaultHeight),
                                     &QSettingManager::isUsableSize};
    SettingValue<int> m_searchShowMode{m_table, "Generals/SearchShowMode", 0};
    SettingValue<bool> m_testBuild{m_table, "Generals/TestBuild", false};

    bool m_silentInit = false;
    QString m_keyword;
    bool m_testBuildRead = false;
};

} // namespace searchapp
