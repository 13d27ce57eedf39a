#pragma once

// The main window's answers to the cards' requests (cards/CardMainWindow.h):
// the skin dialog through the main task queue, and the desktop page's
// partition settings. Installed while the window lives.

#include "cards/CardMainWindow.h"

class MainWindow;

class MainWindowCardRequests : public CardMainWindow
{
public:
    explicit MainWindowCardRequests(MainWindow *window);
    ~MainWindowCardRequests() override;

    void requestSkinDialog() override;
    // Clicks the navigation button 1, selects tab 1 of that page's tab
    // widget (when it has more than one tab), then shows and activates the
    // window.
    void showPartitionSettings() override;

private:
    MainWindow *m_window;
};
