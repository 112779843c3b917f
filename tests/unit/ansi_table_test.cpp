// The web build's Windows-1251 table against the system's iconv, byte by byte.

#include "components/core/text/ansi_decoding.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace {

std::string ByIconv(unsigned char byte)
{
    iconv_t cd = iconv_open("UTF-8", "WINDOWS-1251");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    char in[] = {static_cast<char>(byte)};
    char out[8];
    char* from = in;
    char* to = out;
    std::size_t inLeft = 1, outLeft = sizeof out;
    const bool done = iconv(cd, &from, &inLeft, &to, &outLeft) != static_cast<std::size_t>(-1);
    iconv_close(cd);
    return done ? std::string(out, to) : std::string("\xEF\xBF\xBD");
}

TEST(AnsiTable, EveryByteAsIconvDecodesIt)
{
    for (int byte = 0; byte < 256; ++byte)
        EXPECT_EQ(components::DecodeAnsiCodePage(std::string(1, static_cast<char>(byte))),
                  ByIconv(static_cast<unsigned char>(byte)))
            << "byte " << byte;
}

TEST(AnsiTable, AText)
{
    EXPECT_EQ(components::DecodeAnsiCodePage("\xCF\xF0\xE8\xE2\xE5\xF2, \x98 \xB9 1"), "Привет, \uFFFD № 1");
}

}  // namespace
