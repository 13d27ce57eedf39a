#pragma once

// The folder-background menu as a file manager's own menu file holds it.
// Such files are read once by the file manager, while the extension's menu
// follows the suite's state (organiser on and the main program running, or
// not), so a file holds every entry that any state shows, in the order the
// menu shows them, each with the states it belongs to: formats that can ask
// at menu time ("--shows") show an entry only when the extension's menu
// would; the others show them all (each entry works in every state: the
// command hands it to the running program or starts the program).

#include <QString>

#include <vector>

namespace shellext {

struct HookMenuEntry
{
    unsigned offset;   // the handler's command offset
    QString text;      // as the menu shows it
    QString popup;     // the popup that holds it; empty at the top level
    bool inEveryState; // shown whatever the suite's state
};

// The entries of the extension's own menu, built for each state.
std::vector<HookMenuEntry> hookMenuEntries();

} // namespace shellext
