/*
 * Turns icons into PNG files in one cache folder and removes them again. A file item's path comes
 * from cachedIconPathFor, then saveIconPng writes there; folders share a single PNG, which
 * folderIconPixmap loads, or draws and stores. iconCacheDir creates the folder on each call, so
 * paths built from it can be written to at once. removeCachedIcon checks where a path leads before
 * it deletes.
 */
#include "FrequentIconCache.h"

#include "core/AtomicFile.h"
#include "core/Crypto.h"
#include "core/Encoding.h"
#include "core/ImageHelpers.h"
#include "core/QSettingManager.h"
#include "core/SystemUtils.h"
#include "platform/base/desktopentry.h"
#include "platform/fileentry.h"
#include "platform/fileicons.h"

#include <QBuffer>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace {

const QString kFolderIconName = QStringLiteral("folder.png");
constexpr int kIconSize = 48;

// Launchers name themselves, in the user's language.
QString launcherName(const QString &file)
{
    return platform::DesktopEntry::fromFile(file).name();
}

} // namespace

QString frequentDisplayName(const QFileInfo &file)
{
    if (platform::isLauncherName(file.fileName()) && !file.isDir()) {
        const QString name = launcherName(file.filePath());
        return name.isEmpty() ? file.completeBaseName() : name;
    }
    if (file.isDir())
        return file.fileName();
    return file.baseName();
}

double cursorScreenRatio()
{
    const QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? std::max(1.0, screen->devicePixelRatio()) : 1.0;
}

QString iconCacheDir()
{
    const QString dir =
        QDir(QSettingManager::appSubDir(3)).filePath(QStringLiteral("QuickIcon")) + QLatin1Char('/');
    makeDirectoryTree(dir);
    return dir;
}

QString folderIconCachePath()
{
    return QDir::toNativeSeparators(iconCacheDir() + kFolderIconName);
}

QString cachedIconPathFor(const QString &itemPath)
{
    // The caller must keep the result: with the random key, a second call for the same file gives
    // another path.
    QString key = fileMd5Hex(itemPath);
    if (key.isEmpty())
        key = randomCode(32).toLower();
    return QDir::toNativeSeparators(iconCacheDir() + key + QStringLiteral(".png"));
}

bool saveIconPng(const QPixmap &icon, const QString &path)
{
    if (icon.isNull() || !makeDirectories(path))
        return false;
    // Encoded in memory first, so a failed encoding leaves a PNG already at the path untouched.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!icon.save(&buffer, "PNG"))
        return false;
    return writeFileAtomically(path, bytes);
}

QPixmap folderIconPixmap()
{
    const QString cached = folderIconCachePath();
    QPixmap icon;
    // A damaged folder.png fails to load and is drawn anew and overwritten below.
    if (QFileInfo::exists(cached) && icon.load(cached) && !icon.isNull())
        return icon;
    const double ratio = cursorScreenRatio();
    // At a ratio of 1.5 this is 72 pixels; setDevicePixelRatio below makes them show as 48.
    const int size = std::max(16, int(std::lround(kIconSize * ratio)));
    icon = QPixmap::fromImage(platform::stockIcon(platform::StockIcon::Folder, size));
    if (icon.isNull())
        icon = fileIconPixmap(QDir::rootPath(), kIconSize, ratio);
    else
        icon.setDevicePixelRatio(ratio);
    saveIconPng(icon, cached);
    return icon;
}

bool removeCachedIcon(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo file(path);
    if (file.fileName().compare(kFolderIconName, Qt::CaseInsensitive) == 0)
        return false;
    // "iconpath" comes from a file the user can edit: only our own cache
    // files are ever deleted.
    const QString cacheDir = QFileInfo(iconCacheDir()).canonicalFilePath();
    // Both folders are compared in canonical form, with links and ".." resolved; a cache folder
    // that cannot be resolved gives an empty string, which must not match.
    if (!file.exists() || file.isDir() || cacheDir.isEmpty()
        || QFileInfo(file.absolutePath()).canonicalFilePath() != cacheDir)
        return false;
    return QFile::remove(file.absoluteFilePath());
}
