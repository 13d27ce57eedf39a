#pragma once

// A shell location as a file manager hands it to a menu handler: a local
// folder ("/home/ann/Files") or another place it can show ("trash:///",
// "sftp://host/dir"). Created, copied and freed only through these calls, so
// that a host and a library agree on who owns what. Free of Qt.

#include <string>

namespace platform {

class ItemIdList
{
public:
    // A new list for `location` (UTF-8: an absolute path or a URL); freed
    // with free().
    static ItemIdList *create(const std::string &location);
    static ItemIdList *clone(const ItemIdList *list); // null for null
    static void free(ItemIdList *list);               // accepts null

    const std::string &location() const { return m_location; }
    // The local folder path of the location: an absolute path as it is, a
    // "file://" URL decoded; empty for any other place.
    std::string fileSystemPath() const;

private:
    explicit ItemIdList(const std::string &location);

    std::string m_location;
};

} // namespace platform
