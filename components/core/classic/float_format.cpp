#include "components/core/classic/float_format.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>

namespace {

constexpr int kPrecision = 15;

// "e+15" becomes "E15" and "e-05" becomes "E-5": the exponent in its
// shortest form.
AnsiString ShortExponent(AnsiString text)
{
    const std::size_t e = text.find('e');
    if (e == AnsiString::npos)
        return text;
    const bool negative = text[e + 1] == '-';
    std::size_t digits = e + 2;
    while (digits + 1 < text.size() && text[digits] == '0')
        ++digits;
    return text.substr(0, e) + (negative ? "E-" : "E") + text.substr(digits);
}

}  // namespace

AnsiString FloatToStr(double value)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    if (value == 0)
        return "0";  // negative zero too: a zero is a whole number, shown as its digit alone

    char buffer[32];  // "-d.dddddddddddddde-ddd" and room to spare
#if defined(__EMSCRIPTEN__)
    // Its libc++ has no to_chars with a precision; its printf, whose locale
    // is always "C", gives the same digits.
    const int length = std::snprintf(buffer, sizeof buffer, "%.*g", kPrecision, value);
    return ShortExponent(AnsiString(buffer, static_cast<std::size_t>(length)));
#else
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, kPrecision);
    return ShortExponent(AnsiString(buffer, result.ptr));
#endif
}
