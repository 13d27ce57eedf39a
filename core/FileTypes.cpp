/*
 * Sorts items into type classes by suffix. The lists in fileTypeSuffixes are the single source:
 * classBySuffix turns them into one hash on first use, and classifyFileType looks suffixes up
 * there. Lists and hash are function-local statics, built once under the language's thread-safe
 * initialisation and only read afterwards, so the references handed out stay valid while the
 * program runs.
 */
#include "core/FileTypes.h"

#include "core/QFileData.h"

#include <QHash>

namespace {

QStringList makeList(std::initializer_list<const char *> suffixes)
{
    QStringList list;
    list.reserve(int(suffixes.size()));
    for (const char *s : suffixes)
        list.append(QString::fromLatin1(s));
    return list;
}

} // namespace

const QStringList &fileTypeSuffixes(int typeClass)
{
    // Static because the function returns a reference, which must outlive the call for unknown
    // numbers too.
    static const QStringList empty;
    switch (typeClass) {
    case FileTypeProgram: {
        static const QStringList l =
            makeList({".exe", ".msi", ".bat", ".cmd", ".com", ".scr", ".ps1", ".vbs", ".msc"});
        return l;
    }
    case FileTypeOffice: {
        static const QStringList l =
            makeList({".doc", ".docx", ".docm", ".xls", ".xlsx", ".xlsm", ".xlsb", ".ppt", ".pptx", ".pptm",
                      ".pps", ".ppsx", ".wps", ".et", ".dps", ".odt", ".ods", ".odp"});
        return l;
    }
    case FileTypeText: {
        static const QStringList l =
            makeList({".pdf", ".rtf", ".txt", ".md", ".csv", ".json", ".xml", ".html", ".htm", ".chm", ".epub"});
        return l;
    }
    case FileTypeImage: {
        static const QStringList l = makeList({".jpg", ".jpeg", ".png", ".gif", ".bmp", ".webp", ".ico", ".tif",
                                               ".tiff", ".svg", ".heic", ".psd", ".raw", ".jfif"});
        return l;
    }
    case FileTypeVideo: {
        static const QStringList l =
            makeList({".mp4", ".avi", ".mkv", ".mov", ".wmv", ".flv", ".webm", ".m4v", ".mpeg", ".mpg", ".3gp",
                      ".rmvb", ".rm", ".ts", ".m2ts", ".asf", ".vob"});
        return l;
    }
    case FileTypeAudio: {
        static const QStringList l = makeList({".mp3", ".wav", ".flac", ".aac", ".ogg", ".wma", ".m4a", ".ape",
                                               ".mid", ".midi", ".aiff", ".amr", ".opus"});
        return l;
    }
    case FileTypeArchive: {
        static const QStringList l = makeList({".zip", ".rar", ".7z", ".tar", ".gz", ".tgz", ".bz2", ".xz", ".iso",
                                               ".cab", ".z", ".lz", ".lzma", ".dmg", ".img"});
        return l;
    }
    default: return empty;
    }
}

namespace {

// Lower-case suffix -> its first class; sorting asks for it twice per
// comparison, so it is one hash lookup instead of seven list scans.
const QHash<QString, int> &classBySuffix()
{
    static const QHash<QString, int> table = [] {
        QHash<QString, int> t;
        // Runs from 7 down to 1 because insert replaces an existing entry: a suffix listed in two
        // classes ends up with the lower one, as a scan starting at class 1 would find it.
        for (int c = FileTypeArchive; c >= FileTypeProgram; --c) {
            for (const QString &s : fileTypeSuffixes(c))
                t.insert(s.toLower(), c);
        }
        return t;
    }();
    return table;
}

} // namespace

int classifyFileType(const QFileData &item, const QString &suffix)
{
    // Tested before the suffix, so a folder named photos.zip is still a folder.
    if (item.isDir)
        return FileTypeFolder;
    if (suffix.isEmpty())
        return FileTypeOther;
    const QHash<QString, int> &table = classBySuffix();
    // Tries the suffix as given first: ".zip" is found at once, and only a miss such as ".ZIP"
    // pays for the lower-case copy and a second lookup.
    auto it = table.constFind(suffix);
    if (it == table.constEnd())
        it = table.constFind(suffix.toLower());
    return it == table.constEnd() ? FileTypeOther : it.value();
}
