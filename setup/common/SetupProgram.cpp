/*
 * Holds the process-wide program kind and derives the resource names and folders that differ
 * between the two programs. LoadSkinResources reads the stored kind, so SetSetupProgram has to run
 * before it, while the resource-name functions take the kind as an argument.
 */
#include "SetupProgram.h"

#include "SetupLogging.h"

#include "platform/duilib/UIManager.h"

#include <QDir>
#include <QFile>

#include <atomic>

namespace {

// Until a kind is set, the uninstaller's resources are used.
std::atomic<int> g_program{int(SetupProgram::Uninstaller)};

} // namespace

void SetSetupProgram(SetupProgram program)
{
    g_program = int(program);
}

SetupProgram CurrentSetupProgram()
{
    return SetupProgram(g_program.load());
}

QString SetupLanguageCode()
{
    return QStringLiteral("zh_CN");
}

QString SkinArchiveResource(SetupProgram program)
{
    return program == SetupProgram::Uninstaller ? QStringLiteral(":/setup/uninstaller/skin.zip")
                                                : QStringLiteral(":/setup/updater/skin.zip");
}

QString LangBundleResource(SetupProgram program)
{
    return program == SetupProgram::Uninstaller ? QStringLiteral(":/setup/uninstaller/lang.xml")
                                                : QStringLiteral(":/setup/updater/lang.xml");
}

void LoadSkinResources()
{
    using DuiLib::CPaintManagerUI;
    const SetupProgram program = CurrentSetupProgram();
    // Type and path are set before the archive is opened, so they stay set even when loading
    // fails.
    CPaintManagerUI::SetResourceType(DuiLib::UILIB_ZIPRESOURCE);
    CPaintManagerUI::SetResourcePath(
        QDir::currentPath()
        + (program == SetupProgram::Uninstaller ? QStringLiteral("/Res/skin_uninst/") : QStringLiteral("/Skin/")));
    QFile archive(SkinArchiveResource(program));
    if (!archive.open(QIODevice::ReadOnly)) {
        qCDebug(lcSetup, "no skin archive compiled in");
        return;
    }
    const QByteArray bytes = archive.readAll();
    // An empty archive counts as unreadable and is not passed to the toolkit.
    if (bytes.isEmpty() || !CPaintManagerUI::SetResourceZip(bytes))
        qCDebug(lcSetup, "the skin archive cannot be read");
}
