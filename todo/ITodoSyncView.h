#pragma once

// What the to-do card shows of its save-and-sync flow (QTodoCardSyncFlow):
// the loading page or the main page, the spinning sync button of its title
// bar, a result toast, and the main window's login-then-sync request.

#include <QString>

class ITodoSyncView
{
public:
    virtual ~ITodoSyncView() = default;

    virtual void showLoadingPage() = 0;
    virtual void showMainPage() = 0;
    virtual void setSyncSpinning(bool on) = 0;
    virtual void showSyncToast(const QString &text) = 0;
    // Nobody is logged in and the user pressed the sync button.
    virtual void requestLoginForSync() = 0;
};
