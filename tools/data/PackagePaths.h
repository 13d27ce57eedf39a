#pragma once

// Where the files of a tool package may go. A name comes from the server's
// update description or from a manifest, so it is outside input: it is used
// only when platform::pathInside accepts it (a plain relative path that
// resolves inside its folder through real folders only). Package files must
// moreover lie below <install>/apps/, the folder of the downloaded tool
// programs, so that a package can never replace the main program's files,
// its settings, caches or data.

#include <QString>

// The install-folder path of a package file named `name` (relative to the
// install folder `installDir`), or the empty text when it is refused or not
// below <installDir>/apps/.
QString packageTargetPath(const QString &installDir, const QString &name);
