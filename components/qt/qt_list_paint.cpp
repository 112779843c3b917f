// The list's paint: the rows from the top one down, with the selection, the
// control characters' boxes, the caret and where a drop would go.

#include "components/qt/qt_list_layout.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace components::qt {

namespace {

// Layouts kept past what the last paint needed, counted in pieces and in
// characters (a long line's pieces cost far more than a short line's).
constexpr std::size_t kKeptPieces = 512;
constexpr std::size_t kKeptCharacters = 64 * 1024;

}  // namespace

void ListBoxLayout::drawControl(QPainter& painter, const QRectF& place, char16_t c, bool selected, bool active) const
{
    const QPalette::ColorGroup group = active ? QPalette::Active : QPalette::Inactive;
    const QPalette& palette = box_.palette();
    const QColor ink = palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    painter.fillRect(place, palette.brush(group, selected ? QPalette::Highlight : QPalette::Base));
    const qreal inset = std::max<qreal>(1, std::floor(place.height() * 0.1));
    const QRectF frame = place.adjusted(kControlGap + 0.5, inset + 0.5, -kControlGap - 0.5, -inset - 0.5);
    painter.save();
    painter.setPen(QPen(ink, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(frame);
    painter.setFont(controlFont());
    painter.drawText(frame, Qt::AlignCenter, controlName(c));
    painter.restore();
}

void ListBoxLayout::paint(QPainter& painter, const QRectF& clip, const PaintState& state)
{
    ++paints_;
    const QPalette::ColorGroup group = state.active ? QPalette::Active : QPalette::Inactive;
    QTextCharFormat selected;
    selected.setBackground(box_.palette().brush(group, QPalette::Highlight));
    selected.setForeground(box_.palette().brush(group, QPalette::HighlightedText));
    const auto [from, to] = state.selection;
    const std::size_t caret = editor_.Caret();
    std::size_t caretLine = 0;
    const std::size_t caretPiece = pieceOf(caret, &caretLine);

    // The top row is whole: the rows of its piece above it, drawn with it,
    // stay out of the margin.
    painter.setClipRect(QRect(0, kMargin, viewport_.width(), viewport_.height() - kMargin));
    Row r = top_;
    qreal y = kMargin - lineOfRow(r).y();  // the top piece's origin
    const qreal bottom = viewport_.height();
    for (;;) {
        const Piece& p = piece(r.line, r.piece);
        const std::size_t base = lineStart(r.line) + p.from;
        const std::size_t end = lineStart(r.line) + p.to;
        const bool hasCaret = r.line == caretLine && r.piece == caretPiece;
        const int shift = hasCaret ? static_cast<int>(preedit_.text.size()) : 0;
        QList<QTextLayout::FormatRange> selections;
        if (from < to && from <= end && to >= base) {
            const std::size_t s = std::max(from, base), t = std::min(to, end);
            int start = static_cast<int>(s - base);
            int stop = static_cast<int>(t - base);
            if (hasCaret && s >= caret && !preedit_.text.isEmpty())
                start += shift;
            if (hasCaret && t > caret && !preedit_.text.isEmpty())
                stop += shift;
            // A selected line break shows past the line's end, as a space
            // would, so that a selected empty line is seen.
            if (to > end && r.line + 1 < lineCount() && p.to == lineEnd(r.line) - lineStart(r.line))
                ++stop;
            if (stop > start)
                selections.append({start, stop - start, selected});
        }
        const QPointF origin(kMargin, y);
        p.layout->draw(&painter, origin, selections, clip);
        for (const auto& [at, c] : p.controls) {
            const QTextLine row = p.layout->lineForTextPosition(at);
            const qreal top = y + row.y();
            if (top > clip.bottom() || top + row.height() < clip.top())
                continue;
            const qreal a = row.cursorToX(at), b = row.cursorToX(at + 1);
            const QRectF place(kMargin + std::min(a, b), top, std::abs(b - a), row.height());
            const int inPreedit = hasCaret && at >= static_cast<int>(caret - base) ? shift : 0;
            const std::size_t offset = base + static_cast<std::size_t>(at - inPreedit);
            drawControl(painter, place, c, offset >= from && offset < to, state.active);
        }
        if (hasCaret && state.caretShown)
            p.layout->drawCursor(&painter, origin, static_cast<int>(caret - base) + preedit_.cursor, 1);
        if (state.dropAt >= base && state.dropAt <= end && state.dropAt != kNowhere)
            p.layout->drawCursor(&painter, origin, static_cast<int>(state.dropAt - base), 1);
        y += p.height;
        if (y >= bottom)
            break;
        Row n{r.line, r.piece, p.layout->lineCount() - 1};
        if (!next(n))
            break;
        r = n;
    }
    std::size_t characters = 0;
    for (const auto& [key, kept] : pieces_)
        characters += kept.to - kept.from;
    if (pieces_.size() > kKeptPieces || characters > kKeptCharacters)
        for (auto it = pieces_.begin(); it != pieces_.end();)
            it = it->second.used == paints_ ? std::next(it) : pieces_.erase(it);
}

}  // namespace components::qt
