#pragma once
// Where the list's text is on screen: each line in pieces of at most
// kPiece characters cut near a space (Qt lays out a run with no break
// opportunity in time quadratic in its length), each piece with a QTextLayout
// of its own, made when it is first needed and kept while it is near the
// screen, and the rows they wrap into over the viewport. The view is placed by
// its top row, so nothing above it is measured. It is the editor's layout:
// cursor positions, rows and words come from Qt's shaping.

#include "components/core/text/list_editor.h"
#include "components/core/text/list_text.h"

#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QTextLayout>

#include <cstddef>
#include <map>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

class QPainter;
class QWidget;

namespace components::qt {

// What is being composed at the caret, shown in place until it is committed.
struct Preedit {
    QString text;
    int cursor = 0;
    QList<QTextLayout::FormatRange> formats;
};

// What a paint shows besides the text.
struct PaintState {
    std::pair<std::size_t, std::size_t> selection;
    bool caretShown;
    std::size_t dropAt;  // where a drop would go, or npos
    bool active;         // the box has the focus
};

class ListBoxLayout : public ListLayout {
public:
    static constexpr std::size_t kPiece = 4096;
    static constexpr std::size_t kNowhere = std::size_t(-1);
    // The space between the frame and the text, as Qt's own text boxes leave.
    static constexpr int kMargin = 4;

    // Over `box`'s font and its `viewport`, for the editor's text and caret.
    ListBoxLayout(const QWidget& box, QWidget& viewport, const ListEditor& editor) noexcept
        : box_(box), viewport_(viewport), editor_(editor)
    {
    }

    // ---- The editor's layout ----

    std::size_t NextPosition(std::size_t at, Step step) const override;
    std::size_t PreviousPosition(std::size_t at, Step step) const override;
    std::pair<std::size_t, std::size_t> RowAt(std::size_t at) const override;
    double XOf(std::size_t at) const override;
    std::size_t MoveRows(std::size_t at, int rows, double x) const override;
    std::pair<std::size_t, std::size_t> WordAt(std::size_t at) const override;
    bool RightToLeft(std::size_t at) const override;
    int PageRows(std::size_t at) const override;

    // ---- Where the text is: viewport coordinates ----

    // The caret's rectangle at `offset`; empty where the row is not near the screen.
    QRect cursorRect(std::size_t offset) const;
    // The offset nearest to a point of the viewport.
    std::size_t offsetAt(QPoint point) const;
    // The rows of a line as wrapped: lays the whole line out.
    int rowCount(std::size_t line) const;
    // The pieces a line is laid out in, and the text a piece's layout shows.
    std::size_t pieceCount(std::size_t line) const { return cutsOf(line).size(); }
    QString laidOut(std::size_t line, std::size_t index) const;
    std::size_t laidOutPieces() const { return pieces_.size(); }
    // The first line shown, at least partly.
    std::size_t topLine() const { return top_.line; }
    // The text as the box shows it.
    QString shown(std::size_t from, std::size_t to) const;

    // ---- The view ----

    void ensureCaretVisible();
    void scrollRows(int rows);
    // The font or the width changed: every row is new, and the top's line and piece stay.
    void rowsChanged();
    // The viewport's size changed.
    void resized(bool widthChanged);
    void toTop() { top_ = Row{}; }
    void paint(QPainter& painter, const QRectF& clip, const PaintState& state);

    // ---- What is laid out ----

    // The text's [offset, offset + removed) changed: the layouts from its line on go.
    void changed(std::size_t offset, std::u16string_view removed, std::u16string_view inserted);
    void dropLayouts();
    void dropLine(std::size_t line);
    const Preedit& preedit() const { return preedit_; }
    // What is composed at the caret, and where within it the cursor is.
    void setPreedit(Preedit preedit);
    // Where in the caret's piece a composition starts.
    int caretInPiece() const;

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

    const ListText& text() const { return editor_.Text(); }
    std::size_t lineStart(std::size_t line) const { return editor_.LineStart(line); }
    std::size_t lineEnd(std::size_t line) const { return editor_.LineEnd(line); }
    std::size_t lineOf(std::size_t offset) const { return editor_.LineOf(offset); }
    std::size_t lineCount() const { return editor_.LineCount(); }
    const std::vector<std::size_t>& cutsOf(std::size_t line) const;
    std::size_t pieceOf(std::size_t offset, std::size_t* line) const;
    Piece& piece(std::size_t line, std::size_t index) const;
    qreal textWidth() const;
    QFont controlFont() const;
    // A control character's name in a small box, over its place in a row.
    void drawControl(QPainter& painter, const QRectF& place, char16_t c, bool selected, bool active) const;

    // Where `offset` of `line` is in the layout of its piece `p`: past what
    // is composed, at the caret.
    int positionIn(const Piece& p, std::size_t line, std::size_t offset) const;
    Row rowOf(std::size_t offset) const;
    bool next(Row& row) const;
    bool previous(Row& row) const;
    qreal rowHeight(const Row& row) const;
    QTextLine lineOfRow(const Row& row) const;
    // Where a row's top is in the viewport, if it is within `limit` pixels of it.
    bool rowTop(const Row& row, qreal* y, qreal limit) const;
    // The top that shows `bottom` as the last whole row.
    Row topShowing(Row bottom) const;
    // The top that shows the text's last row at the bottom, or the first row.
    Row lastTop() const;

    // The box drawn for a control character: its name, a gap either side, the
    // frame and a pixel inside it.
    static QLatin1StringView controlName(char16_t c);
    static constexpr qreal kControlGap = 1;
    static constexpr qreal kControlPad = 2;

    const QWidget& box_;
    QWidget& viewport_;
    const ListEditor& editor_;
    mutable std::map<std::pair<std::size_t, std::size_t>, Piece> pieces_;
    mutable std::map<std::size_t, std::vector<std::size_t>> cuts_;
    unsigned paints_ = 0;
    Row top_;
    Preedit preedit_;
};

}  // namespace components::qt
