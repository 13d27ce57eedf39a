/*
 * Reads the stored XML description into a map of file entries, and checks or fetches single files
 * by their MD5. The element from loadUpdateDescription goes to readUpdateFileEntries, whose map
 * findUpdateFileEntry then searches. Elements are handles into the parsed document, so the caller
 * must keep that document alive while using them.
 */
#include "UpdateDescription.h"

#include "core/Crypto.h"
#include "core/Network/HttpDownloader.h"
#include "core/SystemUtils.h"
#include "platform/base/userfolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

qint64 sizeValue(const QString &text)
{
    // Negative numbers also become 0, so an entry's size is never below zero.
    const qint64 n = descriptionInteger(text);
    return n > 0 ? n : 0;
}

QString slashed(const QString &path)
{
    QString s = path;
    return s.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

} // namespace

// The sign is taken off first because the "0x" test looks at the start of the text. "-0x10"
// becomes "0x10", then "10" in base 16, and returns -16. Text with trailing letters such as "12kb"
// fails to convert and returns 0.
qint64 descriptionInteger(const QString &text)
{
    QString t = text.trimmed();
    const bool negative = t.startsWith(QLatin1Char('-'));
    if (negative)
        t = t.mid(1);
    bool ok = false;
    qint64 n = 0;
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        n = t.mid(2).toLongLong(&ok, 16);
    else
        n = t.toLongLong(&ok, 10);
    if (!ok)
        return 0;
    return negative ? -n : n;
}

QString updateDescriptionPath()
{
    return platform::suitePath(platform::SuiteFolder::Cache, QStringLiteral("update_temp/updateconfig.xml"));
}

QString childText(const pugi::xml_node &element, const char *name)
{
    const pugi::xml_node child = element.child(name);
    // A missing child is a null node with no children, so the loop does not run and the empty text
    // is returned. Text after the first text node is ignored.
    for (const pugi::xml_node &n : child.children()) {
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
            return QString::fromUtf8(n.value());
    }
    return QString();
}

bool loadUpdateDescription(pugi::xml_document &document, pugi::xml_node &root)
{
    root = pugi::xml_node();
    QDir().mkpath(platform::suiteFolder(platform::SuiteFolder::Cache));
    QFile file(updateDescriptionPath());
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // The reset also covers a file that fails to parse, but not one that is missing: then
    // `document` keeps its old content and only `root` is empty.
    document.reset();
    if (!document.load_buffer(bytes.constData(), size_t(bytes.size())))
        return false;
    root = document.child("config");
    return bool(root);
}

bool readUpdateFileEntries(const pugi::xml_node &root, UpdateFileMap &entries)
{
    entries.clear();
    for (const pugi::xml_node &file : root.children("file")) {
        if (file.child("unzip"))
            continue;
        UpdateFileEntry entry;
        entry.name = childText(file, "name");
        entry.url = childText(file, "url");
        entry.md5 = childText(file, "md5").trimmed();
        entry.size = sizeValue(childText(file, "size"));
        if (!entry.name.isEmpty())
            entries.insert(entry.name, entry);
    }
    return !entries.isEmpty();
}

// The exact lookup is quick; the fallback walks the map in key order. The pointer refers to a
// value inside `entries`, so it must not be used after the map is changed or destroyed.
const UpdateFileEntry *findUpdateFileEntry(const UpdateFileMap &entries, const QString &name)
{
    const auto exact = entries.constFind(name);
    if (exact != entries.constEnd())
        return &exact.value();
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
        if (pathsEqual(it.key(), name))
            return &it.value();
    }
    return nullptr;
}

// "Bin\A.dll" equals "bin/a.dll", but "bin//a.dll" does not, since separators are replaced one by
// one and not collapsed.
bool pathsEqual(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0 || slashed(a).compare(slashed(b), Qt::CaseInsensitive) == 0;
}

bool fileMatchesMd5(const QString &path, const QString &md5)
{
    if (md5.trimmed().isEmpty() || !QFileInfo(path).isFile())
        return false;
    // An empty hash counts as no match, so it can never equal the expected text.
    const QByteArray actual = fileMd5(path);
    return !actual.isEmpty() && QString::fromLatin1(actual).compare(md5.trimmed(), Qt::CaseInsensitive) == 0;
}

bool fetchUpdateFile(const pugi::xml_node &fileElement, const QString &targetPath)
{
    const QString url = childText(fileElement, "url");
    const QString md5 = childText(fileElement, "md5").trimmed();
    if (url.isEmpty())
        return false;
    // The folders must exist before the download writes to `targetPath`.
    makeDirectories(targetPath);
    // Checking before the download saves the transfer when the file is already right. An element
    // without an MD5 goes on to the download each time.
    if (!md5.isEmpty() && fileMatchesMd5(targetPath, md5))
        return true;
    if (!downloadFile(url, targetPath))
        return false;
    if (!md5.isEmpty() && !fileMatchesMd5(targetPath, md5)) {
        QFile::remove(targetPath);
        return false;
    }
    return true;
}
