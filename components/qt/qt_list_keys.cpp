// The list box's keys: one table, read both when a key is pressed and when
// the window asks whether the box takes a key before its shortcuts.

#include "components/qt/qt_list_box.h"

#include <QKeyEvent>

#include <iterator>

namespace components::qt {

namespace {

using Command = ListEditor::Command;
using K = QKeySequence;

// A key as the platform binds it (a standard key), or as it is on every
// platform (a key with its modifiers, where `orShift` lets Shift be held too).
struct Binding {
    K::StandardKey standard = K::UnknownKey;
    int key = 0;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    bool orShift = false;
    Command command;
    bool extend = false;
    // Taken before the window's shortcuts, whatever the window binds.
    bool claimed = false;
};

// The first binding that matches is the key's.
constexpr Binding kBindings[] = {
    {.standard = K::Undo, .command = Command::kUndo, .claimed = true},
    {.standard = K::Redo, .command = Command::kRedo, .claimed = true},
    // Ctrl+Y as well, as on Windows.
    {.key = Qt::Key_Y, .modifiers = Qt::ControlModifier, .command = Command::kRedo, .claimed = true},
    {.standard = K::Cut, .command = Command::kCut, .claimed = true},
    {.key = Qt::Key_Delete, .modifiers = Qt::ShiftModifier, .command = Command::kCut},
    {.standard = K::Copy, .command = Command::kCopy, .claimed = true},
    {.key = Qt::Key_Insert, .modifiers = Qt::ControlModifier, .command = Command::kCopy},
    {.standard = K::Paste, .command = Command::kPaste, .claimed = true},
    {.key = Qt::Key_Insert, .modifiers = Qt::ShiftModifier, .command = Command::kPaste},
    {.standard = K::SelectAll, .command = Command::kSelectAll, .claimed = true},
    {.standard = K::MoveToNextChar, .command = Command::kRight},
    {.standard = K::SelectNextChar, .command = Command::kRight, .extend = true},
    {.standard = K::MoveToPreviousChar, .command = Command::kLeft},
    {.standard = K::SelectPreviousChar, .command = Command::kLeft, .extend = true},
    {.standard = K::MoveToNextWord, .command = Command::kWordRight, .claimed = true},
    {.standard = K::SelectNextWord, .command = Command::kWordRight, .extend = true},
    {.standard = K::MoveToPreviousWord, .command = Command::kWordLeft, .claimed = true},
    {.standard = K::SelectPreviousWord, .command = Command::kWordLeft, .extend = true},
    {.standard = K::MoveToNextLine, .command = Command::kDown},
    {.standard = K::SelectNextLine, .command = Command::kDown, .extend = true},
    {.standard = K::MoveToPreviousLine, .command = Command::kUp},
    {.standard = K::SelectPreviousLine, .command = Command::kUp, .extend = true},
    {.standard = K::MoveToNextPage, .command = Command::kPageDown},
    {.standard = K::SelectNextPage, .command = Command::kPageDown, .extend = true},
    {.standard = K::MoveToPreviousPage, .command = Command::kPageUp},
    {.standard = K::SelectPreviousPage, .command = Command::kPageUp, .extend = true},
    {.standard = K::MoveToStartOfLine, .command = Command::kRowStart},
    {.standard = K::SelectStartOfLine, .command = Command::kRowStart, .extend = true},
    {.standard = K::MoveToEndOfLine, .command = Command::kRowEnd},
    {.standard = K::SelectEndOfLine, .command = Command::kRowEnd, .extend = true},
    {.standard = K::MoveToStartOfDocument, .command = Command::kTextStart, .claimed = true},
    {.standard = K::SelectStartOfDocument, .command = Command::kTextStart, .extend = true, .claimed = true},
    {.standard = K::MoveToEndOfDocument, .command = Command::kTextEnd, .claimed = true},
    {.standard = K::SelectEndOfDocument, .command = Command::kTextEnd, .extend = true, .claimed = true},
    {.standard = K::DeleteStartOfWord, .command = Command::kDeleteWordBack, .claimed = true},
    {.standard = K::DeleteEndOfWord, .command = Command::kDeleteWordForward, .claimed = true},
    {.standard = K::DeleteEndOfLine, .command = Command::kDeleteToLineEnd},
    {.standard = K::DeleteCompleteLine, .command = Command::kDeleteLine},
    {.key = Qt::Key_Backspace, .orShift = true, .command = Command::kDeleteBack},
    {.key = Qt::Key_Delete, .command = Command::kDeleteForward, .claimed = true},
    {.key = Qt::Key_Return, .orShift = true, .command = Command::kNewLine},
    {.key = Qt::Key_Enter, .orShift = true, .command = Command::kNewLine},
};

bool Matches(const Binding& b, const QKeyEvent& e)
{
    if (b.standard != K::UnknownKey)
        return e.matches(b.standard);
    const Qt::KeyboardModifiers mods = e.modifiers() & ~Qt::KeypadModifier;
    return e.key() == b.key && (mods == b.modifiers || (b.orShift && mods == (b.modifiers | Qt::ShiftModifier)));
}

}  // namespace

std::optional<ListBox::KeyCommand> ListBox::commandOf(const QKeyEvent& key)
{
    // A character typed, in any layout (no binding is a key with a character).
    const Qt::KeyboardModifiers mods = key.modifiers();
    if (!key.text().isEmpty() && key.text().front().isPrint() && !(mods & (Qt::ControlModifier | Qt::MetaModifier)))
        return KeyCommand{std::nullopt, false, true};
    for (const Binding& b : kBindings)
        if (Matches(b, key))
            return KeyCommand{b.command, b.extend, b.claimed};
    return std::nullopt;
}

}  // namespace components::qt
