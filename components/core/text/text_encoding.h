#pragma once
// Conversions between the ANSI text values, the UTF-8 text the backends show
// and the UTF-16 of the list's text.

#include "components/core/text/ansi_string.h"

#include <string>
#include <string_view>

namespace components {

// The halves of a UTF-16 surrogate pair.
constexpr bool IsHighSurrogate(char32_t c) noexcept
{
    return c >= 0xD800 && c <= 0xDBFF;
}
constexpr bool IsLowSurrogate(char32_t c) noexcept
{
    return c >= 0xDC00 && c <= 0xDFFF;
}
constexpr bool IsSurrogate(char32_t c) noexcept
{
    return IsHighSurrogate(c) || IsLowSurrogate(c);
}

// Text that is valid UTF-8 is taken as it stands (the system's own code page on
// POSIX); any other bytes are read in the ANSI code page (Windows-1251 on POSIX).
std::string AnsiToUtf8(std::string_view ansi);
// The same text as a view: `ansi` itself where it is valid UTF-8, or else what
// it decodes to, kept in `decoded`.
std::string_view AnsiAsUtf8(std::string_view ansi, std::string& decoded);
AnsiString Utf8ToAnsi(std::string_view utf8);

bool IsValidUtf8(std::string_view text);

// The one codec between UTF-8 and the UTF-16 of the list's text: a byte that
// begins no valid UTF-8 sequence, and a lone surrogate, become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);
// A text value appended to `out` as UTF-16, read as AnsiToUtf8 reads it, in
// one pass where it is UTF-8.
void AppendAnsiAsUtf16(std::string_view ansi, std::u16string& out);

}  // namespace components
