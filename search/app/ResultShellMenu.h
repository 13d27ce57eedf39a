#pragma once

// The file manager's context menu of result files, shown through the
// context-menu host shared with the organiser. The call blocks the GUI
// thread until the menu was built (at most the time limit) and run.
//
// Result: -2 when no menu could be shown (host busy or stopping, a recent
// time-out, files in several folders, a failed build); otherwise the menu
// ran and *verbOut holds the chosen command's verb in lower case (empty when
// dismissed). The host carries out the command itself, except "rename",
// which it leaves to the caller.
//
// Tests install a handler of their own (recording, or answering -2).

#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace searchapp {

struct ShellMenuRequest
{
    QStringList paths;       // existing paths, all in one folder
    QPointer<QWidget> owner; // the window the menu belongs to
    QPoint physicalPos;      // in physical screen pixels
    quint32 flags = 0;
    QString openPath; // the path the menu's "open path" entry shows
    int timeoutMs = 15000;
};

using ShellMenuHandler = std::function<int(const ShellMenuRequest &request, QString *verbOut)>;

// Empty restores the host's own menu.
void setShellMenuHandler(ShellMenuHandler handler);
int execShellMenu(const ShellMenuRequest &request, QString *verbOut);

} // namespace searchapp
