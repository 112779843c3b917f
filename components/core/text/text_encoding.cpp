#include "components/core/text/text_encoding.h"

#include "components/core/text/ansi_decoding.h"

#include <cstddef>

namespace components {

namespace {

// Whether the kAsciiBlock bytes at p are ASCII: a test the compiler makes on
// the whole block at once, as most text is.
constexpr std::ptrdiff_t kAsciiBlock = 16;
bool AsciiBlock(const unsigned char* p) noexcept
{
    unsigned char any = 0;
    for (std::ptrdiff_t i = 0; i < kAsciiBlock; ++i)
        any |= p[i];
    return any < 0x80;
}

}  // namespace

bool IsValidUtf8(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        while (end - p >= kAsciiBlock && AsciiBlock(p))
            p += kAsciiBlock;
        if (p == end)
            break;
        unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int extra;
        char32_t min;
        char32_t code;
        if ((c & 0xE0) == 0xC0) {
            extra = 1, min = 0x80, code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, min = 0x800, code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, min = 0x10000, code = c & 0x07;
        } else {
            return false;
        }
        if (end - p <= extra)
            return false;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        p += extra + 1;
    }
    return true;
}

std::string AnsiToUtf8(std::string_view ansi)
{
    std::string decoded;
    const std::string_view utf8 = AnsiAsUtf8(ansi, decoded);
    if (utf8.data() != decoded.data())
        return std::string(utf8);
    return decoded;
}

std::string_view AnsiAsUtf8(std::string_view ansi, std::string& decoded)
{
    if (IsValidUtf8(ansi))
        return ansi;
    decoded = DecodeAnsiCodePage(ansi);
    return decoded;
}

AnsiString Utf8ToAnsi(std::string_view utf8)
{
    return AnsiString(utf8);
}

}  // namespace components
