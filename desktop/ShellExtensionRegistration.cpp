/*
 * Answers and changes the registration through the platform layer; callServerRegistration takes
 * true for unregistering, hence the negated switch, and an empty library name ends the call.
 */
#include "ShellExtensionRegistration.h"

#include "core/InstallDir.h"
#include "platform/base/comserver.h"

#include <QDir>

bool isShellExtensionRegistered()
{
    return platform::IsShellExtensionRegistered();
}

void setShellExtensionRegistered(bool on)
{
    const QString folder = norvo::installDir();
    const QString name = FindNewestShellExtensionDll(folder);
    if (name.isEmpty())
        return;
    platform::callServerRegistration(QDir(folder).absoluteFilePath(name), !on);
}
