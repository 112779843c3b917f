#pragma once
// The list's editing, apart from any toolkit: the caret, the anchor and the
// column Up and Down aim at, over the list's text and the history of the
// user's edits. Every key, click, drag and drop of the box becomes one of its
// calls; what only the view knows (where rows wrap, where a cursor may stand,
// which way a line runs) it asks of the view's layout, and what it changed it
// tells the view.
//
// Offsets are into the text (ListText): the box's part of it, with a line
// feed for each line break.

#include "components/core/text/edit_history.h"
#include "components/core/text/list_text.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace components {

// What the editor needs of the layout: offsets in, offsets out.
class ListLayout {
public:
    enum class Step { kCharacter, kWord };

    // The next (previous) place a cursor may stand, a character or a word on;
    // across a line break to the next (previous) line.
    virtual std::size_t NextPosition(std::size_t at, Step step) const = 0;
    virtual std::size_t PreviousPosition(std::size_t at, Step step) const = 0;
    // The row (as wrapped) that holds `at`: [first, second), without a line break.
    virtual std::pair<std::size_t, std::size_t> RowAt(std::size_t at) const = 0;
    // Where `at` is across its row, and the offset `rows` rows down (up where
    // negative) nearest to `x`; `at` itself where there is no row to go to.
    virtual double XOf(std::size_t at) const = 0;
    virtual std::size_t MoveRows(std::size_t at, int rows, double x) const = 0;
    // The word, or the run of spaces or marks, that `at` is in or just after.
    virtual std::pair<std::size_t, std::size_t> WordAt(std::size_t at) const = 0;
    // Whether the line of `at` runs from right to left.
    virtual bool RightToLeft(std::size_t at) const = 0;
    // How many rows a page moves from the row of `at`.
    virtual int PageRows(std::size_t at) const = 0;

protected:
    ~ListLayout() = default;
};

// What the editor tells the view, and the clipboard it uses.
class ListEditorView {
public:
    // The text's [offset, offset + removed.size()) became its next `added`
    // characters; the caret and the anchor are already where they go.
    virtual void TextChanged(std::size_t offset, std::u16string_view removed, std::size_t added) = 0;
    // The caret or the anchor may have moved from where they were.
    struct Moved {
        std::size_t oldAnchor;
        std::size_t oldCaret;
        bool reveal;   // bring the caret into view
        bool blink;    // and start its blinking again, shown
        bool primary;  // the selection was made by hand: it becomes the primary selection
    };
    virtual void SelectionMoved(const Moved& moved) = 0;
    // Page Up and Page Down move the view as far as the caret.
    virtual void ScrollRows(int rows) = 0;
    virtual void ToClipboard(std::u16string_view text) = 0;
    // What the clipboard holds as text, if it does.
    virtual std::optional<std::u16string> FromClipboard() const = 0;

protected:
    ~ListEditorView() = default;
};

class ListEditor {
public:
    // What a key does. Left and right are as seen: in a line running right to
    // left, Right goes back in the text.
    enum class Command {
        kUndo,
        kRedo,
        kCut,
        kCopy,
        kPaste,
        kSelectAll,
        kRight,
        kLeft,
        kWordRight,
        kWordLeft,
        kDown,
        kUp,
        kPageDown,
        kPageUp,
        kRowStart,
        kRowEnd,
        kTextStart,
        kTextEnd,
        kDeleteBack,
        kDeleteForward,
        kDeleteWordBack,
        kDeleteWordForward,
        kDeleteToLineEnd,
        kDeleteLine,
        kNewLine,
    };

    ListEditor(ListText& text, const ListLayout& layout, ListEditorView& view) noexcept
        : text_(text), layout_(layout), view_(view)
    {
    }

    const ListText& Text() const noexcept { return text_; }

    // ---- Lines of the box's part ----

    std::size_t LineOf(std::size_t offset) const noexcept { return text_.LineOf(offset); }
    std::size_t LineCount() const noexcept { return LineOf(text_.BoxLength()) + 1; }
    std::size_t LineStart(std::size_t line) const noexcept { return text_.LineStart(line); }
    std::size_t LineEnd(std::size_t line) const noexcept;  // before its line break
    // The line of `at` with its line break, where it has one.
    std::pair<std::size_t, std::size_t> LineRangeAt(std::size_t at) const noexcept;

    // ---- Caret and selection ----

    std::size_t Caret() const noexcept { return caret_; }
    std::size_t Anchor() const noexcept { return anchor_; }
    bool HasSelection() const noexcept { return caret_ != anchor_; }
    std::pair<std::size_t, std::size_t> Selection() const noexcept;
    std::u16string_view SelectedText() const;
    void Select(std::size_t anchor, std::size_t caret);
    // The caret at `at`, the anchor with it or, extending, where it was.
    void MoveTo(std::size_t at, bool extend, bool keepGoal = false);

    // ---- Editing, as the user does it: recorded for undo ----

    bool Execute(Command command, bool extend = false);
    // Typed text in place of the selection.
    void Type(std::u16string_view text);
    void Replace(std::size_t from, std::size_t to, std::u16string_view text,
                 EditHistory::Kind kind = EditHistory::Kind::kOther);
    void Insert(std::u16string_view text, EditHistory::Kind kind = EditHistory::Kind::kOther);
    // Text another program gave (a paste, a drop), its line ends made line feeds.
    void InsertForeign(std::u16string_view text);
    bool CanUndo() const noexcept { return history_.CanUndo(); }
    bool CanRedo() const noexcept { return history_.CanRedo(); }

    // ---- What a program does: not undoable ----

    // The pending batch joins the box, and the caret goes to its end.
    void HandOver();
    // The text was cleared or set anew: the history starts again.
    void Reset() noexcept;

    // ---- The mouse ----

    // A press at `at`; with Shift, extending the selection from its anchor.
    void Press(std::size_t at, bool extend);
    // A double press takes the word, a triple press the line with its break.
    void PressWord(std::size_t at);
    void PressLine(std::size_t at);
    // A drag from the press to `at`, in the unit pressed.
    void DragTo(std::size_t at);
    bool InSelection(std::size_t at) const noexcept { return at >= Selection().first && at < Selection().second; }
    // A drop at `at`: the selection moved there as one step, or another's text
    // put in and selected. A move onto the selection itself changes nothing
    // and is refused.
    bool Drop(std::size_t at, std::u16string_view text, bool moveSelection);

    // ---- Input methods ----

    // What a commit replaces: the selection, or the span the input method
    // names around the caret, within the box.
    std::pair<std::size_t, std::size_t> CommitRange(long long start, std::size_t length) const noexcept;

private:
    enum class Unit { kCharacter, kWord, kLine };

    struct Show {
        bool reveal;
        bool blink;
        bool primary;
    };
    struct Changed {
        std::size_t offset;
        std::u16string_view removed;
        std::size_t added;
    };
    void Place(std::size_t anchor, std::size_t caret, Show show, const Changed* changed = nullptr);
    void Change(std::size_t from, std::size_t to, std::u16string_view text, std::optional<EditHistory::Kind> kind);
    void DeleteTo(std::size_t to, EditHistory::Kind kind);
    std::size_t RowMove(int rows);
    std::size_t RowEnd() const;
    void PressUnit(Unit unit, std::pair<std::size_t, std::size_t> range);

    ListText& text_;
    const ListLayout& layout_;
    ListEditorView& view_;
    EditHistory history_;
    std::size_t caret_ = 0;
    std::size_t anchor_ = 0;
    double goalX_ = -1;  // where Up and Down aim, kept while they repeat
    // The unit of a drag, and the unit it started on.
    Unit dragUnit_ = Unit::kCharacter;
    std::pair<std::size_t, std::size_t> dragOrigin_;
};

}  // namespace components
