#pragma once

// One partition's settings file: <partition folder>/<name>.ini
// (QSettingManager::desktopCacheDir).
//
// The object reads every key once, at construction, into members; getters
// return the members, setters write a key only when its value changes. Each
// key is declared once, as a SettingValue member (key, default, check; see
// SettingValue.h), which gives its reading and its write-on-change.
//
// Adding a key: one member line below, its getter and setter here, and its
// line in the file format list:
//   bool fooBar() const { return m_fooBar; }
//   void setFooBar(bool value) { m_fooBar.set(value); }
//   SettingValue<bool> m_fooBar{m_table, "Generals/fooBar", false}; A
// missing or unreadable file yields the defaults below (an absent file is
// created on the first write). Saves replace the file atomically and keep
// the changes held when that fails (IniSettings.h). Objects are made on the stack or owned by the
// card that shows the partition; they are used on one thread only.
//
// File format: Qt INI, no codec (non-Latin-1 text in QSettings' escaped form).
//   [Generals]
//   pos         QPoint   top-left of the card in desktop-host coordinates; (0,0)
//   size        QSize    card content size in pixels; 300 x 400
//   skin        int      per-card skin id, read only; default Desktop/CardSkinId
//   title       QString  card title; ""
//   filterType  int      a CardFilterType; 0 = not set (file invalid)
//   fixed       bool     locked in place; false
//   expanded    bool     not folded; true
//   itemStyle   int      which of the two item views is shown (0 or 1); 0
//   JsonPath    QString  full path of the item-order file; ""
//   [Customs]   (meaningful for filterType 32 only)
//   OrganizeDir QString  folder shown by a custom partition; ""
//   TypeId      int      a CustomTypeId, 0..6; 0
//   Exts        QString  extensions joined with ";"; ""
//   Keywords    QString  keywords joined with ";"; ""
//   HideTemp    bool     true
//   RecentOnly  bool     false
//   RecentDays  int      days for RecentOnly; a stored value below 1 reads as 30

#include "core/CardTypes.h"
#include "core/IniSettings.h"
#include "core/SettingValue.h"

#include <QPoint>
#include <QSize>
#include <QString>

class QDeskSettingManger : public IniSettings
{
    Q_OBJECT

public:
    explicit QDeskSettingManger(const QString &iniPath);
    ~QDeskSettingManger() override;

    // Reads every key with its default into the members, the file as it is
    // now.
    void load();

    QString path() const { return m_path; }
    QPoint pos() const { return m_pos; }
    QSize size() const { return m_size; }
    int skin() const { return m_skin; }
    QString title() const { return m_title; }
    int filterType() const { return m_filterType; }
    int itemStyle() const { return m_itemStyle; }
    bool fixed() const { return m_fixed; }
    bool expanded() const { return m_expanded; }
    QString jsonPath() const { return m_jsonPath; }
    QCustomsData customs() const;

    // True when the file existed but could not be read or parsed, or holds no
    // partition kind at all (an empty or cut-off file). Such a file says
    // nothing about the partition; callers must not judge it by its defaults.
    bool isUnreadable() const { return m_unreadable; }

    // Each writes its key only when the value differs from the member.
    void setPos(const QPoint &pos) { m_pos.set(pos); }
    void setSize(const QSize &size) { m_size.set(size); }
    void setTitle(const QString &title) { m_title.set(title); }
    void setFilterType(int filterType) { m_filterType.set(filterType); }
    void setFixed(bool fixed) { m_fixed.set(fixed); }
    void setExpanded(bool expanded) { m_expanded.set(expanded); }
    void setItemStyle(int itemStyle) { m_itemStyle.set(itemStyle); }
    void setJsonPath(const QString &jsonPath) { m_jsonPath.set(jsonPath); }
    // Replaces the rules and writes all seven Customs keys.
    void setCustoms(const QCustomsData &rules);

    // False when the kind is 0 or the size is not positive; true for every
    // kind but 32; a custom partition needs a non-blank organise folder and a
    // type id in 0..6.
    bool isValid() const;

private:
    QString m_path;
    QSettings::Status m_readStatus = QSettings::NoError;
    bool m_unreadable = false;

    // The keys, one line each (see SettingValue.h).
    SettingsTable m_table{*this};
    SettingValue<QPoint> m_pos{m_table, "Generals/pos", QPoint(0, 0)};
    SettingValue<QSize> m_size{m_table, "Generals/size", QSize(300, 400)};
    SettingValue<int> m_skin{m_table, "Generals/skin", 0}; // default: Desktop/CardSkinId, set by load()
    SettingValue<QString> m_title{m_table, "Generals/title", QString()};
    SettingValue<int> m_filterType{m_table, "Generals/filterType", 0};
    SettingValue<bool> m_fixed{m_table, "Generals/fixed", false};
    SettingValue<bool> m_expanded{m_table, "Generals/expanded", true};
    SettingValue<int> m_itemStyle{m_table, "Generals/itemStyle", 0};
    SettingValue<QString> m_jsonPath{m_table, "Generals/JsonPath", QString()};
    SettingValue<QString> m_organizeDir{m_table, "Customs/OrganizeDir", QString()};
    SettingValue<int> m_typeId{m_table, "Customs/TypeId", int(CustomTypeAll)};
    SettingValue<QString> m_exts{m_table, "Customs/Exts", QString()};         // joined with ";"
    SettingValue<QString> m_keywords{m_table, "Customs/Keywords", QString()}; // joined with ";"
    SettingValue<bool> m_hideTemp{m_table, "Customs/HideTemp", true};
    SettingValue<bool> m_recentOnly{m_table, "Customs/RecentOnly", false};
    SettingValue<int> m_recentDays{m_table, "Customs/RecentDays", 30, &atLeast<1>};
};

// True when iniPath is, exactly and case-sensitively, the partition folder
// followed by one of the six built-in partition file names.
bool isBuiltinCardFile(const QString &iniPath);

// The six built-in partition file names ("desktop_app.ini", ...).
const QStringList &builtinCardFileNames();

// Deletes the backup copies iniPath + suffix and, for a ".ini" path (any
// case), the item-order backup with ".json" + suffix. Missing files are
// skipped; empty arguments do nothing.
void removeCardFiles(const QString &iniPath, const QString &suffix);
