#include "ShellExtensionRegistration.h"

#include "core/InstallDir.h"
#include "platform/base/comserver.h"
#include "platform/base/registry.h"

#include <QDir>
#include <QVariant>

namespace {

const QString kHandlerKey = QStringLiteral("Directory\\Background\\shellex\\ContextMenuHandlers\\NorvoMenu");
const QString kClassId = QStringLiteral("{97D8132B-D360-47C9-94D3-FB1FF1E67856}");

} // namespace

bool isShellExtensionRegistered()
{
    const QVariant value = platform::Registry::value(platform::RegistryHive::ClassesRoot, kHandlerKey, QString());
    // Only a plain string counts: a list or a number is another value type.
    if (value.userType() != QMetaType::QString)
        return false;
    return value.toString().compare(kClassId, Qt::CaseInsensitive) == 0;
}

void setShellExtensionRegistered(bool on)
{
    const QString folder = norvo::installDir();
    const QString name = FindNewestShellExtensionDll(folder);
    if (name.isEmpty())
        return;
    platform::callServerRegistration(QDir(folder).absoluteFilePath(name), !on);
}
