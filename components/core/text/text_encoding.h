#pragma once
// Conversions between the ANSI text values and the UTF-8 text the backends show.

#include "components/core/text/ansi_string.h"

#include <string>
#include <string_view>

namespace components {

// Text that is valid UTF-8 is taken as it stands (the system's own code page on
// POSIX); any other bytes are read in the ANSI code page (Windows-1251 on POSIX).
std::string AnsiToUtf8(std::string_view ansi);
// The same text as a view: `ansi` itself where it is valid UTF-8, or else what
// it decodes to, kept in `decoded`.
std::string_view AnsiAsUtf8(std::string_view ansi, std::string& decoded);
AnsiString Utf8ToAnsi(std::string_view utf8);

bool IsValidUtf8(std::string_view text);

}  // namespace components
