#include "components/win32/win32_dpi.h"

#include "components/win32/win32_handles.h"

namespace components::win32 {

namespace {

using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
using GetSystemMetricsForDpiFunction = int(WINAPI*)(int, UINT);

// A function of user32, or null where this system lacks it.
template <class Function>
Function User32Function(const char* name)
{
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32 ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name))) : nullptr;
}

int ScreenDpi()
{
    return GetDeviceCaps(ScreenDC(), LOGPIXELSY);
}

}  // namespace

int WindowDpi(HWND hwnd)
{
    static const auto getDpiForWindow = User32Function<GetDpiForWindowFunction>("GetDpiForWindow");
    if (getDpiForWindow)
        if (const UINT dpi = getDpiForWindow(hwnd))
            return static_cast<int>(dpi);
    return ScreenDpi();
}

int SystemMetricForDpi(int index, int dpi)
{
    static const auto getSystemMetricsForDpi = User32Function<GetSystemMetricsForDpiFunction>("GetSystemMetricsForDpi");
    if (getSystemMetricsForDpi)
        return getSystemMetricsForDpi(index, static_cast<UINT>(dpi));
    // Without per-monitor densities the system's metrics are those of the screen's density.
    const int screen = ScreenDpi();
    const int metric = GetSystemMetrics(index);
    return screen == dpi ? metric : MulDiv(metric, dpi, screen);
}

}  // namespace components::win32
