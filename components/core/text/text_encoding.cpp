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

// The code point of the UTF-8 sequence at p, and its length; 0 where no valid
// one begins there.
int DecodeUtf8(const unsigned char* p, const unsigned char* end, char32_t& code) noexcept
{
    const unsigned char c = *p;
    if (c < 0x80) {
        code = c;
        return 1;
    }
    int extra;
    char32_t min;
    if ((c & 0xE0) == 0xC0) {
        extra = 1, min = 0x80, code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2, min = 0x800, code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3, min = 0x10000, code = c & 0x07;
    } else {
        return 0;
    }
    if (end - p <= extra)
        return 0;
    for (int i = 1; i <= extra; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (p[i] & 0x3F);
    }
    if (code < min || code > 0x10FFFF || IsSurrogate(code))
        return 0;
    return extra + 1;
}

// UTF-8 appended to `out` as UTF-16. Strict, it stops at the first byte that
// begins no valid sequence and says so, with `out` as it was; otherwise that
// byte becomes U+FFFD.
template <bool kStrict>
bool AppendUtf16(std::string_view utf8, std::u16string& out)
{
    const std::size_t before = out.size();
    // UTF-16 has no more units than UTF-8 has bytes.
    out.resize(before + utf8.size());
    char16_t* to = out.data() + before;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    while (p < end) {
        while (end - p >= kAsciiBlock && AsciiBlock(p)) {
            for (std::ptrdiff_t i = 0; i < kAsciiBlock; ++i)
                to[i] = p[i];
            p += kAsciiBlock;
            to += kAsciiBlock;
        }
        if (p == end)
            break;
        // The ASCII end of a line, short of a block, is taken byte by byte.
        if (*p < 0x80) {
            *to++ = *p++;
            continue;
        }
        // Most letters beyond ASCII take two bytes (Cyrillic among them).
        if (*p >= 0xC2 && *p < 0xE0 && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
            *to++ = static_cast<char16_t>(((*p & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
            continue;
        }
        char32_t code = 0;
        const int length = DecodeUtf8(p, end, code);
        if (length == 0) {
            if constexpr (kStrict) {
                out.resize(before);
                return false;
            }
            *to++ = u'\uFFFD';
            ++p;
        } else if (code >= 0x10000) {
            code -= 0x10000;
            *to++ = static_cast<char16_t>(0xD800 + (code >> 10));
            *to++ = static_cast<char16_t>(0xDC00 + (code & 0x3FF));
            p += length;
        } else {
            *to++ = static_cast<char16_t>(code);
            p += length;
        }
    }
    out.resize(static_cast<std::size_t>(to - out.data()));
    return true;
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
        if (*p < 0x80) {
            ++p;
            continue;
        }
        char32_t code = 0;
        const int length = DecodeUtf8(p, end, code);
        if (length == 0)
            return false;
        p += length;
    }
    return true;
}

std::u16string Utf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    AppendUtf16<false>(utf8, out);
    return out;
}

std::string Utf16ToUtf8(std::u16string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        if (IsHighSurrogate(c) && i + 1 < s.size() && IsLowSurrogate(s[i + 1]))
            c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        else if (IsSurrogate(c))
            c = 0xFFFD;
        if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        }
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

void AppendAnsiAsUtf16(std::string_view ansi, std::u16string& out)
{
    if (!AppendUtf16<true>(ansi, out))
        AppendUtf16<false>(DecodeAnsiCodePage(ansi), out);
}

std::string AnsiToUtf8(std::string_view ansi)
{
    return IsValidUtf8(ansi) ? std::string(ansi) : DecodeAnsiCodePage(ansi);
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
