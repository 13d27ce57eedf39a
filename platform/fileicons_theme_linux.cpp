// Lookup of icons in the freedesktop icon themes: each theme's index.theme
// names its folders with their nominal sizes; the folder listings are read
// once per theme, so that a lookup is a handful of hash probes.

#include "fileicons_p.h"
#include "icontheme_p.h"
#include "platform/base/userfolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QImageReader>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>
#include <QThread>
#include <QThreadPool>

#include <climits>
#include <memory>

namespace platform {
namespace iconinternal {

namespace {

// Turns an icon name and a pixel size into a file path, and a file into a square image. One shared
// registry does the lookup: on first use it picks a theme name, reads that theme, its parents and
// the fallbacks into an ordered chain, and keeps for each theme folder a map from icon name to
// path. A lookup walks the chain theme by theme and then probes the base folders on disk. The
// registry's state sits behind one mutex, so the first caller pays for the loading and others wait
// for it. A reset makes the next call load everything again, while rendering uses none of this
// state.
enum class DirType { Fixed, Scalable, Threshold };

// One folder named by a theme's index.theme, with the sizes its group declares. The same relative
// folder may exist under several base folders; their files are merged into this one entry.
struct ThemeDir
{
    QString relative; // "48x48/mimetypes"
    int size = 0;
    int minSize = 0;
    int maxSize = 0;
    int threshold = 2;
    int scale = 1;
    DirType type = DirType::Threshold;
    // Per base folder that holds this theme: the icon files in the folder,
    // by icon name (file name without extension) to the full path.
    QHash<QString, QString> files;
};

// A loaded theme. It may have no folders with icons and still matter, because its parents are
// queued from inherits.
struct Theme
{
    QString name;
    QStringList inherits;
    QList<ThemeDir> dirs;
};

// A minimal reader for the desktop-entry style files (index.theme):
// "[Group]" lines and "Key=Value" lines, "#" comments.
QHash<QString, QHash<QString, QString>> readGroups(const QString &file)
{
    // A file that cannot be opened gives an empty hash, so callers chain value() calls and read a
    // missing file, group or key alike as an empty string.
    QHash<QString, QHash<QString, QString>> groups;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return groups;
    QString group;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // Strips the two brackets: "[Icon Theme]" has 12 characters, so mid(1, 10) leaves
            // "Icon Theme".
            group = line.mid(1, line.size() - 2);
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        // The line is split at its first '=', so a value may contain more of them. Lines with an
        // empty key, or before the first group, are dropped; a repeated key keeps its last value.
        if (eq > 0 && !group.isEmpty())
            groups[group].insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return groups;
}

QStringList splitList(const QString &value)
{
    QStringList out;
    for (const QString &part : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // SkipEmptyParts drops "" but not a part made of blanks, hence the second test after
        // trimming: "a, ,b" gives "a" and "b".
        const QString t = part.trimmed();
        if (!t.isEmpty())
            out.append(t);
    }
    return out;
}

QStringList computeSearchPaths()
{
    // Order is priority here: the first data folder, then the home folder's .icons, then the other
    // data folders, then pixmaps. The list from dataFolders() must not be empty, as its first
    // entry is taken unconditionally.
    QStringList paths;
    const QStringList data = dataFolders();
    paths << data.first() + QStringLiteral("/icons") << homeFolder() + QStringLiteral("/.icons");
    for (int i = 1; i < data.size(); ++i)
        paths << data.at(i) + QStringLiteral("/icons");
    paths << QStringLiteral("/usr/share/pixmaps");
    // Keeps the first occurrence of each path, so a folder listed twice retains its higher
    // priority and is not read twice.
    paths.removeDuplicates();
    return paths;
}

// Tries the sources in turn and takes the first that is not empty. Touches no registry state, so
// it can run before the lock is taken, as preloadThemes() does.
QString configuredThemeName()
{
    // The running desktop's choice first: the file of a desktop that is not
    // running (gtk-3.0 settings left by another session) says less.
    const QString desktop = desktopIconThemeName();
    if (!desktop.isEmpty())
        return desktop;
    const QString configHome = baseFolder(BaseFolder::ConfigHome);
    const QString gtk = readGroups(configHome + QStringLiteral("/gtk-3.0/settings.ini"))
                            .value(QStringLiteral("Settings"))
                            .value(QStringLiteral("gtk-icon-theme-name"));
    if (!gtk.isEmpty())
        return gtk;
    const QString kde = readGroups(configHome + QStringLiteral("/kdeglobals"))
                            .value(QStringLiteral("Icons"))
                            .value(QStringLiteral("Theme"));
    if (!kde.isEmpty())
        return kde;
    // The GUI's own idea of the theme, asked only on the GUI thread.
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    // On another thread, or without a GUI application, this source is skipped, so the result can
    // depend on the calling thread.
    if (app && QThread::currentThread() == app->thread()) {
        const QString qt = QIcon::themeName();
        if (!qt.isEmpty())
            return qt;
    }
    return QStringLiteral("Adwaita");
}

// "*.png", "*.svg" or "*.xpm", in any case.
bool isIconFileName(const QString &file)
{
    return file.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)
           || file.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)
           || file.endsWith(QLatin1String(".xpm"), Qt::CaseInsensitive);
}

// Holds the loaded themes. Public methods take the mutex and then call ensureLoaded(); private
// ones expect it to be held already. The mutex is not recursive, so a private method that called a
// public one would deadlock.
class ThemeRegistry
{
public:
    QString findIcon(const QString &name, int size)
    {
        QMutexLocker lock(&m_mutex);
        ensureLoaded();
        // The theme's rank outweighs the size: a poorly fitting icon of an earlier theme is
        // returned before an exact fit of a later one. qAsConst keeps the loop from detaching the
        // shared list.
        for (const Theme &theme : qAsConst(m_chain)) {
            const QString found = lookupInTheme(theme, name, size);
            if (!found.isEmpty())
                return found;
        }
        // Unthemed icons lie directly in the base folders.
        static const char *const exts[] = {".png", ".svg", ".xpm"};
        // Reached only when no theme has the name. Unlike the themed lookup this asks the file
        // system on each call, and the requested size plays no part.
        for (const QString &base : qAsConst(m_searchPaths)) {
            for (const char *ext : exts) {
                const QString file = base + QLatin1Char('/') + name + QLatin1String(ext);
                if (QFileInfo(file).isFile())
                    return file;
            }
        }
        return QString();
    }

    QString themeName()
    {
        QMutexLocker lock(&m_mutex);
        ensureLoaded();
        return m_themeName;
    }

    QStringList searchPaths()
    {
        QMutexLocker lock(&m_mutex);
        ensureLoaded();
        return m_searchPaths;
    }

    // Reads the themes now, `name` being the theme in use.
    void preload(const QString &name)
    {
        // Does nothing when the themes are already loaded, for instance because a lookup got the
        // mutex first; `name` is then ignored.
        QMutexLocker lock(&m_mutex);
        ensureLoaded(&name);
    }

    void reset()
    {
        QMutexLocker lock(&m_mutex);
        // Only marks the data as stale. The name and paths may stay, since each reader goes
        // through ensureLoaded(), which overwrites both.
        m_loaded = false;
        m_chain.clear();
    }

private:
    void ensureLoaded(const QString *chosen = nullptr)
    {
        if (m_loaded)
            return;
        // Set before the reading, so a load that finds no theme still counts and is not repeated
        // on each lookup until reset().
        m_loaded = true;
        // Must come before any loadTheme() call, which searches these paths.
        m_searchPaths = computeSearchPaths();
        m_themeName = chosen ? *chosen : configuredThemeName();
        QSet<QString> seen;
        // The theme and what it inherits (breadth first), then Adwaita and
        // its parents, and hicolor, which every theme falls back to, last.
        auto addChain = [&](const QString &start) {
            QStringList pending{start};
            // The list grows while it is walked, so the loop uses an index and copies the name;
            // appending could invalidate iterators and references. If A inherits B and C, and B
            // inherits D, the order becomes A, B, C, D.
            for (int i = 0; i < pending.size(); ++i) {
                const QString name = pending.at(i);
                if (name.isEmpty() || name == QLatin1String("hicolor") || seen.contains(name))
                    continue;
                // Recorded before loading, so themes that inherit each other end the walk, and a
                // theme that is not installed is looked for only once.
                seen.insert(name);
                std::unique_ptr<Theme> theme = loadTheme(name);
                if (!theme)
                    continue;
                pending += theme->inherits;
                m_chain.append(*theme);
            }
        };
        addChain(m_themeName);
        addChain(QStringLiteral("Adwaita"));
        if (std::unique_ptr<Theme> hicolor = loadTheme(QStringLiteral("hicolor")))
            m_chain.append(*hicolor);
    }

    // Reads one theme from all base folders that hold it. Null when none of them has an
    // index.theme; a theme without usable folders is still returned, so that its parents are
    // found.
    std::unique_ptr<Theme> loadTheme(const QString &name) const
    {
        QStringList bases;
        QString indexFile;
        for (const QString &base : m_searchPaths) {
            const QString dir = base + QLatin1Char('/') + name;
            if (!QFileInfo(dir).isDir())
                continue;
            bases.append(dir);
            // The index comes from the first base folder that has one, yet all the collected
            // folders supply icons, so a user's folder can add files to an installed theme without
            // its own index.
            if (indexFile.isEmpty() && QFileInfo(dir + QStringLiteral("/index.theme")).isFile())
                indexFile = dir + QStringLiteral("/index.theme");
        }
        if (indexFile.isEmpty())
            return nullptr;
        const auto groups = readGroups(indexFile);
        const QHash<QString, QString> head = groups.value(QStringLiteral("Icon Theme"));
        auto theme = std::make_unique<Theme>();
        theme->name = name;
        theme->inherits = splitList(head.value(QStringLiteral("Inherits")));
        QStringList dirNames = splitList(head.value(QStringLiteral("Directories")));
        dirNames += splitList(head.value(QStringLiteral("ScaledDirectories")));
        for (const QString &rel : qAsConst(dirNames)) {
            // Each listed folder has a group named after it, such as "[48x48/mimetypes]". Without
            // that group Size reads as 0 and the folder is skipped below.
            const QHash<QString, QString> g = groups.value(rel);
            ThemeDir d;
            d.relative = rel;
            d.size = g.value(QStringLiteral("Size")).toInt();
            if (d.size <= 0)
                continue;
            d.scale = qMax(1, g.value(QStringLiteral("Scale"), QStringLiteral("1")).toInt());
            // Both bounds fall back to the nominal size, so a Scalable folder that gives neither
            // matches that size alone.
            d.minSize = g.value(QStringLiteral("MinSize"), QString::number(d.size)).toInt();
            d.maxSize = g.value(QStringLiteral("MaxSize"), QString::number(d.size)).toInt();
            d.threshold = g.value(QStringLiteral("Threshold"), QStringLiteral("2")).toInt();
            const QString type = g.value(QStringLiteral("Type"), QStringLiteral("Threshold"));
            d.type = type == QLatin1String("Fixed")      ? DirType::Fixed
                     : type == QLatin1String("Scalable") ? DirType::Scalable
                                                         : DirType::Threshold;
            if (d.scale != 1)
                continue; // HiDPI copies: the size-1 folders are scaled instead
            for (const QString &base : qAsConst(bases)) {
                const QDir folder(base + QLatin1Char('/') + rel);
                // Sorted by name, so that of "x.png" and "x.svg" the first
                // is taken; the suffixes are told apart here, which is much
                // cheaper than the listing's name patterns.
                const QStringList entries = folder.entryList(QDir::Files);
                for (const QString &file : entries) {
                    if (!isIconFileName(file))
                        continue;
                    // All three accepted suffixes are four characters long, dot included; a longer
                    // one added to isIconFileName() would break this cut.
                    const QString iconName = file.left(file.size() - 4);
                    // The first file for a name stays. As the base folders are walked in priority
                    // order, an "x.svg" in an earlier one beats an "x.png" in a later one.
                    if (!d.files.contains(iconName))
                        d.files.insert(iconName, folder.filePath(file));
                }
            }
            if (!d.files.isEmpty())
                theme->dirs.append(d);
        }
        return theme;
    }

    static bool matchesSize(const ThemeDir &d, int size)
    {
        switch (d.type) {
        case DirType::Fixed: return d.size == size;
        case DirType::Scalable: return d.minSize <= size && size <= d.maxSize;
        // Both ends are included: size 48 with threshold 2 accepts 46 to 50.
        case DirType::Threshold: return d.size - d.threshold <= size && size <= d.size + d.threshold;
        }
        return false;
    }

    // How far `size` lies from what the folder offers, for ranking folders that matchesSize()
    // turned down. A Fixed folder of 32 is 16 away from 48.
    static int sizeDistance(const ThemeDir &d, int size)
    {
        switch (d.type) {
        case DirType::Fixed: return qAbs(d.size - size);
        case DirType::Scalable:
            if (size < d.minSize)
                return d.minSize - size;
            if (size > d.maxSize)
                return size - d.maxSize;
            return 0;
        case DirType::Threshold:
            if (size < d.size - d.threshold)
                return d.minSize - size;
            if (size > d.size + d.threshold)
                return size - d.maxSize;
            return 0;
        }
        return INT_MAX;
    }

    // Returns the first folder in index order that matches the size, otherwise the nearest one;
    // empty only when the theme lacks the name.
    static QString lookupInTheme(const Theme &theme, const QString &name, int size)
    {
        QString best;
        int bestDistance = INT_MAX;
        bool bestIsLarger = false;
        for (const ThemeDir &d : theme.dirs) {
            const auto it = d.files.constFind(name);
            if (it == d.files.constEnd())
                continue;
            if (matchesSize(d, size))
                return it.value();
            // Prefer a larger picture scaled down over a smaller one blown up.
            const int distance = sizeDistance(d, size);
            const bool larger = d.size > size;
            // Larger wins only on a tie. For 40, Fixed folders of 32 and 48 are both 8 away and 48
            // is taken in either order; for 36 the distances are 4 and 12, so 32 is taken.
            if (distance < bestDistance || (distance == bestDistance && larger && !bestIsLarger)) {
                best = it.value();
                bestDistance = distance;
                bestIsLarger = larger;
            }
        }
        return best;
    }

    QMutex m_mutex;
    bool m_loaded = false;
    // The chosen name, kept even when no theme of that name could be loaded.
    QString m_themeName;
    QStringList m_searchPaths;
    // Themes in lookup order, hicolor last.
    QList<Theme> m_chain;
};

ThemeRegistry &registry()
{
    // Built on first use; C++ guarantees that this happens once even when the GUI thread and a
    // worker arrive together.
    static ThemeRegistry r;
    return r;
}

} // namespace

QString findIconFile(const QString &name, int size)
{
    if (name.isEmpty() || size <= 0)
        return QString();
    return registry().findIcon(name, size);
}

QImage renderIconFile(const QString &file, int size)
{
    if (file.isEmpty() || size <= 0)
        return QImage();
    // Painting is done in the premultiplied format, which QPainter blends efficiently; the result
    // is converted to plain ARGB32 at the end.
    QImage out(size, size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    if (file.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)
        || file.endsWith(QLatin1String(".svgz"), Qt::CaseInsensitive)) {
        QSvgRenderer svg(file);
        if (!svg.isValid())
            return QImage();
        QSizeF natural = svg.defaultSize();
        // A drawing without a usable size of its own is stretched over the whole square.
        if (natural.isEmpty())
            natural = QSizeF(size, size);
        // A 20 x 10 drawing at size 48 becomes 48 x 24 and starts 12 pixels down.
        const QSizeF fitted = natural.scaled(size, size, Qt::KeepAspectRatio);
        QPainter p(&out);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        svg.render(&p, QRectF((size - fitted.width()) / 2, (size - fitted.height()) / 2, fitted.width(),
                              fitted.height()));
    } else {
        QImageReader reader(file);
        // Asked before read(), so that the limit applies without decoding. A format that cannot
        // tell its size beforehand gives an invalid one and goes on to read().
        const QSize natural = reader.size();
        if (natural.isValid() && (natural.width() > 4096 || natural.height() > 4096))
            return QImage(); // no icon is that large; do not decode it
        QImage img = reader.read();
        if (img.isNull())
            return QImage();
        if (img.width() != size || img.height() != size)
            img = img.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPainter p(&out);
        // Integer division: an odd remainder leaves its extra pixel at the right or bottom, so a
        // height of 23 in 48 gets 12 rows above and 13 below.
        p.drawImage((size - img.width()) / 2, (size - img.height()) / 2, img);
    }
    return out.convertToFormat(QImage::Format_ARGB32);
}

QString themeName()
{
    return registry().themeName();
}

QStringList searchPaths()
{
    return registry().searchPaths();
}

void resetThemes()
{
    registry().reset();
}

void preloadThemes()
{
    // The theme is chosen here, where the GUI's own idea of it can be asked.
    const QString name = configuredThemeName();
    // The name is captured by value because the task can outlive this call.
    QThreadPool::globalInstance()->start([name] { registry().preload(name); });
}

} // namespace iconinternal
} // namespace platform
