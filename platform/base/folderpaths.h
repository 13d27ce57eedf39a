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
// The check reads the file system as it stands; whoever may write the
// folder can still change it afterwards, so callers act on the entry itself
// (rename, unlink, create) and never through what it may become.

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

} // namespace platform
