#pragma once

// A menu as a host builds and shows it and a menu handler fills it: an
// ordered list of command items, separators and popups (sub-menus), each
// optionally with a bitmap. Items are addressed by position, the way the
// handler inserts them. Free of Qt.
//
// The host owns the menu and every popup inserted into it; bitmaps are
// copied into the items, so a menu stays whole when the handler library is
// unloaded.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// 32-bit pixels 0xAARRGGBB (premultiplied alpha), rows from the top.
struct MenuBitmap
{
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    bool isNull() const { return width <= 0 || height <= 0; }
};

class MenuModel
{
public:
    enum class Kind { Command, Separator, Popup };

    struct Item
    {
        Kind kind = Kind::Command;
        unsigned commandId = 0;           // Command items only
        std::string text;                 // UTF-8; empty for a separator
        std::unique_ptr<MenuModel> popup; // Popup items only
        MenuBitmap uncheckedBitmap;
        MenuBitmap checkedBitmap;
        bool enabled = true; // a disabled item is shown greyed
    };

    // Side of a menu bitmap, in pixels (the small-icon size).
    static constexpr int kSmallIconSize = 16;

    MenuModel() = default;
    MenuModel(const MenuModel &) = delete;
    MenuModel &operator=(const MenuModel &) = delete;

    // A new empty popup, or null when the host allows no more of them.
    std::unique_ptr<MenuModel> createPopupMenu();
    // Hosts that run out of menu resources refuse popups; tests use it too.
    void setPopupCreationAllowed(bool allowed) { m_popupsAllowed = allowed; }

    // Each insert puts the item before the one at `position`, or at the end
    // when `position` is past the last item. True on success.
    bool insertCommand(unsigned position, unsigned commandId, const std::string &text);
    bool insertSeparator(unsigned position);
    bool insertPopup(unsigned position, std::unique_ptr<MenuModel> popup, const std::string &text);
    // Sets the bitmaps of the item at `position`; false when there is none.
    bool setItemBitmaps(unsigned position, const MenuBitmap &unchecked, const MenuBitmap &checked);

    // Greys out or enables the item at `position`; false when there is none.
    bool setItemEnabled(unsigned position, bool enabled);
    // Removes the item at `position` (with its popup); false when there is none.
    bool remove(unsigned position);
    // The popup of the item at `position`, null for other items.
    MenuModel *popupAt(std::size_t position) { return m_items.at(position).popup.get(); }

    std::size_t count() const { return m_items.size(); }
    const Item &item(std::size_t position) const { return m_items.at(position); }

    // The menu as indented lines, one item a line: "separator",
    // "command 3 \"text\"" or "popup \"text\"" followed by its items, each
    // with " [bitmap WxH]" when it has one and " [disabled]" when greyed.
    std::string describe(int indent = 0) const;

private:
    bool insert(unsigned position, Item item);

    std::vector<Item> m_items;
    bool m_popupsAllowed = true;
};

} // namespace platform
