// The list's editing with no toolkit: each case a text with its caret and
// selection written in ("ab|c" a caret; "a<bc>d" the anchor at < and the caret
// at >, "a>bc<d" the other way round), an action, and the text and selection
// it must leave. The layout is a fixed-width fake: every character one column,
// rows wrapped after a space where one fits, or else anywhere.

#include "components/core/text/list_editor.h"

#include <cstdint>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using components::EditHistory;
using components::LineBreak;
using components::ListEditor;
using components::ListEditorView;
using components::ListLayout;
using components::ListText;
using components::SignRule;
using Command = ListEditor::Command;

namespace {

// A line break is one unit here, so the offsets in the cases count LF as one position: in "ab\ncd"
// the c is at 3.
constexpr SignRule kSigns(LineBreak::kLf, true);
constexpr components::memory::ListingCost kFree{0, 0, 0};
// Room enough for any case here; the editor's cases never meet the listing check.
std::uint64_t Plenty()
{
    // The braces make the 4 a 64-bit number before the shift; as a plain int, 4 << 30 would
    // overflow.
    return std::uint64_t{4} << 30;
}

// Units that may not begin a caret step. U+1F600 is the pair D83D DE00, and DE00 falls in the
// second range, so a step cannot stop between the two.
bool IsMark(char16_t c)
{
    return (c >= 0x300 && c <= 0x36F) || (c >= 0xDC00 && c <= 0xDFFF);  // a combining mark, or a pair's second half
}

// Whatever is not a space, LF, comma or full stop belongs to a word, so "a+b" is one word to this
// layout, even though typing it is expected to make three undo steps.
bool IsWordChar(char16_t c)
{
    return c != u' ' && c != u'\n' && c != u',' && c != u'.';
}

// Answers the editor's questions about positions from the text's characters and the editor's own
// line bounds. Rows are worked out afresh on each call, so nothing here goes stale after an edit.
// The editor must be set before the first question, since line() and rows() go through its
// pointer.
class FixedLayout : public ListLayout {
public:
    FixedLayout(const ListText& text, std::size_t columns) : text_(text), columns_(columns) {}
    // Set after construction because the two need each other: the editor is built with a reference
    // to this layout.
    void setEditor(const ListEditor& editor) { editor_ = &editor; }

    std::size_t NextPosition(std::size_t at, Step step) const override
    {
        const auto [start, end] = line(at);
        // At a line's end the step crosses the break to the next line's start. The limit is
        // BoxLength(), so the caret cannot walk into text still pending, and at the end of the box
        // it stays put.
        if (at >= end)
            return end < text_.BoxLength() ? end + 1 : at;
        const std::u16string_view t = text_.Text();
        if (step == Step::kWord) {
            // The rest of the word goes first, then what separates it from the next: from 4 in
            // "one two three" to 7, then over the space to 8.
            while (at < end && IsWordChar(t[at]))
                ++at;
            while (at < end && !IsWordChar(t[at]))
                ++at;
            return at;
        }
        // One unit forward at least, then over any marks. In "a\U0001F600b" a step from 1 reaches
        // 2, finds the pair's second half there and stops at 3.
        for (++at; at < end && IsMark(t[at]);)
            ++at;
        return at;
    }

    std::size_t PreviousPosition(std::size_t at, Step step) const override
    {
        const auto [start, end] = line(at);
        // A break is one unit, so the position before a line's start is the end of the line above.
        if (at <= start)
            return start > 0 ? start - 1 : 0;
        const std::u16string_view t = text_.Text();
        if (step == Step::kWord) {
            // The mirror of the forward order: separators first, then the word, so the caret lands
            // at a word's start. From 7 in "one two three" it goes to 4.
            while (at > start && !IsWordChar(t[at - 1]))
                --at;
            while (at > start && IsWordChar(t[at - 1]))
                --at;
            return at;
        }
        // Steps back one unit, then on until it no longer stands on a mark, which leaves it on the
        // letter or on the pair's first half.
        for (--at; at > start && IsMark(t[at]);)
            --at;
        return at;
    }

    // Where one row wraps into another, the shared position counts as the start of the lower row,
    // since rowIndex() wants the position below a row's end.
    std::pair<std::size_t, std::size_t> RowAt(std::size_t at) const override { return rows()[rowIndex(at)]; }

    // A column is one unit, so x is a whole number and MoveRows() can turn it back into an offset
    // without rounding.
    double XOf(std::size_t at) const override { return static_cast<double>(at - RowAt(at).first); }

    std::size_t MoveRows(std::size_t at, int rows, double x) const override
    {
        const std::vector<std::pair<std::size_t, std::size_t>> all = this->rows();
        const long long from = static_cast<long long>(rowIndex(at));
        // A move past the first or last row goes as far as there are rows. If that is the row it
        // began in, the position comes back unchanged, so Up in "|ab\ncd" stays where it is.
        const long long to = std::clamp<long long>(from + rows, 0, static_cast<long long>(all.size()) - 1);
        if (to == from)
            return at;
        const auto [start, end] = all[static_cast<std::size_t>(to)];
        // A wrapped row's end is the next row's start: the caret stops before it.
        const bool wrapped =
            to + 1 < static_cast<long long>(all.size()) && all[static_cast<std::size_t>(to) + 1].first == end;
        const std::size_t last = wrapped ? end - 1 : end;
        // A row shorter than x gives its last position. In "abcd\nx", column 3 on the second row
        // would be 8 and becomes 6.
        return std::min(start + static_cast<std::size_t>(x), last);
    }

    std::pair<std::size_t, std::size_t> WordAt(std::size_t at) const override
    {
        const auto [start, end] = line(at);
        const std::u16string_view t = text_.Text();
        // A position just behind a word takes that word: 3 in "one two" gives "one", not the
        // space.
        if ((at == end || !IsWordChar(t[at])) && at > start && IsWordChar(t[at - 1]))
            --at;
        // Still at the end after the step above: the line is empty or ends in a separator, so
        // there is no word to take and t[at] must not be read as one.
        if (at == end)
            return {at, at};
        const bool word = IsWordChar(t[at]);
        std::size_t from = at, to = at;
        // Grows both ways over characters of the same kind, so a position among several spaces
        // takes the run of spaces.
        while (from > start && IsWordChar(t[from - 1]) == word)
            --from;
        while (to < end && IsWordChar(t[to]) == word)
            ++to;
        return {from, to};
    }

    // The line's first character decides for the whole line, and only U+0590 to U+05FF counts. An
    // empty line runs left to right.
    bool RightToLeft(std::size_t at) const override
    {
        const auto [start, end] = line(at);
        return end > start && text_.Text()[start] >= 0x590 && text_.Text()[start] <= 0x5FF;
    }

    int PageRows(std::size_t) const override { return 2; }

private:
    // The line's span without its break, which is why the callers treat reaching the end as a case
    // of its own.
    std::pair<std::size_t, std::size_t> line(std::size_t at) const
    {
        const std::size_t l = editor_->LineOf(at);
        return {editor_->LineStart(l), editor_->LineEnd(l)};
    }

    // Every row of the text, in order.
    std::vector<std::pair<std::size_t, std::size_t>> rows() const
    {
        std::vector<std::pair<std::size_t, std::size_t>> all;
        const std::u16string_view t = text_.Text();
        for (std::size_t l = 0; l < editor_->LineCount(); ++l) {
            std::size_t s = editor_->LineStart(l);
            const std::size_t end = editor_->LineEnd(l);
            // The body runs once even for an empty line, which gives it a row of its own (s, s)
            // for the caret to stand in.
            do {
                std::size_t e = end;
                // Needs at least one column, or a row could end where it began and the loop would
                // not advance.
                if (end - s > columns_) {
                    e = s + columns_;
                    std::size_t space = e;
                    // The search starts at the first character past the width, which exists
                    // because the line is longer. A space there still ends the row: "abc def" at 3
                    // columns wraps after "abc ".
                    while (space > s && t[space] != u' ')
                        --space;
                    // With no space found the row is cut at the width: "abcdefg" at 4 columns
                    // becomes "abcd" and "efg".
                    if (t[space] == u' ')
                        e = space + 1;
                    while (e < end && t[e] == u' ')  // spaces hang past the width
                        ++e;
                }
                all.emplace_back(s, e);
                s = e;
            } while (s < end);
        }
        return all;
    }

    std::size_t rowIndex(std::size_t at) const
    {
        const std::vector<std::pair<std::size_t, std::size_t>> all = rows();
        const std::size_t line = editor_->LineOf(at);
        for (std::size_t i = 0; i < all.size(); ++i)
            if (editor_->LineOf(all[i].first) == line &&
                (at < all[i].second || i + 1 == all.size() || editor_->LineOf(all[i + 1].first) != line))
                if (at >= all[i].first)
                    return i;
        return all.size() - 1;
    }

    const ListText& text_;
    std::size_t columns_;
    const ListEditor* editor_ = nullptr;
};

// Keeps what the editor tells its view so that a test can read it afterwards. The clipboard is a
// plain member, so a test can also fill it before a paste.
class FakeView : public ListEditorView {
public:
    void TextChanged(std::size_t, std::u16string_view, std::size_t) override { ++changes; }
    void SelectionMoved(const Moved& moved) override { primary = moved.primary; }
    void ScrollRows(int rows) override { scrolled += rows; }
    void ToClipboard(std::u16string_view text) override { clipboard = std::u16string(text); }
    std::optional<std::u16string> FromClipboard() const override { return clipboard; }

    int changes = 0;
    bool primary = false;
    int scrolled = 0;
    std::optional<std::u16string> clipboard;
};

// A text with its selection written in, as the box holds it after a program's append.
struct Edited {
    explicit Edited(std::u16string_view marked, std::size_t columns = 80) : layout(text, columns)
    {
        // Must come before any call on the editor that may ask the layout, whose pointer is null
        // until now.
        layout.setEditor(editor);
        std::u16string plain;
        std::size_t anchor = std::u16string::npos, caret = std::u16string::npos;
        // The marks are left out of the text, so plain.size() is the offset each one stands for:
        // "a<bc>d" gives "abcd", anchor 1 and caret 3. A case therefore cannot have these three
        // characters in its own text.
        for (char16_t c : marked) {
            if (c == u'|')
                anchor = caret = plain.size();
            else if (c == u'<')
                anchor = plain.size();
            else if (c == u'>')
                caret = plain.size();
            else
                plain.push_back(c);
        }
        // The order counts: appended text is pending until HandOver() puts it in the box, and only
        // then do the offsets lie within the box. Handing over can also carry the caret along, so
        // the selection is set last.
        text.Append(plain);
        editor.HandOver();
        editor.Select(anchor == std::u16string::npos ? 0 : anchor, caret == std::u16string::npos ? 0 : caret);
    }

    // The text with its selection written in.
    std::u16string marked() const
    {
        std::u16string s(text.Text(0, text.BoxLength()));
        const std::size_t caret = editor.Caret(), anchor = editor.Anchor();
        if (caret == anchor)
            return s.insert(caret, u"|");
        // The later mark goes in first. Inserting the earlier one first would shift the later
        // offset by one.
        s.insert(std::max(caret, anchor), caret > anchor ? u">" : u"<");
        s.insert(std::min(caret, anchor), caret > anchor ? u"<" : u">");
        return s;
    }

    void type(std::u16string_view typed)
    {
        // One call a unit, as from a keyboard, so that joining the units into undo steps is left
        // to the editor.
        for (char16_t c : typed)
            editor.Type(std::u16string_view(&c, 1));
    }

    // The texts after each undo, to the first.
    std::vector<std::u16string> undoAll()
    {
        std::vector<std::u16string> seen;
        // Execute() returns false once nothing is left to undo, which ends the loop. The number of
        // texts is thus the number of undo steps.
        while (editor.Execute(Command::kUndo))
            seen.emplace_back(text.Text(0, text.BoxLength()));
        return seen;
    }

    // Members are built in this order and destroyed in reverse. The editor refers to the other
    // three and so must stay last, and the layout refers to the text.
    ListText text{kSigns, kFree, Plenty};
    FixedLayout layout;
    FakeView view;
    ListEditor editor{text, layout, view};
};

TEST(ListEditor, KeysMoveTheCaretAndExtendTheSelection)
{
    const struct {
        std::u16string before;
        Command command;
        bool extend;
        std::u16string after;
        std::size_t columns = 80;
    } cases[] = {
        {u"ab|c", Command::kRight, false, u"abc|"},
        {u"abc|", Command::kRight, false, u"abc|"},
        {u"ab|\nc", Command::kRight, false, u"ab\n|c"},
        {u"a|bc", Command::kRight, true, u"a<b>c"},
        {u"a>b<c", Command::kRight, true, u"ab|c"},
        // An arrow without Shift ends a selection at its side, either way round.
        {u"a<bc>d", Command::kRight, false, u"abc|d"},
        {u"a>bc<d", Command::kRight, false, u"abc|d"},
        {u"a<bc>d", Command::kLeft, false, u"a|bcd"},
        // A surrogate pair and a letter with its mark are one step.
        {u"a|\U0001F600b", Command::kRight, false, u"a\U0001F600|b"},
        {u"a\U0001F600|b", Command::kLeft, false, u"a|\U0001F600b"},
        {u"|e\u0301x", Command::kRight, false, u"e\u0301|x"},
        // In a line that runs right to left, Right goes back.
        {u"\u05D0\u05D1|\u05D2", Command::kRight, false, u"\u05D0|\u05D1\u05D2"},
        {u"one |two three", Command::kWordRight, false, u"one two |three"},
        {u"one two| three", Command::kWordLeft, true, u"one >two< three"},
        {u"ab\nc|d", Command::kTextStart, true, u">ab\nc<d"},
        {u"a|b\ncd", Command::kTextEnd, false, u"ab\ncd|"},
        // Home and End go by the row as wrapped; End stays before a wrapped
        // row's last character, or before the space it was wrapped after.
        {u"abc d|ef", Command::kRowStart, false, u"abc |def", 4},
        {u"|abc def", Command::kRowEnd, false, u"abc| def", 4},
        {u"|abcdefg", Command::kRowEnd, false, u"abc|defg", 4},
        {u"abc d|ef", Command::kRowEnd, false, u"abc def|", 4},
        {u"ab|cd\nef", Command::kRowEnd, true, u"ab<cd>\nef", 4},
        {u"ab\nc|d", Command::kUp, false, u"a|b\ncd"},
        {u"|ab\ncd", Command::kUp, false, u"|ab\ncd"},
        {u"ab|cdef", Command::kDown, false, u"abcde|f", 3},
        {u"|a\nb\nc\nd", Command::kPageDown, false, u"a\nb\n|c\nd"},
        {u"a\nb\nc\n|d", Command::kPageUp, true, u"a\n>b\nc\n<d"},
    };
    // Each case gets a fresh text and editor, so no aimed column or undo step carries over from
    // the case before.
    for (const auto& c : cases) {
        Edited e(c.before, c.columns);
        e.editor.Execute(c.command, c.extend);
        EXPECT_EQ(e.marked(), c.after) << static_cast<int>(c.command);
    }
}

TEST(ListEditor, UpAndDownKeepTheColumnTheyAimAt)
{
    // The caret starts in column 3. The row "x" can offer only its end, but the next Down goes
    // back to column 3; Left then makes it column 2, which the two Ups carry to the first line.
    Edited e(u"abc|d\nx\nabcd");
    e.editor.Execute(Command::kDown);
    EXPECT_EQ(e.marked(), u"abcd\nx|\nabcd");
    e.editor.Execute(Command::kDown);
    EXPECT_EQ(e.marked(), u"abcd\nx\nabc|d") << "the short line between does not move the aim";
    e.editor.Execute(Command::kLeft);
    e.editor.Execute(Command::kUp);
    EXPECT_EQ(e.marked(), u"abcd\nx|\nabcd");
    e.editor.Execute(Command::kUp);
    EXPECT_EQ(e.marked(), u"ab|cd\nx\nabcd") << "a move sideways aims anew";
}

TEST(ListEditor, PagesScrollTheViewWithTheCaret)
{
    // A page is two rows in this layout: the caret goes from row 0 to 2 to 4, and the view is told
    // to scroll two rows each time.
    Edited e(u"|a\nb\nc\nd\ne");
    e.editor.Execute(Command::kPageDown);
    e.editor.Execute(Command::kPageDown);
    EXPECT_EQ(e.marked(), u"a\nb\nc\nd\n|e");
    EXPECT_EQ(e.view.scrolled, 4);
}

TEST(ListEditor, KeysDeleteAsATextBoxDoes)
{
    const struct {
        std::u16string before;
        Command command;
        std::u16string after;
    } cases[] = {
        {u"ab|c", Command::kDeleteBack, u"a|c"},
        {u"|abc", Command::kDeleteBack, u"|abc"},
        // Backspace takes a surrogate pair whole, and a combining mark alone,
        // as the toolkit's own box does; Delete takes a letter with its mark.
        {u"a\U0001F600|b", Command::kDeleteBack, u"a|b"},
        {u"e\u0301|x", Command::kDeleteBack, u"e|x"},
        {u"|e\u0301x", Command::kDeleteForward, u"|x"},
        {u"ab\n|c", Command::kDeleteBack, u"ab|c"},
        {u"a<bc>d", Command::kDeleteBack, u"a|d"},
        {u"a>bc<d", Command::kDeleteForward, u"a|d"},
        {u"one two|", Command::kDeleteWordBack, u"one |"},
        {u"|one two", Command::kDeleteWordForward, u"|two"},
        {u"a|bc\nd", Command::kDeleteToLineEnd, u"a|\nd"},
        {u"abc|\nd", Command::kDeleteToLineEnd, u"abc|d"},
        {u"ab\nc|d\ne", Command::kDeleteLine, u"ab\n|\ne"},
        {u"a<b>c", Command::kNewLine, u"a\n|c"},
    };
    // Two cases are easily mixed up: deleting to the line's end takes the break when the caret is
    // already there, while deleting a line leaves its break, so "ab\ncd\ne" keeps an empty second
    // line.
    for (const auto& c : cases) {
        Edited e(c.before);
        e.editor.Execute(c.command);
        EXPECT_EQ(e.marked(), c.after);
    }
}

TEST(ListEditor, TypingGoesBackAWordWithItsSpacesAtATime)
{
    // A step is a word with the spaces after it, or punctuation with the space or break after it.
    // So "one, two" comes back as "one, ", then "one", then nothing, and a combining mark does not
    // split its word.
    const struct {
        std::u16string typed;
        std::vector<std::u16string> undone;  // the text after each undo
    } cases[] = {
        {u"one two ", {u"one ", u""}},          {u"one, two", {u"one, ", u"one", u""}},
        {u"a+b", {u"a+", u"a", u""}},           {u"end.\nnext", {u"end.\n", u"end", u""}},
        {u"раз, два", {u"раз, ", u"раз", u""}}, {u"e\u0301t\u00E9 ok", {u"e\u0301t\u00E9 ", u""}},
    };
    for (const auto& c : cases) {
        Edited e(u"|");
        e.type(c.typed);
        // An assertion that ends the test, since the undo steps mean nothing if the typing itself
        // went wrong.
        ASSERT_EQ(e.text.Text(), c.typed);
        EXPECT_EQ(e.undoAll(), c.undone);
    }
}

TEST(ListEditor, UndoAndRedoPutTheCaretAfterTheChange)
{
    Edited e(u"one |two");
    e.type(u"x");
    e.editor.Execute(Command::kTextEnd);
    e.editor.Execute(Command::kDeleteBack);
    e.editor.Execute(Command::kUndo);
    EXPECT_EQ(e.marked(), u"one xtwo|");
    e.editor.Execute(Command::kUndo);
    EXPECT_EQ(e.marked(), u"one |two");
    // The text the program appended is not a step, so after the typing and the deletion are undone
    // nothing is left.
    EXPECT_FALSE(e.editor.CanUndo());
    e.editor.Execute(Command::kRedo);
    EXPECT_EQ(e.marked(), u"one x|two");
    // The deletion at the end is still waiting to be redone; typing at this point is what discards
    // it.
    EXPECT_TRUE(e.editor.CanRedo());
    e.type(u"y");
    EXPECT_FALSE(e.editor.CanRedo()) << "a new edit ends what could be redone";
}

TEST(ListEditor, UndoNeverTakesAProgramsLines)
{
    Edited e(u"first|");
    e.type(u"ab");
    e.text.Append(u"\nappended\n");
    e.editor.HandOver();
    EXPECT_EQ(e.marked(), u"firstab\nappended\n|") << "the caret follows the lines";
    e.editor.Select(0, 0);
    // Deletes the f at the very front, so the undo history has one step from before the appended
    // lines and one from after. Undoing both must leave those lines whole.
    e.editor.Execute(Command::kDeleteForward);
    EXPECT_EQ(e.undoAll(), (std::vector<std::u16string>{u"firstab\nappended\n", u"first\nappended\n"}));
    e.editor.Execute(Command::kRedo);
    e.editor.Execute(Command::kRedo);
    EXPECT_EQ(e.text.Text(), u"irstab\nappended\n");
}

TEST(ListEditor, TheClipboardCarriesTheSelectionAndPastesTakeLineFeeds)
{
    Edited e(u"a<bc>d");
    EXPECT_TRUE(e.editor.Execute(Command::kCopy));
    EXPECT_EQ(e.view.clipboard, u"bc");
    EXPECT_TRUE(e.editor.Execute(Command::kCut));
    EXPECT_EQ(e.marked(), u"a|d");
    EXPECT_FALSE(e.editor.Execute(Command::kCopy)) << "nothing selected, nothing copied";
    EXPECT_EQ(e.view.clipboard, u"bc");

    // CR LF counts as one break and a lone CR as another: "x\r\r\ny\n" has a lone CR, then a CR
    // LF, then an LF, so three breaks arrive.
    const struct {
        std::u16string pasted;
        std::u16string after;
    } pastes[] = {
        {u"x\r\ny", u"ax\ny|d"},
        {u"x\ry", u"ax\ny|d"},
        {u"x\r\r\ny\n", u"ax\n\ny\n|d"},
        {u"\r", u"a\n|d"},
    };
    for (const auto& p : pastes) {
        Edited pasting(u"a|d");
        pasting.view.clipboard = p.pasted;
        pasting.editor.Execute(Command::kPaste);
        EXPECT_EQ(pasting.marked(), p.after);
    }
}

TEST(ListEditor, SelectAllTakesTheBoxsPartAsThePrimarySelection)
{
    Edited e(u"ab|\ncd");
    // Not handed over, so it is outside the box: the selection must end at 5, after "ab\ncd".
    e.text.Append(u"pending");
    e.editor.Execute(Command::kSelectAll);
    EXPECT_EQ(e.marked(), u"<ab\ncd>");
    EXPECT_TRUE(e.view.primary);
}

TEST(ListEditor, PressesAndDragsSelectByCharacterWordAndLine)
{
    const struct {
        const char* what;
        std::u16string before;
        // The lambdas capture nothing, which lets them convert to a plain function pointer.
        void (*act)(ListEditor&);
        std::u16string after;
    } cases[] = {
        {"a press puts the caret", u"a<bc>def", [](ListEditor& e) { e.Press(5, false); }, u"abcde|f"},
        {"Shift+press extends from the anchor", u"a<bc>def", [](ListEditor& e) { e.Press(5, true); }, u"a<bcde>f"},
        {"from the anchor, back past it", u"a<bc>def", [](ListEditor& e) { e.Press(0, true); }, u">a<bcdef"},
        {"a drag from a press", u"abcdef",
         [](ListEditor& e) {
             e.Press(1, false);
             e.DragTo(4);
         },
         u"a<bcd>ef"},
        {"a double press takes the word", u"one two three", [](ListEditor& e) { e.PressWord(5); }, u"one <two> three"},
        {"dragged by words", u"one two three",
         [](ListEditor& e) {
             e.PressWord(5);
             e.DragTo(9);
         },
         u"one <two three>"},
        {"dragged back by words", u"one two three",
         [](ListEditor& e) {
             // The word pressed stays selected whichever way the drag goes, so the anchor moves to
             // its far end: 7 here, with the caret at 0.
             e.PressWord(5);
             e.DragTo(1);
         },
         u">one two< three"},
        {"a triple press takes the line with its break", u"ab\ncd\nef", [](ListEditor& e) { e.PressLine(4); },
         u"ab\n<cd\n>ef"},
        {"the last line has none", u"ab\ncd\nef", [](ListEditor& e) { e.PressLine(7); }, u"ab\ncd\n<ef>"},
        {"dragged by lines", u"ab\ncd\nef",
         [](ListEditor& e) {
             e.PressLine(1);
             e.DragTo(4);
         },
         u"<ab\ncd\n>ef"},
    };
    for (const auto& c : cases) {
        Edited e(c.before);
        c.act(e.editor);
        EXPECT_EQ(e.marked(), c.after) << c.what;
    }
}

TEST(ListEditor, ADropMovesTheSelectionInOneStep)
{
    const struct {
        // Counted in the text before the move. Dropping at 4 takes "bc" out first, so it goes in
        // at 2 and gives "adbc".
        std::size_t at;
        std::u16string after;
    } cases[] = {
        {4, u"ad<bc>"},
        {0, u"<bc>ad"},
        // Onto itself, or just after or before it: nothing moves.
        {3, u"a<bc>d"},
        {1, u"a<bc>d"},
        {2, u"a<bc>d"},
    };
    for (const auto& c : cases) {
        Edited e(u"a<bc>d");
        const bool moved = e.editor.Drop(c.at, u"bc", true);
        EXPECT_EQ(e.marked(), c.after) << c.at;
        // The return value and the history must agree: a drop that moves nothing leaves no empty
        // undo step.
        EXPECT_EQ(moved, e.editor.CanUndo());
        if (moved) {
            EXPECT_EQ(e.undoAll(), std::vector<std::u16string>{u"abcd"}) << "one undo puts it back";
        }
    }
}

TEST(ListEditor, AnotherProgramsDropIsPutInSelectedWithLineFeeds)
{
    Edited e(u"ab|");
    // The last argument says the text is not the editor's own selection being moved, so nothing is
    // taken out of the box.
    EXPECT_TRUE(e.editor.Drop(1, u"x\r\ny", false));
    EXPECT_EQ(e.marked(), u"a<x\ny>b");
    EXPECT_EQ(e.undoAll(), std::vector<std::u16string>{u"ab"});
}

TEST(ListEditor, AnInputMethodsCommitReplacesTheSpanItNames)
{
    const struct {
        std::u16string before;
        // The start counts from the caret and is brought within the box before the length is
        // added: from caret 3, -10 becomes 0, and three characters on from there give {0, 3}.
        long long start;
        std::size_t length;
        std::pair<std::size_t, std::size_t> range;
    } cases[] = {
        {u"ab<c>d", 0, 0, {2, 3}},   // the selection
        {u"abc|d", -2, 2, {1, 3}},   // the characters before the caret
        {u"abc|d", -10, 3, {0, 3}},  // within the box
        {u"ab|cd", 1, 10, {3, 4}},  {u"ab|cd", 5, 1, {4, 4}},
    };
    for (const auto& c : cases) {
        Edited e(c.before);
        EXPECT_EQ(e.editor.CommitRange(c.start, c.length), c.range);
    }
}

}  // namespace
