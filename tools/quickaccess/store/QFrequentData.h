#pragma once

// One item of the quick-access panel: a value type, copied freely. The
// frequent-items store (QFrequentManager) fills it from an entry of
// frequent.json, each tile of the panel holds a copy, and the panel passes
// lists of it around.
//
// An item is exactly one of: a tool of the tool catalogue (clientId not -1),
// a special item (clientId -1, specialType not -1), or a file-system item
// (both -1, path set): a program (an executable or a .desktop launcher), a
// file or a folder.

#include <QList>
#include <QMetaType>
#include <QPixmap>
#include <QString>

// The special items of the panel; the panel names them "此电脑", "控制面板"
// and "系统便签", the tiles draw ":/Img/res/icon_computer.svg",
// ":/Img/res/icon_control.svg" and ":/Img/res/icon_sticky_notes.svg".
enum FrequentSpecialType : int {
    FrequentSpecialNone = -1,
    FrequentSpecialComputer = 1,     // opens the file manager at the root of the file systems
    FrequentSpecialControlPanel = 2, // the desktop's settings program
    FrequentSpecialStickyNotes = 3,  // a notes program, where one is installed
};

// The two sections of the panel (flowIndex).
enum FrequentSection : int {
    FrequentSectionApps = 0,
    FrequentSectionFolders = 1,
};

struct QFrequentData
{
    QString name;       // the name the user gave the item; may be empty ("name")
    QString oriName;    // the name taken from the file (frequentDisplayName) ("oriname")
    QString path;       // file, program, launcher or folder; empty for tools and special items ("path")
    QString linkTarget; // target of a shortcut (symbolic link or launcher); not stored
    QString iconPath;   // the cached icon PNG ("iconpath")
    int specialType = FrequentSpecialNone; // ("specialtype")
    bool isDir = false;                    // a folder, or a shortcut whose target is one; not stored
    bool isShortcut = false;               // a symbolic link or a .desktop launcher; not stored
    int flowIndex = FrequentSectionApps;   // ("flowindex")
    QPixmap icon;                          // not stored; null for tools and special items (the tile draws theirs)
    int index = -1;                        // the order key; -1 means "no item" ("index")
    int clientId = -1;                     // tool id of the tool catalogue, -1 for none ("clientid")

    // What the panel shows: the user's name, else the file's.
    QString displayName() const { return name.isEmpty() ? oriName : name; }
    bool isTool() const { return clientId != -1; }
    bool isSpecial() const { return clientId == -1 && specialType != FrequentSpecialNone; }
    bool isFileSystemItem() const { return clientId == -1 && specialType == FrequentSpecialNone; }
};

Q_DECLARE_METATYPE(QFrequentData)
