// The list's text model, for both boxes it serves: Qt's document (one
// position a line break, its separators signs) and the system's edit control
// (CR LF). The expected texts are written out as they must come.

#include "components/core/text/list_text.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <tuple>
#include <vector>

using components::LineBreak;
using components::ListText;
using components::SignRule;
using namespace std::string_literals;

namespace {

constexpr SignRule kQt(LineBreak::kLf, true);
constexpr SignRule kEdit(LineBreak::kCrLf, false);
constexpr components::memory::ListingCost kFree{0, 0, 0};

// A machine's memory, the same wherever the model is tested.
std::uint64_t FourGiB()
{
    return std::uint64_t{1} << 32;
}

std::vector<std::u16string> LinesOf(const ListText& text)
{
    std::vector<std::u16string> lines;
    for (std::size_t i = 0; i < text.LineCount(); ++i)
        lines.emplace_back(text.Line(i));
    return lines;
}

// gtest prints a u16string as its units, which is what a failure must show.
std::u16string Str(std::u16string_view s)
{
    return std::u16string(s);
}

TEST(ListModel, AppendsBecomeLinesInTheBoxsLineBreaks)
{
    const struct {
        SignRule rule;
        std::vector<std::u16string> appended;
        std::u16string text;
        std::vector<std::u16string> lines;
        bool endsWithBreak;
    } cases[] = {
        {kQt, {}, u"", {u""}, true},
        {kQt, {u"a\n", u"b\n"}, u"a\nb\n", {u"a", u"b", u""}, true},
        {kEdit, {u"a\n", u"b\n"}, u"a\r\nb\r\n", {u"a", u"b", u""}, true},
        {kEdit, {u"typed", u"\nx\n"}, u"typed\r\nx\r\n", {u"typed", u"x", u""}, true},
        {kQt, {u"\n\n\n"}, u"\n\n\n", {u"", u"", u"", u""}, true},
        {kEdit, {u"no break"}, u"no break", {u"no break"}, false},
        // A CR of the line's own stays the line's.
        {kEdit, {u"cr\r\n", u"\r\n"}, u"cr\r\r\n\r\r\n", {u"cr\r", u"\r", u""}, true},
        {kQt, {u"cr\r\n"}, u"cr\r\n", {u"cr\r", u""}, true},
    };
    for (const auto& c : cases) {
        ListText text(c.rule, kFree, FourGiB);
        for (const auto& piece : c.appended)
            text.Append(piece);
        EXPECT_EQ(Str(text.Text()), c.text);
        EXPECT_EQ(LinesOf(text), c.lines) << "after " << c.appended.size() << " appends";
        EXPECT_EQ(text.EndsWithLineBreak(), c.endsWithBreak);
        EXPECT_EQ(Str(text.Line(c.lines.size())), u"") << "past the last line";
    }
}

TEST(ListModel, APendingBatchIsReadAsTheBoxWillHoldIt)
{
    ListText text(kEdit, kFree, FourGiB);
    text.Append(u"one\n");
    text.Append(u"two\n");
    EXPECT_EQ(text.BoxLength(), 0u);
    EXPECT_EQ(Str(text.Pending()), u"one\r\ntwo\r\n");
    EXPECT_EQ(text.LineCount(), 3u);
    EXPECT_EQ(Str(text.Line(1)), u"two");
    text.HandedOver();
    EXPECT_EQ(text.BoxLength(), 10u);
    EXPECT_EQ(Str(text.Pending()), u"");
    text.Append(u"three\n");
    EXPECT_EQ(Str(text.Pending()), u"three\r\n");
    EXPECT_EQ(Str(text.Line(2)), u"three");
    // An edit in the box moves the pending batch along.
    text.Replace(0, 3, u"1");
    EXPECT_EQ(text.BoxLength(), 8u);
    EXPECT_EQ(Str(text.Pending()), u"three\r\n");
    EXPECT_EQ(LinesOf(text), (std::vector<std::u16string>{u"1", u"two", u"three", u""}));
    text.Clear();
    EXPECT_EQ(Str(text.Text()), u"");
    EXPECT_EQ(text.LineCount(), 1u);
    EXPECT_EQ(text.BoxLength(), 0u);
}

// Each character alone on its line, as each box shows it.
TEST(ListModel, WhatEachBoxShowsForACharacter)
{
    const struct {
        char16_t c;
        char16_t qt;    // in Qt's document
        char16_t edit;  // in the edit control
    } cases[] = {
        {u'\x00', u'\u2400', u'\u2400'},   {u'\x01', u'\u2401', u'\u2401'},
        {u'\x02', u'\u2402', u'\u2402'},   {u'\x03', u'\u2403', u'\u2403'},
        {u'\x04', u'\u2404', u'\u2404'},   {u'\x05', u'\u2405', u'\u2405'},
        {u'\x06', u'\u2406', u'\u2406'},   {u'\x07', u'\u2407', u'\u2407'},
        {u'\x08', u'\u2408', u'\u2408'},   {u'\t', u'\t', u'\t'},
        {u'\x0B', u'\u240B', u'\u240B'},   {u'\x0C', u'\u240C', u'\u240C'},
        {u'\r', u'\u240D', u'\u240D'},     {u'\x0E', u'\u240E', u'\u240E'},
        {u'\x0F', u'\u240F', u'\u240F'},   {u'\x10', u'\u2410', u'\u2410'},
        {u'\x11', u'\u2411', u'\u2411'},   {u'\x12', u'\u2412', u'\u2412'},
        {u'\x13', u'\u2413', u'\u2413'},   {u'\x14', u'\u2414', u'\u2414'},
        {u'\x15', u'\u2415', u'\u2415'},   {u'\x16', u'\u2416', u'\u2416'},
        {u'\x17', u'\u2417', u'\u2417'},   {u'\x18', u'\u2418', u'\u2418'},
        {u'\x19', u'\u2419', u'\u2419'},   {u'\x1A', u'\u241A', u'\u241A'},
        {u'\x1B', u'\u241B', u'\u241B'},   {u'\x1C', u'\u241C', u'\u241C'},
        {u'\x1D', u'\u241D', u'\u241D'},   {u'\x1E', u'\u241E', u'\u241E'},
        {u'\x1F', u'\u241F', u'\u241F'},   {u' ', u' ', u' '},
        {u'\x7F', u'\x7F', u'\x7F'},       {u'\u2028', u'\u2028', u'\u2028'},
        {u'\u2029', u'\uFFFD', u'\u2029'}, {u'\uFDD0', u'\uFFFD', u'\uFDD0'},
        {u'\uFDD1', u'\uFFFD', u'\uFDD1'}, {u'\uFFFD', u'\uFFFD', u'\uFFFD'},
        {u'\u2400', u'\u2400', u'\u2400'}, {u'\u200B', u'\u200B', u'\u200B'},
        {u'\u0416', u'\u0416', u'\u0416'},
    };
    for (const auto& c : cases) {
        for (const auto& [rule, shown, lineBreak] :
             {std::tuple{kQt, c.qt, std::u16string(u"\n")}, std::tuple{kEdit, c.edit, std::u16string(u"\r\n")}}) {
            ListText text(rule, kFree, FourGiB);
            text.Append(std::u16string(1, c.c) + u"\n");
            EXPECT_EQ(Str(text.ShownText(0, text.Length())), std::u16string(1, shown) + lineBreak)
                << "character " << static_cast<int>(c.c);
            EXPECT_EQ(Str(text.Line(0)), std::u16string(1, c.c)) << "character " << static_cast<int>(c.c);
            EXPECT_EQ(text.IsSignAt(0), shown != c.c) << "character " << static_cast<int>(c.c);
        }
    }
}

// What the user pastes or drops: another program's line ends become the box's.
TEST(ListModel, BroughtInTextTakesTheBoxsLineFeeds)
{
    const struct {
        std::u16string in, out;
    } cases[] = {
        {u"a\r\nb\r\n", u"a\nb\n"},
        {u"a\rb\r", u"a\nb\n"},
        {u"a\r\r\nb", u"a\n\nb"},
        {u"a\n\rb", u"a\n\nb"},
        {u"\r", u"\n"},
        {u"\r\n\r\n", u"\n\n"},
        {u"a\0b\x1b"s, u"a\0b\x1b"s},
        {u"", u""},
        {u"\u2028\u2029", u"\u2028\u2029"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(components::WithLineFeeds(c.in), c.out);
}

// One unit of the model is one position of the box, a sign or not.
TEST(ListModel, OffsetsAroundSignsAreTheSameBothWays)
{
    const struct {
        SignRule rule;
        std::u16string appended;
        std::size_t from, to;
        std::u16string text, shown;
    } cases[] = {
        {kEdit, u"a\0b\x01\n"s, 0, 7, u"a\0b\x01\r\n"s, u"a\u2400b\u2401\r\n"},
        {kEdit, u"a\0b\x01\n"s, 1, 2, u"\0"s, u"\u2400"},
        {kEdit, u"a\0b\x01\n"s, 2, 4, u"b\x01", u"b\u2401"},
        {kEdit, u"a\0b\x01\n"s, 4, 6, u"\r\n", u"\r\n"},
        {kEdit, u"a\0b\x01\n"s, 4, 5, u"\r", u"\r"},  // the CR of a break, cut from its LF, is still the break's
        {kEdit, u"\r\n"s, 0, 3, u"\r\r\n", u"\u240D\r\n"},
        {kQt, u"x\u2029\0\n\x1Fy"s, 0, 6, u"x\u2029\0\n\x1Fy"s, u"x\uFFFD\u2400\n\u241Fy"},
        {kQt, u"x\u2029\0\n\x1Fy"s, 2, 5, u"\0\n\x1F"s, u"\u2400\n\u241F"},
        {kQt, u"x\u2029\0\n\x1Fy"s, 4, 99, u"\x1Fy", u"\u241Fy"},
    };
    for (const auto& c : cases) {
        ListText text(c.rule, kFree, FourGiB);
        text.Append(c.appended);
        EXPECT_EQ(Str(text.Text(c.from, c.to)), c.text) << c.from << ", " << c.to;
        EXPECT_EQ(Str(text.ShownText(c.from, c.to)), c.shown) << c.from << ", " << c.to;
        EXPECT_EQ(text.ShowsAsItStands(c.from, c.to), c.text == c.shown) << c.from << ", " << c.to;
    }
}

// What the box says the user changed, with the characters it stands for
// (Qt's document: the marks tell them).
TEST(ListModel, AnEditOfAKnownSpanIsTakenIn)
{
    const struct {
        const char* what;
        std::u16string before;  // in the box
        std::size_t offset, removed;
        std::u16string added;
        std::u16string after;
        std::vector<std::u16string> lines;
    } cases[] = {
        {"typing inside a line", u"ab\0cd\n"s, 4, 0, u"xy", u"ab\0cxyd\n"s, {u"ab\0cxyd"s, u""}},
        {"deleting across a line break", u"one\ntwo\nthree\n", 2, 3, u"", u"onwo\nthree\n", {u"onwo", u"three", u""}},
        {"typing a line break", u"onetwo\n", 3, 0, u"\n", u"one\ntwo\n", {u"one", u"two", u""}},
        {"pasting a picture character", u"a\0\n"s, 2, 0, u"\u2400", u"a\0\u2400\n"s, {u"a\0\u2400"s, u""}},
        {"undo bringing a sign back", u"a\n", 1, 0, u"\0\x01"s, u"a\0\x01\n"s, {u"a\0\x01"s, u""}},
        {"a separator pasted", u"a\n", 1, 0, u"\u2029", u"a\u2029\n", {u"a\u2029", u""}},
        {"the whole text, reported past its end", u"a\nb\n", 0, 9, u"c", u"c", {u"c"}},
    };
    for (const auto& c : cases) {
        ListText text(kQt, kFree, FourGiB);
        text.Append(c.before);
        text.HandedOver();
        text.Replace(c.offset, c.removed, c.added);
        EXPECT_EQ(Str(text.Text()), c.after) << c.what;
        EXPECT_EQ(LinesOf(text), c.lines) << c.what;
        EXPECT_EQ(text.BoxLength(), c.after.size()) << c.what;
    }
    // A picture pasted is shown as itself; the NUL beside it as its picture.
    ListText text(kQt, kFree, FourGiB);
    text.Append(u"a\0\n"s);
    text.HandedOver();
    text.Replace(2, 0, u"\u2400");
    EXPECT_EQ(Str(text.ShownText(0, text.Length())), u"a\u2400\u2400\n");
}

// The box's whole text after the user's edit, the span not known (the edit
// control): taken as it stands, the characters around it keeping what they were.
TEST(ListModel, AnEditOfAnUnknownSpanIsTakenAsItStands)
{
    const std::u16string longLine(10000, u'w');
    const struct {
        const char* what;
        std::u16string before;  // appended
        std::u16string box;     // the box's text after the edit
        std::u16string after;
        std::vector<std::u16string> lines;
        std::u16string shown = box;  // by the model afterwards
    } cases[] = {
        {"typing inside a line", u"ab\0cd\n"s, u"ab\u2400cxyd\r\n", u"ab\0cxyd\r\n"s, {u"ab\0cxyd"s, u""}},
        {"deleting across a line break", u"one\ntwo\n", u"ontwo\r\n", u"ontwo\r\n", {u"ontwo", u""}},
        {"pasting a picture character beside a sign",
         u"\0\n"s,
         u"\u2400\u2400\r\n",
         u"\0\u2400\r\n"s,
         {u"\0\u2400"s, u""}},
        {"pasting a picture before a sign",
         u"a\0b\n"s,
         u"\u2400a\u2400b\r\n",
         u"\u2400a\0b\r\n"s,
         {u"\u2400a\0b"s, u""}},
        {"undo: the box as it was", u"a\0b\n"s, u"a\u2400b\r\n", u"a\0b\r\n"s, {u"a\0b"s, u""}},
        {"a control character pasted as it is", u"a\n", u"a\x01\r\n", u"a\x01\r\n", {u"a\x01", u""}, u"a\u2401\r\n"},
        {"a line break typed between CR and LF", u"x\r\n", u"x\u240D\r\n\r\n", u"x\r\r\n\r\n", {u"x\r", u"", u""}},
        {"typing in the middle of long lines",
         longLine + u"\n" + longLine + u"\n",
         longLine + u"\r\n" + longLine.substr(0, 5000) + u"z" + longLine.substr(5000) + u"\r\n",
         longLine + u"\r\n" + longLine.substr(0, 5000) + u"z" + longLine.substr(5000) + u"\r\n",
         {longLine, longLine.substr(0, 5000) + u"z" + longLine.substr(5000), u""}},
        {"everything deleted", u"a\nb\n", u"", u"", {u""}},
    };
    for (const auto& c : cases) {
        ListText text(kEdit, kFree, FourGiB);
        text.Append(c.before);
        text.HandedOver();
        text.TakeEdited(c.box);
        EXPECT_EQ(Str(text.Text()), c.after) << c.what;
        EXPECT_EQ(LinesOf(text), c.lines) << c.what;
        EXPECT_EQ(Str(text.ShownText(0, text.Length())), c.shown) << c.what;
    }
}

TEST(ListModel, WhatDoesNotFitIsRefusedAndAppendsNothing)
{
    constexpr std::uint64_t kHuge = std::uint64_t{1} << 40;  // a terabyte a unit
    const struct {
        const char* what;
        components::memory::ListingCost cost;
        std::u16string appended;
    } cases[] = {
        {"a batch", {1, kHuge, 0}, u"line\n"},
        {"one long line", {0, 0, kHuge}, std::u16string(components::memory::kCheckEvery, u'w') + u"\n"},
    };
    for (const auto& c : cases) {
        ListText text(kQt, c.cost, FourGiB);
        EXPECT_THROW(text.Append(c.appended), std::bad_alloc) << c.what;
        EXPECT_TRUE(text.Text().empty()) << c.what;
        EXPECT_EQ(text.LineCount(), 1u) << c.what;
    }
    ListText cheap(kQt, {1, 1, 1}, FourGiB);
    cheap.Append(u"fits\n");
    EXPECT_EQ(Str(cheap.Line(0)), u"fits");
}

}  // namespace
