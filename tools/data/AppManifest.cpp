/*
 * Reads the manifest copies into records and settles which one counts. parse() serves both
 * loaders, and hasFiles() on its result decides whether a copy becomes a candidate, so a missing,
 * damaged or foreign copy simply drops out. resolve() gathers the candidates in a fixed order,
 * takes the highest version and then brings the config copy up to it. The path from configPath()
 * is both where the download lands and where the chosen text is written.
 */
#include "AppManifest.h"

#include "core/AtomicFile.h"
#include "core/ImageHelpers.h"
#include "core/JsonRead.h"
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
#include <QRegularExpression>

#include <algorithm>

AppManifestData AppManifest::parse(const QByteArray &bytes, const QString &source)
{
    AppManifestData data;
    data.rawText = bytes;
    QJsonDocument doc;
    if (!readJson(bytes, &doc) || !doc.isObject()) {
        qCWarning(lcTools, "AppManifest: invalid json from %s", qUtf8Printable(source));
        return data;
    }
    const QJsonObject o = doc.object();
    data.manifestVersion = o.value(QLatin1String("manifestVersion")).toString();
    data.platform = o.value(QLatin1String("platform")).toString();
    if (!manifestPlatformAccepted(data.platform)) {
        qCWarning(lcTools, "AppManifest: platform mismatch in %s (got %s, expected %s)", qUtf8Printable(source),
                  qUtf8Printable(data.platform), kManifestPlatform);
        // A new record is returned here because `data` already holds the raw text and version of
        // the foreign manifest.
        return AppManifestData();
    }
    for (const QJsonValue &v : o.value(QLatin1String("files")).toArray()) {
        const QString file = v.toString();
        // toString() gives an empty text for an entry that is not a string, so such entries are
        // dropped here.
        if (!file.isEmpty())
            data.files.insert(file);
    }
    return data;
}

AppManifestData AppManifest::loadEmbedded()
{
    QFile file(QString::fromLatin1(embeddedPath));
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcTools, "AppManifest: failed to open embedded resource %s", embeddedPath);
        return AppManifestData();
    }
    return parse(file.readAll(), QStringLiteral("qrc"));
}

AppManifestData AppManifest::loadFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return AppManifestData();
    return parse(file.readAll(), path);
}

QString AppManifest::configPath()
{
    return QDir::cleanPath(QSettingManager::appSubDir(2) + QStringLiteral("app_manifest_x86.json"));
}

const QSet<QString> &AppManifest::embeddedFiles()
{
    // A function-local static is initialised once, also when two threads
    // ask at the same time.
    static const QSet<QString> files = loadEmbedded().files;
    return files;
}

AppManifestData AppManifest::resolve(const pugi::xml_node &descriptionRoot, QString *sourceTag)
{
    struct Candidate
    {
        AppManifestData data;
        QString tag;
    };
    QList<Candidate> candidates;
    const QString config = configPath();

    AppManifestData embedded = loadEmbedded();
    if (embedded.hasFiles())
        candidates.append({embedded, QStringLiteral("qrc")});
    // The config copy is read before the download below, which writes to the same path; read
    // later, its old content would be lost as a candidate.
    AppManifestData configCopy = loadFile(config);
    if (configCopy.hasFiles())
        candidates.append({configCopy, config});
    for (const pugi::xml_node &file : descriptionRoot.children("file")) {
        // An element with an unzip child is passed over without ending the search; the first other
        // one of the right name ends it, whether or not its fetch succeeds.
        if (file.child("unzip") || !pathsEqual(childText(file, "name"), QString::fromLatin1(descriptionName)))
            continue;
        // Only the first element of that name is tried.
        if (fetchUpdateFile(file, config)) {
            AppManifestData fresh = loadFile(config);
            if (fresh.hasFiles())
                candidates.append({fresh, QStringLiteral("updateconfig")});
        }
        break;
    }

    if (candidates.isEmpty()) {
        AppManifestData again = loadEmbedded();
        if (sourceTag)
            *sourceTag = again.hasFiles() ? QStringLiteral("qrc-fallback") : QString();
        return again.hasFiles() ? again : AppManifestData();
    }

    Candidate chosen = candidates.first();
    for (int i = 1; i < candidates.size(); ++i) {
        // Only a strictly higher version replaces the choice: with 1.2 embedded, 1.2 in config and
        // 1.3 downloaded the download wins; without the download the embedded copy stays.
        if (compareVersion(candidates.at(i).data.manifestVersion, chosen.data.manifestVersion) > 0)
            chosen = candidates.at(i);
    }

    // The download may have replaced the config copy: compare with what is
    // there now.
    const AppManifestData current = loadFile(config);
    // Chosen 1.3 against a current 1.2 compares as positive, so the file is written; 1.3 against
    // 1.3 skips the write. A config copy without files counts as out of date whatever its version.
    const bool upToDate =
        current.hasFiles() && compareVersion(chosen.data.manifestVersion, current.manifestVersion) <= 0;
    if (!upToDate && !chosen.data.rawText.isEmpty()) {
        QString error;
        QDir().mkpath(QFileInfo(config).absolutePath());
        // A failed write is only logged: the caller still gets the chosen manifest.
        if (!writeFileAtomically(config, chosen.data.rawText, &error))
            qCWarning(lcTools, "AppManifest: cannot write %s: %s", qUtf8Printable(config), qUtf8Printable(error));
    }
    if (sourceTag)
        *sourceTag = chosen.tag;
    return chosen.data;
}

bool AppManifest::isShellExtensionName(const QString &name)
{
    // The pattern is anchored at both ends, so a name with a folder in front does not match.
    // "_1.5" is a valid suffix, "_1..5" is not.
    static const QRegularExpression pattern(QStringLiteral("^NorvoMenuShellExtension(_[0-9]+(\\.[0-9]+)*)?\\.so$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(name).hasMatch();
}

bool AppManifest::listsFile(const QSet<QString> &files, const QString &name)
{
    if (files.contains(name))
        return true;
    if (!isShellExtensionName(name))
        return false;
    return std::any_of(files.cbegin(), files.cend(),
                       [](const QString &file) { return isShellExtensionName(file); });
}
