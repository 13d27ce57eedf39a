/*
 * Posts an error text as a heap copy, which is freed here when posting fails.
 */
#include "UpdaterMessages.h"

bool PostErrorMessage(DuiLib::WindowHandle window, const QString &text)
{
    auto *copy = new QString(text);
    if (DuiLib::CWindowWnd::PostMessage(window, WM_SHOW_ERROR_AND_CLOSE, 0, DuiLib::LPARAM(copy)))
        return true;
    delete copy;
    return false;
}
