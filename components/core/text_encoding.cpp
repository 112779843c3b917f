#include "components/core/text_encoding.h"

#include <iconv.h>

#include <cerrno>
#include <memory>
#include <stdexcept>

namespace components {

bool IsValidUtf8(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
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

namespace {

struct IconvCloser {
    void operator()(iconv_t cd) const { iconv_close(cd); }
};
using Converter = std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvCloser>;

std::string Windows1251ToUtf8(std::string_view bytes)
{
    // One converter for the run: this is the only conversion the layer makes.
    static const Converter converter{iconv_open("UTF-8", "WINDOWS-1251")};
    if (converter.get() == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("Windows-1251 is not available to iconv");

    // Every byte of the code page is at most three bytes of UTF-8.
    std::string out(bytes.size() * 3, '\0');
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char* dst = out.data();
    size_t outLeft = out.size();
    iconv(converter.get(), nullptr, nullptr, nullptr, nullptr);
    while (inLeft > 0) {
        if (iconv(converter.get(), &in, &inLeft, &dst, &outLeft) != static_cast<size_t>(-1))
            break;
        if (errno != EILSEQ && errno != EINVAL)
            throw std::runtime_error("iconv failed");
        // 0x98 is the one unassigned byte: show it as the replacement character.
        ++in, --inLeft;
        static constexpr char replacement[] = "\xEF\xBF\xBD";
        for (char ch : std::string_view(replacement))
            *dst++ = ch, --outLeft;
    }
    out.resize(out.size() - outLeft);
    return out;
}

}  // namespace

std::string AnsiToUtf8(std::string_view ansi)
{
    if (IsValidUtf8(ansi))
        return std::string(ansi);
    return Windows1251ToUtf8(ansi);
}

AnsiString Utf8ToAnsi(std::string_view utf8)
{
    return AnsiString(utf8);
}

}  // namespace components
