/*
 * Lays text out on demand and converts between text offsets, wrapped rows and viewport pixels. An
 * offset goes through pieceOf to its line and piece, piece finds or builds the layout, and rowOf
 * picks the row; next and previous then walk rows across pieces and lines as one sequence. Pixel
 * positions are counted from top_, whose row starts kMargin below the viewport's top. Const
 * queries fill pieces_ and cuts_, both keyed by line number, so an edit must be reported through
 * changed before the next query, and ensureCaretVisible brings top_ back to a row that exists.
 */
#include "components/qt/qt_list_layout.h"

#include "components/qt/qt_text.h"

#include <QFontMetricsF>
#include <QTextBoundaryFinder>
#include <QWidget>

#include <algorithm>
#include <limits>

namespace components::qt {

namespace {

bool HasLineBreak(std::u16string_view text)
{
    return text.find(u'\n') != std::u16string_view::npos;
}

// A control character (DEL among them) is drawn as its name in a box: a face's
// control pictures are a few pixels at a list's size, where a face has them.
bool IsControl(char16_t c)
{
    return (c < 0x20 && c != u'\t' && c != u'\n') || c == 0x7F;
}

}  // namespace

QLatin1StringView ListBoxLayout::controlName(char16_t c)
{
    static constexpr const char* kNames[] = {
        "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT", "LF",  "VT",  "FF", "CR", "SO", "SI",
        "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", "EM", "SUB", "ESC", "FS", "GS", "RS", "US",
    };
    // DEL needs its own case: 0x7F & 0x1F is 31, which would name it US.
    return QLatin1StringView(c == 0x7F ? "DEL" : kNames[c & 0x1F]);
}

// ---- Pieces ----

const std::vector<std::size_t>& ListBoxLayout::cutsOf(std::size_t line) const
{
    // A line of up to kPiece characters shares this one list and takes no entry in cuts_.
    static const std::vector<std::size_t> kWhole{0};
    const std::size_t start = lineStart(line);
    const std::size_t length = lineEnd(line) - start;
    if (length <= kPiece)
        return kWhole;
    if (auto it = cuts_.find(line); it != cuts_.end())
        return it->second;
    // The core's cutter, with Qt's marks: no character parted from its mark.
    std::vector<std::size_t> cuts{0};
    AppendLinePieceEnds(
        text().Text(start, start + length), kPiece, [](char16_t c) { return QChar(c).isMark(); }, 0, cuts);
    // Map entries stay put when others are added, so the reference holds until this line's cuts
    // are erased.
    return cuts_.emplace(line, std::move(cuts)).first->second;
}

// Cuts are the offsets in the line where pieces start, and an offset equal to a cut belongs to the
// piece after it. With cuts 0 and 4090, offset 4089 is in piece 0 and 4090 in piece 1. The first
// cut is 0, so the subtraction cannot go below zero.
std::size_t ListBoxLayout::pieceOf(std::size_t offset, std::size_t* line) const
{
    *line = lineOf(offset);
    const std::vector<std::size_t>& cuts = cutsOf(*line);
    return static_cast<std::size_t>(std::upper_bound(cuts.begin(), cuts.end(), offset - lineStart(*line)) -
                                    cuts.begin()) -
        1;
}

QString ListBoxLayout::shown(std::size_t from, std::size_t to) const
{
    std::u16string scratch;
    return ToQString(text().ShownView(from, to, scratch));
}

qreal ListBoxLayout::textWidth() const
{
    return std::max(1, viewport_.width() - 2 * kMargin);
}

int ListBoxLayout::caretInPiece() const
{
    std::size_t line = 0;
    const std::size_t index = pieceOf(editor_.Caret(), &line);
    return static_cast<int>(editor_.Caret() - lineStart(line) - cutsOf(line)[index]);
}

// Finds the piece's layout or builds it, with control characters, composition and wrapping already
// in it. Nothing here notices a later change of text, font, width or preedit: whoever changes one
// has to drop the layouts it affects. The reference is good until then.
ListBoxLayout::Piece& ListBoxLayout::piece(std::size_t line, std::size_t index) const
{
    const auto key = std::make_pair(line, index);
    auto it = pieces_.find(key);
    if (it == pieces_.end()) {
        const std::vector<std::size_t>& cuts = cutsOf(line);
        const std::size_t start = lineStart(line);
        Piece p;
        p.from = cuts[index];
        p.to = index + 1 < cuts.size() ? cuts[index + 1] : lineEnd(line) - start;
        QString laid = shown(start + p.from, start + p.to);
        // The scan for control characters runs only when the shown text differs from the stored
        // one or holds a DEL. It reads the stored text, and its indexes are used in the shown text
        // as well, so the two must match character for character.
        if (!text().ShowsAsItStands(start + p.from, start + p.to) || laid.contains(QChar(0x7F))) {
            const char16_t* t = text().Text().data() + start;
            for (std::size_t i = p.from; i < p.to; ++i)
                if (IsControl(t[i]))
                    p.controls.emplace_back(static_cast<int>(i - p.from), t[i]);
        }
        QList<QTextLayout::FormatRange> formats;
        if (!p.controls.empty()) {
            // Each control character keeps its one place in the layout, as
            // wide as its box, and is not drawn itself.
            const QFontMetricsF face(box_.font());
            const QFontMetricsF small(controlFont());
            for (const auto& [at, c] : p.controls) {
                if (c == 0x7F)
                    laid[at] = QChar(0x2421);  // a picture, which takes room as DEL may not
                QTextCharFormat format;
                format.setForeground(Qt::transparent);
                format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
                const qreal width = small.horizontalAdvance(controlName(c)) + 2 * (kControlGap + kControlPad + 1);
                // Letter spacing adds to the glyph's own advance, so that advance is taken off. A
                // name 14 pixels wide needs 14 + 2 * (1 + 2 + 1) = 22; if the glyph advances 5,
                // the spacing is 17.
                format.setFontLetterSpacing(width - face.horizontalAdvance(laid.at(at)));
                formats.append({at, 1, format});
            }
        }
        p.layout = std::make_unique<QTextLayout>(laid, box_.font(), &viewport_);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setTextDirection(Qt::LayoutDirectionAuto);
        p.layout->setTextOption(option);
        p.layout->setCacheEnabled(true);
        if (!preedit_.text.isEmpty()) {
            std::size_t caretLine = 0;
            // Both line and piece must match, since the composition belongs in the caret's piece
            // alone.
            if (pieceOf(editor_.Caret(), &caretLine) == index && caretLine == line) {
                const int at = static_cast<int>(editor_.Caret() - start - p.from);
                p.layout->setPreeditArea(at, preedit_.text);
                // The composition pushes what follows it along. With the caret at 5 and three
                // characters composed, a control character at 7 moves to 10 and one at 4 stays.
                for (QTextLayout::FormatRange& f : formats)
                    if (f.start >= at)
                        f.start += static_cast<int>(preedit_.text.size());
                for (auto& control : p.controls)
                    if (control.first >= at)
                        control.first += static_cast<int>(preedit_.text.size());
                // These are appended after the shift because their starts already count from the
                // piece's start with the composition in place; shifting them too would move them
                // off it.
                formats.append(preedit_.formats);
            }
        }
        if (!formats.isEmpty())
            p.layout->setFormats(formats);
        const qreal width = textWidth();
        qreal y = 0;
        p.layout->beginLayout();
        for (QTextLine row = p.layout->createLine(); row.isValid(); row = p.layout->createLine()) {
            row.setLineWidth(width);
            row.setPosition(QPointF(0, y));
            y += row.height();
        }
        p.layout->endLayout();
        p.height = y;
        it = pieces_.emplace(key, std::move(p)).first;
    }
    // Stamped on a cache hit as well, so that the piece counts as needed by the current paint.
    it->second.used = paints_;
    return it->second;
}

QFont ListBoxLayout::controlFont() const
{
    // A scalable face, as small as leaves the name readable within the row.
    QFont small = box_.font();
    small.setStyleStrategy(QFont::ForceOutline);
    small.setWeight(QFont::DemiBold);
    // A row 20 pixels high gives 12 pixels; one 8 high would give 5 and is held at 6.
    small.setPixelSize(std::max(6, qRound(QFontMetricsF(box_.font()).height() * 0.6)));
    return small;
}

QString ListBoxLayout::laidOut(std::size_t line, std::size_t index) const
{
    const QTextLayout& layout = *piece(line, index).layout;
    QString text = layout.text();
    // QTextLayout keeps the preedit text apart from text(), so it is put back in at its position.
    if (!layout.preeditAreaText().isEmpty())
        text.insert(layout.preeditAreaPosition(), layout.preeditAreaText());
    return text;
}

void ListBoxLayout::changed(std::size_t offset, std::u16string_view removed, std::u16string_view inserted)
{
    // The lines after a changed line break are other lines now.
    const std::size_t line = lineOf(offset);
    // With no line break on either side the line numbers below still hold, and only this line has
    // to go.
    if (!HasLineBreak(removed) && !HasLineBreak(inserted)) {
        dropLine(line);
        return;
    }
    pieces_.erase(pieces_.lower_bound({line, 0}), pieces_.end());
    cuts_.erase(cuts_.lower_bound(line), cuts_.end());
}

void ListBoxLayout::dropLayouts()
{
    pieces_.clear();
    cuts_.clear();
}

void ListBoxLayout::dropLine(std::size_t line)
{
    // No piece index reaches the largest value, so this range covers the line's pieces and stops
    // before the next line's.
    pieces_.erase(pieces_.lower_bound({line, 0}), pieces_.lower_bound({line, std::numeric_limits<std::size_t>::max()}));
    cuts_.erase(line);
}

// Leaves existing layouts as they are: the caller drops the caret's line, or the old composition
// stays on screen.
void ListBoxLayout::setPreedit(Preedit preedit)
{
    preedit_ = std::move(preedit);
}

// ---- Rows ----

QTextLine ListBoxLayout::lineOfRow(const Row& row) const
{
    return piece(row.line, row.piece).layout->lineAt(row.row);
}

qreal ListBoxLayout::rowHeight(const Row& row) const
{
    return lineOfRow(row).height();
}

// Only the caret's own offset takes the preedit cursor into account: a caret 5 into the piece with
// the cursor 2 into the composition gives 7.
int ListBoxLayout::positionIn(const Piece& p, std::size_t line, std::size_t offset) const
{
    const int at = static_cast<int>(offset - lineStart(line) - p.from);
    return !preedit_.text.isEmpty() && offset == editor_.Caret() ? at + preedit_.cursor : at;
}

ListBoxLayout::Row ListBoxLayout::rowOf(std::size_t offset) const
{
    Row r;
    r.piece = pieceOf(offset, &r.line);
    const Piece& p = piece(r.line, r.piece);
    const QTextLine row = p.layout->lineForTextPosition(positionIn(p, r.line, offset));
    // If the layout finds no row for the position, the piece's last row stands in.
    r.row = row.isValid() ? row.lineNumber() : p.layout->lineCount() - 1;
    return r;
}

// Tries the next row of the piece, then the next piece, then the next line. At the last row of the
// text it returns false and leaves `row` as it was, which the scrolling and moving loops rely on.
bool ListBoxLayout::next(Row& row) const
{
    if (row.row + 1 < piece(row.line, row.piece).layout->lineCount()) {
        ++row.row;
        return true;
    }
    if (row.piece + 1 < pieceCount(row.line)) {
        row = Row{row.line, row.piece + 1, 0};
        return true;
    }
    if (row.line + 1 < lineCount()) {
        row = Row{row.line + 1, 0, 0};
        return true;
    }
    return false;
}

bool ListBoxLayout::previous(Row& row) const
{
    if (row.row > 0) {
        --row.row;
        return true;
    }
    if (row.piece > 0) {
        --row.piece;
    } else if (row.line > 0) {
        --row.line;
        row.piece = pieceCount(row.line) - 1;
    } else {
        return false;
    }
    // Set after the piece is settled, since the number of rows is that of the piece just entered.
    row.row = piece(row.line, row.piece).layout->lineCount() - 1;
    return true;
}

// Walks from top_ and adds up row heights, so the cost grows with the distance; `limit` ends the
// walk for a row far off. With rows 16 pixels high, the row two above the top is at 4 - 32 = -28.
// `y` is written only on success.
bool ListBoxLayout::rowTop(const Row& row, qreal* y, qreal limit) const
{
    Row r = top_;
    qreal at = kMargin;
    if (row < top_) {
        while (r != row) {
            if (at < -limit || !previous(r))
                return false;
            at -= rowHeight(r);
        }
    } else {
        while (r != row) {
            if (at > limit)
                return false;
            at += rowHeight(r);
            if (!next(r))
                return false;
        }
    }
    *y = at;
    return true;
}

// The bottom row is taken even if it alone is higher than the room. With 100 pixels of room and
// rows of 16, six rows fill 96 and a seventh would need 112, so the top is five rows above the
// bottom.
ListBoxLayout::Row ListBoxLayout::topShowing(Row bottom) const
{
    const qreal room = viewport_.height() - 2 * kMargin;
    Row top = bottom;
    qreal used = rowHeight(bottom);
    for (Row p = bottom; previous(p);) {
        used += rowHeight(p);
        if (used > room)
            break;
        top = p;
    }
    return top;
}

ListBoxLayout::Row ListBoxLayout::lastTop() const
{
    Row r;
    r.line = lineCount() - 1;
    r.piece = pieceCount(r.line) - 1;
    r.row = piece(r.line, r.piece).layout->lineCount() - 1;
    return topShowing(r);
}

void ListBoxLayout::scrollRows(int rows)
{
    for (; rows < 0 && previous(top_); ++rows) {}
    for (; rows > 0 && next(top_); --rows) {}
    // Scrolling down stops once the text's last row is at the bottom, so no blank room opens
    // beneath it.
    const Row last = lastTop();
    if (last < top_)
        top_ = last;
}

void ListBoxLayout::rowsChanged()
{
    dropLayouts();
    // The row index depends on the width and font and may no longer exist. Line and piece can
    // stay, because cuts depend on the text and kPiece alone.
    top_.row = 0;
}

void ListBoxLayout::resized(bool widthChanged)
{
    if (widthChanged)
        rowsChanged();
    if (text().BoxLength() > 0) {
        // A higher viewport or fewer rows can leave room under the last row; the top then moves up
        // to fill it.
        const Row last = lastTop();
        if (last < top_)
            top_ = last;
    }
}

void ListBoxLayout::ensureCaretVisible()
{
    // The top may no longer be a row after an edit.
    if (top_.line >= lineCount())
        top_ = Row{lineCount() - 1, 0, 0};
    // Line, piece and row are brought into range in this order, as each bound is read from the one
    // before.
    top_.piece = std::min(top_.piece, pieceCount(top_.line) - 1);
    top_.row = std::min(top_.row, piece(top_.line, top_.piece).layout->lineCount() - 1);

    const Row caret = rowOf(editor_.Caret());
    const qreal bottom = viewport_.height() - kMargin;
    // Every line is a row at least as high as the font's: a caret that many
    // lines down is out of view, with no need to lay out the rows between.
    const bool far = caret.line > top_.line &&
        static_cast<qreal>(caret.line - top_.line) * QFontMetricsF(box_.font()).height() > bottom;
    qreal y = 0;
    if (caret < top_) {
        top_ = caret;
    } else if (far || !rowTop(caret, &y, bottom) || y + rowHeight(caret) > bottom) {
        // The caret's row at the bottom.
        top_ = topShowing(caret);
    }
}

QRect ListBoxLayout::cursorRect(std::size_t offset) const
{
    offset = std::min(offset, text().BoxLength());
    const Row r = rowOf(offset);
    qreal y = 0;
    // A row more than about four viewport heights away gives a null rectangle instead of a long
    // walk.
    if (!rowTop(r, &y, 4.0 * std::max(viewport_.height(), 1)))
        return {};
    const Piece& p = piece(r.line, r.piece);
    const QTextLine row = p.layout->lineAt(r.row);
    return QRect(kMargin + qRound(row.cursorToX(positionIn(p, r.line, offset))), qRound(y), 1, qRound(row.height()));
}

std::size_t ListBoxLayout::offsetAt(QPoint point) const
{
    Row r = top_;
    qreal y = kMargin;
    for (;;) {
        const qreal h = rowHeight(r);
        Row n = r;
        // Stops at the row holding the point, at the last row reaching the viewport's bottom, or
        // at the end of the text. A point above the first row therefore lands in it.
        if (point.y() < y + h || y + h >= viewport_.height() || !next(n))
            break;
        y += h;
        r = n;
    }
    const Piece& p = piece(r.line, r.piece);
    int at = p.layout->lineAt(r.row).xToCursor(point.x() - kMargin);
    if (!preedit_.text.isEmpty()) {
        std::size_t caretLine = 0;
        const std::size_t caretPiece = pieceOf(editor_.Caret(), &caretLine);
        const int caretAt = static_cast<int>(editor_.Caret() - lineStart(caretLine) - p.from);
        // Layout positions past the caret include the composition, which is not in the text. With
        // the caret at 5 and three characters composed, 10 becomes 7, while 6 lies inside the
        // composition and becomes 5.
        if (caretLine == r.line && caretPiece == r.piece && at > caretAt)
            at = std::max(caretAt, at - static_cast<int>(preedit_.text.size()));
    }
    return lineStart(r.line) + p.from + static_cast<std::size_t>(at);
}

std::pair<std::size_t, std::size_t> ListBoxLayout::RowAt(std::size_t offset) const
{
    offset = std::min(offset, text().BoxLength());
    const Row r = rowOf(offset);
    const Piece& p = piece(r.line, r.piece);
    const QTextLine row = p.layout->lineAt(r.row);
    const std::size_t base = lineStart(r.line) + p.from;
    const std::size_t end =
        std::min(base + static_cast<std::size_t>(row.textStart() + row.textLength()), lineStart(r.line) + p.to);
    return {base + static_cast<std::size_t>(row.textStart()), end};
}

int ListBoxLayout::rowCount(std::size_t line) const
{
    int rows = 0;
    for (std::size_t i = 0; i < pieceCount(line); ++i)
        rows += piece(line, i).layout->lineCount();
    return rows;
}

// ---- Where the caret goes ----

std::size_t ListBoxLayout::NextPosition(std::size_t at, Step step) const
{
    const auto mode = step == Step::kWord ? QTextLayout::SkipWords : QTextLayout::SkipCharacters;
    std::size_t line = 0;
    const std::size_t index = pieceOf(at, &line);
    // At the line's end the step goes over the break to the next line's start; on the last line
    // the position stays.
    if (at >= lineEnd(line))
        return line + 1 < lineCount() ? lineStart(line + 1) : at;
    const Piece& p = piece(line, index);
    const std::size_t base = lineStart(line) + p.from;
    return base + static_cast<std::size_t>(p.layout->nextCursorPosition(static_cast<int>(at - base), mode));
}

std::size_t ListBoxLayout::PreviousPosition(std::size_t at, Step step) const
{
    const auto mode = step == Step::kWord ? QTextLayout::SkipWords : QTextLayout::SkipCharacters;
    const std::size_t line = lineOf(at);
    if (at <= lineStart(line))
        return line > 0 ? lineEnd(line - 1) : 0;
    std::size_t l = 0;
    // The piece is looked up one character back: at a cut, `at` itself belongs to the later piece,
    // which has nothing before it to step to.
    const std::size_t index = pieceOf(at - 1, &l);
    const Piece& p = piece(line, index);
    const std::size_t base = lineStart(line) + p.from;
    return base + static_cast<std::size_t>(p.layout->previousCursorPosition(static_cast<int>(at - base), mode));
}

double ListBoxLayout::XOf(std::size_t at) const
{
    const Row r = rowOf(at);
    const Piece& p = piece(r.line, r.piece);
    return p.layout->lineAt(r.row).cursorToX(static_cast<int>(at - lineStart(r.line) - p.from));
}

// Past the first or last row the caret stays, as in Qt's own box; a page goes
// as far as there are rows.
std::size_t ListBoxLayout::MoveRows(std::size_t at, int rows, double x) const
{
    Row r = rowOf(at);
    int moved = 0;
    for (; rows < 0 && previous(r); ++rows)
        --moved;
    for (; rows > 0 && next(r); --rows)
        ++moved;
    // Without this check, a caret in the first or last row would still jump sideways to `x`.
    if (moved == 0)
        return at;
    const Piece& p = piece(r.line, r.piece);
    return lineStart(r.line) + p.from + static_cast<std::size_t>(p.layout->lineAt(r.row).xToCursor(x));
}

int ListBoxLayout::PageRows(std::size_t at) const
{
    // A page is one row less than fits, so a row stays in view: 100 pixels of room with rows of 16
    // gives 6.25 - 1, cut to 5. The inner bound prevents a division by zero, the outer one makes a
    // page move at least one row.
    return std::max(
        1, static_cast<int>((viewport_.height() - 2 * kMargin) / std::max<qreal>(1, rowHeight(rowOf(at))) - 1));
}

std::pair<std::size_t, std::size_t> ListBoxLayout::WordAt(std::size_t at) const
{
    std::size_t line = 0;
    const std::size_t index = pieceOf(at, &line);
    const Piece& p = piece(line, index);
    const std::size_t base = lineStart(line) + p.from;
    const QString t = p.layout->text();
    if (t.isEmpty())
        return {at, at};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, t);
    int pos = static_cast<int>(at - base);
    finder.setPosition(pos);
    int start = pos, end = pos;
    // In "ab cd", position 3 starts a word and is kept as the start, giving 3 to 5. Position 1 is
    // inside one and goes back to 0. Position 2 is just after "ab", so it steps back to 1 first
    // and also gives 0 to 2.
    if (!finder.isAtBoundary() || !(finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem)) {
        if (pos == t.size() || (finder.isAtBoundary() && (finder.boundaryReasons() & QTextBoundaryFinder::EndOfItem)))
            --pos;  // just after a word: that word
        finder.setPosition(pos);
        start = finder.isAtBoundary() ? pos : finder.toPreviousBoundary();
        finder.setPosition(start);
    }
    end = finder.toNextBoundary();
    // The finder returns -1 when it has no boundary left; the piece's own ends are used then, so a
    // word never reaches past a cut.
    if (start < 0)
        start = 0;
    if (end < 0)
        end = static_cast<int>(t.size());
    return {base + static_cast<std::size_t>(start), base + static_cast<std::size_t>(end)};
}

bool ListBoxLayout::RightToLeft(std::size_t offset) const
{
    const std::size_t line = lineOf(offset);
    const std::size_t start = lineStart(line);
    // Judged from at most the first kPiece characters of the line, which bounds the cost on a very
    // long one.
    return shown(start, std::min(lineEnd(line), start + kPiece)).isRightToLeft();
}

}  // namespace components::qt
