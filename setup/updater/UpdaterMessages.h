#pragma once

// The messages that the update engine posts to the updater window.
//
// | message                 | wParam                          | lParam                              |
// | WM_UPDATE_PROGRESS      | 1 installing, 0 verifying       | percent 0-100                       |
// | WM_ROLLBACK_PROGRESS    | 1-based index of the move undone| number of moves                     |
// | WM_SHOW_ERROR_AND_CLOSE | 0                               | QString * (new), owned by the window|
// | WM_SHOW_FINISHED_PAGE   | 0                               | 2 (ignored)                         |
// | WM_CLOSE_UPDATER        | 0                               | 0                                   |

#include "platform/duilib/UIDefines.h"

enum : DuiLib::UINT {
    WM_UPDATE_PROGRESS = DuiLib::WM_USER + 100,      // 1124
    WM_ROLLBACK_PROGRESS = DuiLib::WM_USER + 101,    // 1125
    WM_SHOW_ERROR_AND_CLOSE = DuiLib::WM_USER + 102, // 1126
    WM_SHOW_FINISHED_PAGE = DuiLib::WM_USER + 104,   // 1128
    WM_CLOSE_UPDATER = DuiLib::WM_USER + 106,        // 1130
};

#include "platform/duilib/UIWindow.h"

// Posts WM_SHOW_ERROR_AND_CLOSE with a copy of `text` to `window`, which
// shows it in an error box and then closes; false (and nothing left
// behind) when the window is gone.
bool PostErrorMessage(DuiLib::WindowHandle window, const QString &text);
