/*
 * Finds the desktop's wallpaper by asking a series of readers until one answers. A reader fills a
 * DesktopWallpaper from one kind of store (GSettings, an INI file of pcmanfm or pcmanfm-qt, or
 * xfconf over D-Bus) and returns false when that store is absent. The readers named by the
 * environment go first, then a fixed list of probes; the first that returns true ends the search,
 * even if it found no picture. One mutex serialises the whole search, and an atomic pointer lets a
 * test put another backend in its place.
 */
#include "wallpapersource.h"
#include "wallpapersource_p.h"

#include "platform/base/userfolders.h"
#include "wallpapersource_linux_p.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <mutex>

namespace platform {

WallpaperSourceBackend::~WallpaperSourceBackend() = default;

// Readers pass ok and keep their own default when it comes back false, because the returned Fill
// alone does not tell an unknown word from "fill".
WallpaperLayout wallpaperLayoutFromName(const QString &name, bool *ok)
{
    static const QHash<QString, WallpaperLayout> names = {
        {QStringLiteral("zoom"), WallpaperLayout::Fill},
        {QStringLiteral("crop"), WallpaperLayout::Fill},
        {QStringLiteral("fill"), WallpaperLayout::Fill},
        {QStringLiteral("scaled"), WallpaperLayout::Fit},
        {QStringLiteral("fit"), WallpaperLayout::Fit},
        {QStringLiteral("stretched"), WallpaperLayout::Stretch},
        {QStringLiteral("stretch"), WallpaperLayout::Stretch},
        {QStringLiteral("centered"), WallpaperLayout::Centre},
        {QStringLiteral("center"), WallpaperLayout::Centre},
        {QStringLiteral("centre"), WallpaperLayout::Centre},
        {QStringLiteral("wallpaper"), WallpaperLayout::Tile},
        {QStringLiteral("tile"), WallpaperLayout::Tile},
        {QStringLiteral("spanned"), WallpaperLayout::Span},
        {QStringLiteral("screen"), WallpaperLayout::Span},
        {QStringLiteral("span"), WallpaperLayout::Span},
        {QStringLiteral("none"), WallpaperLayout::ColourOnly},
        {QStringLiteral("color"), WallpaperLayout::ColourOnly},
    };
    // The table holds lower-case words only, so " Zoom " is looked up as "zoom" and gives Fill.
    const auto it = names.constFind(name.trimmed().toLower());
    if (ok)
        *ok = it != names.constEnd();
    return it != names.constEnd() ? *it : WallpaperLayout::Fill;
}

namespace wallpaperinternal {

QString localPathFromUri(const QString &uri)
{
    // Tested before QUrl sees the text, which would treat characters such as '#' or '?' in a plain
    // path as URL syntax.
    if (uri.startsWith(QLatin1Char('/')))
        return uri;
    const QUrl url(uri);
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

} // namespace wallpaperinternal

namespace {

using namespace wallpaperinternal;

enum class Reader { Gnome, Cinnamon, Mate, Xfce, Pcmanfm, PcmanfmQt };

// The key=value lines of one [group] of an INI-style file; empty when the
// file or the group is missing.
QHash<QString, QString> readIniGroup(const QString &path, const QString &group)
{
    QHash<QString, QString> values;
    QFile file(path);
    // Desktop settings files are small; a huge one is not one of them.
    if (file.size() > 1024 * 1024 || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return values;
    bool inGroup = false;
    const QString header = QLatin1Char('[') + group + QLatin1Char(']');
    while (!file.atEnd()) {
        // Trimming also removes the line end, which the comparison with the header below depends
        // on.
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Any other header ends the group. If the wanted header comes up twice, both parts are
            // merged.
            inGroup = line == header;
            continue;
        }
        // Only the first '=' separates, so "wallpaper=/a=b.png" gives the key "wallpaper" and the
        // value "/a=b.png". A line without '=' or with nothing before it is dropped; of a repeated
        // key the last value stays.
        const int eq = line.indexOf(QLatin1Char('='));
        if (inGroup && eq > 0)
            values.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return values;
}

// The first existing file `relative` below the user's and the system's
// configuration folders.
QString findConfigFile(const QStringList &relatives)
{
    const QStringList bases = configFolders();
    // The names are the outer loop: an earlier name found in the last folder still wins over a
    // later name in the first folder.
    for (const QString &relative : relatives) {
        for (const QString &base : bases) {
            const QString path = base + QLatin1Char('/') + relative;
            if (QFileInfo(path).isFile())
                return path;
        }
    }
    return QString();
}

// Profile names to try, the preferred one first. removeDuplicates keeps the first occurrence, so
// "LXDE" gives LXDE, default, lxqt, lubuntu.
QStringList profiles(const QString &preferred)
{
    QStringList list{preferred, QStringLiteral("default"), QStringLiteral("LXDE"), QStringLiteral("lxqt"),
                     QStringLiteral("lubuntu")};
    list.removeDuplicates();
    return list;
}

// Where pcmanfm and pcmanfm-qt keep their desktop's wallpaper.
struct PcmanfmLayout
{
    const char *file; // below the configuration folder, %1 = profile
    // Without the brackets, which readIniGroup adds.
    const char *group;
    const char *picture; // keys
    const char *mode;
    const char *colour;
};

const PcmanfmLayout kPcmanfm = {"pcmanfm/%1/desktop-items-0.conf", "*", "wallpaper", "wallpaper_mode",
                                "desktop_bg"};
const PcmanfmLayout kPcmanfmQt = {"pcmanfm-qt/%1/settings.conf", "Desktop", "Wallpaper", "WallpaperMode",
                                  "BgColor"};

// True as soon as a settings file exists, even when it names no picture; false only when no
// candidate profile has a file, so that the search goes on.
bool readPcmanfmFile(const PcmanfmLayout &layout, const QString &profile, DesktopWallpaper *w)
{
    QStringList candidates;
    for (const QString &p : profiles(profile))
        candidates << QString::fromLatin1(layout.file).arg(p);
    // The candidates are in order of preference, and findConfigFile keeps to that order.
    const QString file = findConfigFile(candidates);
    if (file.isEmpty())
        return false;
    const QHash<QString, QString> v = readIniGroup(file, QLatin1String(layout.group));
    w->imagePath = localPathFromUri(v.value(QLatin1String(layout.picture)));
    bool ok = false;
    const WallpaperLayout mode = wallpaperLayoutFromName(v.value(QLatin1String(layout.mode)), &ok);
    // A missing or unknown mode leaves the layout the caller's struct started with.
    if (ok)
        w->layout = mode;
    // A missing key gives an empty text, from which QColor makes an invalid colour, the sign for
    // "none given".
    w->colour = QColor(v.value(QLatin1String(layout.colour)));
    return true;
}

const char kXfconfService[] = "org.xfce.Xfconf";

// The numbers of an xfconf array value ("ad", "av" of doubles or "aq").
QList<double> numbersOf(const QVariant &value)
{
    QList<double> list;
    // QtDBus leaves such arrays undecoded inside a QDBusArgument. Anything else, a missing
    // property included, gives an empty list.
    if (value.userType() != qMetaTypeId<QDBusArgument>())
        return list;
    const QDBusArgument arg = value.value<QDBusArgument>();
    const QString signature = arg.currentSignature();
    // The signature decides the cast, as the element type has to match what is on the wire. 16-bit
    // channels are scaled to 0..1: 65535 becomes 1.0 and 13107 becomes 0.2. An unlisted signature
    // gives an empty list.
    if (signature == QLatin1String("ad")) {
        list = qdbus_cast<QList<double>>(arg);
    } else if (signature == QLatin1String("aq")) {
        for (quint16 n : qdbus_cast<QList<quint16>>(arg))
            list.append(n / 65535.0);
    } else if (signature == QLatin1String("av")) {
        for (const QVariant &v : qdbus_cast<QVariantList>(arg))
            list.append(v.userType() == QMetaType::UShort ? v.toUInt() / 65535.0 : v.toDouble());
    }
    return list;
}

// Fetches all backdrop properties in one call and picks one workspace from them. False means that
// xfconf could not be asked or gave an error; a reply without any picture still counts as an
// answer.
bool readXfconf(bool mayStartService, DesktopWallpaper *w)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // The service starts on demand; without a hint that this is Xfce it is
    // only asked while it runs already.
    if (!mayStartService
        && (!bus.interface() || !bus.interface()->isServiceRegistered(QLatin1String(kXfconfService)).value()))
        return false;
    QDBusMessage call =
        QDBusMessage::createMethodCall(QLatin1String(kXfconfService), QStringLiteral("/org/xfce/Xfconf"),
                                       QStringLiteral("org.xfce.Xfconf"), QStringLiteral("GetAllProperties"));
    call << QStringLiteral("xfce4-desktop") << QStringLiteral("/backdrop");
    // Blocks for at most two seconds, during which the caller's lock stays held.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    const QVariantMap all = qdbus_cast<QVariantMap>(reply.arguments().first());
    // The first workspace of the first monitor that has a picture.
    QStringList images;
    for (auto it = all.constBegin(); it != all.constEnd(); ++it) {
        if (it.key().endsWith(QLatin1String("/last-image")))
            images.append(it.key());
    }
    // xfconf answered but has no picture key, so the wallpaper keeps its defaults and the search
    // ends here.
    if (images.isEmpty())
        return true;
    // Keys of workspace0 sort before all others, and alphabetically among themselves. Thus
    // ".../monitorHDMI-1/workspace0/last-image" comes before
    // ".../monitorDP-1/workspace1/last-image".
    std::sort(images.begin(), images.end(), [](const QString &a, const QString &b) {
        const bool a0 = a.contains(QLatin1String("/workspace0/")), b0 = b.contains(QLatin1String("/workspace0/"));
        return a0 != b0 ? a0 : a < b;
    });
    // Cuts off "last-image" but keeps the slash before it, so that the style and colour are read
    // from the same workspace as the picture.
    const QString prefix = images.first().left(images.first().size() - int(qstrlen("last-image")));
    w->imagePath = localPathFromUri(all.value(images.first()).toString());
    // 0 none, 1 centred, 2 tiled, 3 stretched, 4 scaled, 5 zoomed, 6 spanning.
    static const WallpaperLayout styles[] = {
        WallpaperLayout::ColourOnly, WallpaperLayout::Centre, WallpaperLayout::Tile, WallpaperLayout::Stretch,
        WallpaperLayout::Fit,        WallpaperLayout::Fill,   WallpaperLayout::Span};
    bool ok = false;
    const int style = all.value(prefix + QLatin1String("image-style")).toInt(&ok);
    // The number comes from the settings and indexes the array, so both ends are checked. A
    // missing or out-of-range style leaves the layout as it was.
    if (ok && style >= 0 && style < int(sizeof styles / sizeof styles[0]))
        w->layout = styles[style];
    // "rgba1" is preferred; "color1" is read when that is missing or has fewer than three
    // channels. A fourth number is ignored.
    QList<double> rgba = numbersOf(all.value(prefix + QLatin1String("rgba1")));
    if (rgba.size() < 3)
        rgba = numbersOf(all.value(prefix + QLatin1String("color1")));
    if (rgba.size() >= 3)
        w->colour = QColor::fromRgbF(qBound(0.0, rgba.at(0), 1.0), qBound(0.0, rgba.at(1), 1.0),
                                     qBound(0.0, rgba.at(2), 1.0));
    return true;
}

// `hinted` tells whether the environment named this desktop. It lets the Xfce reader start the
// service and makes pcmanfm try the LXDE profile first; the other readers ignore it.
bool read(Reader reader, bool hinted, DesktopWallpaper *w)
{
    switch (reader) {
    case Reader::Gnome: return readGSettingsWallpaper(GSettingsDesktop::Gnome, w);
    case Reader::Cinnamon: return readGSettingsWallpaper(GSettingsDesktop::Cinnamon, w);
    case Reader::Mate: return readGSettingsWallpaper(GSettingsDesktop::Mate, w);
    case Reader::Xfce: return readXfconf(hinted, w);
    case Reader::Pcmanfm:
        return readPcmanfmFile(kPcmanfm, hinted ? QStringLiteral("LXDE") : QStringLiteral("default"), w);
    case Reader::PcmanfmQt: return readPcmanfmFile(kPcmanfmQt, QStringLiteral("lxqt"), w);
    }
    return false;
}

// These words end up in DesktopWallpaper::source and have to match the list documented there.
const char *sourceName(Reader reader)
{
    switch (reader) {
    case Reader::Gnome: return "gnome";
    case Reader::Cinnamon: return "cinnamon";
    case Reader::Mate: return "mate";
    case Reader::Xfce: return "xfce";
    case Reader::Pcmanfm: return "pcmanfm";
    case Reader::PcmanfmQt: return "pcmanfm-qt";
    }
    return "";
}

// The readers that $XDG_CURRENT_DESKTOP names, in its order.
QVector<Reader> hintedReaders()
{
    static const QHash<QString, Reader> names = {
        {QStringLiteral("gnome"), Reader::Gnome},
        {QStringLiteral("gnome-classic"), Reader::Gnome},
        {QStringLiteral("gnome-flashback"), Reader::Gnome},
        {QStringLiteral("ubuntu"), Reader::Gnome},
        {QStringLiteral("unity"), Reader::Gnome},
        {QStringLiteral("budgie"), Reader::Gnome},
        {QStringLiteral("pantheon"), Reader::Gnome},
        {QStringLiteral("x-cinnamon"), Reader::Cinnamon},
        {QStringLiteral("cinnamon"), Reader::Cinnamon},
        {QStringLiteral("mate"), Reader::Mate},
        {QStringLiteral("xfce"), Reader::Xfce},
        {QStringLiteral("lxde"), Reader::Pcmanfm},
        {QStringLiteral("lxqt"), Reader::PcmanfmQt},
    };
    QVector<Reader> list;
    // "ubuntu:GNOME" is split into "ubuntu" and "gnome". Both mean the Gnome reader, which is then
    // listed once. Unknown names are skipped, and an unset variable gives an empty list.
    const QStringList parts = qEnvironmentVariable("XDG_CURRENT_DESKTOP").toLower().split(QLatin1Char(':'));
    for (const QString &part : parts) {
        const auto it = names.constFind(part.trimmed());
        if (it != names.constEnd() && !list.contains(*it))
            list.append(*it);
    }
    return list;
}

// GSettings without a hint only where the user has a dconf database: GIO
// would otherwise fall back to an empty in-memory store (and say so).
bool userHasDconf()
{
    // An explicitly chosen GSettings backend need not keep its data in dconf, so the file is not
    // looked for then.
    if (!qEnvironmentVariableIsEmpty("GSETTINGS_BACKEND"))
        return true;
    return QFileInfo::exists(baseFolder(BaseFolder::ConfigHome) + QStringLiteral("/dconf/user"));
}

class LinuxWallpaperSource final : public WallpaperSourceBackend
{
public:
    DesktopWallpaper desktopWallpaper() override
    {
        // GIO and the D-Bus call are not meant to be entered by two threads
        // of one reader at once.
        std::lock_guard<std::mutex> locker(m_lock);
        const QVector<Reader> hinted = hintedReaders();
        for (Reader r : hinted) {
            // Each attempt starts from a fresh struct, so nothing a failed reader may have set
            // reaches the next one.
            DesktopWallpaper w;
            if (read(r, true, &w)) {
                w.source = QLatin1String(sourceName(r));
                return w;
            }
        }
        // Gnome goes last because its reader succeeds wherever the schema is installed, even if it
        // holds nothing but defaults. Cinnamon and MATE are read only on a hint.
        QVector<Reader> probes{Reader::Pcmanfm, Reader::PcmanfmQt, Reader::Xfce};
        if (userHasDconf())
            probes.append(Reader::Gnome);
        for (Reader r : qAsConst(probes)) {
            DesktopWallpaper w;
            // A hinted reader that gets here has already failed and is not asked again.
            if (!hinted.contains(r) && read(r, false, &w)) {
                w.source = QLatin1String(sourceName(r));
                return w;
            }
        }
        return DesktopWallpaper();
    }

private:
    std::mutex m_lock;
};

// Null stands for the real backend. The pointer is not owned.
std::atomic<WallpaperSourceBackend *> g_backend{nullptr};

} // namespace

WallpaperSourceBackend &wallpaperSource()
{
    // Built on the first call, even if another backend is installed; C++ makes this initialisation
    // safe between threads.
    static LinuxWallpaperSource real;
    WallpaperSourceBackend *b = g_backend.load();
    return b ? *b : real;
}

// Callers of wallpaperSource() hold a plain reference, so a backend has to outlive every use of
// it, also after it has been replaced.
void setWallpaperSourceBackend(WallpaperSourceBackend *backend)
{
    g_backend.store(backend);
}

} // namespace platform
