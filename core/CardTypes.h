#pragma once

// The kinds of partition and the rules of a custom partition, as every part
// of the desktop organiser passes them around and as the partition files
// store them (Generals/filterType, Customs/*).

#include <QString>
#include <QStringList>

// The kind of a partition: one bit each, stored as an int in the partition
// file key Generals/filterType. 0 means "not set" and makes a file invalid.
enum CardFilterType : int {
    CardFilterNone = 0,
    CardFilterApps = 1,         // applications, "桌面 · 应用"
    CardFilterFolders = 2,      // folders, "桌面 · 文件夹"
    CardFilterFiles = 4,        // files, "桌面 · 文件"
    CardFilterTodo = 8,         // the to-do card
    CardFilterUncollected = 16, // items not yet sorted, "桌面 · 未分类 · %1"
    CardFilterCustom = 32,      // the contents of a folder the user picked
    CardFilterDocuments = 64,   // folders and files together, "桌面 · 文档"
};

// What a custom partition shows. 1..5 come with the extension list the
// new-partition dialog writes into QCustomsData::exts; the filter itself only
// looks at that list. Valid values are 0..6.
enum CustomTypeId : int {
    CustomTypeAll = 0, // every file, no extension test
    CustomTypeDocuments = 1,
    CustomTypeImages = 2,
    CustomTypeDesign = 3,
    CustomTypeVideo = 4,
    CustomTypeArchives = 5,
    CustomTypeOwnList = 6, // the user's own extension list
    CustomTypeFirst = CustomTypeAll,
    CustomTypeLast = CustomTypeOwnList,
};

// The rules of a custom partition (Customs/* of its partition file).
struct QCustomsData
{
    QString organizeDir; // folder whose direct contents are shown
    int typeId = CustomTypeAll;
    QStringList exts;        // required extensions, each with its dot (".pdf")
    QStringList keywords;    // a name must contain one of them (none: any name)
    bool hideTemp = true;    // hide .tmp/.log/.cache and "~$" files
    bool recentOnly = false; // only files modified within recentDays days
    int recentDays = 30;

    bool operator==(const QCustomsData &o) const
    {
        return organizeDir == o.organizeDir && typeId == o.typeId && exts == o.exts && keywords == o.keywords
               && hideTemp == o.hideTemp && recentOnly == o.recentOnly && recentDays == o.recentDays;
    }
    bool operator!=(const QCustomsData &o) const { return !(*this == o); }
};
