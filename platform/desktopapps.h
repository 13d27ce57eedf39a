#pragma once

// The applications of the freedesktop desktop-entry database that declare
// a MIME type (the "打开方式" list of a file's menu) and the user's
// templates folder (the "新建" entries of a folder background). Reads
// files only, so it may run on any thread.

#include <QList>
#include <QString>
#include <QStringList>

namespace platform {

struct DesktopApplication
{
    QString entryPath; // full path of the .desktop file
    QString name;      // the localised Name (zh_CN, then zh, then plain)
    QString icon;      // its Icon value
};

// The shown applications whose MimeType list holds `mimeType` or one of its
// ancestors (text/plain covers text/x-csrc), each desktop-file id once
// (user entries shadow system ones), sorted by name; at most `limit`.
QList<DesktopApplication> applicationsForMimeType(const QString &mimeType, int limit = 32);

// The folders searched for entries, most important first; tests point
// XDG_DATA_HOME and XDG_DATA_DIRS at their own.
QStringList desktopApplicationFolders();

// The user's templates folder (XDG_TEMPLATES_DIR of user-dirs.dirs,
// default ~/Templates); empty when it is missing or is the home folder.
QString templatesFolder();

} // namespace platform
