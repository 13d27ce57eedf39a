/*
 * Holds a location as text and derives a local folder path from it on request. Lists are made and
 * deleted inside this code, so allocation and release stay paired even when a host and a library
 * use different heaps. An empty path is the single answer for a location that is not local and for
 * one that cannot be decoded.
 */
#include "itemidlist.h"

#include <new>

namespace platform {

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "%20" -> " "; a broken escape makes the whole text unusable.
bool percentDecode(const std::string &text, std::string *out)
{
    out->clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out->push_back(text[i]);
            continue;
        }
        // Both digits must exist: "%20" passes with i = 0 and size 3, while "%2" fails.
        if (i + 2 >= text.size())
            return false;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0)
            return false;
        out->push_back(char(high * 16 + low));
        i += 2;
    }
    return true;
}

} // namespace

ItemIdList::ItemIdList(const std::string &location)
    : m_location(location)
{}

ItemIdList *ItemIdList::create(const std::string &location)
{
    // Returns null instead of throwing when there is no memory for the object, so callers of
    // create and clone must check.
    return new (std::nothrow) ItemIdList(location);
}

ItemIdList *ItemIdList::clone(const ItemIdList *list)
{
    return list ? create(list->m_location) : nullptr;
}

void ItemIdList::free(ItemIdList *list)
{
    delete list;
}

std::string ItemIdList::fileSystemPath() const
{
    // A plain path is not decoded, so a folder really named "a%20b" keeps its name.
    if (!m_location.empty() && m_location[0] == '/')
        return m_location;
    static const std::string kFileScheme = "file://";
    if (m_location.compare(0, kFileScheme.size(), kFileScheme) != 0)
        return std::string();
    // "file:///path" or "file://localhost/path"; another host is no local folder.
    std::string rest = m_location.substr(kFileScheme.size());
    // What remains must start with '/', so "localhost/x" gives "/x", but "localhosts/x" leaves
    // "s/x" and is rejected.
    if (rest.compare(0, 9, "localhost") == 0)
        rest.erase(0, 9);
    if (rest.empty() || rest[0] != '/')
        return std::string();
    std::string path;
    // A decoded "%00" would end the path early in any call that takes a C string, so such a path
    // is refused.
    if (!percentDecode(rest, &path) || path.find('\0') != std::string::npos)
        return std::string();
    return path;
}

} // namespace platform
