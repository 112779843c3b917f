#pragma once
// The text box of the output list, drawn over the list's text (ListText): the
// model is the one copy of the text, and offsets into it are the box's
// positions. Only what is on screen is laid out, each line in pieces of at
// most kPiece characters cut near a space (Qt lays out a run with no break
// opportunity in time quadratic in its length), each piece with a QTextLayout
// of its own, made when it is first needed and kept while it is near the
// screen. The view is placed by its top row, so nothing above it is measured.

#include "components/core/text/edit_history.h"
#include "components/core/text/list_text.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QString>
#include <QTextLayout>

#include <cstddef>
#include <map>
#include <memory>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace components::qt {

class ListBox : public QAbstractScrollArea {
public:
    explicit ListBox(QWidget* parent);
    ~ListBox() override;

    // The list's text: what the box holds, and after it the pending batch.
    const ListText& text() const { return text_; }

    // At the end of the list ("\n" between lines); shown once control returns
    // to the event loop, in one step, not undoable.
    void append(std::u16string_view text);
    void clearText();
    // The whole text replaced, as a program sets it: the history starts again.
    void setPlainText(QStringView text);

    // ---- Caret and selection, as offsets into the text ----

    std::size_t caret() const { return caret_; }
    std::size_t anchor() const { return anchor_; }
    bool hasSelection() const { return caret_ != anchor_; }
    std::pair<std::size_t, std::size_t> selection() const;
    void setSelection(std::size_t anchor, std::size_t caret);
    void setCaret(std::size_t at) { setSelection(at, at); }
    // The selected text as it is (NUL and all).
    QString selectedText() const;

    // ---- Editing, as the user does it: recorded for undo ----

    void replace(std::size_t from, std::size_t to, std::u16string_view text,
                 EditHistory::Kind kind = EditHistory::Kind::kOther);
    void insert(std::u16string_view text, EditHistory::Kind kind = EditHistory::Kind::kOther);
    void undo();
    void redo();
    bool canUndo() const { return history_.CanUndo(); }
    bool canRedo() const { return history_.CanRedo(); }
    void cut();
    void copy() const;
    void paste();
    void selectAll();

    // ---- Where the text is: viewport coordinates ----

    // The caret's rectangle at `offset`; empty where the row is not near the screen.
    QRect cursorRect(std::size_t offset) const;
    QRect cursorRect() const { return cursorRect(caret_); }
    // The offset nearest to a point of the viewport.
    std::size_t offsetAt(QPoint point) const;
    // The row (as wrapped) that holds `offset`: [first, second), without a line break.
    std::pair<std::size_t, std::size_t> rowAt(std::size_t offset) const;
    // The rows of a line as wrapped: lays the whole line out.
    int rowCount(std::size_t line) const;
    std::size_t lineOf(std::size_t offset) const;
    // The lines of the box (the pending batch not included).
    std::size_t lineCount() const;
    void ensureCaretVisible();
    // The pieces a line is laid out in, and the text a piece's layout shows.
    std::size_t pieceCount(std::size_t line) const { return cutsOf(line).size(); }
    QString laidOut(std::size_t line, std::size_t index) const;
    // How many pieces have a layout now.
    std::size_t laidOutPieces() const { return pieces_.size(); }
    // The first line shown, at least partly.
    std::size_t topLine() const { return top_.line; }

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    static constexpr std::size_t kPiece = 4096;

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
    // A row of the box: of a line's piece, the row-th line of its layout.
    struct Row {
        std::size_t line = 0;
        std::size_t piece = 0;
        int row = 0;
        bool operator<(const Row& o) const { return std::tie(line, piece, row) < std::tie(o.line, o.piece, o.row); }
        bool operator==(const Row& o) const { return line == o.line && piece == o.piece && row == o.row; }
    };
    struct Piece {
        std::size_t from = 0;  // offsets within the line
        std::size_t to = 0;
        std::unique_ptr<QTextLayout> layout;
        qreal height = 0;
        unsigned used = 0;  // the paint that last needed it
        // The control characters, drawn as their names in a box: where each is
        // in the layout's text, and which it is.
        std::vector<std::pair<int, char16_t>> controls;
    };
    enum class Unit { kCharacter, kWord, kLine };

    void handOver();
    // The model's [from, from + removed) became `inserted`: the layouts, the
    // caret and a screen reader follow.
    void changed(std::size_t from, std::size_t removed, std::u16string_view inserted);
    void apply(const EditHistory::Change& change);
    void announce(std::size_t offset, std::size_t removed, std::size_t added);
    void selectionChanged(std::size_t oldAnchor, std::size_t oldCaret);

    std::size_t lineStart(std::size_t line) const;
    std::size_t lineEnd(std::size_t line) const;  // before its line break, within the box
    const std::vector<std::size_t>& cutsOf(std::size_t line) const;
    std::size_t pieceOf(std::size_t offset, std::size_t* line) const;
    Piece& piece(std::size_t line, std::size_t index) const;
    QString shown(std::size_t from, std::size_t to) const;
    qreal textWidth() const;
    // A control character's name in a small box, over its place in a row.
    void drawControl(QPainter& painter, const QRectF& place, char16_t c, bool selected) const;
    QFont controlFont() const;
    void dropLayouts();
    void dropLine(std::size_t line);

    Row rowOf(std::size_t offset) const;
    bool next(Row& row) const;
    bool previous(Row& row) const;
    qreal rowHeight(const Row& row) const;
    QTextLine lineOfRow(const Row& row) const;
    // Where a row's top is in the viewport, if it is within `limit` pixels of it.
    bool rowTop(const Row& row, qreal* y, qreal limit) const;
    void scrollRows(int rows);
    // The top that shows the text's last row at the bottom, or the first row.
    Row lastTop() const;
    void syncScrollBar();

    // Offsets the caret moves to.
    std::size_t nextPosition(std::size_t at, QTextLayout::CursorMode mode) const;
    std::size_t previousPosition(std::size_t at, QTextLayout::CursorMode mode) const;
    std::size_t rowMove(std::size_t at, int rows);
    std::size_t rowStart(std::size_t at) const { return rowAt(at).first; }
    std::size_t rowEnd(std::size_t at) const { return rowAt(at).second; }
    std::pair<std::size_t, std::size_t> wordAt(std::size_t at) const;
    std::pair<std::size_t, std::size_t> lineRangeAt(std::size_t at) const;
    void moveTo(std::size_t at, bool select, bool keepGoal = false);
    void deleteTo(std::size_t to, EditHistory::Kind kind);
    void extendTo(std::size_t at);

    void setPrimary() const;
    void insertFromClipboard(bool primary);
    void restartBlink();
    void startDrag();
    bool rtl(std::size_t offset) const;

    ListText text_;
    EditHistory history_;
    std::size_t caret_ = 0;
    std::size_t anchor_ = 0;
    qreal goalX_ = -1;  // where Up and Down aim, kept while they repeat

    mutable std::map<std::pair<std::size_t, std::size_t>, Piece> pieces_;
    mutable std::map<std::size_t, std::vector<std::size_t>> cuts_;
    mutable unsigned paints_ = 0;
    Row top_;

    QString preedit_;
    int preeditCursor_ = 0;
    QList<QTextLayout::FormatRange> preeditFormats_;

    bool handOverQueued_ = false;
    bool caretShown_ = true;
    QBasicTimer blink_;
    QBasicTimer autoScroll_;
    int autoScrollStep_ = 0;
    QPoint lastMouse_;
    int wheel_ = 0;  // eighths of a degree turned and not yet scrolled
    // The granularity of a drag, and the unit it started on.
    Unit dragUnit_ = Unit::kCharacter;
    std::pair<std::size_t, std::size_t> dragOrigin_;
    bool dragging_ = false;
    // A press in the selection may start a drag of it; where it would go.
    bool mayDrag_ = false;
    QPoint pressedAt_;
    std::size_t dropAt_ = std::size_t(-1);
    bool droppedHere_ = false;
    QBasicTimer tripleClick_;
    QPoint tripleClickAt_;
};

}  // namespace components::qt
