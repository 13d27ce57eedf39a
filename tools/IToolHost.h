#pragma once

// What the tools need of the main window, which links this library and not
// the other way round. The main window installs itself as the host when it
// is built (setToolHost) and removes itself when it goes; without a host the
// tools run without a main window: built-in tool dialogs have no parent and
// the requests below do nothing.

class QWidget;

class IToolHost
{
public:
    virtual ~IToolHost();
    // The parent of the built-in tool dialogs; may be null.
    virtual QWidget *mainWindow() = 0;
    // Shows the main window normally, raises and activates it.
    virtual void showAndActivate() = 0;
    // The update check the user asked for, with its progress dialog (the
    // main task {1, 0, -1, -1}).
    virtual void requestUpdateCheck() = 0;
    // Downloads and runs the .NET Framework 4 installer with its progress
    // dialog; does nothing while one download runs.
    virtual void startDotnetDownload() = 0;
};

// The installed host, or null.
IToolHost *toolHost();
// Installs the host (not owned); null removes it.
void setToolHost(IToolHost *host);
