#pragma once

// What the to-do card needs of the main window, which links this library and
// not the other way round. The main window installs itself when it is built
// (setTodoCardHost) and removes itself when it goes; without a host the
// requests do nothing.

class ITodoCardHost
{
public:
    virtual ~ITodoCardHost();
    // The skin dialog (the main task {3, 0, -1, -1}).
    virtual void openSkinDialog() = 0;
    // The main window on the second tab of its desktop-settings page, shown
    // and activated.
    virtual void openDesktopSettings() = 0;
    // The to-do cloud sync the user asked for without a login (the main task
    // {0, 3, -1, -1}): the login first, then a mode-2 sync unless one runs.
    virtual void requestTodoSync() = 0;
};

// The installed host, or null.
ITodoCardHost *todoCardHost();
// Installs the host (not owned); null removes it.
void setTodoCardHost(ITodoCardHost *host);
