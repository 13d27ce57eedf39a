#pragma once

// The messages that the uninstall worker posts to the uninstaller window.
//   WM_UNINSTALL_PROGRESS  wParam: the progress, a whole percentage 0-100
//   WM_UNINSTALL_DONE      everything is done: the finished page

#include "platform/duilib/UIDefines.h"

enum : DuiLib::UINT {
    WM_UNINSTALL_PROGRESS = DuiLib::WM_USER + 100, // 1124
    WM_UNINSTALL_DONE = DuiLib::WM_USER + 102,     // 1126
};
