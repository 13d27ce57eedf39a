#pragma once

// The building blocks every shell menu of the program goes through,
// whichever thread built it: hiding listed entries, adding "打开路径" (open
// the item's location, command id 1), the canonical verb of a command,
// showing a built menu modally, carrying out the chosen command (never
// "rename", which the cards do in place), opening an item's location, and
// the common log line. Showing and carrying out run on the GUI thread.
//
// A menu is shown as the widget library's popup menu at the point (given in
// physical screen pixels) and its nested event loop runs until it closes;
// tests replace the showing with a tracker that picks an entry.

#include "ShellMenuObject.h"

#include <QString>

#include <functional>

namespace ShellMenuPrimitives {

// The id of "打开路径" and the first command id when it is in the menu.
constexpr unsigned kOpenPathId = 1;
constexpr unsigned kFirstIdWithOpenPath = 100;
constexpr unsigned kLastCommandId = 0x7FFF;

// Answers true for a lower-case verb the caller carries out itself.
using VerbInterceptor = std::function<bool(const QString &verb)>;
// Shows `menu` at `physicalPoint` and returns the chosen command id, 0 when
// the menu was dismissed.
using MenuTracker =
    std::function<unsigned(const platform::MenuModel &menu, QWidget *owner, const QPoint &physicalPoint)>;

// An empty tracker restores the popup menu.
void setMenuTrackerForTests(MenuTracker tracker);
unsigned showMenu(const platform::MenuModel &menu, QWidget *owner, const QPoint &physicalPoint);

// Removes the top-level and sub-menu commands that a listed entry names.
void hideListedEntries(const ShellMenuHandler &handler, platform::MenuModel &menu);
// Inserts "打开路径" right after the first top-level entry whose verb is
// "open", or first when there is none.
void insertOpenPathEntry(const ShellMenuHandler &handler, platform::MenuModel &menu);
// The handler's verb of a command offset; empty for none.
QString verbForCommand(const ShellMenuHandler &handler, unsigned offset);
// Opens a folder, or a file's folder with the file selected; nothing for a
// path that does not exist.
void openPathLocation(const QString &path);

// Builds the menu (QueryContextMenu from the first id: 100 with an open
// path, else 1) and runs trackAndInvoke on it. Results: -2 nothing shown,
// -1 dismissed, 1 "打开路径" done, otherwise the chosen command id.
int trackMenu(ShellMenuHandler &handler, QWidget *owner, const QPoint &point, std::uint32_t flags,
              const QString &workingFolder, const QString &openPath, QString *verbOut,
              const VerbInterceptor &interceptor);
// The same on a built menu whose commands start at `firstId`.
int trackAndInvoke(ShellMenuHandler &handler, platform::MenuModel &menu, unsigned firstId, QWidget *owner,
                   const QPoint &point, const QString &workingFolder, const QString &openPath, QString *verbOut,
                   const VerbInterceptor &interceptor);

} // namespace ShellMenuPrimitives
