#include "components/core/text/ansi_decoding.h"

#include <iconv.h>

#include <cerrno>
#include <memory>
#include <stdexcept>
#include <type_traits>

namespace components {

namespace {

struct IconvCloser {
    void operator()(iconv_t cd) const { iconv_close(cd); }
};
using Converter = std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvCloser>;

}  // namespace

std::string DecodeAnsiCodePage(std::string_view bytes)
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

}  // namespace components
