#pragma once

// Where the files of a tool package may go. A name comes from the server's
// update description or from a manifest, so it is outside input: it is used
// only when it is a plain relative path that stays inside its folder.
//
// A name is refused when it is empty, absolute ("/x", "\x", "C:\x",
// "\\host\x"), has a ".." component, or resolves (through symbolic links that
// already exist on the way) outside the folder. Package files must moreover
// lie below <install>/apps/, the folder of the downloaded tool programs, so
// that a package can never replace the main program's files, its settings,
// caches or data.

#include <QString>

// The name with slashes for separators, without "." components and doubled
// separators; the empty text when the name is refused as above (the folder
// plays no part in this check).
QString cleanRelativeName(const QString &name);

// The absolute path of `name` below the folder `root`, or the empty text when
// the name is refused or the path would resolve outside `root`.
QString pathInside(const QString &root, const QString &name);

// The install-folder path of a package file named `name` (relative to the
// install folder `installDir`), or the empty text when it is refused or not
// below <installDir>/apps/.
QString packageTargetPath(const QString &installDir, const QString &name);

// The path with every existing part resolved through symbolic links (the
// missing rest appended as it is), cleaned; for comparisons of paths that
// may not exist yet.
QString canonicalPathOf(const QString &path);
