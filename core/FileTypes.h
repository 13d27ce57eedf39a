#pragma once

// The file-type classes that order the items of a card: folders first, then
// programs, office documents, text and web documents, images, video, audio,
// archives, and everything else, each class by a fixed list of suffixes.

#include <QString>
#include <QStringList>

struct QFileData;

enum FileTypeClass : int {
    FileTypeFolder = 0,
    FileTypeProgram = 1,
    FileTypeOffice = 2,
    FileTypeText = 3,
    FileTypeImage = 4,
    FileTypeVideo = 5,
    FileTypeAudio = 6,
    FileTypeArchive = 7,
    FileTypeOther = 8,
};

// The class of an item: 0 for a folder whatever its suffix, otherwise the
// first class (1 to 7) whose list holds `suffix` (compared without regard to
// case, dot included, as fileDataSuffixKey gives it), else 8.
int classifyFileType(const QFileData &item, const QString &suffix);

// The suffix list of a class 1 to 7 (each entry with its dot); an empty list
// for any other number. Built once, shared by all threads.
const QStringList &fileTypeSuffixes(int typeClass);
