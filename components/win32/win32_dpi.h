#pragma once
// Densities and the system's measures at them. The per-monitor functions came
// with Windows 10 (1607); they are looked up in user32 at run time, and on an
// older system the screen's one density, which every window shares, stands in.

#include <windows.h>

namespace components::win32 {

// The pixels per inch the window is drawn at.
int WindowDpi(HWND hwnd);

// GetSystemMetrics as it would answer at that density.
int SystemMetricForDpi(int index, int dpi);

}  // namespace components::win32
