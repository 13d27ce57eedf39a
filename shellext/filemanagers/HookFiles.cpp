/*
 * Turns the entries of hookMenuEntries() into the text of each file manager's menu files and draws
 * the icon they share. hookFiles() picks the format, file names and folder for one file manager
 * and hands each entry, or run of entries, to that format's builder. The builders put the command
 * line together with shellCommand() or desktopEntryCommand(), according to who will split it, and
 * write kHookMarkerLine into the result so that isSuiteHookFile() can recognise it later. Nothing
 * here touches the disk: the results are paths and bytes for the caller to write.
 */
#include "HookFiles.h"

#include "MenuIconPixels.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QStringList>
#include <QtEndian>

namespace shellext {

namespace {

// The menu file names all start with this, so a user's own files never clash.
constexpr const char kFilePrefix[] = "norvo-folder-menu";

// A literal '%' in a command line, in every format here.
QString escapePercent(const QString &text)
{
    // replace() edits in place, hence the copy. "/opt/50%" becomes "/opt/50%%", which the file
    // manager reads back as one percent sign, not as the start of a field such as %f.
    return QString(text).replace(QLatin1Char('%'), QStringLiteral("%%"));
}

// A desktop-entry string value: backslash and line breaks escaped.
QString desktopValue(const QString &text)
{
    QString out;
    // Reads the input once, character by character, so the backslashes added here are not escaped
    // a second time.
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else
            out += c;
    }
    return out;
}

// A string literal that Python reads as `text` (JSON's string syntax is a
// subset of Python's).
QByteArray pythonString(const QString &text)
{
    // Wraps the text in a one-element array, since QJsonDocument holds an array or an object, then
    // cuts off the two brackets: ["/opt/a"] has 10 bytes and the middle 8 are "/opt/a" with its
    // quotes.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

QString entryArguments(const HookMenuEntry &entry)
{
    return QStringLiteral("--invoke %1").arg(entry.offset);
}

QString showsArguments(const HookMenuEntry &entry)
{
    return QStringLiteral("--shows %1").arg(entry.offset);
}

// Offset 3 with an empty suffix gives "norvo-folder-menu-3". The offset keeps the names of
// different entries apart.
QString actionFileName(const HookMenuEntry &entry, const char *suffix)
{
    return QStringLiteral("%1-%2%3").arg(QLatin1String(kFilePrefix)).arg(entry.offset).arg(QLatin1String(suffix));
}

// The @...@ words are filled in by pythonExtension(). When the menu opens, get_background_items()
// waits up to five seconds for "--list" and builds items from the JSON: an object with "items"
// becomes a submenu, another one needs "clsid" and "command". A timeout, a non-zero exit or bad
// JSON gives an empty list, so the menu opens without the entries. Item names grow with the
// nesting ("NorvoFolderMenu-1-0"), which keeps them distinct. A chosen entry starts in a session
// of its own and is not waited for.
const char kPythonExtension[] = R"PY(# The Norvo suite's entries on a folder's background, as the suite's
# folder-background menu shows them at this moment. Written when the menu
# extension is registered and removed when it is unregistered.
# @MARKER@
import json
import subprocess
from urllib.parse import unquote, urlparse

from gi.repository import GObject
from gi.repository import @MODULE@ as FileManager

COMMAND = @COMMAND@
ICON = @ICON@


def _folder_path(folder):
    get_location = getattr(folder, "get_location", None)
    if get_location is not None:
        location = get_location()
        path = location.get_path() if location is not None else None
        if path:
            return path
    uri = urlparse(folder.get_uri())
    if uri.scheme == "file":
        return unquote(uri.path)
    return None


def _menu(path):
    try:
        done = subprocess.run([COMMAND, "--list", path], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, timeout=5, check=True)
        entries = json.loads(done.stdout.decode("utf-8"))
    except (OSError, subprocess.SubprocessError, ValueError):
        return []
    return entries if isinstance(entries, list) else []


def _run(_item, clsid, offset, path):
    try:
        subprocess.Popen([COMMAND, "--clsid", clsid, "--invoke", str(offset), path],
                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL, start_new_session=True)
    except OSError:
        pass


def _items(entries, path, prefix):
    items = []
    for number, entry in enumerate(entries):
        name = "%s-%d" % (prefix, number)
        item = FileManager.MenuItem(name=name, label=entry["text"], tip="", icon=ICON)
        if "items" in entry:
            submenu = FileManager.Menu()
            for child in _items(entry["items"], path, name):
                submenu.append_item(child)
            item.set_submenu(submenu)
        else:
            item.connect("activate", _run, entry["clsid"], entry["command"], path)
        items.append(item)
    return items


class NorvoFolderMenuProvider(GObject.GObject, FileManager.MenuProvider):
    def get_background_items(self, *args):
        # (window, folder) in older versions, (folder) in newer ones.
        path = _folder_path(args[-1])
        if not path:
            return []
        return _items(_menu(path), path, "NorvoFolderMenu")
)PY";

} // namespace

// The marker has to fill a whole line; a longer line that merely contains it does not count.
// Trimming drops a carriage return or indentation, and one leading "# " is cut off so that the
// Python form compares equal too.
bool isSuiteHookFile(const QByteArray &content)
{
    for (QByteArray line : content.split('\n')) {
        line = line.trimmed();
        if (line.startsWith("# "))
            line = line.mid(2);
        if (line == kHookMarkerLine)
            return true;
    }
    return false;
}

// The switch has no default, so a compiler can warn about an enumerator without a case; a value
// outside the enum ends in the null string below.
QString fileManagerExecutable(FileManager manager)
{
    switch (manager) {
    case FileManager::Nautilus: return QStringLiteral("nautilus");
    case FileManager::Nemo: return QStringLiteral("nemo");
    case FileManager::Caja: return QStringLiteral("caja");
    case FileManager::Dolphin: return QStringLiteral("dolphin");
    case FileManager::Thunar: return QStringLiteral("thunar");
    case FileManager::PcmanfmQt: return QStringLiteral("pcmanfm-qt");
    case FileManager::Pcmanfm: return QStringLiteral("pcmanfm");
    }
    return QString();
}

// Kept by hand: a new enumerator is missing from this list until it is added here as well.
std::vector<FileManager> allFileManagers()
{
    return {FileManager::Nautilus, FileManager::Nemo,      FileManager::Caja,   FileManager::Dolphin,
            FileManager::Thunar,   FileManager::PcmanfmQt, FileManager::Pcmanfm};
}

// Three layers in a fixed order: percent signs are doubled, the characters reserved inside quotes
// get a backslash, and desktopValue() then doubles the backslashes. The program /opt/a$b with
// "--invoke 3" and %f ends as "/opt/a\\$b" --invoke 3 %f. The arguments and the folder field stay
// outside the quotes and keep their percent signs, or %f would no longer be a field.
QString desktopEntryCommand(const QString &program, const QString &arguments, const QString &folderField)
{
    // Inside double quotes the Exec key reserves " ` $ and \ (each escaped
    // with a backslash); the value as a whole then escapes its backslashes.
    QString quoted;
    for (const QChar c : escapePercent(program)) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    QString line = QLatin1Char('"') + quoted + QLatin1Char('"') + QLatin1Char(' ') + arguments;
    if (!folderField.isEmpty())
        line += QLatin1Char(' ') + folderField;
    return desktopValue(line);
}

// A single quote cannot be escaped inside single quotes, so each one closes the string, adds \'
// and opens it again: it's becomes 'it'\''s'. The result is not yet escaped for the file that
// holds it; nemoAction() passes it through desktopValue(), thunarActions() through XML escaping.
QString shellCommand(const QString &program, const QString &arguments, const QString &folderField)
{
    QString line = QLatin1Char('\'') + escapePercent(program).replace(QLatin1Char('\''), QStringLiteral("'\\''"))
                   + QLatin1Char('\'') + QLatin1Char(' ') + arguments;
    if (!folderField.isEmpty())
        line += QLatin1Char(' ') + folderField;
    return line;
}

// pythonString() brings its own quotes, so the template has none around @COMMAND@ and @ICON@. The
// module name goes in bare, as part of an import statement, and must be a Python identifier.
QByteArray pythonExtension(const HookCommand &command, const char *moduleName)
{
    QByteArray text(kPythonExtension);
    text.replace("@MARKER@", kHookMarkerLine);
    text.replace("@MODULE@", moduleName);
    text.replace("@COMMAND@", pythonString(command.program));
    text.replace("@ICON@", pythonString(command.icon));
    return text;
}

// Percent signs in Name and Comment are doubled because Nemo fills in its % fields there too. The
// command line is quoted for the shell first and escaped as a desktop value second; the reader
// undoes the two in the opposite order.
QByteArray nemoAction(const HookCommand &command, const HookMenuEntry &entry)
{
    // Selection=None: the view's background. Quote=double makes Nemo quote
    // (and escape) the folder it puts in for %P. The condition asks the
    // command whether the extension's menu shows the entry now.
    QStringList lines{
        QStringLiteral("[Nemo Action]"),
        QStringLiteral("Active=true"),
        QStringLiteral("Name=") + desktopValue(escapePercent(entry.text)),
        QStringLiteral("Comment=") + desktopValue(escapePercent(entry.popup.isEmpty() ? entry.text : entry.popup)),
        QStringLiteral("Exec=")
            + desktopValue(shellCommand(command.program, entryArguments(entry), QStringLiteral("%P"))),
        QStringLiteral("Icon-Name=") + desktopValue(command.icon),
        QStringLiteral("Selection=None"),
        QStringLiteral("Extensions=dir;"),
        QStringLiteral("Quote=double"),
        QLatin1String(kHookMarkerLine)};
    // An entry that both states show needs no condition. For another one, offset 3 gives: exec
    // '/opt/a' --shows 3; with no folder, since the answer depends on the suite's state.
    if (!entry.inEveryState)
        lines << QStringLiteral("Conditions=exec ")
                     + desktopValue(shellCommand(command.program, showsArguments(entry), QString()))
                     + QLatin1Char(';');
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

// Without a submenu the name comes from the first entry, so `entries` must not be empty then. The
// format has no condition here, so inEveryState plays no part and the entries are all listed.
QByteArray dolphinServiceMenu(const HookCommand &command, const std::vector<HookMenuEntry> &entries,
                              const QString &submenu)
{
    QStringList actions;
    for (const HookMenuEntry &entry : entries)
        actions << QStringLiteral("norvo%1").arg(entry.offset);
    QStringList lines{QStringLiteral("[Desktop Entry]"),
                      QStringLiteral("Type=Service"),
                      QStringLiteral("Name=") + desktopValue(submenu.isEmpty() ? entries.front().text : submenu),
                      QStringLiteral("Icon=") + desktopValue(command.icon),
                      QStringLiteral("MimeType=inode/directory;"),
                      QStringLiteral("X-KDE-ServiceTypes=KonqPopupMenu/Plugin"),
                      QStringLiteral("Actions=") + actions.join(QLatin1Char(';')) + QLatin1Char(';'),
                      QLatin1String(kHookMarkerLine)};
    // Still belongs to [Desktop Entry], because the first action group starts further down.
    if (!submenu.isEmpty())
        lines << QStringLiteral("X-KDE-Submenu=") + desktopValue(submenu);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The group name must equal the id in Actions=, so both come from the same list: offset 3
        // is "norvo3" in the key and [Desktop Action norvo3] here.
        lines << QString() << QStringLiteral("[Desktop Action %1]").arg(actions.at(int(i)))
              << QStringLiteral("Name=") + desktopValue(entries[i].text)
              << QStringLiteral("Icon=") + desktopValue(command.icon)
              << QStringLiteral("Exec=")
                     + desktopEntryCommand(command.program, entryArguments(entries[i]), QStringLiteral("%f"));
    }
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

// The value in Profiles= names the [X-Action-Profile folder] group below; the two must change
// together. That group holds the command, the first one how the entry looks and when it shows.
QByteArray fileManagerAction(const HookCommand &command, const HookMenuEntry &entry)
{
    // The folder-background menu of these file managers offers the actions
    // for the folder itself (MimeTypes inode/directory, %f its path).
    QStringList lines{QStringLiteral("[Desktop Entry]"),
                      QStringLiteral("Type=Action"),
                      QStringLiteral("Name=") + desktopValue(entry.text),
                      QStringLiteral("Tooltip=") + desktopValue(entry.text),
                      QStringLiteral("Icon=") + desktopValue(command.icon),
                      QStringLiteral("TargetLocation=true"),
                      QStringLiteral("Profiles=folder;"),
                      QLatin1String(kHookMarkerLine)};
    // Has to be added before the profile group begins, or the key would belong to the profile
    // instead of the action.
    if (!entry.inEveryState)
        lines << QStringLiteral("ShowIfTrue=")
                     + desktopEntryCommand(command.program, showsArguments(entry), QString());
    lines << QString() << QStringLiteral("[X-Action-Profile folder]")
          << QStringLiteral("Name=") + desktopValue(entry.text) << QStringLiteral("MimeTypes=inode/directory;")
          << QStringLiteral("Exec=")
                 + desktopEntryCommand(command.program, entryArguments(entry), QStringLiteral("%f"));
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

// `items` are the file names of the actions without ".desktop", in the order the submenu shows
// them.
QByteArray fileManagerMenu(const HookCommand &command, const QString &text, const QStringList &items)
{
    const QStringList lines{QStringLiteral("[Desktop Entry]"),
                            QStringLiteral("Type=Menu"),
                            QStringLiteral("Name=") + desktopValue(text),
                            QStringLiteral("Tooltip=") + desktopValue(text),
                            QStringLiteral("Icon=") + desktopValue(command.icon),
                            QStringLiteral("ItemsList=") + items.join(QLatin1Char(';')) + QLatin1Char(';'),
                            QLatin1String(kHookMarkerLine)};
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

// Thunar gets an empty list. The two PCManFM cases give the same paths and contents, so a caller
// that asks for both meets each path twice.
std::vector<HookFile> hookFiles(FileManager manager, const HookCommand &command, const QString &dataHome)
{
    const std::vector<HookMenuEntry> entries = hookMenuEntries();
    std::vector<HookFile> files;
    const QString base = dataHome + QLatin1Char('/');
    switch (manager) {
    case FileManager::Nautilus:
        files.push_back({base + QStringLiteral("nautilus-python/extensions/%1.py").arg(QLatin1String(kFilePrefix)),
                         pythonExtension(command, "Nautilus")});
        break;
    case FileManager::Caja:
        files.push_back({base + QStringLiteral("caja-python/extensions/%1.py").arg(QLatin1String(kFilePrefix)),
                         pythonExtension(command, "Caja")});
        break;
    case FileManager::Nemo:
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // Nemo lists actions in the order of their file names.
            files.push_back({base
                                 + QStringLiteral("nemo/actions/%1-%2-%3.nemo_action")
                                       .arg(QLatin1String(kFilePrefix))
                                       .arg(i)
                                       .arg(entries[i].offset),
                             nemoAction(command, entries[i])});
        }
        break;
    case FileManager::Dolphin: {
        // One service menu per run of entries that share a popup (a service
        // menu is either all in its submenu or all at the top level).
        std::vector<HookMenuEntry> run;
        int number = 0;
        // Writes the collected run as one file and starts the next. Entries with the popups A, A
        // and none give file 0 with two actions and file 1 with one. The early return keeps
        // front() off an empty run and uses up no number.
        const auto flush = [&]() {
            if (run.empty())
                return;
            files.push_back({base
                                 + QStringLiteral("kio/servicemenus/%1-%2.desktop")
                                       .arg(QLatin1String(kFilePrefix))
                                       .arg(number++),
                             dolphinServiceMenu(command, run, run.front().popup), true});
            run.clear();
        };
        for (const HookMenuEntry &entry : entries) {
            if (!run.empty() && run.front().popup != entry.popup)
                flush();
            run.push_back(entry);
        }
        // The loop flushes when the popup changes, so the last run is still waiting here.
        flush();
        break;
    }
    case FileManager::PcmanfmQt:
    case FileManager::Pcmanfm: {
        const QString folder = base + QStringLiteral("file-manager/actions/");
        QString popup;
        QStringList popupItems;
        for (const HookMenuEntry &entry : entries) {
            const QString name = actionFileName(entry, "");
            // Passing both strings to one arg() call fills them in a single pass; a "%2" inside
            // the folder's path stays as it is.
            files.push_back({QStringLiteral("%1%2.desktop").arg(folder, name), fileManagerAction(command, entry)});
            if (!entry.popup.isEmpty()) {
                popup = entry.popup;
                popupItems << name;
            }
        }
        // The popup is a file of its own that refers to the actions by name. It carries the bare
        // prefix, which no action has, since theirs end in an offset.
        if (!popupItems.isEmpty())
            files.push_back({QStringLiteral("%1%2.desktop").arg(folder, QLatin1String(kFilePrefix)),
                             fileManagerMenu(command, popup, popupItems)});
        break;
    }
    case FileManager::Thunar: break;
    }
    return files;
}

namespace {

// The CRC-32 that PNG uses, bit by bit from the lowest: the register starts with all bits set and
// is inverted at the end. 0u - (crc & 1u) is all ones when the lowest bit is set and zero
// otherwise, so the polynomial is applied without a branch.
quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data) {
        // The cast matters where char is signed: a byte from 0x80 up would otherwise be
        // sign-extended and change the upper 24 bits.
        crc ^= quint8(byte);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The length counts the data alone, while the checksum covers type and data. An IEND chunk thus
// has length 0, four checksummed bytes and 12 bytes in all. `type` must have four characters.
void appendChunk(QByteArray *png, const char *type, const QByteArray &data)
{
    char length[4];
    qToBigEndian<quint32>(quint32(data.size()), length);
    png->append(length, 4);
    const QByteArray body = QByteArray(type, 4) + data;
    png->append(body);
    char crc[4];
    qToBigEndian<quint32>(crc32(body), crc);
    png->append(crc, 4);
}

} // namespace

QByteArray menuIconPng()
{
    // 8-bit RGBA, not premultiplied, each row behind filter byte 0.
    QByteArray raw;
    // One filter byte and four channel bytes per pixel in each row: 24 * (1 + 96) = 2328 bytes for
    // a 24 x 24 icon.
    raw.reserve(kMenuIconSize * (1 + 4 * kMenuIconSize));
    for (int y = 0; y < kMenuIconSize; ++y) {
        raw.append('\0');
        for (int x = 0; x < kMenuIconSize; ++x) {
            const quint32 p = kMenuIconPixels[y * kMenuIconSize + x];
            const quint32 a = p >> 24;
            // Undoes the premultiplication, rounding to nearest: alpha 128 and channel 64 give
            // (16320 + 64) / 128 = 128. Alpha 0 would divide by zero and yields 0; the limit of
            // 255 catches a channel larger than its alpha.
            const auto channel = [a](quint32 c) {
                return char(a ? qMin<quint32>(255, (c * 255 + a / 2) / a) : 0);
            };
            raw.append(channel((p >> 16) & 0xFF));
            raw.append(channel((p >> 8) & 0xFF));
            raw.append(channel(p & 0xFF));
            raw.append(char(a));
        }
    }
    // Width, height, depth and colour type are set; the last three bytes stay 0: deflate, the
    // standard filter method, no interlacing.
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(kMenuIconSize, header.data());
    qToBigEndian<quint32>(kMenuIconSize, header.data() + 4);
    header[8] = 8; // bit depth
    header[9] = 6; // colour type RGBA
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(&png, "IHDR", header);
    // qCompress puts the length in front of a zlib stream.
    appendChunk(&png, "IDAT", qCompress(raw, 9).mid(4));
    appendChunk(&png, "IEND", QByteArray());
    return png;
}

} // namespace shellext
