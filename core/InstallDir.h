#pragma once

// The install folder: everything the suite keeps (config/, cache/, data/,
// apps/) lies below it. It is the folder of the running executable unless the
// environment variable NORVO_INSTALL_DIR names another (tests, packaging).

#include <QString>

namespace norvo {

// The install folder, without a trailing separator.
QString installDir();
// A path below the install folder: installPath("config/settings.ini").
QString installPath(const QString &relative);

} // namespace norvo
