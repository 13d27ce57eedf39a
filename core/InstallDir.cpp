#include "InstallDir.h"

#include "platform/userfolders.h"

namespace norvo {

QString installDir()
{
    return platform::installFolder();
}

} // namespace norvo
