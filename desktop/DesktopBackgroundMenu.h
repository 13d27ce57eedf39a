#pragma once

// The menu of the bare desktop: the background entries of the desktop
// folder (paste, a new folder, the folder in the file manager), shown where
// the user right-clicked the desktop outside every card.

#include <QPoint>
#include <QString>

#include <functional>

class QWidget;

// The name for a new folder in `folder`: "新建文件夹", else the first free
// "新建文件夹 (n)" from n = 2.
QString newFolderName(const QString &folder);

// Shows the menu at `globalPos` (logical screen coordinates) and returns at
// once. "粘贴" runs `paste` and is disabled while the clipboard holds no
// local files.
void showDesktopBackgroundMenu(QWidget *parent, const QPoint &globalPos, const QString &folder,
                               std::function<void()> paste);
