#pragma once
// Texts between the layer's UTF-8 and the UTF-16 of the Windows APIs, for the
// core's Windows files and the Windows backend alike (wide_text_win32.cpp).

#include <string>
#include <string_view>

namespace components {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

}  // namespace components
