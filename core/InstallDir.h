#pragma once

// The install folder: what ships with the suite (the programs, resources)
// lies below it; what the programs write goes to the folders of
// platform/base/userfolders.h. It is the folder of the running executable unless
// the environment variable NORVO_INSTALL_DIR names another (tests, portable
// use).

#include <QString>

namespace norvo {

// The install folder, without a trailing separator (platform::installFolder()).
QString installDir();

} // namespace norvo
