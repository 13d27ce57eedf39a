#pragma once

// One shell menu object: what a file manager's context-menu handler is to
// its host. It fills a menu model with its entries (command ids from a first
// id on), names the canonical verb of each entry, and carries out the one
// chosen. The built-in verbs (ShellVerbMenu.h), the registered folder-menu
// extensions (ShellExtensionMenu.h) and tests' own objects implement it.
//
// An object is built on the thread that asks for it (the menu apartment for
// item menus) and carried out on the GUI thread; it keeps no thread's state.

#include "platform/com/menumodel.h"

#include <QList>
#include <QPoint>
#include <QString>

#include <cstdint>
#include <memory>

class QWidget;

// Query flags of a menu build.
namespace ShellMenuFlags {
constexpr std::uint32_t Explore = 0x4;         // the menu of a file manager window
constexpr std::uint32_t CanRename = 0x10;      // the caller renames in place
constexpr std::uint32_t ItemMenu = 0x80;       // a menu of selected items
constexpr std::uint32_t ExtendedVerbs = 0x100; // the menu was opened with Shift held
constexpr std::uint32_t ItemMenuFlags = 404;   // Explore | CanRename | ItemMenu | ExtendedVerbs
constexpr std::uint32_t BackgroundFlags = 132; // Explore | ItemMenu
} // namespace ShellMenuFlags

// An entry of the menu that the caller wants hidden: the entry whose command
// id is `id` and whose visible text starts with `text` (case-sensitive).
struct SysMenuExtraItem
{
    int id = 0;
    QString text;
};

// How a chosen command is carried out.
struct ShellInvokeInfo
{
    QWidget *owner = nullptr; // the caller's window
    QPoint point;             // where the menu was opened (physical pixels)
    QString directory;        // the working folder; empty for none
};

class ShellMenuObject
{
public:
    virtual ~ShellMenuObject() = default;

    // Inserts the entries into `menu` from `index` on with command ids
    // `firstId` + offset (never above `lastId`); returns one more than the
    // highest offset used, or -1 when the menu cannot be built.
    virtual int queryMenu(platform::MenuModel &menu, unsigned index, unsigned firstId, unsigned lastId,
                          std::uint32_t flags) = 0;
    // The canonical verb of the entry at `offset` ("open", "rename"...);
    // empty when it has none.
    virtual QString verbFor(unsigned offset) const = 0;
    // Carries out the entry at `offset`; false when it could not.
    virtual bool invoke(unsigned offset, const ShellInvokeInfo &info) = 0;
};

// A menu object with the entries to hide from it.
struct ShellMenuHandler
{
    std::unique_ptr<ShellMenuObject> object;
    QList<SysMenuExtraItem> hidden;
};
