// How a text in the ANSI code page is turned into what the toolkit shows, by
// each system's decoding (Windows: the system's code page, Windows-1251 in the
// suites' Russian locale).

#include "components/core/text/text_encoding.h"

#include <gtest/gtest.h>

TEST(Encoding, Utf8PassesWindows1251IsDecoded)
{
    using components::AnsiToUtf8;
    EXPECT_EQ(AnsiToUtf8("plain"), "plain");
    EXPECT_EQ(AnsiToUtf8("Буквы"), "Буквы");
    EXPECT_EQ(AnsiToUtf8("\xC1\xF3\xEA\xE2\xFB"), "Буквы");
    EXPECT_EQ(AnsiToUtf8("\xB8\xA8"), "ёЁ");
#ifdef _WIN32
    // Unassigned in the code page: the system's own table gives the C1
    // control of the same number.
    EXPECT_EQ(AnsiToUtf8("a\x98z"), "a\xC2\x98z");
#else
    // Unassigned in the code page: shown as the replacement character.
    EXPECT_EQ(AnsiToUtf8("a\x98z"), "a\xEF\xBF\xBDz");
#endif
    // Bytes that only look like UTF-8: an overlong form and a lone surrogate.
    EXPECT_FALSE(components::IsValidUtf8("\xC0\xAF"));
    EXPECT_FALSE(components::IsValidUtf8("\xED\xA0\x80"));
    EXPECT_FALSE(components::IsValidUtf8("\xE2\x82"));
    EXPECT_TRUE(components::IsValidUtf8("\xF0\x9F\x98\x80"));
}
