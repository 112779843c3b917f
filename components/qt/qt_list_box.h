#pragma once
// The text box of the output list: Qt's events made the editor's calls
// (ListEditor), over the list's text (ListText), laid out and painted by its
// layout (ListBoxLayout). The model is the one copy of the text, and offsets
// into it are the box's positions.

#include "components/core/text/edit_history.h"
#include "components/core/text/list_editor.h"
#include "components/core/text/list_text.h"
#include "components/qt/qt_list_layout.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QString>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

class QKeyEvent;

namespace components::qt {

class ListBox;

// Who hears of the boxes' changes (a screen reader's bridge): told after
// each, never asked by the box.
class ListBoxListener {
public:
    // The text's [offset, offset + removed) became the box's next `added` characters.
    virtual void textChanged(ListBox& box, std::size_t offset, std::size_t removed, std::size_t added) = 0;
    virtual void selectionChanged(ListBox& box, std::size_t oldAnchor, std::size_t oldCaret) = 0;

protected:
    ~ListBoxListener() = default;
};

class ListBox : public QAbstractScrollArea, private ListEditorView {
public:
    // A line feed is the box's break; U+2029, U+FDD0 and U+FDD1, which Qt's text
    // takes for separators of its own, show as U+FFFD, as in Qt's own text boxes.
    static constexpr SignRule kSigns{LineBreak::kLf, true};

    // The box shows `text`, which outlives it.
    ListBox(QWidget* parent, ListText& text);
    ~ListBox() override;

    // The one listener of every box, for the program's life.
    static void setListener(ListBoxListener* listener);

    // The list's text: what the box holds, and after it the pending batch.
    const ListText& text() const { return text_; }

    // The text's pending batch joins the box at its end, in one step, not
    // undoable: what a program appended.
    void handOver();
    void clearText();
    // The whole text replaced, as a program sets it: the history starts again.
    void setPlainText(QStringView text);

    // ---- Caret and selection, as offsets into the text ----

    std::size_t caret() const { return editor_.Caret(); }
    std::size_t anchor() const { return editor_.Anchor(); }
    bool hasSelection() const { return editor_.HasSelection(); }
    std::pair<std::size_t, std::size_t> selection() const { return editor_.Selection(); }
    void setSelection(std::size_t anchor, std::size_t caret) { editor_.Select(anchor, caret); }
    void setCaret(std::size_t at) { setSelection(at, at); }
    // The selected text as it is (NUL and all).
    QString selectedText() const;

    // ---- Editing, as the user does it: recorded for undo ----

    void replace(std::size_t from, std::size_t to, std::u16string_view text,
                 EditHistory::Kind kind = EditHistory::Kind::kOther)
    {
        editor_.Replace(from, to, text, kind);
    }
    void insert(std::u16string_view text, EditHistory::Kind kind = EditHistory::Kind::kOther)
    {
        editor_.Insert(text, kind);
    }
    void undo() { editor_.Execute(ListEditor::Command::kUndo); }
    void redo() { editor_.Execute(ListEditor::Command::kRedo); }
    bool canUndo() const { return editor_.CanUndo(); }
    bool canRedo() const { return editor_.CanRedo(); }
    void cut() { editor_.Execute(ListEditor::Command::kCut); }
    void copy() { editor_.Execute(ListEditor::Command::kCopy); }
    void paste() { editor_.Execute(ListEditor::Command::kPaste); }
    void selectAll() { editor_.Execute(ListEditor::Command::kSelectAll); }

    // ---- Where the text is: viewport coordinates ----

    // The caret's rectangle at `offset`; empty where the row is not near the screen.
    QRect cursorRect(std::size_t offset) const { return layout_.cursorRect(offset); }
    QRect cursorRect() const { return cursorRect(caret()); }
    // The offset nearest to a point of the viewport.
    std::size_t offsetAt(QPoint point) const { return layout_.offsetAt(point); }
    // The row (as wrapped) that holds `offset`: [first, second), without a line break.
    std::pair<std::size_t, std::size_t> rowAt(std::size_t offset) const { return layout_.RowAt(offset); }
    // The rows of a line as wrapped: lays the whole line out.
    int rowCount(std::size_t line) const { return layout_.rowCount(line); }
    std::size_t lineOf(std::size_t offset) const { return editor_.LineOf(offset); }
    std::size_t lineStart(std::size_t line) const { return editor_.LineStart(line); }
    // The lines of the box (the pending batch not included).
    std::size_t lineCount() const { return editor_.LineCount(); }
    void ensureCaretVisible();
    // The pieces a line is laid out in, and the text a piece's layout shows.
    std::size_t pieceCount(std::size_t line) const { return layout_.pieceCount(line); }
    QString laidOut(std::size_t line, std::size_t index) const { return layout_.laidOut(line, index); }
    // How many pieces have a layout now.
    std::size_t laidOutPieces() const { return layout_.laidOutPieces(); }
    // The first line shown, at least partly.
    std::size_t topLine() const { return layout_.topLine(); }
    // The text as the box shows it.
    QString shown(std::size_t from, std::size_t to) const { return layout_.shown(from, to); }

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    static constexpr std::size_t kPiece = ListBoxLayout::kPiece;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void scrollContentsBy(int, int) override {}
    void changeEvent(QEvent* event) override;

private:
    // ---- The editor's view ----
    void TextChanged(std::size_t offset, std::u16string_view removed, std::size_t added) override;
    void SelectionMoved(const Moved& moved) override;
    void ScrollRows(int rows) override;
    void ToClipboard(std::u16string_view text) override;
    std::optional<std::u16string> FromClipboard() const override;

    void scrollRows(int rows);
    void syncScrollBar();
    void setPrimary() const;
    void restartBlink();
    void startDrag();
    // The key's command, if the box has one for it, and whether the box
    // takes the key before the window's shortcuts do.
    struct KeyCommand {
        std::optional<ListEditor::Command> command;  // none: the key's text is typed
        bool extend;
        bool overridesShortcut;
    };
    static std::optional<KeyCommand> commandOf(const QKeyEvent& key);

    ListText& text_;
    ListBoxLayout layout_;
    ListEditor editor_;

    bool textChanged_ = false;  // since the caret last moved
    bool caretShown_ = true;
    QBasicTimer blink_;
    QBasicTimer autoScroll_;
    int autoScrollStep_ = 0;
    QPoint lastMouse_;
    int wheel_ = 0;  // eighths of a degree turned and not yet scrolled
    bool dragging_ = false;
    // A press in the selection may start a drag of it; where it would go.
    bool mayDrag_ = false;
    QPoint pressedAt_;
    std::size_t dropAt_ = ListBoxLayout::kNowhere;
    bool droppedHere_ = false;
    QBasicTimer tripleClick_;
    QPoint tripleClickAt_;
};

}  // namespace components::qt
