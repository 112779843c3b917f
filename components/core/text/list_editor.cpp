/*
 * Turns commands, mouse gestures and program calls into changes of the text, the caret and the
 * anchor. User edits, with undo and redo, end up in Change(), which alters text_, records the edit
 * unless it comes from the history, and finishes in Place(). Plain moves reach Place() through
 * MoveTo() or Select(). Place() tells the view only after storing the new positions, so the text
 * must already be changed when it is called. Reset() is the exception: it zeroes both positions
 * and leaves the view untold. goalX_ lives across vertical moves, while dragUnit_ and dragOrigin_
 * carry a press over to DragTo().
 */
#include "components/core/text/list_editor.h"

#include "components/core/text/text_encoding.h"

#include <algorithm>

namespace components {

// ---- Lines ----

std::size_t ListEditor::LineEnd(std::size_t line) const noexcept
{
    // The text can run on past the box with a pending batch, so the box's last line may be longer
    // in text_ than in the box. With a box of 5 and a line spanning 3 to 9, the end is 5.
    return std::min(LineStart(line) + text_.Line(line).size(), text_.BoxLength());
}

std::pair<std::size_t, std::size_t> ListEditor::LineRangeAt(std::size_t at) const noexcept
{
    const std::size_t line = LineOf(at);
    const std::size_t end = LineEnd(line);
    // Only a line before the box's last gets the extra one for its break, which keeps the range
    // within BoxLength().
    return {LineStart(line), line + 1 < LineCount() ? end + 1 : end};
}

// ---- Caret and selection ----

std::pair<std::size_t, std::size_t> ListEditor::Selection() const noexcept
{
    return {std::min(anchor_, caret_), std::max(anchor_, caret_)};
}

std::u16string_view ListEditor::SelectedText() const
{
    const auto [from, to] = Selection();
    return text_.Text(from, to);
}

// Every move of the caret and the anchor: the view hears of the text's change
// first, if there was one, with both already in place.
void ListEditor::Place(std::size_t anchor, std::size_t caret, Show show, const Changed* changed)
{
    // Moved carries only the old positions; the view can read the new ones from Caret() and
    // Anchor(), so these must be saved before they are overwritten.
    const std::size_t oldAnchor = anchor_, oldCaret = caret_;
    anchor_ = anchor;
    caret_ = caret;
    if (changed)
        view_.TextChanged(changed->offset, changed->removed, changed->added);
    view_.SelectionMoved({oldAnchor, oldCaret, show.reveal, show.blink, show.primary});
}

void ListEditor::Select(std::size_t anchor, std::size_t caret)
{
    goalX_ = -1;
    history_.Break();
    // The anchor may lie after the caret. That order is kept here, and Selection() sorts the two
    // when a range is needed.
    Place(std::min(anchor, text_.BoxLength()), std::min(caret, text_.BoxLength()), {true, true, false});
}

// Extending leaves the anchor alone and marks the selection as made by hand. Any move but a
// vertical one must drop goalX_, or the next Up or Down would aim at a stale column.
void ListEditor::MoveTo(std::size_t at, bool extend, bool keepGoal)
{
    at = std::min(at, text_.BoxLength());
    if (!keepGoal)
        goalX_ = -1;
    history_.Break();
    Place(extend ? anchor_ : at, at, {true, true, extend});
}

std::size_t ListEditor::RowMove(int rows)
{
    // A negative goalX_ means none is set. It is measured on the first vertical move only: from x
    // 80 through a row that ends at 30, the caret stops at 30, but the next move aims at 80 again.
    if (goalX_ < 0)
        goalX_ = layout_.XOf(caret_);
    return layout_.MoveRows(caret_, rows, goalX_);
}

// The end of a wrapped row is the start of the next: the caret stays before
// the row's last character, or before the space the row was wrapped after.
std::size_t ListEditor::RowEnd() const
{
    const auto [start, end] = layout_.RowAt(caret_);
    // On the last row of a line the end is a place of its own, and an empty row has no character
    // to stay before.
    if (end >= LineEnd(LineOf(caret_)) || end == start)
        return end;
    const char16_t last = text_.Text()[end - 1];
    // A row "hello " at [0, 6) gives 5, before the space, since 6 already belongs to the next row.
    return last == u' ' || last == u'\t' ? end - 1 : layout_.PreviousPosition(end, ListLayout::Step::kCharacter);
}

// ---- Editing ----

void ListEditor::Replace(std::size_t from, std::size_t to, std::u16string_view text, EditHistory::Kind kind)
{
    Change(from, to, text, kind);
}

// Every change of the text, the user's and undo's alike: `kind` is how the
// history records it, none for undo and redo.
void ListEditor::Change(std::size_t from, std::size_t to, std::u16string_view text,
                        std::optional<EditHistory::Kind> kind)
{
    // The order matters: `to` is cut to the box first and `from` then to `to`, so a reversed or
    // overlong range becomes an empty one instead of underflowing the length below.
    to = std::min(to, text_.BoxLength());
    from = std::min(from, to);
    // A copy, because the history and the view both need the old characters after text_.Replace()
    // has overwritten them.
    const std::u16string removed(text_.Text(from, to));
    if (removed.empty() && text.empty())
        return;
    const std::size_t added = text.size();
    text_.Replace(from, to - from, text);
    // Undo and redo pass no kind; recording them would put their own changes into the history as
    // new edits.
    if (kind)
        history_.Record(from, removed, text, *kind);
    goalX_ = -1;
    // Holds a view of `removed`, so it is good only while this call lasts.
    const Changed changed{from, removed, added};
    Place(from + added, from + added, {true, true, false}, &changed);
}

void ListEditor::Insert(std::u16string_view text, EditHistory::Kind kind)
{
    const auto [from, to] = Selection();
    Replace(from, to, text, kind);
}

void ListEditor::Type(std::u16string_view text)
{
    Insert(text, EditHistory::Kind::kTyped);
}

void ListEditor::InsertForeign(std::u16string_view text)
{
    Insert(WithLineFeeds(text));
}

// A selection wins over `to` and is recorded as kOther, whatever the kind asked for. Without one,
// `to` may be on either side of the caret; equal to it, Change() returns without doing anything.
void ListEditor::DeleteTo(std::size_t to, EditHistory::Kind kind)
{
    if (HasSelection())
        Insert(u"");
    else
        Replace(std::min(caret_, to), std::max(caret_, to), u"", kind);
}

// False comes back only from undo, redo, cut and copy with nothing to work on. The other commands
// return true even where nothing changed, such as a paste from an empty clipboard. Only the moves
// look at `extend`.
bool ListEditor::Execute(Command command, bool extend)
{
    using Step = ListLayout::Step;
    using Kind = EditHistory::Kind;
    const bool backwards = layout_.RightToLeft(caret_);
    const auto right = [&](Step step) {
        return backwards ? layout_.PreviousPosition(caret_, step) : layout_.NextPosition(caret_, step);
    };
    const auto left = [&](Step step) {
        return backwards ? layout_.NextPosition(caret_, step) : layout_.PreviousPosition(caret_, step);
    };
    // An arrow without Shift ends a selection at its side.
    const auto side = [&](bool end) { return end ? Selection().second : Selection().first; };
    switch (command) {
    case Command::kUndo:
    case Command::kRedo: {
        const bool undo = command == Command::kUndo;
        if (undo ? !history_.CanUndo() : !history_.CanRedo())
            return false;
        const EditHistory::Change change = undo ? history_.Undo() : history_.Redo();
        // The history names a span to take out and the text to put there, so both directions are
        // the same replacement; the caret lands after what was put in.
        Change(change.offset, change.offset + change.removed, change.inserted, std::nullopt);
        break;
    }
    case Command::kCut:
        if (!HasSelection())
            return false;
        // The clipboard must get the text before Insert() removes it.
        view_.ToClipboard(SelectedText());
        Insert(u"");
        break;
    case Command::kCopy:
        if (!HasSelection())
            return false;
        view_.ToClipboard(SelectedText());
        break;
    case Command::kPaste:
        if (const std::optional<std::u16string> pasted = view_.FromClipboard())
            InsertForeign(*pasted);
        break;
    case Command::kSelectAll: {
        history_.Break();
        Place(0, text_.BoxLength(), {false, false, true});
        break;
    }
    case Command::kRight:
        // With [3, 7) selected, Right goes to 7 in a line running left to right and to 3 in one
        // running right to left.
        MoveTo(!extend && HasSelection() ? side(!backwards) : right(Step::kCharacter), extend);
        break;
    case Command::kLeft:
        MoveTo(!extend && HasSelection() ? side(backwards) : left(Step::kCharacter), extend);
        break;
    case Command::kWordRight:
        MoveTo(right(Step::kWord), extend);
        break;
    case Command::kWordLeft:
        MoveTo(left(Step::kWord), extend);
        break;
    case Command::kDown:
        MoveTo(RowMove(1), extend, true);
        break;
    case Command::kUp:
        MoveTo(RowMove(-1), extend, true);
        break;
    case Command::kPageDown:
    case Command::kPageUp: {
        const int page = command == Command::kPageDown ? layout_.PageRows(caret_) : -layout_.PageRows(caret_);
        // The target is worked out from the old caret before the view scrolls, and the same row
        // count serves both, so the caret and the view go equally far.
        const std::size_t to = RowMove(page);
        view_.ScrollRows(page);
        MoveTo(to, extend, true);
        break;
    }
    case Command::kRowStart:
        MoveTo(layout_.RowAt(caret_).first, extend);
        break;
    case Command::kRowEnd:
        MoveTo(RowEnd(), extend);
        break;
    case Command::kTextStart:
        MoveTo(0, extend);
        break;
    case Command::kTextEnd:
        MoveTo(text_.BoxLength(), extend);
        break;
    case Command::kDeleteBack: {
        // One character back, the two halves of a surrogate pair together; a
        // combining mark goes alone, as in the toolkit's own box.
        std::size_t to = caret_ > 0 ? caret_ - 1 : 0;
        const std::u16string_view t = text_.Text();
        // With the caret at 5 after a pair at 3 and 4, `to` starts at 4 and steps back to 3. At
        // offset 0 it stays 0 and nothing is deleted.
        if (to > 0 && IsLowSurrogate(t[to]) && IsHighSurrogate(t[to - 1]))
            --to;
        DeleteTo(to, Kind::kDeletedBack);
        break;
    }
    case Command::kDeleteForward:
        DeleteTo(layout_.NextPosition(caret_, Step::kCharacter), Kind::kDeletedForward);
        break;
    case Command::kDeleteWordBack:
        DeleteTo(layout_.PreviousPosition(caret_, Step::kWord), Kind::kOther);
        break;
    case Command::kDeleteWordForward:
        DeleteTo(layout_.NextPosition(caret_, Step::kWord), Kind::kOther);
        break;
    case Command::kDeleteToLineEnd: {
        // To the line's end, or its break where the caret is there already.
        const std::size_t end = LineEnd(LineOf(caret_));
        DeleteTo(end > caret_ ? end : layout_.NextPosition(caret_, Step::kCharacter), Kind::kOther);
        break;
    }
    case Command::kDeleteLine: {
        const std::size_t line = LineOf(caret_);
        // Empties the line but keeps its break, so the number of lines stays the same.
        Replace(LineStart(line), LineEnd(line), u"");
        break;
    }
    case Command::kNewLine:
        Insert(u"\n", Kind::kTyped);
        break;
    }
    return true;
}

// ---- What a program does ----

void ListEditor::HandOver()
{
    if (text_.Pending().empty())
        return;
    // Read before HandedOver() moves the box's end. A box of 10 with 4 pending is told to the view
    // as 4 characters added at 10, with the caret at 14. Earlier undo offsets stay right, since
    // the batch lands behind them.
    const std::size_t before = text_.BoxLength();
    text_.HandedOver();
    history_.Break();
    goalX_ = -1;
    const Changed changed{before, u"", text_.BoxLength() - before};
    Place(text_.BoxLength(), text_.BoxLength(), {true, false, false}, &changed);
}

void ListEditor::Reset() noexcept
{
    history_.Clear();
    caret_ = anchor_ = 0;
    goalX_ = -1;
}

// ---- The mouse ----

void ListEditor::Press(std::size_t at, bool extend)
{
    dragUnit_ = Unit::kCharacter;
    // With Shift the drag grows from the old anchor, otherwise from the point pressed; either way
    // the origin is an empty range.
    dragOrigin_ = extend ? std::pair{anchor_, anchor_} : std::pair{at, at};
    MoveTo(at, extend);
}

void ListEditor::PressUnit(Unit unit, std::pair<std::size_t, std::size_t> range)
{
    dragUnit_ = unit;
    dragOrigin_ = range;
    history_.Break();
    Place(range.first, range.second, {false, false, false});
}

void ListEditor::PressWord(std::size_t at)
{
    PressUnit(Unit::kWord, layout_.WordAt(at));
}

void ListEditor::PressLine(std::size_t at)
{
    PressUnit(Unit::kLine, LineRangeAt(at));
}

void ListEditor::DragTo(std::size_t at)
{
    std::pair<std::size_t, std::size_t> unit{at, at};
    if (dragUnit_ == Unit::kWord)
        unit = layout_.WordAt(at);
    else if (dragUnit_ == Unit::kLine)
        unit = LineRangeAt(at);
    // The unit first pressed stays selected whichever way the drag goes. From a word at [10, 15),
    // dragging to [3, 7) puts the anchor at 15 and the caret at 3; dragging to [20, 24) puts them
    // at 10 and 24.
    if (unit.first < dragOrigin_.first)
        Place(dragOrigin_.second, unit.first, {true, false, false});
    else
        Place(dragOrigin_.first, std::max(unit.second, dragOrigin_.second), {true, false, false});
}

bool ListEditor::Drop(std::size_t at, std::u16string_view text, bool moveSelection)
{
    at = std::min(at, text_.BoxLength());
    if (moveSelection) {
        // These are copies, so the length to - from still holds after Replace() has moved the
        // caret.
        const auto [from, to] = Selection();
        if (at >= from && at <= to)
            return false;
        // One edit, so that one undo puts it back.
        const MovedText move = MoveText(text_.Text(), from, to, at);
        Replace(move.offset, move.offset + move.removed, move.inserted);
        Select(move.movedTo, move.movedTo + (to - from));
        return true;
    }
    // Converted first, because the final selection is measured on what goes in: "a\r\nb" has 4
    // units but takes up 3.
    const std::u16string dropped = WithLineFeeds(text);
    // Collapses any selection, or Insert() would replace it instead of adding at the drop point.
    Select(at, at);
    Insert(dropped);
    Select(at, at + dropped.size());
    return true;
}

// ---- Input methods ----

std::pair<std::size_t, std::size_t> ListEditor::CommitRange(long long start, std::size_t length) const noexcept
{
    if (length == 0 && start == 0)
        return Selection();
    const long long box = static_cast<long long>(text_.BoxLength());
    // `start` counts from the caret and may be negative, hence the signed sum before clamping.
    // Caret 10, start -3 and length 3 give [7, 10).
    const auto from = static_cast<std::size_t>(std::clamp<long long>(static_cast<long long>(caret_) + start, 0, box));
    return {from, std::min(from + length, text_.BoxLength())};
}

}  // namespace components
