#pragma once
// Texts between the seam's UTF-8 and the window APIs' UTF-16.

#include <windows.h>

#include <string>
#include <string_view>

namespace components::win32 {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// The whole text of a window.
std::wstring WindowText(HWND hwnd);

}  // namespace components::win32
