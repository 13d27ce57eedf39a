/*
 * Reads the JSON tool manifest and decides which copy of it applies: the one in the config folder
 * or the one compiled in. All loaders go through parse and report failure as a manifest without
 * tools, which is what the fallback to the embedded copy tests. resolve makes the choice from the
 * update description, and may first replace the config copy by a download.
 */
#include "ToolManifest.h"

#include "core/JsonRead.h"
#include "core/Network/HttpDownloader.h"
#include "core/QSettingManager.h"
#include "tools/data/ManifestPlatform.h"
#include "tools/data/ToolsLog.h"
#include "tools/data/UpdateDescription.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Numbers and other non-string members are converted through QVariant, so 7 becomes "7". A value
// that is not an array gives an empty list.
QStringList stringArray(const QJsonValue &value)
{
    QStringList list;
    for (const QJsonValue &v : value.toArray())
        list.append(v.isString() ? v.toString() : v.toVariant().toString());
    return list;
}

ToolManifestData loadFrom(const QString &path)
{
    ToolManifestData data;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        ToolManifest::parse(file.readAll(), data);
    return data;
}

// The config copy when it has tools, else the embedded manifest.
ToolManifestData configOrEmbedded()
{
    ToolManifestData config = ToolManifest::loadConfig();
    return config.hasTools() ? config : ToolManifest::loadEmbedded();
}

} // namespace

// The first entry wins when an id occurs twice. The pointer refers into tools, so it must not
// outlive this object or a change of that list.
const ToolManifestEntry *ToolManifestData::findTool(int toolId) const
{
    for (const ToolManifestEntry &entry : tools) {
        if (entry.toolId == toolId)
            return &entry;
    }
    return nullptr;
}

bool ToolManifest::parse(const QByteArray &bytes, ToolManifestData &out)
{
    // Clearing first means that a rejected document leaves no tools from an earlier parse behind.
    out = ToolManifestData();
    QJsonDocument doc;
    if (!readJson(bytes, &doc) || !doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    const QString platform = o.value(QLatin1String("platform")).toString();
    if (!manifestPlatformAccepted(platform)) {
        qCWarning(lcTools, "ToolManifest: platform mismatch (got %s, expected %s)", qUtf8Printable(platform),
                  kManifestPlatform);
        return false;
    }
    out.minClientVersion = o.value(QLatin1String("minClientVersion")).toString();
    if (out.minClientVersion.isEmpty())
        out.minClientVersion = o.value(QLatin1String("manifestVersion")).toString();

    const QJsonObject groups = o.value(QLatin1String("sharedGroups")).toObject();
    for (auto it = groups.constBegin(); it != groups.constEnd(); ++it) {
        SharedGroup group;
        group.name = it.key();
        group.pathPrefix = it.value().toObject().value(QLatin1String("pathPrefix")).toString();
        out.sharedGroups.insert(group.name, group);
    }
    for (const QJsonValue &v : o.value(QLatin1String("tools")).toArray()) {
        const QJsonObject t = v.toObject();
        ToolManifestEntry entry;
        // A missing or non-numeric id reads as 0 and so fails the test below that drops the entry.
        entry.toolId = t.value(QLatin1String("toolId")).toInt(0);
        entry.entry = t.value(QLatin1String("entry")).toString();
        entry.name = t.value(QLatin1String("name")).toString();
        entry.groups = stringArray(t.value(QLatin1String("groups")));
        entry.files = stringArray(t.value(QLatin1String("files")));
        if (entry.toolId > 0)
            out.tools.append(entry);
    }
    return out.hasTools();
}

ToolManifestData ToolManifest::loadEmbedded()
{
    QFile file(QString::fromLatin1(embeddedPath));
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcTools, "ToolManifest: failed to open embedded %s", embeddedPath);
        return ToolManifestData();
    }
    ToolManifestData data;
    parse(file.readAll(), data);
    return data;
}

ToolManifestData ToolManifest::loadConfig()
{
    return loadFrom(configPath());
}

QString ToolManifest::configPath()
{
    return QDir::cleanPath(QSettingManager::appSubDir(2) + QStringLiteral("tool_manifest_x86.json"));
}

// Without a description entry there is nothing to compare with, so the config copy is taken as it
// is. With one, a matching MD5 avoids the download.
ToolManifestData ToolManifest::resolve(const UpdateFileMap &entries, bool allowDownload)
{
    const UpdateFileEntry *entry = findUpdateFileEntry(entries, QString::fromLatin1(descriptionName));
    if (!entry)
        return configOrEmbedded();
    const QString config = configPath();
    if (!entry->md5.isEmpty() && fileMatchesMd5(config, entry->md5))
        return configOrEmbedded();
    // A config copy that does not match the description is not used.
    if (!allowDownload || entry->url.isEmpty())
        return loadEmbedded();

    // The config folder may not exist yet, and the download needs it to write its target file.
    QDir().mkpath(QFileInfo(config).absolutePath());
    if (!downloadFile(entry->url, config))
        return loadEmbedded();
    if (!entry->md5.isEmpty() && !fileMatchesMd5(config, entry->md5)) {
        // Removing the mismatched download keeps later loadConfig calls from picking it up.
        QFile::remove(config);
        return loadEmbedded();
    }
    // Goes through the fallback again, because a file that was fetched correctly can still be for
    // another platform or list no tools.
    return configOrEmbedded();
}
