// The output list's lines over a box of no toolkit: what the memo appends,
// reads, hands over and takes back; and the core's codec and piece cutter the
// backends share.

#include "components/core/classic/controls.h"
#include "components/core/text/list_text.h"
#include "components/core/text/text_encoding.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using components::Utf16ToUtf8;
using components::Utf8ToUtf16;
namespace native = components::native;

namespace {

// What a box of the seam saw, kept apart from the box, which the memo owns.
struct Seen {
    components::ListText* text = nullptr;
    int posts = 0;
    std::function<void()> handOver;  // posted and not yet run
    std::u16string box;              // what the box shows
    bool edited = false;             // the user changed the box since it was last taken in
};

// A box that shows what it is handed, at once, and that the user may type into.
class FakeMemo : public native::Memo {
public:
    explicit FakeMemo(Seen& seen) : seen_(seen) {}

    void setBounds(const native::Bounds&) override {}
    native::Bounds bounds() const override { return {}; }
    void setFocus() override {}
    void setAccessibleName(std::string_view) override {}

    components::SignRule signs() const override { return {components::LineBreak::kLf, false}; }
    const components::memory::ListingCost& listingCost() const override
    {
        static constexpr components::memory::ListingCost kFree{0, 0, 0};
        return kFree;
    }
    void setText(components::ListText& text) override { seen_.text = &text; }
    void postHandOver(std::function<void()> handOver) override
    {
        ++seen_.posts;
        seen_.handOver = std::move(handOver);
    }
    void showPending(std::u16string_view shown) override
    {
        seen_.box += shown;
        seen_.text->HandedOver();
    }
    void takeEdits() override
    {
        if (seen_.edited)
            seen_.text->TakeEdited(seen_.box);
        seen_.edited = false;
    }
    void clear() override { seen_.box.clear(); }

private:
    Seen& seen_;
};

// The event loop's turn: what was posted runs.
void LoopTurns(Seen& seen)
{
    if (auto handOver = std::exchange(seen.handOver, nullptr))
        handOver();
}

std::vector<std::string> LinesOf(TMemo& memo)
{
    std::vector<std::string> lines;
    for (int i = 0; i < memo.Lines->Count(); ++i)
        lines.push_back(memo.Lines->Get(i));
    return lines;
}

TEST(MemoOverTheSeam, LinesAreTheMemosAndGoToTheBoxOnceABatch)
{
    // Steps: "+line" adds a line, "run" is the loop's turn, "type:text" is the
    // user typing at the box's end, "clear" clears the list.
    const struct {
        const char* name;
        std::vector<std::string> steps;
        std::vector<std::string> lines;  // read after the steps, nothing run since
        const char* box;                 // what the box shows then
        int posts;
    } cases[] = {
        {"a click's lines, one hand-over", {"+a", "+b", "+c"}, {"a", "b", "c"}, "", 1},
        {"pending lines read before the hand-over", {"+first", "+Буквы"}, {"first", "Буквы"}, "", 1},
        {"each batch its own hand-over", {"+a", "run", "+b"}, {"a", "b"}, "a\n", 2},
        {"empty lines", {"+", "+", "run"}, {"", ""}, "\n\n", 1},
        {"the user's line taken back before an add",
         {"+a", "run", "type:typed", "+b"},
         {"a", "typed", "b"},
         "a\ntyped",
         2},
        {"the user's break taken back", {"+a", "run", "type:x\n", "+b"}, {"a", "x", "b"}, "a\nx\n", 2},
        {"the user's line read", {"+a", "run", "type:x"}, {"a", "x"}, "a\nx", 1},
        {"clear empties the box and the batch", {"+a", "run", "+b", "clear"}, {}, "", 2},
        {"a batch after a clear", {"+a", "run", "clear", "+b"}, {"b"}, "", 2},
        {"a clear before its hand-over, then a line", {"+a", "clear", "+b"}, {"b"}, "", 1},
        {"a line in the code page", {"+\xC1\xF3\xEA\xE2\xFB"}, {"Буквы"}, "", 1},
        {"a control character shown as its sign", {"+a\x01", "run"}, {"a\x01"}, "a\u2401\n", 1},
        {"beyond the BMP", {"+\xF0\x9F\x98\x80x", "run"}, {"\xF0\x9F\x98\x80x"}, "\xF0\x9F\x98\x80x\n", 1},
    };
    for (const auto& c : cases) {
        Seen seen;
        TMemo memo(nullptr, std::make_unique<FakeMemo>(seen));
        for (const std::string& step : c.steps) {
            if (step.starts_with("+")) {
                memo.Lines->Add(step.substr(1));
            } else if (step == "run") {
                LoopTurns(seen);
            } else if (step.starts_with("type:")) {
                seen.box += Utf8ToUtf16(step.substr(5));
                seen.edited = true;
            } else if (step == "clear") {
                memo.Lines->Clear();
            }
        }
        EXPECT_EQ(LinesOf(memo), c.lines) << c.name;
        EXPECT_EQ(Utf16ToUtf8(seen.box), c.box) << c.name;
        EXPECT_EQ(seen.posts, c.posts) << c.name;
        // Once the loop has turned, the box shows the list's text.
        LoopTurns(seen);
        EXPECT_EQ(seen.box, seen.text->ShownText(0, seen.text->Length())) << c.name;
        EXPECT_EQ(LinesOf(memo), c.lines) << c.name;
    }
}

TEST(MemoOverTheSeam, ALineBeyondTheListIsAnError)
{
    Seen seen;
    TMemo memo(nullptr, std::make_unique<FakeMemo>(seen));
    memo.Lines->Add("a");
    EXPECT_THROW(memo.Lines->Get(1), Exception);
    EXPECT_THROW(memo.Lines->Get(-1), Exception);
}

TEST(Utf16Codec, WhatIsNotUtf8BecomesAReplacement)
{
    const struct {
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"abc", u"abc"},
        {"Буквы", u"Буквы"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"a\xFF"
         "b",
         u"a\uFFFDb"},
        {"\xD0", u"\uFFFD"},                      // cut short
        {"\xC0\xAF", u"\uFFFD\uFFFD"},            // overlong
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // a surrogate's code
        {std::string(40, 'x') + "\xD0\xB6", std::u16string(40, u'x') + u"ж"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(Utf16ToUtf8(u"a\U0001F600Б"), "a\xF0\x9F\x98\x80Б");
    EXPECT_EQ(Utf16ToUtf8(std::u16string{u'a', char16_t(0xD800), u'b', char16_t(0xDC00)}), "a\uFFFDb\uFFFD");
}

TEST(PieceEnds, LongLinesAreCutShortOnesKeptWhole)
{
    const auto mark = [](char16_t c) { return c == 0x0301; };
    const struct {
        const char* name;
        std::u16string text;
        std::size_t maxPiece;
        bool marks;
        std::vector<std::size_t> ends;
    } cases[] = {
        {"short lines", u"abcd\nefgh\n", 4, false, {}},
        {"a run cut after each piece", u"abcdefghij", 4, false, {4, 8}},
        {"after a space in the last half", u"ab cdef gh", 4, false, {3, 7}},
        {"a space too early is passed", u"a bcdefg", 4, false, {4}},
        {"a surrogate pair kept whole", u"abc\U0001F600def", 4, false, {3, 7}},
        {"a mark kept with its letter", u"abcd\u0301efg", 4, true, {3, 7}},
        {"the mark's rule is the backend's", u"abcd\u0301efg", 4, false, {4}},
        {"a CR LF kept whole", u"abcd\r\nefgh", 4, false, {4}},
        {"the last piece goes on into short lines", u"abcdef\ngh\nijklmn", 4, false, {4, 14}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(components::PieceEnds(c.text, c.maxPiece, c.marks ? +mark : nullptr), c.ends) << c.name;
}

}  // namespace
