// The layer's text rules: the error box's full stop, the application title,
// and how a text in the ANSI code page is turned into what the toolkit shows.

#include "components/core/classic/application.h"
#include "components/core/text/text_encoding.h"
#include "tests/support/ui.h"

#include <gtest/gtest.h>

#include <QString>

using namespace testing_support;

TEST(FullStop, AddedOnlyAfterACharacterAboveTheFullStop)
{
    const struct {
        const char* message;
        const char* shown;
    } cases[] = {
        {"File not found", "File not found."},
        {"Done.", "Done."},
        {"", ""},
        {"Hi!", "Hi!"},  // '!' is 33
        {"x/", "x/."},   // '/' is 47
        {"a-", "a-"},    // '-' is 45
        {"I/O error 32", "I/O error 32."},
        {"Ошибка", "Ошибка."},  // a letter outside ASCII ends it
        {"..", ".."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithFullStop(c.message), c.shown) << c.message;
}

TEST(ApplicationTitle, FileNameCutAtTheFirstFullStopInLowerCase)
{
    const struct {
        const char* path;
        const char* title;
    } cases[] = {
        {"/usr/bin/symbolfill", "symbolfill"},
        {"C:\\Programs\\SYMBOLFILL.EXE", "Symbolfill"},
        {"C:\\Programs\\letterfill.exe", "letterfill"},
        {"/opt/Random.Fill.bin", "Random"},
        {"/a.b/prog", "prog"},
        {"relative", "relative"},
        {"/usr/local/bin/.hidden", ""},
        {"D:\\x/Mixed\\RandomFILL", "Randomfill"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TitleFromExeName(c.path), c.title) << c.path;
}

TEST(Encoding, Utf8PassesWindows1251IsDecoded)
{
    using components::AnsiToUtf8;
    EXPECT_EQ(AnsiToUtf8("plain"), "plain");
    EXPECT_EQ(AnsiToUtf8("Буквы"), "Буквы");
    EXPECT_EQ(AnsiToUtf8("\xC1\xF3\xEA\xE2\xFB"), "Буквы");
    EXPECT_EQ(AnsiToUtf8("\xB8\xA8"), "ёЁ");
    // Unassigned in the code page: shown as the replacement character.
    EXPECT_EQ(AnsiToUtf8("a\x98z"), "a\xEF\xBF\xBDz");
    // Bytes that only look like UTF-8: an overlong form and a lone surrogate.
    EXPECT_FALSE(components::IsValidUtf8("\xC0\xAF"));
    EXPECT_FALSE(components::IsValidUtf8("\xED\xA0\x80"));
    EXPECT_FALSE(components::IsValidUtf8("\xE2\x82"));
    EXPECT_TRUE(components::IsValidUtf8("\xF0\x9F\x98\x80"));
}
