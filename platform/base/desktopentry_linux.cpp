// GLib's and GIO's headers come before every Qt header: they name struct
// members "signals", which Qt defines as a keyword.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "desktopentry.h"
#include "desktopentry_p.h"
#include "userfolders.h"

#include "atomicfile.h"
#include "platformlog.h"
#include "process.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <mutex>

namespace platform {

namespace {

constexpr const char kGroup[] = "Desktop Entry";
// In bytes. Both loadKeyFile() and setDesktopEntryValue() test it before they open a file.
constexpr qint64 kMaxEntrySize = 1024 * 1024;

// Deleter for owning pointers to GLib types; the pointer's type picks the overload. unique_ptr
// does not call its deleter for null, so no null check is needed here.
struct Unref
{
    void operator()(GKeyFile *k) const { g_key_file_unref(k); }
    void operator()(GObject *o) const { g_object_unref(o); }
    void operator()(GError *e) const { g_error_free(e); }
};
using KeyFilePtr = std::unique_ptr<GKeyFile, Unref>;

// Takes over s and frees it, so the caller must not. Null, which is how GLib reports a missing
// key, becomes an empty string.
QString takeString(gchar *s)
{
    const QString out = s ? QString::fromUtf8(s) : QString();
    g_free(s);
    return out;
}

// A group header GLib accepts: "[name]", the name without brackets or
// control characters.
bool isGroupHeader(const QByteArray &line)
{
    // At least one character between the brackets, so "[]" is no header. A bracket inside, as in
    // "[a]b]", is refused by the loop.
    if (line.size() < 3 || !line.startsWith('[') || !line.endsWith(']'))
        return false;
    for (int i = 1; i < line.size() - 1; ++i) {
        const char c = line.at(i);
        if (c == '[' || c == ']' || (static_cast<unsigned char>(c) < 0x20))
            return false;
    }
    return true;
}

// A key name GLib accepts: no "=", brackets, blanks or control characters,
// then optionally one "[locale]".
bool isKeyName(const QByteArray &key)
{
    // "Name[de]" is split into "Name" and "de]", and each part is checked by its own rules.
    const int open = key.indexOf('[');
    const QByteArray base = open < 0 ? key : key.left(open);
    if (base.isEmpty())
        return false;
    for (const char c : base) {
        if (c == '=' || c == ']' || c == ' ' || c == '\t' || static_cast<unsigned char>(c) < 0x20)
            return false;
    }
    if (open < 0)
        return true;
    const QByteArray locale = key.mid(open + 1);
    // The closing bracket is still part of this text, so "Name[]" leaves just "]" and fails on the
    // length.
    if (locale.size() < 2 || !locale.endsWith(']'))
        return false;
    for (int i = 0; i < locale.size() - 1; ++i) {
        const char c = locale.at(i);
        if (c == '[' || c == ']' || c == ' ' || static_cast<unsigned char>(c) < 0x20)
            return false;
    }
    return true;
}

// The file's text as GLib's reader takes it without failing on what desktop
// programs forgive: stray lines and keys outside a group go (comments
// stay), a repeated key keeps its first value, invalid UTF-8 becomes
// U+FFFD, and the Encoding key (GLib refuses the legacy ones; every entry
// here is read as UTF-8) is left out.
QByteArray tolerantText(const QByteArray &raw)
{
    QByteArray out;
    out.reserve(raw.size());
    // Keys seen so far, by header line. A group that appears twice in a file shares one set, so
    // its first values win across both parts.
    QHash<QByteArray, QSet<QByteArray>> seen;
    QSet<QByteArray> *keys = nullptr;
    for (const QByteArray &rawLine : raw.split('\n')) {
        // Decoding and encoding again is what replaces invalid bytes. Trimming also removes the
        // carriage return of files with Windows line ends.
        const QByteArray line = QString::fromUtf8(rawLine).trimmed().toUtf8();
        if (line.isEmpty())
            continue;
        if (line.startsWith('#')) {
            out += line + '\n';
            continue;
        }
        if (line.startsWith('[')) {
            // After a header that is refused, keys is null and the lines below it are dropped;
            // otherwise they would land in the group before. The pointer into the hash is renewed
            // here, the one place where the hash grows, so it does not outlast a rehash.
            keys = isGroupHeader(line) ? &seen[line] : nullptr;
            if (keys)
                out += line + '\n';
            continue;
        }
        const int eq = line.indexOf('=');
        // eq is -1 for a line without "=" and 0 for one that begins with it; neither has a key.
        if (!keys || eq <= 0)
            continue;
        const QByteArray key = line.left(eq).trimmed();
        if (!isKeyName(key) || keys->contains(key) || key == "Encoding")
            continue;
        keys->insert(key);
        // Blanks around the first "=" go, so "Name = Editor" is passed on as "Name=Editor"; a
        // later "=" belongs to the value.
        out += key + '=' + line.mid(eq + 1).trimmed() + '\n';
    }
    return out;
}

KeyFilePtr loadKeyFile(const QString &path)
{
    QFile file(path);
    // Only regular files, or links to them, are opened; a folder or a pipe is turned away first.
    if (!QFileInfo(path).isFile() || file.size() > kMaxEntrySize || !file.open(QIODevice::ReadOnly))
        return nullptr;
    // Bounds the read even if the file has grown since its size was tested.
    const QByteArray text = tolerantText(file.read(kMaxEntrySize + 1));
    KeyFilePtr keys(g_key_file_new());
    GError *error = nullptr;
    // KEEP_TRANSLATIONS is needed because GLib would otherwise drop the languages that are not the
    // user's, and localizedKey() also looks for zh_CN and zh.
    if (!g_key_file_load_from_data(keys.get(), text.constData(), gsize(text.size()), G_KEY_FILE_KEEP_TRANSLATIONS,
                                   &error)) {
        qCDebug(lcPlatform, "desktop entry %s unreadable: %s", qUtf8Printable(path), error->message);
        g_error_free(error);
        return nullptr;
    }
    if (!g_key_file_has_group(keys.get(), kGroup))
        return nullptr;
    return keys;
}

// "true" in any case, or "1". Everything else is false, a missing key included.
bool isTrueText(const QString &value)
{
    return value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || value == QLatin1String("1");
}

QString asUri(const QString &fileOrUrl)
{
    using desktopentryinternal::looksLikeUrl;
    return looksLikeUrl(fileOrUrl)
               ? fileOrUrl
               : QUrl::fromLocalFile(QFileInfo(fileOrUrl).absoluteFilePath()).toString(QUrl::FullyEncoded);
}

// Splits an Exec value (escapes undone) into arguments, following the
// desktop entry rules: arguments are separated by spaces, double quotes
// group, and inside quotes a backslash escapes ", `, $ and \ itself.
bool splitExec(const QString &exec, QStringList *out)
{
    QString cur;
    bool inQuotes = false;
    // Set by an opening quote, so that "" yields an empty argument, while a row of blanks yields
    // none.
    bool have = false;
    for (int i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (inQuotes) {
            // A backslash before another character stays in the text, and outside quotes it has no
            // meaning at all.
            if (c == QLatin1Char('\\') && i + 1 < exec.size()
                && QStringLiteral("\"`$\\").contains(exec.at(i + 1))) {
                cur += exec.at(++i);
            } else if (c == QLatin1Char('"')) {
                inQuotes = false;
            } else {
                cur += c;
            }
        } else if (c == QLatin1Char('"')) {
            // A quote may open in the middle of an argument: a"b c"d is the one argument "ab cd".
            inQuotes = true;
            have = true;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (have || !cur.isEmpty())
                out->append(cur);
            cur.clear();
            have = false;
        } else {
            cur += c;
        }
    }
    // An unclosed quote makes the whole line malformed. Arguments may already be in *out by then,
    // so callers must not use it after false.
    if (inQuotes)
        return false;
    if (have || !cur.isEmpty())
        out->append(cur);
    return true;
}

// Whether an Exec line takes a single file (%f or %u) and no list (%F, %U).
bool execTakesOneFile(const QString &exec)
{
    QStringList tokens;
    if (!splitExec(exec, &tokens))
        return false;
    bool single = false;
    for (const QString &tok : qAsConst(tokens)) {
        for (int i = 0; i + 1 < tok.size(); ++i) {
            if (tok.at(i) != QLatin1Char('%'))
                continue;
            // Steps over the character after the percent sign, so that "%%f" is read as a literal
            // percent and a plain "f", not as the code %f.
            const QChar code = tok.at(++i);
            if (code == QLatin1Char('F') || code == QLatin1Char('U'))
                return false;
            single = single || code == QLatin1Char('f') || code == QLatin1Char('u');
        }
    }
    return single;
}

// The terminal emulator a Terminal=true entry runs in, with the option
// after which it takes the command: Debian's chosen one, else xterm.
QStringList terminalPrefix()
{
    // The first program found in PATH wins. With neither present the list is empty, and
    // commandLines() puts nothing in front of the command.
    for (const char *name : {"x-terminal-emulator", "xterm"}) {
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!program.isEmpty())
            return {program, QStringLiteral("-e")};
    }
    return {};
}

// The reverse of unescapeValue() for text that goes into the file unprocessed. Leading blanks are
// not escaped, which suits joinDesktopExec(): it quotes an argument with a blank, so its result
// does not begin with one.
QString escapeValue(const QString &value)
{
    QString out;
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\r': out += QLatin1String("\\r"); break;
        default: out += c; break;
        }
    }
    return out;
}

// The arguments of an Exec line (escapes undone) without its field codes.
QStringList execArgumentsOf(const QString &text);

// For values taken raw from a file; what DesktopEntry::value() returns has been through GLib and
// must not be unescaped again. Pairs are read from left to right, so two backslashes and an "n"
// give one backslash and an "n", not a line break.
QString unescapeValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A lone backslash at the end has no partner and is kept.
        if (c != QLatin1Char('\\') || i + 1 >= value.size()) {
            out += c;
            continue;
        }
        const QChar n = value.at(++i);
        switch (n.unicode()) {
        case 's': out += QLatin1Char(' '); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case '\\': out += QLatin1Char('\\'); break;
        default:
            // An unknown escape keeps its backslash, which leaves the decision to whoever reads
            // the value next.
            out += QLatin1Char('\\');
            out += n;
            break;
        }
    }
    return out;
}

// The application GIO makes of the entry at `path`: from the file itself, so
// that it knows its id (for D-Bus activation) and path; else from the
// forgiving reading, an entry without Type taken as an application.
GDesktopAppInfo *appInfoFor(const QString &path, GKeyFile *keys)
{
    // The result is a new reference that the caller must release, or null.
    if (GDesktopAppInfo *info = g_desktop_app_info_new_from_filename(QFile::encodeName(path).constData()))
        return info;
    if (!g_key_file_has_key(keys, kGroup, "Type", nullptr)) {
        // The key file belongs to an entry whose copies may be read on several threads, so Type is
        // added to a copy, made by way of the text form.
        KeyFilePtr copy(g_key_file_new());
        gsize size = 0;
        gchar *text = g_key_file_to_data(keys, &size, nullptr);
        const bool loaded =
            text && g_key_file_load_from_data(copy.get(), text, size, G_KEY_FILE_KEEP_TRANSLATIONS, nullptr);
        g_free(text);
        if (!loaded)
            return nullptr;
        g_key_file_set_string(copy.get(), kGroup, "Type", "Application");
        return g_desktop_app_info_new_from_keyfile(copy.get());
    }
    return g_desktop_app_info_new_from_keyfile(keys);
}

} // namespace

// What all copies of one DesktopEntry share. fromFile() fills it before the entry holds it, and
// from then on only the application below is still added.
struct DesktopEntry::Data
{
    QString path;
    std::shared_ptr<GKeyFile> keys;
    bool maybeApplication = false; // Type is Application or missing

    // GIO's application, made on first need (most readers want names and
    // icons only); null when GIO takes the entry for no application.
    GDesktopAppInfo *app() const
    {
        // Readers on several threads may ask at once, and call_once lets one of them make the
        // application while the others wait. A null result is remembered as well, so GIO is not
        // asked a second time.
        std::call_once(m_appOnce, [this] {
            if (maybeApplication)
                m_app.reset(appInfoFor(path, keys.get()), [](GDesktopAppInfo *i) {
                    // Unlike unique_ptr, a shared_ptr given a null pointer and a deleter still
                    // calls the deleter, and appInfoFor() can return null.
                    if (i)
                        g_object_unref(i);
                });
        });
        return m_app.get();
    }

private:
    // Cannot be copied, and so neither can Data; entries share it by pointer.
    mutable std::once_flag m_appOnce;
    mutable std::shared_ptr<GDesktopAppInfo> m_app;
};

DesktopEntry::DesktopEntry() = default;
DesktopEntry::~DesktopEntry() = default;
// Copies the pointer only. Both entries then use the same key file and the same GIO application.
DesktopEntry::DesktopEntry(const DesktopEntry &) = default;
DesktopEntry &DesktopEntry::operator=(const DesktopEntry &) = default;

DesktopEntry DesktopEntry::fromFile(const QString &path)
{
    DesktopEntry entry;
    if (path.isEmpty())
        return entry;
    // Made absolute so that the entry does not depend on later changes of the current folder, and
    // so that paths can be compared when applications are collected.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    KeyFilePtr keys = loadKeyFile(absolute);
    if (!keys)
        return entry;
    auto data = std::make_shared<Data>();
    data->path = absolute;
    // The reference moves from the unique pointer to the shared one, which releases it once, with
    // the last copy.
    data->keys.reset(keys.release(), [](GKeyFile *k) { g_key_file_unref(k); });
    const QString type = takeString(g_key_file_get_string(data->keys.get(), kGroup, "Type", nullptr)).trimmed();
    // A Link or Directory entry is ruled out here, so app() does not ask GIO about it.
    data->maybeApplication = type.isEmpty() || type == QLatin1String("Application");
    entry.d = std::move(data);
    return entry;
}

DesktopEntry DesktopEntry::find(const QString &idOrPath)
{
    if (idOrPath.isEmpty())
        return DesktopEntry();
    if (QFileInfo(idOrPath).isAbsolute())
        return fromFile(idOrPath);
    // GIO's own lookup follows the desktop-file id rules (folders below an
    // applications folder make "dir-name.desktop").
    std::unique_ptr<GDesktopAppInfo, void (*)(GDesktopAppInfo *)> info(
        g_desktop_app_info_new(idOrPath.toUtf8().constData()), [](GDesktopAppInfo *i) {
            if (i)
                g_object_unref(i);
        });
    if (info) {
        if (const char *file = g_desktop_app_info_get_filename(info.get()))
            return fromFile(QFile::decodeName(file));
    }
    // Reached when GIO makes no application of the id, for instance because its TryExec program is
    // missing. The id is then tried as a plain file name, most important folder first; ids that
    // stand for subfolders are resolved by GIO only.
    for (const QString &folder : desktopApplicationFolders()) {
        const QString candidate = folder + QLatin1Char('/') + idOrPath;
        if (QFileInfo(candidate).isFile())
            return fromFile(candidate);
    }
    return DesktopEntry();
}

bool DesktopEntry::isValid() const
{
    return bool(d);
}

QString DesktopEntry::filePath() const
{
    return d ? d->path : QString();
}

DesktopEntry::Type DesktopEntry::type() const
{
    if (!d)
        return Type::Unknown;
    const QString type = value(QStringLiteral("Type"));
    if (type.isEmpty() || type == QLatin1String("Application"))
        return Type::Application;
    if (type == QLatin1String("Link"))
        return Type::Link;
    if (type == QLatin1String("Directory"))
        return Type::Directory;
    return Type::Unknown;
}

QString DesktopEntry::value(const QString &key) const
{
    if (!d || key.isEmpty())
        return QString();
    // A missing key and an empty value both come back empty, and callers treat them alike.
    return takeString(g_key_file_get_string(d->keys.get(), kGroup, key.toUtf8().constData(), nullptr)).trimmed();
}

bool DesktopEntry::boolValue(const QString &key) const
{
    return isTrueText(value(key));
}

QString DesktopEntry::localizedKey(const QString &key) const
{
    if (!d || key.isEmpty())
        return key;
    GKeyFile *keys = d->keys.get();
    const QByteArray k = key.toUtf8();
    // The user's languages first; GLib names the one that matched, and none
    // when only the untranslated key is there. Then the program's own
    // language.
    for (const char *locale : {static_cast<const char *>(nullptr), "zh_CN", "zh"}) {
        // A null locale makes GLib go through the user's languages. For a user with de_DE and a
        // file with only "Name[de]" it returns "de", and the key becomes "Name[de]".
        gchar *found = g_key_file_get_locale_for_key(keys, kGroup, k.constData(), locale);
        if (!found)
            continue;
        const QString translated = key + QLatin1Char('[') + QString::fromUtf8(found) + QLatin1Char(']');
        g_free(found);
        // A translation that is there but blank does not count; the search goes on to the next
        // language.
        if (!value(translated).isEmpty())
            return translated;
    }
    return key;
}

QString DesktopEntry::localizedValue(const QString &key) const
{
    return value(localizedKey(key));
}

QString DesktopEntry::name() const
{
    return localizedValue(QStringLiteral("Name"));
}

QString DesktopEntry::icon() const
{
    return localizedValue(QStringLiteral("Icon"));
}

QString DesktopEntry::exec() const
{
    return value(QStringLiteral("Exec"));
}

QString DesktopEntry::url() const
{
    return value(QStringLiteral("URL"));
}

QString DesktopEntry::workingDirectory() const
{
    return value(QStringLiteral("Path"));
}

QStringList DesktopEntry::execArguments() const
{
    // exec() has its string escapes undone already. splitDesktopExec() would undo them a second
    // time and lose backslashes.
    return execArgumentsOf(exec());
}

bool DesktopEntry::terminal() const
{
    return boolValue(QStringLiteral("Terminal"));
}

bool DesktopEntry::dbusActivatable() const
{
    return boolValue(QStringLiteral("DBusActivatable"));
}

QStringList DesktopEntry::mimeTypes() const
{
    QStringList out;
    // The list usually ends with a semicolon, and the empty part after it is skipped:
    // "text/plain;text/html;" gives two types.
    for (const QString &t : value(QStringLiteral("MimeType")).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (!t.trimmed().isEmpty())
            out << t.trimmed();
    }
    return out;
}

bool DesktopEntry::isLaunchable() const
{
    // An invalid entry has the type Unknown and fails here, so callers need no separate isValid()
    // test.
    return type() == Type::Application && (!exec().isEmpty() || dbusActivatable());
}

bool DesktopEntry::isShown() const
{
    // Being launchable implies that the entry is valid, which the use of d below relies on.
    if (!isLaunchable() || boolValue(QStringLiteral("Hidden")) || boolValue(QStringLiteral("NoDisplay")))
        return false;
    // OnlyShowIn/NotShowIn against the running desktop, as GIO reads them.
    GDesktopAppInfo *app = d->app();
    return !app || g_app_info_should_show(G_APP_INFO(app));
}

QList<QStringList> DesktopEntry::commandLines(const QStringList &files) const
{
    const QString line = exec();
    if (line.isEmpty())
        return {};
    QList<QStringList> batches;
    // With "%f" and two files there are two batches, with "%F" one. No files at all also make one
    // batch, so the program still starts once.
    if (files.size() > 1 && execTakesOneFile(line)) {
        for (const QString &file : files)
            batches.append({file});
    } else {
        batches.append(files);
    }
    const QStringList terminalCommand = terminal() ? terminalPrefix() : QStringList();
    QList<QStringList> out;
    for (const QStringList &batch : qAsConst(batches)) {
        const QStringList command = expandDesktopExec(line, batch, icon(), name(), filePath());
        // One command that cannot be built empties the whole result, so a caller does not get a
        // part of the files.
        if (command.isEmpty() || command.first().isEmpty())
            return {};
        // For a terminal entry this gives, say, xterm, -e, then the program and its arguments.
        out.append(terminalCommand + command);
    }
    return out;
}

bool launchDesktopEntry(const DesktopEntry &entry, const QStringList &files)
{
    if (!entry.isLaunchable())
        return false;
    ApplicationLaunch launch;
    launch.entryPath = entry.filePath();
    launch.files = files;
    launch.commands = entry.commandLines(files);
    launch.workingDirectory = entry.workingDirectory();
    // Without a command line the entry can still start through D-Bus, so only the lack of both is
    // a failure.
    if (launch.commands.isEmpty() && !entry.dbusActivatable())
        return false;
    return processes().launchApplication(launch);
}

// The one place that names the applications folders.
QStringList desktopApplicationFolders()
{
    QStringList folders;
    for (const QString &data : dataFolders())
        folders << data + QStringLiteral("/applications");
    return folders;
}

namespace {

// An empty entryPath in the result means that the application is not to be offered: it has no
// desktop file or is not shown. The caller keeps its reference to app. The file is read again as a
// DesktopEntry, so that name and icon follow the same language rules as everywhere else.
DesktopApplication applicationOf(GAppInfo *app)
{
    DesktopApplication out;
    if (!G_IS_DESKTOP_APP_INFO(app))
        return out;
    const char *file = g_desktop_app_info_get_filename(G_DESKTOP_APP_INFO(app));
    if (!file)
        return out;
    const DesktopEntry entry = DesktopEntry::fromFile(QFile::decodeName(file));
    if (!entry.isShown())
        return out;
    out.entryPath = entry.filePath();
    out.name = entry.name();
    out.icon = entry.icon();
    return out;
}

} // namespace

DesktopApplication defaultApplicationForMimeType(const QString &mimeType)
{
    if (mimeType.isEmpty())
        return {};
    // FALSE: applications that take only paths and no URLs are accepted too.
    GAppInfo *app = g_app_info_get_default_for_type(mimeType.toUtf8().constData(), FALSE);
    if (!app)
        return {};
    DesktopApplication out = applicationOf(app);
    g_object_unref(app);
    // Stays false when the default exists but is not to be shown, as nothing is offered then.
    out.isDefault = !out.entryPath.isEmpty();
    return out;
}

QList<DesktopApplication> applicationsForMimeType(const QString &mimeType, int limit)
{
    QList<DesktopApplication> apps;
    if (mimeType.isEmpty() || limit <= 0)
        return apps;
    const DesktopApplication fallback = defaultApplicationForMimeType(mimeType);
    QSet<QString> ids;
    // Starts with the default application, which keeps both passes below from listing it a second
    // time; it is put in front at the end. Without a default the set holds an empty path, which no
    // valid entry has.
    QSet<QString> paths{fallback.entryPath};
    // What GIO knows: the folders' mimeinfo.cache and the mimeapps.list
    // associations (added and removed ones), for the type and its parents.
    GList *all = g_app_info_get_all_for_type(mimeType.toUtf8().constData());
    for (GList *it = all; it; it = it->next) {
        GAppInfo *info = G_APP_INFO(it->data);
        // Noted before the application is judged, so an entry that is not shown still shadows
        // files with the same id in the folder pass.
        if (const char *id = g_app_info_get_id(info))
            ids.insert(QString::fromUtf8(id));
        const DesktopApplication app = applicationOf(info);
        if (!app.entryPath.isEmpty() && !paths.contains(app.entryPath)) {
            paths.insert(app.entryPath);
            apps.append(app);
        }
    }
    g_list_free_full(all, g_object_unref);

    // A folder without mimeinfo.cache (the user's own, before
    // update-desktop-database ran) is invisible to GIO's type lookup: its
    // entries are read for their MimeType.
    const QMimeDatabase db;
    const QMimeType mime = db.mimeTypeForName(mimeType);
    QSet<QString> wanted{mimeType};
    if (mime.isValid()) {
        // The name asked for may be an alias, so the proper name is added next to it. With the
        // ancestors, a request for text/x-csrc also accepts entries that list text/plain.
        wanted.insert(mime.name());
        for (const QString &name : mime.allAncestors())
            wanted.insert(name);
        for (const QString &alias : mime.aliases())
            wanted.insert(alias);
    }
    for (const QString &folder : desktopApplicationFolders()) {
        // GIO has covered the folders with a cache in the pass above.
        if (QFileInfo::exists(folder + QStringLiteral("/mimeinfo.cache")))
            continue;
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The desktop-file id: the path below the folder, "/" as "-";
            // the first folder that has an id shadows the later ones.
            const QString id = QDir(folder).relativeFilePath(path).replace(QLatin1Char('/'), QLatin1Char('-'));
            if (ids.contains(id))
                continue;
            // Recorded before the checks below: a user's entry that is hidden or lists other types
            // still shadows the one with its id in a later folder.
            ids.insert(id);
            const DesktopEntry entry = DesktopEntry::fromFile(path);
            const QStringList types = entry.mimeTypes();
            if (paths.contains(entry.filePath()) || !entry.isShown()
                || std::none_of(types.begin(), types.end(), [&](const QString &t) { return wanted.contains(t); }))
                continue;
            paths.insert(entry.filePath());
            apps.append({entry.filePath(), entry.name(), entry.icon(), false});
        }
    }
    // Sorted once both passes are done and before the default goes in front, so the default comes
    // first whatever its name.
    std::sort(apps.begin(), apps.end(), [](const DesktopApplication &a, const DesktopApplication &b) {
        return QString::localeAwareCompare(a.name, b.name) < 0;
    });
    if (!fallback.entryPath.isEmpty())
        apps.prepend(fallback);
    // Cut last. As limit is at least 1 here, the default application stays in the list.
    if (apps.size() > limit)
        apps.erase(apps.begin() + limit, apps.end());
    return apps;
}

QByteArray desktopEntryText(const QList<DesktopEntryKey> &keys)
{
    KeyFilePtr file(g_key_file_new());
    for (const DesktopEntryKey &k : keys) {
        const QByteArray key = k.key.toUtf8();
        // joinDesktopExec() has escaped this value for the file, so it is stored raw;
        // g_key_file_set_string() would double its backslashes. Other values are plain text and
        // get their escapes from GLib.
        if (k.key == QLatin1String("Exec"))
            g_key_file_set_value(file.get(), kGroup, key.constData(), k.value.toUtf8().constData());
        else
            g_key_file_set_string(file.get(), kGroup, key.constData(), k.value.toUtf8().constData());
    }
    gsize size = 0;
    gchar *text = g_key_file_to_data(file.get(), &size, nullptr);
    const QByteArray out(text, int(size));
    g_free(text);
    return out;
}

bool writeDesktopEntry(const QString &path, const QList<DesktopEntryKey> &keys, QString *error)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        if (error)
            *error = QStringLiteral("cannot create the folder of ") + path;
        return false;
    }
    return writeFileAtomically(path, desktopEntryText(keys), error);
}

bool setDesktopEntryValue(const QString &path, const QString &key, const QString &value, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    QFile file(path);
    if (file.size() > kMaxEntrySize || !file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read ") + path);
    const QByteArray text = file.readAll();
    file.close();
    // Read as it stands, so that it is written back with all it holds; a
    // file GLib refuses as it stands loses only what no reader takes (stray
    // lines, repeated keys).
    const auto flags = GKeyFileFlags(G_KEY_FILE_KEEP_COMMENTS | G_KEY_FILE_KEEP_TRANSLATIONS);
    KeyFilePtr keys(g_key_file_new());
    GError *parseError = nullptr;
    // The first attempt passes no error pointer, since its failure only leads to the tolerant
    // reading. Just the second failure is reported.
    if (!g_key_file_load_from_data(keys.get(), text.constData(), gsize(text.size()), flags, nullptr)) {
        const QByteArray tolerant = tolerantText(text);
        // A fresh object, so that nothing the failed attempt has read gets mixed in.
        keys.reset(g_key_file_new());
        if (!g_key_file_load_from_data(keys.get(), tolerant.constData(), gsize(tolerant.size()), flags,
                                       &parseError)) {
            const QString why = QString::fromUtf8(parseError->message);
            g_error_free(parseError);
            return fail(path + QStringLiteral(": ") + why);
        }
    }
    // Without this check, setting the key would add the group and turn some other key file into a
    // desktop entry.
    if (!g_key_file_has_group(keys.get(), kGroup))
        return fail(path + QStringLiteral(": no [Desktop Entry] group"));
    // Replaces exactly this key: setting "Name" leaves "Name[de]" alone. The value is given as
    // plain text, and GLib adds the escapes.
    g_key_file_set_string(keys.get(), kGroup, key.toUtf8().constData(), value.toUtf8().constData());
    gsize size = 0;
    gchar *data = g_key_file_to_data(keys.get(), &size, nullptr);
    const QByteArray out(data, int(size));
    g_free(data);
    return writeFileAtomically(path, out, error);
}

QStringList splitDesktopExec(const QString &execValue)
{
    return execArgumentsOf(unescapeValue(execValue));
}

namespace {

QStringList execArgumentsOf(const QString &text)
{
    QStringList args;
    if (!splitExec(text, &args))
        return {};
    // "%%" is a literal percent sign; the other field codes stand for files
    // the launcher would fill in and are not part of the command itself.
    QStringList out;
    for (const QString &arg : qAsConst(args)) {
        // "%%" has two characters like a field code, so it is exempted by name. For "edit %U
        // 100%%" the result is "edit" and "100%".
        if (arg.size() == 2 && arg.at(0) == QLatin1Char('%') && arg != QLatin1String("%%"))
            continue;
        out << QString(arg).replace(QLatin1String("%%"), QLatin1String("%"));
    }
    return out;
}

} // namespace

QString joinDesktopExec(const QStringList &command)
{
    // The characters that force quotes around an argument. The percent sign is not among them, as
    // it is doubled instead.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QStringList parts;
    for (const QString &arg : command) {
        QString a = arg;
        a.replace(QLatin1String("%"), QLatin1String("%%"));
        // Without quotes an empty argument would vanish between two blanks.
        bool needsQuotes = a.isEmpty();
        for (const QChar c : qAsConst(a))
            needsQuotes = needsQuotes || reserved.contains(c);
        if (needsQuotes) {
            QString q;
            for (const QChar c : qAsConst(a)) {
                if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$')
                    || c == QLatin1Char('\\'))
                    q += QLatin1Char('\\');
                q += c;
            }
            a = QLatin1Char('"') + q + QLatin1Char('"');
        }
        parts << a;
    }
    // The second layer of escaping, for the file. The argument a$b is first quoted as "a\$b" and
    // then stored as "a\\$b". Reading undoes the layers in reverse order: unescapeValue() first,
    // splitExec() second.
    return escapeValue(parts.join(QLatin1Char(' ')));
}

QStringList expandDesktopExec(const QString &exec, const QStringList &files, const QString &iconName,
                              const QString &entryName, const QString &entryPath)
{
    QStringList tokens;
    // Split before anything is filled in, so a file name or title with blanks or quotes stays
    // within one argument.
    if (!splitExec(exec, &tokens) || tokens.isEmpty())
        return {};

    auto asPath = [](const QString &f) {
        return desktopentryinternal::looksLikeUrl(f) ? QUrl(f).toLocalFile() : QFileInfo(f).absoluteFilePath();
    };

    QStringList args;
    for (const QString &tok : qAsConst(tokens)) {
        if (tok == QLatin1String("%F") || tok == QLatin1String("%U")) {
            for (const QString &f : files)
                args.append(tok == QLatin1String("%F") ? asPath(f) : asUri(f));
            continue;
        }
        // Becomes two arguments or none, which is why it is handled apart from the codes that
        // expand inside a token.
        if (tok == QLatin1String("%i")) {
            if (!iconName.isEmpty())
                args << QStringLiteral("--icon") << iconName;
            continue;
        }
        QString expanded;
        bool dropped = false;
        for (int i = 0; i < tok.size(); ++i) {
            // A percent sign at the very end of a token has no code after it and is kept.
            if (tok.at(i) != QLatin1Char('%') || i + 1 >= tok.size()) {
                expanded += tok.at(i);
                continue;
            }
            const QChar code = tok.at(++i);
            switch (code.unicode()) {
            case '%': expanded += QLatin1Char('%'); break;
            case 'f':
            case 'u':
                // Without files a token that is only the code disappears, whereas "--file=%f"
                // remains as "--file=".
                if (files.isEmpty())
                    dropped = tok.size() == 2;
                else
                    expanded += code == QLatin1Char('f') ? asPath(files.first()) : asUri(files.first());
                break;
            // The inserted text is not scanned again, so a percent sign in the name or the path
            // stays as it is.
            case 'c': expanded += entryName; break;
            case 'k': expanded += entryPath; break;
            default: break; // deprecated and unknown codes are removed
            }
        }
        // Drops a bare code that came to nothing, such as %c without a name. An argument written
        // as "" has no characters in its token and is passed on empty.
        if (!dropped && !(expanded.isEmpty() && tok.size() == 2 && tok.startsWith(QLatin1Char('%'))))
            args.append(expanded);
    }
    return args;
}

namespace desktopentryinternal {

// A scheme as RFC 3986 has it: an ASCII letter, then letters, digits, "+",
// "-" and ".". So nothing taken for a URL starts with "-" and could reach a
// program as an option.
bool looksLikeUrl(const QString &s)
{
    const int colon = s.indexOf(QLatin1Char(':'));
    if (colon < 2) // "C:" style or no scheme
        return false;
    auto isAsciiLetter = [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
               || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
    };
    if (!isAsciiLetter(s.at(0)))
        return false;
    for (int i = 1; i < colon; ++i) {
        const QChar c = s.at(i);
        if (!(isAsciiLetter(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+')
              || c == QLatin1Char('-') || c == QLatin1Char('.')))
            return false;
    }
    return s.mid(colon + 1).startsWith(QLatin1String("//")) || s.startsWith(QLatin1String("mailto:"));
}

namespace {

// The list owns copies of the strings, in the order of files, and the caller frees both. No files
// give null, which is GLib's empty list.
GList *uriList(const QStringList &files)
{
    GList *uris = nullptr;
    for (const QString &f : files)
        uris = g_list_append(uris, g_strdup(asUri(f).toUtf8().constData()));
    return uris;
}

} // namespace

// Reads only entryPath and files of the launch. GIO works out the command line, the terminal and
// the working folder from the entry itself.
bool launchWithGio(const ApplicationLaunch &launch)
{
    const QString path = QFileInfo(launch.entryPath).absoluteFilePath();
    const KeyFilePtr keys = loadKeyFile(path);
    GDesktopAppInfo *info = keys ? appInfoFor(path, keys.get()) : nullptr;
    if (!info)
        return false;
    // The same object under its interface type, not a second reference, so it is released once at
    // the end.
    GAppInfo *app = G_APP_INFO(info);
    GAppLaunchContext *context = g_app_launch_context_new();
    GList *uris = uriList(launch.files);
    GError *error = nullptr;
    // Returns once the launch has been requested; how the application fares afterwards is not
    // reported here.
    const bool started = g_app_info_launch_uris(app, uris, context, &error);
    if (!started) {
        qCWarning(lcPlatform, "could not launch %s: %s", qUtf8Printable(launch.entryPath),
                  error ? error->message : "unknown error");
        if (error)
            g_error_free(error);
    }
    g_list_free_full(uris, g_free);
    g_object_unref(context);
    g_object_unref(app);
    return started;
}

bool openWithGioDefault(const QString &target)
{
    const QByteArray uri = asUri(target).toUtf8();
    GAppLaunchContext *context = g_app_launch_context_new();
    GError *error = nullptr;
    const bool started = g_app_info_launch_default_for_uri(uri.constData(), context, &error);
    // Having no default application is an ordinary answer and goes to the debug log only; the
    // caller learns of it from the result.
    if (!started && error) {
        qCDebug(lcPlatform, "no default application for %s: %s", uri.constData(), error->message);
        g_error_free(error);
    }
    g_object_unref(context);
    return started;
}

} // namespace desktopentryinternal

} // namespace platform
