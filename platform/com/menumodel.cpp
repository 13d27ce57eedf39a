/*
 * Keeps a menu as a tree: a vector of items in display order, where a popup item owns a further
 * menu. A popup is created detached, can be filled at any time, and joins the tree when
 * insertPopup takes it over. Positions are plain vector indexes, so each insertion or removal
 * shifts the items after it.
 */
#include "menumodel.h"

#include <new>

namespace platform {

std::unique_ptr<MenuModel> MenuModel::createPopupMenu()
{
    // The flag belongs to this menu alone; a popup created here starts with creation allowed,
    // whatever is set on its parent later.
    if (!m_popupsAllowed)
        return nullptr;
    return std::unique_ptr<MenuModel>(new (std::nothrow) MenuModel);
}

bool MenuModel::insert(unsigned position, Item item)
{
    // With 3 items, position 7 becomes 3, the end. The caller is not told the real index, so
    // setItemBitmaps with 7 would then return false.
    const std::size_t at = position < m_items.size() ? position : m_items.size();
    m_items.insert(m_items.begin() + std::ptrdiff_t(at), std::move(item));
    return true;
}

bool MenuModel::insertCommand(unsigned position, unsigned commandId, const std::string &text)
{
    Item item;
    item.kind = Kind::Command;
    item.commandId = commandId;
    item.text = text;
    return insert(position, std::move(item));
}

bool MenuModel::insertSeparator(unsigned position)
{
    Item item;
    item.kind = Kind::Separator;
    return insert(position, std::move(item));
}

bool MenuModel::insertPopup(unsigned position, std::unique_ptr<MenuModel> popup, const std::string &text)
{
    // A null result from createPopupMenu can be passed straight in; it is refused and the menu
    // stays unchanged.
    if (!popup)
        return false;
    Item item;
    item.kind = Kind::Popup;
    item.text = text;
    item.popup = std::move(popup);
    return insert(position, std::move(item));
}

bool MenuModel::setItemBitmaps(unsigned position, const MenuBitmap &unchecked, const MenuBitmap &checked)
{
    // Unlike insertion, changing an item does not clamp the position, so a stale index past the
    // end alters nothing.
    if (position >= m_items.size())
        return false;
    m_items[position].uncheckedBitmap = unchecked;
    m_items[position].checkedBitmap = checked;
    return true;
}

bool MenuModel::setItemEnabled(unsigned position, bool enabled)
{
    if (position >= m_items.size())
        return false;
    m_items[position].enabled = enabled;
    return true;
}

bool MenuModel::remove(unsigned position)
{
    if (position >= m_items.size())
        return false;
    // Erasing destroys the item's popup and everything below it, so pointers obtained from popupAt
    // for that item become invalid.
    m_items.erase(m_items.begin() + std::ptrdiff_t(position));
    return true;
}

std::string MenuModel::describe(int indent) const
{
    std::string out;
    for (const Item &item : m_items) {
        out.append(std::size_t(indent) * 2, ' ');
        switch (item.kind) {
        case Kind::Separator: out += "separator"; break;
        case Kind::Command: out += "command " + std::to_string(item.commandId) + " \"" + item.text + "\""; break;
        case Kind::Popup: out += "popup \"" + item.text + "\""; break;
        }
        // Only the unchecked bitmap is reported; an item with just a checked one shows no bitmap
        // mark.
        if (!item.uncheckedBitmap.isNull())
            out += " [bitmap " + std::to_string(item.uncheckedBitmap.width) + "x"
                   + std::to_string(item.uncheckedBitmap.height) + "]";
        if (!item.enabled)
            out += " [disabled]";
        out += '\n';
        // The popup's lines follow its own finished line, one level deeper: indent 0 gives its
        // items two leading spaces, the next level four. An empty popup adds nothing.
        if (item.popup)
            out += item.popup->describe(indent + 1);
    }
    return out;
}

} // namespace platform
