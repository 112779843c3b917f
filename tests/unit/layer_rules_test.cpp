// The layer's text rules: the error box's full stop and the application title
// (how a text in the ANSI code page is shown: text_encoding_test.cpp).

#include "components/core/classic/application.h"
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
