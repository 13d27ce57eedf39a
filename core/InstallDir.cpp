/*
 * Hands on the install folder found by the platform layer.
 */
#include "InstallDir.h"

#include "platform/base/userfolders.h"

namespace norvo {

QString installDir()
{
    return platform::installFolder();
}

} // namespace norvo
