// The history of the user's edits: which edits go back together, and what
// undo and redo make of a text, checked against the text as it was.

#include "components/core/text/edit_history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using components::EditHistory;
using Kind = EditHistory::Kind;

namespace {

// A text and its history, edited as a box edits.
struct Edited {
    std::u16string text;
    EditHistory history;
    std::size_t caret = 0;

    void edit(std::size_t offset, std::size_t removed, std::u16string_view inserted, Kind kind)
    {
        history.Record(offset, std::u16string_view(text).substr(offset, removed), inserted, kind);
        text.replace(offset, removed, inserted);
    }
    void apply(const EditHistory::Change& c)
    {
        text.replace(c.offset, c.removed, c.inserted);
        caret = c.caret;
    }
    void type(std::size_t at, std::u16string_view typed)
    {
        for (char16_t c : typed)
            edit(at++, 0, std::u16string_view(&c, 1), Kind::kTyped);
    }
    // Undoes everything, and gives each text on the way.
    std::vector<std::u16string> undoAll()
    {
        std::vector<std::u16string> seen;
        while (history.CanUndo()) {
            apply(history.Undo());
            seen.push_back(text);
        }
        return seen;
    }
};

TEST(EditHistory, EditsGoBackInTheStepsAUserMadeThem)
{
    const struct {
        const char* what;
        void (*edits)(Edited&);
        std::vector<std::u16string> undone;  // the text after each undo
    } cases[] = {
        {"typed words go back a word at a time, each with its spaces",
         [](Edited& e) { e.type(0, u"ab  cd "); },
         {u"ab  ", u""}},
        {"a line break typed after a word goes with it", [](Edited& e) { e.type(0, u"ab\ncd"); }, {u"ab\n", u""}},
        {"punctuation typed next to a word is a step of its own, with its spaces",
         [](Edited& e) { e.type(0, u"one, two"); },
         {u"one, ", u"one", u""}},
        {"symbols between letters part them", [](Edited& e) { e.type(0, u"a+b"); }, {u"a+", u"a", u""}},
        {"letters and marks of any script are a word", [](Edited& e) { e.type(0, u"ё́ж µ"); }, {u"ё́ж ", u""}},
        {"a break parts typing",
         [](Edited& e) {
             e.type(0, u"ab");
             e.history.Break();
             e.type(2, u"cd");
         },
         {u"ab", u""}},
        {"typing elsewhere is a step of its own",
         [](Edited& e) {
             e.type(0, u"ab");
             e.type(0, u"x");
         },
         {u"ab", u""}},
        {"backspaces go back together",
         [](Edited& e) {
             e.text = u"abcd";
             e.edit(3, 1, u"", Kind::kDeletedBack);
             e.edit(2, 1, u"", Kind::kDeletedBack);
             e.edit(1, 1, u"", Kind::kDeletedBack);
         },
         {u"abcd"}},
        {"deletes forward go back together",
         [](Edited& e) {
             e.text = u"abcd";
             e.edit(1, 1, u"", Kind::kDeletedForward);
             e.edit(1, 1, u"", Kind::kDeletedForward);
         },
         {u"abcd"}},
        {"pastes never merge",
         [](Edited& e) {
             e.edit(0, 0, u"x", Kind::kOther);
             e.edit(1, 0, u"y", Kind::kOther);
         },
         {u"x", u""}},
        {"a replaced selection comes back",
         [](Edited& e) {
             e.text = u"one two";
             e.edit(0, 3, u"1", Kind::kOther);
         },
         {u"one two"}},
        {"typing after a deletion is a new step",
         [](Edited& e) {
             e.text = u"ab";
             e.edit(1, 1, u"", Kind::kDeletedBack);
             e.type(1, u"c");
         },
         {u"a", u"ab"}},
    };
    for (const auto& c : cases) {
        Edited e;
        c.edits(e);
        EXPECT_EQ(e.undoAll(), c.undone) << c.what;
    }
}

TEST(EditHistory, RedoMakesTheEditsAgainAndANewEditEndsIt)
{
    Edited e;
    e.text = u"head ";
    e.type(5, u"ab");
    e.edit(0, 4, u"HEAD", Kind::kOther);
    ASSERT_EQ(e.text, u"HEAD ab");
    e.apply(e.history.Undo());
    EXPECT_EQ(e.text, u"head ab");
    EXPECT_EQ(e.caret, 4u);  // after what came back
    e.apply(e.history.Undo());
    EXPECT_EQ(e.text, u"head ");
    EXPECT_EQ(e.caret, 5u);
    EXPECT_FALSE(e.history.CanUndo());
    e.apply(e.history.Redo());
    EXPECT_EQ(e.text, u"head ab");
    EXPECT_EQ(e.caret, 7u);
    EXPECT_TRUE(e.history.CanRedo());
    e.edit(0, 1, u"", Kind::kDeletedForward);  // the undone paste cannot come back now
    EXPECT_FALSE(e.history.CanRedo());
    EXPECT_EQ(e.undoAll(), (std::vector<std::u16string>{u"head ab", u"head "}));
    // Text added at the end after an edit leaves the edit's offsets as they were.
    e.apply(e.history.Redo());
    e.text += u"\nappended\n";
    e.apply(e.history.Undo());
    EXPECT_EQ(e.text, u"head \nappended\n");
}

TEST(EditHistory, ClearForgetsEverything)
{
    Edited e;
    e.type(0, u"ab");
    e.history.Clear();
    EXPECT_FALSE(e.history.CanUndo());
    EXPECT_FALSE(e.history.CanRedo());
    e.type(2, u"c");  // no merging with what was forgotten
    EXPECT_EQ(e.undoAll(), (std::vector<std::u16string>{u"ab"}));
}

}  // namespace

namespace {

// A move within the text is one edit of the span between its two places,
// which one undo takes back whole.
TEST(EditHistory, AMoveIsOneStep)
{
    const struct {
        std::size_t from, to, at;
        std::u16string after;
        std::size_t movedTo;
    } cases[] = {
        {4, 8, 13, u"one threetwo ", 9},  // forward, to the end
        {8, 13, 4, u"one threetwo ", 4},  // back
        {0, 1, 2, u"noe two three", 1},   // forward by one
        {3, 4, 0, u" onetwo three", 0},   // back to the start
    };
    for (const auto& c : cases) {
        Edited e;
        e.text = u"one two three";
        const components::MovedText move = components::MoveText(e.text, c.from, c.to, c.at);
        EXPECT_EQ(move.inserted.size(), move.removed);
        e.edit(move.offset, move.removed, move.inserted, Kind::kOther);
        EXPECT_EQ(e.text, c.after) << c.from << " " << c.at;
        EXPECT_EQ(move.movedTo, c.movedTo) << c.from << " " << c.at;
        EXPECT_EQ(e.text.substr(move.movedTo, c.to - c.from),
                  std::u16string(u"one two three").substr(c.from, c.to - c.from));
        EXPECT_EQ(e.undoAll(), (std::vector<std::u16string>{u"one two three"}));
    }
}

}  // namespace
