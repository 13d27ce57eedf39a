#pragma once

// Freedesktop desktop entry files ("*.desktop"): launchers on the desktop,
// the applications of the menu, autostart entries. The one reader and writer
// of such files in the program.
//
// A file is read through GLib's key-file reader, forgiving the way desktop
// programs are: lines that are no group, key or comment are skipped, keys
// before the first group are ignored, a key written twice keeps its first
// value, files above 1 MiB are not read. An application entry is then taken
// by GIO (GDesktopAppInfo), which decides whether it can run (TryExec, Exec or
// D-Bus activation), whether the desktop shows it (NoDisplay, Hidden,
// OnlyShowIn/NotShowIn), and launches it: its Exec line, Terminal= (through a
// terminal emulator), DBusActivatable= (through org.freedesktop.Application on
// the session bus) and Path=.
//
// A DesktopEntry is an immutable value that may be copied and read on any
// thread; launching goes through the process backend (process.h), so tests
// that record starts see each launch as the command lines it runs.

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace platform {

class DesktopEntry
{
public:
    enum class Type { Unknown, Application, Link, Directory };

    DesktopEntry();
    ~DesktopEntry();
    DesktopEntry(const DesktopEntry &);
    DesktopEntry &operator=(const DesktopEntry &);

    // The entry of a file; invalid when it cannot be read or has no
    // [Desktop Entry] group.
    static DesktopEntry fromFile(const QString &path);
    // An application of the applications folders by its desktop-file id
    // ("org.gnome.gedit.desktop"), or the file when `idOrPath` is absolute.
    static DesktopEntry find(const QString &idOrPath);

    bool isValid() const;
    QString filePath() const;
    // Application also for an entry without Type (desktop programs start those).
    Type type() const;

    // A string value of the [Desktop Entry] group with its escapes undone,
    // trimmed; empty when missing. Localised keys ("Name[de]") are other keys.
    QString value(const QString &key) const;
    bool boolValue(const QString &key) const;
    // The value in the user's language: the key of the first of the user's
    // languages that has one (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), else the
    // program's own language (zh_CN, zh), else the untranslated key.
    QString localizedValue(const QString &key) const;
    // The key localizedValue() reads ("Name[zh_CN]", or "Name" itself).
    QString localizedKey(const QString &key) const;

    QString name() const; // localizedValue("Name")
    QString icon() const; // a theme icon name or an absolute path
    QString exec() const; // the Exec line, string escapes undone
    // The Exec line split into program and arguments, field codes left out.
    QStringList execArguments() const;
    QString url() const;              // the URL of a Link entry
    QString workingDirectory() const; // Path=
    bool terminal() const;
    bool dbusActivatable() const;
    QStringList mimeTypes() const;

    // Whether it is an application with an Exec line or D-Bus activation.
    // (GIO refuses to launch one whose TryExec or Exec program is missing.)
    bool isLaunchable() const;
    // Whether the desktop lists it in menus and "open with" lists: not
    // NoDisplay or Hidden, and OnlyShowIn/NotShowIn allow this desktop.
    bool isShown() const;

    // The command lines that start the entry for `files` (paths or URLs),
    // program first: one per file when the Exec line takes a single file (%f,
    // %u), else one; wrapped in a terminal emulator for Terminal=true. Empty
    // when the Exec line is missing or malformed.
    QList<QStringList> commandLines(const QStringList &files) const;

private:
    struct Data;
    std::shared_ptr<const Data> d;
};

// Starts the application of `entry` with `files` (paths or URLs). False when
// the entry is no launchable application or nothing could be started.
bool launchDesktopEntry(const DesktopEntry &entry, const QStringList &files);

// An application offered for a file type.
struct DesktopApplication
{
    QString entryPath;      // full path of the .desktop file
    QString name;           // DesktopEntry::name
    QString icon;           // its Icon value
    bool isDefault = false; // the default application for the type
};

// The shown applications that open `mimeType` or one of its ancestors
// (text/plain covers text/x-csrc), each desktop-file id once (user entries
// shadow system ones): the default application of the user's mimeapps.list
// (or the system's) first, the others sorted by name; at most `limit`.
QList<DesktopApplication> applicationsForMimeType(const QString &mimeType, int limit = 32);
// The default application for `mimeType`; entryPath is empty without one.
DesktopApplication defaultApplicationForMimeType(const QString &mimeType);

// The folders searched for applications, most important first; tests point
// XDG_DATA_HOME and XDG_DATA_DIRS at their own.
QStringList desktopApplicationFolders();

// One key of a desktop entry being written; `value` is the text the key
// stands for (escapes are added on writing), or for an Exec key the value
// joinDesktopExec made.
struct DesktopEntryKey
{
    QString key;
    QString value;
};
// The text of a desktop entry with one [Desktop Entry] group of `keys` in
// their order.
QByteArray desktopEntryText(const QList<DesktopEntryKey> &keys);
// Writes that text to `path` atomically, making its folder; false with
// *error set when it cannot.
bool writeDesktopEntry(const QString &path, const QList<DesktopEntryKey> &keys, QString *error = nullptr);

// Sets one string key of the [Desktop Entry] group of the file at `path`,
// keeping its other keys, translations, groups and comments (a renamed
// launcher keeps everything but its name). False with *error set when the
// file cannot be read as a desktop entry or not be written.
bool setDesktopEntryValue(const QString &path, const QString &key, const QString &value, QString *error = nullptr);

// The arguments of an Exec value (as the file holds it, escapes included),
// following the quoting rules of desktop entries; field codes other than
// "%%" are left out.
QStringList splitDesktopExec(const QString &execValue);
// The Exec value, quoted and escaped as the file holds it, that runs the
// program of `command` with its arguments.
QString joinDesktopExec(const QStringList &command);

// The command line of an Exec value (escapes already undone) for `files`,
// with the field codes expanded; empty when the line is malformed.
QStringList expandDesktopExec(const QString &exec, const QStringList &files, const QString &iconName = QString(),
                              const QString &entryName = QString(), const QString &entryPath = QString());

} // namespace platform
