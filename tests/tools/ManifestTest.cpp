// The app and tool manifests and the update description: what the readers
// accept, and which copy the resolvers choose (with the local server for the
// fresh downloads).

#include "tests/tools/PackageServer.h"
#include "tools/data/AppManifest.h"
#include "tools/data/ToolManifest.h"
#include "tools/data/UpdateDescription.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// All three values go in through one multi-argument arg() call, so a "%2" inside a value would not
// be replaced again. They are inserted without JSON escaping and so must hold no quotes or
// backslashes. `note` serves to make two manifests of the same version differ in their bytes.
QByteArray appManifest(const QString &version, const QString &platform = QStringLiteral("linux-x86_64"),
                       const QString &note = QString())
{
    return QStringLiteral(
               R"({"platform": "%1", "manifestVersion": "%2", "note": "%3", "files": ["norvo", "updater"]})")
        .arg(platform, version, note)
        .toUtf8();
}

// The minimum client version is the one part that varies, so a test can tell from it which copy
// was chosen. In the raw string "\\" is a JSON escape, and the parsed entry is
// "apps\netfix\netfix".
QByteArray toolManifest(const QString &minClientVersion)
{
    return QStringLiteral(R"({"platform": "linux-x86_64", "minClientVersion": "%1",
        "tools": [{"toolId": 4, "entry": "apps\\netfix\\netfix", "name": "网络修复"}]})")
        .arg(minClientVersion)
        .toUtf8();
}

// Returns the raw bytes rather than parsed data, because the resolution test compares them with
// the file left in config/. A path that does not open gives an empty array.
QByteArray embeddedText(const char *path)
{
    QFile f(QString::fromLatin1(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// False means either XML that does not parse or a description the entry reader refuses. A document
// without a <config> root passes a null node on to the reader. The caller owns `doc`, so nodes
// taken from it stay valid after the return.
bool parseDescription(const QByteArray &xml, pugi::xml_document &doc, UpdateFileMap &entries)
{
    if (!doc.load_buffer(xml.constData(), size_t(xml.size())))
        return false;
    return readUpdateFileEntries(doc.child("config"), entries);
}

} // namespace

// Both readers must agree on each platform value, so every row is checked against the app manifest
// and the tool manifest alike. The comparison ignores letter case, and an empty value counts the
// same as a missing key.
TEST(Manifests, ThePlatformMustBeThisOneOrNone)
{
    const struct
    {
        const char *platform; // null: no "platform" key
        bool accepted;
    } cases[] = {
        {"linux-x86_64", true}, {"LINUX-X86_64", true}, {"", true}, {nullptr, true}, {"x86", false},
        {"x64", false},         {"linux-arm64", false},
    };
    for (const auto &c : cases) {
        // A null pointer cannot be streamed as text, so the row without a key gets a label of its
        // own.
        SCOPED_TRACE(c.platform ? c.platform : "(none)");
        // The member brings its own trailing comma, so leaving it out still gives valid JSON. The
        // row "x86" yields {"platform": "x86", "manifestVersion": ...}, while the null row starts
        // directly with "manifestVersion".
        const QByteArray platformMember =
            c.platform ? QByteArray("\"platform\": \"") + c.platform + "\", " : QByteArray();
        // The app reader returns its data by value and shows a refusal as an empty file list,
        // while the tool reader returns a bool.
        const AppManifestData app = AppManifest::parse(
            "{" + platformMember + "\"manifestVersion\": \"1.0\", \"files\": [\"norvo\"]}", "test");
        EXPECT_EQ(app.hasFiles(), c.accepted);
        ToolManifestData tools;
        EXPECT_EQ(ToolManifest::parse("{" + platformMember + "\"tools\": [{\"toolId\": 2}]}", tools), c.accepted);
    }
}

// One listed shell extension stands for every version of it, with or without a version in either
// name. The rows also fix the limits: the suffix must be numeric ("_2" passes, "_x" does not), the
// name must end in ".so", and a folder in front or extra letters after the base name are refused.
TEST(Manifests, TheShellExtensionIsListedWhateverItsVersion)
{
    const QSet<QString> shipped = AppManifest::embeddedFiles();
    // This set lists only version 1.4, yet 1.10.2 and the lower-case "_2" must match it, so the
    // version in the list does not matter either.
    const QSet<QString> versioned{QStringLiteral("norvo"), QStringLiteral("NorvoMenuShellExtension_1.4.so")};
    // Without any extension in the list, a well-formed versioned name is still refused: the
    // pattern widens a listed entry and grants nothing by itself.
    const QSet<QString> without{QStringLiteral("norvo")};
    const struct
    {
        const char *name;
        // A reference, so the three sets above must be declared before the table and outlive it.
        const QSet<QString> &files;
        bool listed;
    } cases[] = {
        {"NorvoMenuShellExtension.so", shipped, true},
        {"NorvoMenuShellExtension_1.4.so", shipped, true},
        {"NorvoMenuShellExtension_1.5.so", shipped, true},
        {"NorvoMenuShellExtension_1.10.2.so", versioned, true},
        {"norvomenushellextension_2.so", versioned, true},
        {"NorvoMenuShellExtension_1.5.so", without, false},
        {"NorvoMenuShellExtension_1.5.so.bak", shipped, false},
        {"NorvoMenuShellExtension_x.so", shipped, false},
        {"plugins/NorvoMenuShellExtension_1.5.so", shipped, false},
        {"NorvoMenuShellExtensionEvil.so", shipped, false},
        {"norvo", shipped, true},
        {"norvo2", shipped, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AppManifest::listsFile(c.files, QString::fromLatin1(c.name)), c.listed);
    }
}

// Reads the manifests built into the program, so the counts and the version below have to change
// together with them. The version "3.05.006" is also what ToolManifestResolution expects whenever
// the embedded copy is chosen.
TEST(Manifests, TheShippedManifestsAreReadable)
{
    const AppManifestData app = AppManifest::loadEmbedded();
    EXPECT_TRUE(app.hasFiles());
    EXPECT_TRUE(app.files.contains(QStringLiteral("norvo")));
    EXPECT_EQ(AppManifest::embeddedFiles(), app.files);
    const ToolManifestData tools = ToolManifest::loadEmbedded();
    EXPECT_EQ(tools.tools.size(), 6);
    EXPECT_EQ(tools.sharedGroups.size(), 5);
    EXPECT_EQ(tools.minClientVersion, QStringLiteral("3.05.006"));
}

TEST(Manifests, AppManifestReading)
{
    // The text is kept even when it does not parse, so a caller can still see what was read.
    AppManifestData broken = AppManifest::parse("{not json", QStringLiteral("test"));
    EXPECT_FALSE(broken.hasFiles());
    EXPECT_EQ(broken.rawText, QByteArray("{not json"));

    const AppManifestData data = AppManifest::parse(
        R"({"manifestVersion": "3.02.003", "files": ["norvo", "", "norvo", "plugins\\platforms\\libqxcb.so"]})",
        "t");
    EXPECT_EQ(data.manifestVersion, QStringLiteral("3.02.003"));
    // Four entries become two: the empty name is dropped and the second "norvo" merges in the set.
    // Backslashes stay as written, with no change of separators.
    EXPECT_EQ(data.files,
              QSet<QString>({QStringLiteral("norvo"), QStringLiteral("plugins\\platforms\\libqxcb.so")}));
    // A missing file is no special case for the caller; it looks like a manifest without files.
    EXPECT_TRUE(AppManifest::loadFile(QStringLiteral("/nonexistent/app.json")).files.isEmpty());
}

TEST(Manifests, ToolManifestReading)
{
    ToolManifestData data;
    // Of four tools only the last survives: ids must be above zero, so 0, -3 and the missing id
    // are all dropped. One usable tool is enough for the parse to succeed.
    ASSERT_TRUE(ToolManifest::parse(R"({"manifestVersion": "3.06.001", "minClientVersion": "",
        "sharedGroups": {"qt": {"pathPrefix": "apps\\shared\\plugins\\", "usedByTools": [2]}},
        "tools": [{"toolId": 0, "entry": "a"}, {"toolId": -3, "entry": "b"}, {"entry": "c"},
                  {"toolId": 5, "entry": "apps\\startup\\startup", "name": "启动项管理",
                   "groups": ["qt"], "files": ["x", "", 7]}]})",
                                    data));
    // An empty minimum client version falls back to the manifest's own version.
    EXPECT_EQ(data.minClientVersion, QStringLiteral("3.06.001"));
    ASSERT_EQ(data.tools.size(), 1);
    EXPECT_EQ(data.tools.at(0).toolId, 5);
    // Unlike the app manifest's list, a tool's file list keeps the empty name, and the number 7 is
    // turned into the text "7". Positions therefore match the JSON array.
    EXPECT_EQ(data.tools.at(0).files, QStringList({QStringLiteral("x"), QString(), QStringLiteral("7")}));
    EXPECT_EQ(data.sharedGroups.value(QStringLiteral("qt")).pathPrefix, QStringLiteral("apps\\shared\\plugins\\"));

    // `data` still holds tool 5 from the parse above. With no usable id left the call fails and
    // must also clear it, or the caller would go on with stale tools.
    EXPECT_FALSE(ToolManifest::parse(R"({"tools": [{"toolId": 0}, {"toolId": -1}]})", data));
    EXPECT_FALSE(data.hasTools());
    EXPECT_FALSE(ToolManifest::parse("[1, 2]", data));
}

TEST(Manifests, UpdateDescriptionEntries)
{
    pugi::xml_document doc;
    UpdateFileMap entries;
    EXPECT_FALSE(parseDescription("<update><file><name>a</name></file></update>", doc, entries));
    // An element with <unzip> is not taken as a plain file, so this description has no usable
    // entry and is refused as a whole.
    EXPECT_FALSE(parseDescription("<config><file><name>a</name><unzip/></file></config>", doc, entries));
    ASSERT_TRUE(parseDescription(R"(<config>
        <file><name>Apps\Tool\A.bin</name><url>u1</url><md5> ABC </md5><size>0x10</size></file>
        <file><name>apps\tool\a.bin</name><url>u2</url><size>12</size></file>
        <file><name><![CDATA[apps\tool\b&c.bin]]></name><size>lots</size></file>
        <file><url>nameless</url></file>
        <file><name>apps\tool\c.bin</name><url>first</url></file>
        <file><name>apps\tool\c.bin</name><url>second</url></file>
    </config>)",
                                 doc, entries));
    // Six elements give four entries: the nameless one is skipped, and the two for "c.bin" share a
    // key, where the later one wins. "A.bin" and "a.bin" stay apart because the keys keep their
    // letter case.
    EXPECT_EQ(entries.size(), 4);
    // Sizes may be hexadecimal: "0x10" is read as 16. Text that is no number, such as "lots"
    // below, gives 0 and does not reject the entry.
    EXPECT_EQ(entries.value(QStringLiteral("Apps\\Tool\\A.bin")).size, 16);
    EXPECT_EQ(entries.value(QStringLiteral("Apps\\Tool\\A.bin")).md5, QStringLiteral("ABC"));
    EXPECT_EQ(entries.value(QStringLiteral("apps\\tool\\a.bin")).size, 12);
    EXPECT_EQ(entries.value(QStringLiteral("apps\\tool\\b&c.bin")).size, 0);
    EXPECT_EQ(entries.value(QStringLiteral("apps\\tool\\c.bin")).url, QStringLiteral("second"));

    // Exact keys first; another letter case or the other separator by the scan.
    EXPECT_EQ(findUpdateFileEntry(entries, QStringLiteral("apps\\tool\\a.bin"))->url, QStringLiteral("u2"));
    ASSERT_NE(findUpdateFileEntry(entries, QStringLiteral("APPS\\TOOL\\A.BIN")), nullptr);
    // The ASSERT ends the test on a null result, as the next line dereferences the pointer.
    ASSERT_NE(findUpdateFileEntry(entries, QStringLiteral("apps/tool/c.bin")), nullptr);
    EXPECT_EQ(findUpdateFileEntry(entries, QStringLiteral("apps/tool/c.bin"))->url, QStringLiteral("second"));
    EXPECT_EQ(findUpdateFileEntry(entries, QStringLiteral("apps/tool/d.bin")), nullptr);
}

// Which app manifest the update check uses, and what is left in config/.
TEST(Manifests, AppManifestResolution)
{
    const QByteArray embedded = embeddedText(AppManifest::embeddedPath);
    const QString embeddedVersion = AppManifest::loadEmbedded().manifestVersion;
    // Same version as the embedded copy but another note, so the bytes tell whether the config
    // copy was left alone or overwritten.
    const QByteArray sameAsEmbedded =
        appManifest(embeddedVersion, QStringLiteral("linux-x86_64"), QStringLiteral("config"));
    const QByteArray older = appManifest(QStringLiteral("3.01.000"));
    const QByteArray newer =
        appManifest(QStringLiteral("9.08.000"), QStringLiteral("linux-x86_64"), QStringLiteral("fresh"));
    const QByteArray newest = appManifest(QStringLiteral("9.09.000"));
    struct Case
    {
        const char *label;
        QByteArray config; // empty: no config copy
        QByteArray fresh;  // empty: the description names none
        bool freshBadMd5;
        bool freshIsArchive; // the description's element carries <unzip>
        QString expectedTag; // "config" stands for the config copy's path
        QByteArray expectedConfigAfter;
    };
    // A candidate has to be strictly newer to win. With equal versions the embedded copy is used
    // and the config file stays untouched; with 3.01.000 in config/ the file is overwritten with
    // the embedded bytes; with 9.09.000 the config copy wins and stays.
    const Case cases[] = {
        {"only the embedded copy", {}, {}, false, false, QStringLiteral("qrc"), embedded},
        {"equal versions keep the earlier",
         sameAsEmbedded,
         {},
         false,
         false,
         QStringLiteral("qrc"),
         sameAsEmbedded},
        {"an older config copy is replaced", older, {}, false, false, QStringLiteral("qrc"), embedded},
        {"a newer config copy is kept", newest, {}, false, false, QStringLiteral("config"), newest},
        {"a newer download wins and stays", sameAsEmbedded, newer, false, false, QStringLiteral("updateconfig"),
         newer},
        {"a bad download is dropped", sameAsEmbedded, newer, true, false, QStringLiteral("qrc"), embedded},
        {"an archive element is passed over", {}, newer, false, true, QStringLiteral("qrc"), embedded},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // A new server for every case also means a new install folder, so no config copy is
        // carried over from the case before.
        PackageServer server;
        ASSERT_TRUE(server.isValid());
        if (!c.config.isEmpty())
            server.dir().writeFile(QStringLiteral("config/app_manifest_x86.json"), c.config);
        if (!c.fresh.isEmpty()) {
            ServedFile file{c.fresh};
            // Only the described MD5 is wrong; the bytes served are still those of `fresh`. The
            // download therefore arrives but fails its check.
            if (c.freshBadMd5)
                file.md5 = QStringLiteral("0123456789abcdef0123456789abcdef");
            file.archive = c.freshIsArchive;
            server.addFile(QStringLiteral("config\\app_manifest_x86.json"), file);
        }
        pugi::xml_document doc;
        const QByteArray xml = server.descriptionXml();
        ASSERT_TRUE(doc.load_buffer(xml.constData(), size_t(xml.size())));
        QString tag;
        const AppManifestData chosen = AppManifest::resolve(doc.child("config"), &tag);
        // The config path depends on this case's install folder, so the table holds the word
        // "config" and it is replaced here, after the server exists.
        const QString expectedTag =
            c.expectedTag == QLatin1String("config") ? AppManifest::configPath() : c.expectedTag;
        EXPECT_EQ(tag, expectedTag);
        EXPECT_TRUE(chosen.hasFiles());
        // The file is checked as well as the tag, since a resolver could return the right manifest
        // and still leave the wrong one for the next run.
        EXPECT_EQ(server.dir().readFile(QStringLiteral("config/app_manifest_x86.json")), c.expectedConfigAfter);
    }
}

// Which tool manifest the package code uses. The copies differ in their
// minimum client version: embedded "3.05.006", config "1.0.1", fresh "2.0.2".
TEST(Manifests, ToolManifestResolution)
{
    const QByteArray config = toolManifest(QStringLiteral("1.0.1"));
    const QByteArray fresh = toolManifest(QStringLiteral("2.0.2"));
    struct Case
    {
        const char *label;
        bool haveConfig;
        bool listed;       // the description names the tool manifest
        QString listedMd5; // "" = the fresh copy's; "config" = the config copy's
        bool allowDownload;
        QString expected;
        // True when the file still has the bytes of `config` afterwards. It is false both for a
        // replaced or removed copy and for a case that never had one.
        bool configKept;
    };
    const QString configMd5 = PackageServer::md5Of(config);
    const QString wrongMd5 = QStringLiteral("0123456789abcdef0123456789abcdef");
    // The config copy counts when nothing is listed or when its MD5 equals the listed one.
    // Otherwise a download is the only other source before the embedded copy. In the
    // fresh-download case the listed MD5 is that of `fresh`, so the 1.0.1 copy does not match and
    // 2.0.2 is fetched.
    const Case cases[] = {
        {"not listed: the config copy", true, false, {}, false, QStringLiteral("1.0.1"), true},
        {"not listed, no config copy: embedded", false, false, {}, false, QStringLiteral("3.05.006"), false},
        {"the config copy matches the entry", true, true, configMd5, false, QStringLiteral("1.0.1"), true},
        {"no match without download: embedded", true, true, wrongMd5, false, QStringLiteral("3.05.006"), true},
        {"a fresh download", true, true, {}, true, QStringLiteral("2.0.2"), false},
        {"a download that does not match: embedded", true, true, wrongMd5, true, QStringLiteral("3.05.006"),
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        PackageServer server;
        ASSERT_TRUE(server.isValid());
        if (c.haveConfig)
            server.dir().writeFile(QStringLiteral("config/tool_manifest_x86.json"), config);
        if (c.listed)
            server.setToolManifest(fresh, c.listedMd5);
        pugi::xml_document doc;
        UpdateFileMap entries;
        // The result is not checked: when nothing is listed the description has no file element,
        // and an empty map is exactly the input those cases need.
        parseDescription(server.descriptionXml(), doc, entries);
        const ToolManifestData chosen = ToolManifest::resolve(entries, c.allowDownload);
        EXPECT_EQ(chosen.minClientVersion, c.expected);
        EXPECT_EQ(server.dir().readFile(QStringLiteral("config/tool_manifest_x86.json")) == config, c.configKept);
    }
}
