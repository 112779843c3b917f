#pragma once
// Window texts, in the UTF-16 of the window APIs (components/core/text/wide_text.h
// converts them from and to the seam's UTF-8).

#include "components/core/text/wide_text.h"

#include <windows.h>

#include <string>
#include <string_view>

namespace components::win32 {

// The whole text of a window.
std::wstring WindowText(HWND hwnd);

}  // namespace components::win32
