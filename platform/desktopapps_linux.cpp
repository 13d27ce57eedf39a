/*
 * Asks the shared user-folder lookup for the templates folder and filters out unusable answers.
 */
#include "desktopapps.h"

#include "platform/base/userfolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace platform {

QString templatesFolder()
{
    const QString home = homeFolder();
    const QFileInfo fi(userFolder(UserFolder::Templates));
    // user-dirs.dirs switches a folder off by pointing it at the home folder.
    if (!fi.isDir() || QDir(fi.absoluteFilePath()) == QDir(home))
        return QString();
    return fi.absoluteFilePath();
}

} // namespace platform
