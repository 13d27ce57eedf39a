#pragma once

// Names of outside input (an update description, an archive's members, the
// install journal, a tool package's manifest) resolved inside one folder.
//
// A name is resolved part by part from the canonical path of the folder, as
// the system resolves it, and it is refused as soon as one part would take
// the path anywhere else: a ".." part, an absolute name, or a part that
// exists as a symbolic link (wherever it leads, also back inside) or, before
// the last part, as anything else than a folder. A part that does not exist
// yet ends the walk: what follows it is made anew as real folders below what
// was resolved. So the path of an accepted name names an entry inside the
// folder, reached through real folders only, and never a link.
//
// pathInside reads the file system as it stands; whoever may write the
// folder can still change it afterwards. FolderInside closes that gap for
// work on entries: it holds one folder inside the root open, reached part by
// part without following any link, and acts on entries relative to it.

#include <QString>

namespace platform {

// The name as text: "\" becomes "/", "." parts and doubled separators go.
// Empty when the name is refused by its text alone: empty, absolute (a
// leading "/" or "\", a drive letter "C:"), or with a ".." part.
QString plainRelativeName(const QString &name);

// The plain name when it resolves inside `folder` as above; empty when it is
// refused. A `folder` that does not exist yet counts from its nearest
// existing parent, resolved.
QString relativeNameInside(const QString &folder, const QString &name);

// The canonical path of `folder` followed by the plain name; empty when the
// name is refused.
QString pathInside(const QString &folder, const QString &name);

// One folder inside `root` (named by a plain relative name, empty for the
// root itself), opened part by part from the root (whose own path is the
// caller's and resolved as the system does); no part of the name may be a
// symbolic link. Entries are single names inside that folder;
// nothing acts through a link (a link entry is renamed or removed itself).
class FolderInside
{
public:
    enum class Open { Opened, Missing, Refused };

    FolderInside(const QString &root, const QString &folder);
    ~FolderInside();
    FolderInside(const FolderInside &) = delete;
    FolderInside &operator=(const FolderInside &) = delete;

    // Opened; Missing when a part does not exist; Refused when a part is a
    // link or no folder, or the name is not plain.
    Open state() const { return m_state; }

    bool exists(const QString &entry) const;
    // Renames the entry `from` over `to`, both in this folder.
    bool renameOver(const QString &from, const QString &to);
    // Removes the entry unless it is a folder; true when it is gone.
    bool removeFile(const QString &entry);
    // Removes the entry when it is an empty folder.
    bool removeEmptyFolder(const QString &entry);

private:
    int m_fd = -1;
    Open m_state = Open::Refused;
};

} // namespace platform
