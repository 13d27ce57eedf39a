#pragma once

// The desktop's items that are no files (the trash, the computer, the home
// folder, each with its "::{CLSID}" parsing name, platform/fileicons.h) and
// opening any desktop item the way the file manager would.

#include "core/QFileData.h"

#include <QList>

#include <functional>

// Appends the desktop's special items to `out` (each once by path), all
// marked special and as folders. False when `stopRequested` returned true
// before the walk was done.
bool listDesktopShellItems(QList<QFileData> &out, const std::function<bool()> &stopRequested);

// Opens an item: a special item opens its place; a folder is shown in the
// file manager; a shortcut opens the shortcut itself (a launcher starts its
// program), falling back to its target when that fails; a file opens with
// its default application (a program runs). False for a missing file or
// folder, or when nothing could be started; true also when the user declined
// to start an untrusted launcher (then nothing else is tried).
bool openFileData(const QFileData &item);
