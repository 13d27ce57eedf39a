#pragma once

// The user's templates folder (the "新建" entries of a folder background).
// The applications for a file type ("打开方式") are in desktopentry.h.

#include "platform/base/desktopentry.h"

#include <QString>

namespace platform {

// The user's templates folder (XDG_TEMPLATES_DIR of user-dirs.dirs,
// default ~/Templates); empty when it is missing or is the home folder.
QString templatesFolder();

} // namespace platform
