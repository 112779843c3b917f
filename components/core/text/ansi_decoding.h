#pragma once
// Decoding of 8-bit text that is not UTF-8; one implementation per system.

#include <string>
#include <string_view>

namespace components {

// Windows reads the bytes in the system's ANSI code page; POSIX systems, whose
// own text is UTF-8, read them as Windows-1251.
std::string DecodeAnsiCodePage(std::string_view bytes);

}  // namespace components
