#pragma once

// The frequent-items store of the quick-access panel: the one list of the
// user's quick-access items, kept in <install>/config/frequent.json, handed
// out as QFrequentData records with their icons (see FrequentIconCache.h for
// the icon cache).
//
// frequent.json is UTF-8 JSON text: an array of objects, one per item, with
// the keys
//   "clientid"    integer  tool id of the tool catalogue, -1 for none
//   "specialtype" integer  special item (FrequentSpecialType), -1 for none
//   "name"        string   the name the user gave the item, may be ""
//   "oriname"     string   the name taken from the file; "" for tools and special items
//   "path"        string   file-system path; "" for tools and special items
//   "flowindex"   integer  the panel section: 0 applications, 1 folders
//   "iconpath"    string   absolute path of the cached icon PNG; absent,
//                          null or "" until an icon was cached
//   "index"       integer  order key: the panel shows items in ascending
//                          "index", not in array order; meant to be unique
// A null value reads like an absent key; a missing "clientid" or "index"
// reads as 0, a missing "specialtype" as -1, "flowindex" as 0. New entries
// are appended with "index" one above the largest (1 for the first one);
// the panel's reorder rewrites the whole array in display order with
// indexes 0, 1, 2, ... The file is written whole each time as indented
// JSON; readers must not rely on key order or white space.
//
// A file that does not parse, or is not an array of objects, leaves the list
// empty; it is first copied to frequent.json.broken, so that the next change
// (which writes a new file) never loses what the user had.
//
// Every change is written through at once (atomically). Removing or
// reordering sends no signal: the panel has already changed its tiles.
// sigFrequentNewData follows each successful add.
//
// A singleton on the GUI thread (icons are pixmaps); no locks.

#include "tools/quickaccess/store/QFrequentData.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <string>

namespace Json {
class Value;
}

class QFrequentManager : public QObject
{
    Q_OBJECT

public:
    static QFrequentManager *instance();
    ~QFrequentManager() override;

    // <install>/config/frequent.json.
    static QString filePath();

    // Reads the file (the main window does so once while it is built). A
    // file that cannot be opened leaves the list as it is. Folders' and
    // shortcuts' "oriname" is refreshed in memory.
    void load();

    // The number of entries; 0 while the list is not an array.
    int count() const;
    // The list itself (JSON null until something was loaded or added). The
    // panel renames tools and special items through it and then saves.
    Json::Value &list();

    // The entry with the smallest "index" strictly greater than `index`
    // (the first in array order on a tie), with its icon; a default record
    // (index -1) when there is none.
    QFrequentData nextItem(int index);
    // The first entry whose "index" is `index`, with its icon; a default
    // record when there is none.
    QFrequentData itemByIndex(int index);

    // Appends an entry and saves: the new index, or -1 when `path` is not
    // empty and does not exist.
    int addItem(int clientId, int specialType, const QString &name, const QString &path, int flowIndex);
    // -1 when an entry has the same path (ignoring case); else addItem.
    int addPathItem(const QString &name, const QString &path, int flowIndex);
    // -1 when an entry has that special type; else addItem without a path.
    int addSpecialItem(int specialType, const QString &name, int flowIndex);

    bool containsClientId(int clientId) const;
    bool containsSpecialType(int specialType) const;
    // The largest "index"; 0 for an empty list.
    int maxIndex() const;

    // Removes each record's entry (a tool by its id, a special item by its
    // type, anything else by its path) and saves once.
    void removeItems(const QList<QFrequentData> &items);
    // Removes the first entry with that path (ignoring case) and its cached
    // icon, unless another entry still uses that PNG. Does not save. True.
    bool removeByPath(const QString &path);
    // Sets "name" of the first entry with that path (ignoring case) and
    // saves. True.
    bool renameItem(const QString &path, const QString &name);

    // The panel's reorder: when `json` parses as an array, it becomes the
    // list and is written to the file as it is; anything else is ignored.
    void setFrequentJson(const std::string &json);

    // Writes the list as indented JSON; false when the file could not be
    // written (the list in memory stays as it is).
    bool save();

    // Tests only: forgets the list (JSON null), as at start.
    void resetForTests();

signals:
    void sigFrequentNewData(int nIndex);

private:
    QFrequentManager();
    QFrequentData recordAt(int position);
    void loadItemIcon(QFrequentData &item, int position);
    int positionOfIndex(int index) const;
    void releaseCachedIcon(const QString &iconPath);
    bool removeFirst(const char *key, int value);

    std::unique_ptr<Json::Value> m_list;
};
