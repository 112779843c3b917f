#pragma once
// A text box hides a NUL and what follows it, and may act on other control
// characters, so the list shows each of them as its Unicode control picture
// (U+2400 onwards) while its lines keep the character itself. Tab and the line
// break keep their own meaning.

namespace components {

constexpr bool ShownAsPicture(char32_t c)
{
    return c < 0x20 && c != U'\t' && c != U'\n';
}

constexpr char32_t ControlPicture(char32_t c)
{
    return U'\x2400' + c;
}

}  // namespace components
