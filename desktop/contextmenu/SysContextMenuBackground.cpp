// The folder background menu: built and shown on the calling thread.
#include "ContextMenuLog.h"
#include "ShellExtensionMenu.h"
#include "ShellVerbMenu.h"
#include "SysContextMenu.h"

#include <QDir>
#include <QFileInfo>

#include <mutex>

namespace {

// Guards the builder below; readers copy it under the lock.
std::mutex g_backgroundSeamMutex;
SysContextMenu::BackgroundMenuBuilder g_backgroundSeam;

} // namespace

std::unique_ptr<ShellMenuObject> SysContextMenu::defaultBackgroundMenu(const QString &folder)
{
    auto menu = std::make_unique<CompositeShellMenu>();
    // The folder's own verbs go in first and do not depend on the extensions: with none
    // registered, the menu holds just these.
    menu->add(std::make_unique<ShellBackgroundVerbs>(folder));
    for (std::unique_ptr<ShellMenuObject> &extension : ShellExtensionMenu::openRegistered(folder))
        menu->add(std::move(extension));
    return menu;
}

void SysContextMenu::setBackgroundMenuBuilderForTests(BackgroundMenuBuilder builder)
{
    std::lock_guard<std::mutex> lock(g_backgroundSeamMutex);
    g_backgroundSeam = std::move(builder);
}

int SysContextMenu::execBackgroundMenu(QWidget *owner, const QPoint &point, const QString &folder,
                                       const VerbInterceptor &interceptor)
{
    if (!owner || folder.isEmpty())
        return -2;
    // A back-off raised by a hanging item menu blocks this menu too, since it is built on the
    // calling thread, where no time limit applies.
    if (backOffBlocks())
        return -2;
    const QString native = QDir::toNativeSeparators(folder);
    if (!QFileInfo(native).isDir())
        return -2;
    BackgroundMenuBuilder builder;
    {
        // Copied under the lock and called outside it, so that a slow build does not hold the
        // mutex.
        std::lock_guard<std::mutex> lock(g_backgroundSeamMutex);
        builder = g_backgroundSeam;
    }
    ShellMenuHandler handler;
    handler.object = builder ? builder(native) : defaultBackgroundMenu(native);
    int result = ShellMenuPrimitives::trackMenu(handler, owner, point, ShellMenuFlags::BackgroundFlags, native,
                                                native, nullptr, interceptor);
    if (result == -2) {
        // The folder's own verbs without the extensions, as the shell's
        // default background menu.
        ShellMenuHandler fallback;
        // Built directly, bypassing both the test builder and the extensions, so whatever kept the
        // full menu from showing in those cannot do so again.
        fallback.object = std::make_unique<ShellBackgroundVerbs>(native);
        result = ShellMenuPrimitives::trackMenu(fallback, owner, point, ShellMenuFlags::BackgroundFlags, native,
                                                native, nullptr, interceptor);
    }
    // Every result but -2 means that a menu was handled, so a dismissal (-1) ends the back-off as
    // well as a chosen command does.
    if (result != -2)
        clearBackOff();
    return result;
}
