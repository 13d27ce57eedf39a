#pragma once

// What the main window asks of the desktop host (the window that carries the
// partition cards on the desktop): instance() is the program's host,
// QDialogDesktopManager, unless a provider was installed (tests install a
// recording host); a provider that answers null leaves the host out of the
// main window's work (the quit then skips the host's steps).
//
// Every call is made on the GUI thread.

class QString;

class DesktopHost
{
public:
    virtual ~DesktopHost();

    // On: attaches the host to the desktop and starts it, unless it is
    // attached already. Off: stops and hides it.
    virtual void setManagerEnabled(bool on) = 0;
    // At quit: closes every card and the host.
    virtual void closeManager() = 0;
    // At quit: interrupts and waits for the host's worker threads.
    virtual void waitWorkerThreads() = 0;
    // Lays the cards out again after the screens changed.
    virtual void relayoutForScreens() = 0;
    // Opens the new-partition dialog with `folder` filled in; on
    // confirmation the partition is made.
    virtual void createCustomCard(const QString &folder) = 0;
    // A skin dialog opens: the automatic wallpaper skin is suspended, and a
    // running wallpaper analysis is discarded and marked to run again.
    virtual void suspendForSkinDialog() = 0;
    // The skin dialog closed: ends the suspension and follows the automatic
    // skin setting (`wasAuto`: it was on before the dialog; `skinChanged`:
    // the stored skin differs from the one before the dialog).
    virtual void updateWallpaperSkin(bool wasAuto, bool skinChanged) = 0;
    // Whether the partitions are pinned on top of all windows.
    virtual bool isPinnedTop() const = 0;

    using Provider = DesktopHost *(*)();
    // The provider's host when one is installed, else the program's host.
    static DesktopHost *instance();
    // Installs a provider (null restores the program's host).
    static void setProvider(Provider provider);
};
