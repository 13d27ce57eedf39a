#pragma once

// The DPI rule of the setup windows: the main monitor's DPI, taken in the
// buckets 96, 120, 144 and 192.

namespace DuiLib {
class WindowImplBase;
}

// d <= 96 gives 96, <= 120 gives 120, <= 144 gives 144, anything larger 192.
int DpiBucket(int dpi);
// The logical DPI of the primary screen (96 without a screen).
int GetMainMonitorDPI();
// Sets the window's paint manager to the bucket of `dpi`.
void SetWindowDpi(DuiLib::WindowImplBase *window, int dpi);
