// Input methods in the list box: a composition shown in place at the caret
// until it is committed, and the text around the caret the method asks for.

#include "components/qt/qt_list_box.h"

#include "components/qt/qt_text.h"

#include <QInputMethodEvent>
#include <QTextCharFormat>

#include <algorithm>

namespace components::qt {

// Commits and shows what an input method composes, and answers its questions about the text near
// the caret. An event first puts any committed text into the editor, which may move the caret, and
// only then builds the new Preedit and hands it to layout_. A layout reads the preedit only while
// it is being built, so the caret's line is dropped both where the caret was and where it ends up.
// Queries change nothing, and their positions count from the start of the surrounding text they
// return.
void ListBox::inputMethodEvent(QInputMethodEvent* e)
{
    std::size_t line = lineOf(caret());
    if (!e->commitString().isEmpty() || e->replacementLength() > 0) {
        const auto [from, to] =
            editor_.CommitRange(e->replacementStart(), static_cast<std::size_t>(std::max(0, e->replacementLength())));
        replace(from, to, View(e->commitString()), EditHistory::Kind::kTyped);
    }
    // The line was taken before the commit, so this clears the layout still holding the old
    // composition even if the caret has left that line.
    layout_.dropLine(line);
    Preedit preedit;
    preedit.text = e->preeditString();
    preedit.cursor = static_cast<int>(preedit.text.size());
    for (const QInputMethodEvent::Attribute& a : e->attributes()) {
        if (a.type == QInputMethodEvent::Cursor) {
            preedit.cursor = a.start;
            caretShown_ = a.length != 0;
        } else if (a.type == QInputMethodEvent::TextFormat) {
            const QTextCharFormat format = qvariant_cast<QTextFormat>(a.value).toCharFormat();
            // Attribute starts count from the composition, layout formats from the piece: with the
            // caret 12 into its piece, start 2 becomes 14.
            if (format.isValid())
                preedit.formats.append({layout_.caretInPiece() + a.start, a.length, format});
        }
    }
    if (preedit.text.isEmpty())
        preedit.cursor = 0;
    layout_.setPreedit(std::move(preedit));
    line = lineOf(caret());
    layout_.dropLine(line);
    ensureCaretVisible();
    e->accept();
}

QVariant ListBox::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // The text around the caret: its line, at most a piece either side.
    const std::size_t at = caret();
    const std::size_t line = lineOf(at);
    // With the caret at 10000 in a line from 0 to 20000, this gives 5904 to 14096.
    const std::size_t from = std::max(editor_.LineStart(line), at > kPiece ? at - kPiece : 0);
    const std::size_t to = std::min(editor_.LineEnd(line), at + kPiece);
    // An anchor outside the window is reported at its nearer edge.
    const auto within = [&](std::size_t offset) { return static_cast<int>(std::clamp(offset, from, to) - from); };
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        return cursorRect().translated(viewport()->geometry().topLeft());
    case Qt::ImFont:
        return font();
    case Qt::ImHints:
        return static_cast<int>(Qt::ImhMultiLine);
    case Qt::ImSurroundingText:
        return shown(from, to);
    case Qt::ImCursorPosition:
        return within(at);
    case Qt::ImAnchorPosition:
        return within(anchor());
    case Qt::ImAbsolutePosition:
        return static_cast<qlonglong>(at);
    case Qt::ImCurrentSelection: {
        const auto [s, t] = selection();
        return shown(s, t);
    }
    case Qt::ImTextBeforeCursor:
        return shown(from, at);
    case Qt::ImTextAfterCursor:
        return shown(at, to);
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

}  // namespace components::qt
