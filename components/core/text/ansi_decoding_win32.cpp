#include "components/core/text/ansi_decoding.h"
#include "components/core/text/wide_text.h"

#include <windows.h>

#include <stdexcept>

namespace components {

std::string DecodeAnsiCodePage(std::string_view bytes)
{
    if (bytes.empty())
        return {};
    // A byte gives at most one UTF-16 unit, in single- and double-byte code pages alike.
    const int size = static_cast<int>(bytes.size());
    std::wstring wide(bytes.size(), L'\0');
    const int units = MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, wide.data(), size);
    if (units <= 0)
        throw std::runtime_error("Text is not in the ANSI code page");
    return Narrow(std::wstring_view(wide.data(), static_cast<size_t>(units)));
}

}  // namespace components
