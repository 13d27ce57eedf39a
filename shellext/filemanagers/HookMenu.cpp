/*
 * Builds the extension's own menu once for each of two suite states and merges the results into
 * one flat list. Taking the entries from insertFolderMenu() keeps the hooks in step with that
 * menu. Entries are matched between the states by offset, so an offset must mean the same command
 * in both.
 */
#include "HookMenu.h"

#include "FolderMenu.h"

#include "platform/com/menumodel.h"

#include <algorithm>

using namespace platform;

namespace shellext {

namespace {

// Walks the menu depth first, so the list keeps the order on screen. An entry gets the title of
// its innermost popup; items of other kinds are dropped. The `false` is a placeholder until both
// states are known.
void collect(const MenuModel &menu, const QString &popup, std::vector<HookMenuEntry> *entries)
{
    for (std::size_t i = 0; i < menu.count(); ++i) {
        const MenuModel::Item &item = menu.item(i);
        if (item.kind == MenuModel::Kind::Popup && item.popup)
            collect(*item.popup, QString::fromStdString(item.text), entries);
        else if (item.kind == MenuModel::Kind::Command)
            entries->push_back({item.commandId, QString::fromStdString(item.text), popup, false});
    }
}

} // namespace

std::vector<HookMenuEntry> hookMenuEntries()
{
    // Built with the first command id 0, so that ids are the offsets.
    FolderMenuState running;
    running.organiserEnabled = true;
    running.mainProgramRunning = true;
    const FolderMenuState stopped; // the organiser on, the program not running
    std::vector<std::vector<HookMenuEntry>> perState;
    for (const FolderMenuState &state : {running, stopped}) {
        MenuModel menu;
        insertFolderMenu(&menu, 0, 0, 0, state);
        std::vector<HookMenuEntry> entries;
        collect(menu, QString(), &entries);
        perState.push_back(entries);
    }
    // The first state's order, then what only the second one has, each
    // placed after the entry that precedes it there.
    std::vector<HookMenuEntry> merged = perState[0];
    const auto contains = [](const std::vector<HookMenuEntry> &list, unsigned offset) {
        return std::any_of(list.begin(), list.end(),
                           [offset](const HookMenuEntry &e) { return e.offset == offset; });
    };
    const std::vector<HookMenuEntry> &second = perState[1];
    // With offsets 1, 2, 4 in the first state and 1, 3, 4 in the second, 3 goes after 1, giving 1,
    // 3, 2, 4. The predecessor is already in the merged list, since this loop has passed it.
    for (std::size_t i = 0; i < second.size(); ++i) {
        if (contains(merged, second[i].offset))
            continue;
        auto at = merged.begin();
        if (i > 0) {
            const unsigned before = second[i - 1].offset;
            at = std::find_if(merged.begin(), merged.end(),
                              [before](const HookMenuEntry &e) { return e.offset == before; });
            at = at == merged.end() ? merged.end() : at + 1;
        }
        merged.insert(at, second[i]);
    }
    for (HookMenuEntry &entry : merged)
        entry.inEveryState = contains(perState[0], entry.offset) && contains(perState[1], entry.offset);
    return merged;
}

} // namespace shellext
