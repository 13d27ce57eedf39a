/*
 * Holds the extension table of the type chips and converts between typed text and stored lists.
 * The functions are independent of each other and share no state. parseExtensionList adds the
 * leading dot that extensionFieldText takes off again for display.
 */
#include "desktop/NewCardRules.h"

#include "core/CardTypes.h"

#include <QRegularExpression>

namespace newcard {

QStringList extensionsForType(int typeId)
{
    switch (typeId) {
    case CustomTypeDocuments:
        return {".doc",  ".docx", ".dot", ".dotx", ".rtf", ".odt", ".wps",  ".xls", ".xlsx",
                ".xlsm", ".xlsb", ".csv", ".ods",  ".et",  ".ppt", ".pptx", ".pps", ".ppsx",
                ".odp",  ".dps",  ".pdf", ".txt",  ".md",  ".one", ".epub", ".mobi"};
    case CustomTypeImages:
        return {".jpg", ".jpeg", ".png",  ".gif",  ".bmp",  ".webp", ".svg", ".ico",
                ".tif", ".tiff", ".heic", ".heif", ".avif", ".raw",  ".cr2", ".nef"};
    case CustomTypeDesign:
        return {".psd", ".ai",  ".sketch", ".fig",      ".xd",      ".indd", ".eps",
                ".dwg", ".dxf", ".cdr",    ".afdesign", ".afphoto", ".blend"};
    case CustomTypeVideo:
        return {".mp4", ".mkv", ".avi",  ".mov", ".wmv", ".flv", ".webm",
                ".m4v", ".mpg", ".mpeg", ".3gp", ".ts",  ".vob", ".rmvb"};
    case CustomTypeArchives:
        return {".zip", ".rar", ".7z", ".tar", ".gz", ".bz2", ".xz", ".iso", ".cab", ".apk", ".dmg", ".pkg"};
    default: return {};
    }
}

QStringList parseExtensionList(const QString &text)
{
    QStringList result;
    for (const QString &part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // Trimmed and lower-cased before the comparison below, so " PDF;.pdf;docx" gives ".pdf"
        // and ".docx".
        QString ext = part.trimmed().toLower();
        // SkipEmptyParts drops parts of no length; one made of spaces becomes empty only after
        // trimming.
        if (ext.isEmpty())
            continue;
        if (!ext.startsWith(QLatin1Char('.')))
            ext.prepend(QLatin1Char('.'));
        if (!result.contains(ext))
            result.append(ext);
    }
    return result;
}

QStringList parseKeywordList(const QString &text)
{
    // Built once and reused. It matches the ASCII comma and the full-width one, so both keyboards'
    // commas separate keywords.
    static const QRegularExpression separators(QStringLiteral("[,，]"));
    QStringList result;
    for (const QString &part : text.split(separators, Qt::SkipEmptyParts)) {
        const QString keyword = part.trimmed();
        if (!keyword.isEmpty())
            result.append(keyword);
    }
    return result;
}

QString extensionFieldText(const QStringList &exts)
{
    QStringList shown;
    shown.reserve(exts.size());
    // One dot goes, not more: ".tar.gz" is shown as "tar.gz".
    for (const QString &ext : exts)
        shown.append(ext.startsWith(QLatin1Char('.')) ? ext.mid(1) : ext);
    return shown.join(QLatin1Char(';'));
}

} // namespace newcard
