#pragma once

// The app manifest: the list of every file of the main installation.
//
// File format (UTF-8 JSON, one object; only the keys marked "read" matter):
//   "schemaVersion"    int     1
//   "platform"         string  read; must be kManifestPlatform (any case) or empty
//   "appId"            string  "norvo"
//   "manifestVersion"  string  read; dotted version compared between copies
//   "manifestFileName" string  its own path in the install folder
//   "generatedAt"      string  yyyy-mm-dd
//   "generatedFrom", "note"    free text for maintainers
//   "files"            array   read; paths relative to the install folder
//   "fileCount"        int     number of entries in "files"
//
// Three copies exist: the one compiled in (":/Files/res/Files/
// app_manifest_x86.json"), the config copy (<install>/config/
// app_manifest_x86.json) and a fresh one named in the update description
// ("config\app_manifest_x86.json"). resolve() picks the newest, preferring
// the earlier on equal versions, and keeps the config copy current.
//
// All functions are safe on any thread; resolve() may block on the network
// (it runs on the update check's thread).

#include "tools/data/ManifestRecords.h"

#include <QByteArray>
#include <QString>

#include <pugixml.hpp>

class AppManifest
{
public:
    static constexpr const char *embeddedPath = ":/Files/res/Files/app_manifest_x86.json";
    static constexpr const char *descriptionName = "config\\app_manifest_x86.json";

    // A record from the bytes: without files when they are no JSON object,
    // empty when the platform is another. `source` names them in warnings.
    static AppManifestData parse(const QByteArray &bytes, const QString &source);
    static AppManifestData loadEmbedded();
    // Empty, without a warning, when the file is missing or unreadable.
    static AppManifestData loadFile(const QString &path);
    // <install>/config/app_manifest_x86.json
    static QString configPath();
    // The embedded manifest's files, read once per process.
    static const QSet<QString> &embeddedFiles();

    // Whether `files` (a manifest's file set) holds `name`. The shell
    // extension is one file of the installation whatever its version: a
    // manifest entry of the form "NorvoMenuShellExtension[_<digit groups>].so"
    // at the top of the install folder stands for every such name
    // ("NorvoMenuShellExtension.so" lists "NorvoMenuShellExtension_1.5.so").
    static bool listsFile(const QSet<QString> &files, const QString &name);
    static bool isShellExtensionName(const QString &name);

    // The manifest to use: the newest of the embedded copy ("qrc"), the
    // config copy (its path) and the one the update description under
    // `descriptionRoot` names ("updateconfig"), each only when it has
    // files. The chosen text is written to the config copy unless that is
    // as new already. Without any candidate, the embedded manifest read once
    // more ("qrc-fallback"), else an empty record and tag.
    static AppManifestData resolve(const pugi::xml_node &descriptionRoot, QString *sourceTag);
};
