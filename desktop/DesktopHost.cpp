/*
 * Passes the main window's requests on to the desktop manager through a stateless adapter. The
 * manager is fetched anew for each call, while instance() decides whether callers get this adapter
 * or the host of an installed provider.
 */
#include "DesktopHost.h"

#include "desktop/QDialogDesktopManager.h"

#include <QString>

namespace {

// The program's host window, QDialogDesktopManager::instance(), as the main
// window sees it.
class DesktopManagerHost final : public DesktopHost
{
public:
    void setManagerEnabled(bool on) override { QDialogDesktopManager::instance()->setManagerEnabled(on); }
    void closeManager() override { QDialogDesktopManager::instance()->closeManager(); }
    void waitWorkerThreads() override { QDialogDesktopManager::instance()->waitWorkerThreads(); }
    void relayoutForScreens() override { QDialogDesktopManager::instance()->relayoutForScreens(); }
    void createCustomCard(const QString &folder) override
    {
        // No anchor card is passed, as the request does not come from a card.
        QDialogDesktopManager::instance()->createCustomCard(nullptr, folder);
    }
    void suspendForSkinDialog() override { QDialogDesktopManager::instance()->suppressWallpaperSkin(); }
    void updateWallpaperSkin(bool wasAuto, bool skinChanged) override
    {
        QDialogDesktopManager::instance()->updateWallpaperSkin(wasAuto, skinChanged);
    }
    bool isPinnedTop() const override { return QDialogDesktopManager::instance()->isPinnedTop(); }
    void setPinnedTop(bool on) override { QDialogDesktopManager::instance()->setPinnedTop(on); }
    // Raised as the manager's signal, so whatever is connected to it does the showing.
    void showTodoDialog(int page) override { emit QDialogDesktopManager::instance()->sigShowTodoDialog(page); }
};

DesktopHost::Provider g_provider = nullptr;

} // namespace

DesktopHost::~DesktopHost() = default;

DesktopHost *DesktopHost::instance()
{
    // A provider's null is returned as it is, without falling back to the adapter, so callers must
    // check for it.
    if (g_provider)
        return g_provider();
    // Built on first use without a provider, then kept until the program ends; callers must not
    // delete it.
    static DesktopManagerHost host;
    return &host;
}

void DesktopHost::setProvider(Provider provider)
{
    g_provider = provider;
}
