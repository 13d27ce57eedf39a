/*
 * Decides which picture, colour and layout the desktop uses. Each question goes first to the
 * choice stored by setWallpaperChoice, then to the platform's desktop settings, and last to a
 * built-in fallback. The choice and the fallbacks sit in one State behind a mutex, because the
 * monitor thread asks for the paths from outside the GUI thread. Values are copied out under the
 * lock, and files are examined after it is released.
 */
#include "desktop/WallpaperSource.h"
#include "desktop/WallpaperSource_p.h"
#include "desktop/monitor/DesktopLog.h"

#include "platform/wallpapersource.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStringList>

namespace {

const char kDefaultPicture[] = ":/Img/res/wallpaper/default_wallpaper.jpg";

QStringList systemFolders()
{
    return {QStringLiteral("/usr/share/images/desktop-base"), QStringLiteral("/usr/share/backgrounds")};
}

// The mutex guards the other three members; hold it for every access to them.
struct State
{
    QMutex mutex;
    WallpaperChoice choice;
    QStringList folders = systemFolders();
    QString defaultPicture = QLatin1String(kDefaultPicture);
};

// Built on the first call; C++ makes that initialisation safe when two threads arrive together.
State &state()
{
    static State s;
    return s;
}

bool isFile(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// The first .jpg or .png file (by name) directly inside one of `folders`.
QString firstPictureIn(const QStringList &folders)
{
    // The order of the folders counts before the names: a later folder is searched only when the
    // earlier ones hold no match. Suffixes compare in lower case, so .JPG matches too.
    for (const QString &folder : folders) {
        const QFileInfoList entries =
            QDir(folder).entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo &entry : entries) {
            const QString suffix = entry.suffix().toLower();
            if (suffix == QLatin1String("jpg") || suffix == QLatin1String("png"))
                return QDir::toNativeSeparators(entry.absoluteFilePath());
        }
    }
    return QString();
}

// Tile and centre share the number 0 and differ in the tile flag alone. ColourOnly has no number
// of its own and gives 10, like Fill.
int styleNumber(platform::WallpaperLayout layout, int *tile)
{
    *tile = 0;
    switch (layout) {
    case platform::WallpaperLayout::Tile: *tile = 1; return 0;
    case platform::WallpaperLayout::Centre: return 0;
    case platform::WallpaperLayout::Stretch: return 2;
    case platform::WallpaperLayout::Fit: return 6;
    case platform::WallpaperLayout::Span: return 22;
    case platform::WallpaperLayout::Fill:
    case platform::WallpaperLayout::ColourOnly: break;
    }
    return 10;
}

} // namespace

void setWallpaperChoice(const WallpaperChoice &choice)
{
    QMutexLocker locker(&state().mutex);
    state().choice = choice;
}

WallpaperChoice wallpaperChoice()
{
    QMutexLocker locker(&state().mutex);
    return state().choice;
}

bool hasChosenWallpaper()
{
    return isFile(wallpaperChoice().picture);
}

QString wallpaperImagePath()
{
    // A chosen file that has disappeared is passed over here, and the desktop's own picture takes
    // its place.
    const QString chosen = wallpaperChoice().picture;
    if (isFile(chosen))
        return QDir::toNativeSeparators(chosen);
    const platform::DesktopWallpaper desktop = platform::wallpaperSource().desktopWallpaper();
    // With ColourOnly the desktop shows no picture, so a path it still reports is ignored and the
    // fallback folders are searched.
    if (desktop.layout != platform::WallpaperLayout::ColourOnly && isFile(desktop.imagePath))
        return QDir::toNativeSeparators(desktop.imagePath);
    QStringList folders;
    {
        // The inner block ends the lock before the folders are read, so slow disks do not hold up
        // other callers.
        QMutexLocker locker(&state().mutex);
        folders = state().folders;
    }
    return firstPictureIn(folders);
}

// Returns the default picture, by default one from the program's resources, or an empty string
// when it is no file.
QString transcodedWallpaperPath()
{
    QString picture;
    {
        QMutexLocker locker(&state().mutex);
        picture = state().defaultPicture;
    }
    return isFile(picture) ? picture : QString();
}

QColor desktopBackgroundColor()
{
    const QString chosen = wallpaperChoice().colour.trimmed();
    if (!chosen.isEmpty()) {
        const QColor colour(chosen);
        // Rebuilding the colour from its three parts drops the alpha: #80102030 becomes the opaque
        // 16, 32, 48.
        if (colour.isValid())
            return QColor(colour.red(), colour.green(), colour.blue());
        qCWarning(lcDesktop) << "the colour" << chosen << "of the settings is not a colour; using the desktop's";
    }
    const QColor desktop = platform::wallpaperSource().desktopWallpaper().colour;
    return desktop.isValid() ? QColor(desktop.red(), desktop.green(), desktop.blue()) : QColor(Qt::black);
}

WallpaperStyle currentWallpaperStyle()
{
    WallpaperStyle style;
    const QString chosen = wallpaperChoice().style.trimmed();
    bool known = false;
    // An empty or unknown name leaves known false, and the desktop's layout decides; only the
    // unknown name is logged.
    platform::WallpaperLayout layout = platform::wallpaperLayoutFromName(chosen, &known);
    if (!known) {
        if (!chosen.isEmpty())
            qCWarning(lcDesktop) << "the style" << chosen << "of the settings is not one; using the desktop's";
        const platform::DesktopWallpaper desktop = platform::wallpaperSource().desktopWallpaper();
        // An empty source overrides whatever layout came with it and gives Fill.
        layout = desktop.source.isEmpty() ? platform::WallpaperLayout::Fill : desktop.layout;
    }
    style.style = styleNumber(layout, &style.tile);
    style.background = desktopBackgroundColor();
    return style;
}

void setWallpaperFallbacksForTests(const QStringList &folders, const QString &defaultPicture)
{
    QMutexLocker locker(&state().mutex);
    state().folders = folders;
    state().defaultPicture = defaultPicture;
}

void restoreWallpaperFallbacksForTests()
{
    // Takes no lock itself: the called function locks the same mutex, which is not recursive, and
    // a second lock would hang.
    setWallpaperFallbacksForTests(systemFolders(), QString::fromLatin1(kDefaultPicture));
}
