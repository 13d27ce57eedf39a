#pragma once

// The main window's side of the to-do card's requests (ITodoCardHost): the
// skin dialog, the desktop-settings page, and the cloud sync the user asked
// for without a login. A child of the main window, installed as the card's
// host while it lives.

#include "todo/ITodoCardHost.h"

#include <QObject>

class MainWindow;

class MainWindowTodoHost : public QObject, public ITodoCardHost
{
    Q_OBJECT

public:
    explicit MainWindowTodoHost(MainWindow *window);
    ~MainWindowTodoHost() override;

    void openSkinDialog() override;
    void openDesktopSettings() override;
    void requestTodoSync() override;

private:
    MainWindow *m_window;
};
