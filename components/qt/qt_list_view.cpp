#include "components/qt/qt_list_view.h"

#include "components/core/native.h"
#include "components/qt/qt_list_access.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <limits>

namespace components::qt {

namespace {

// A line feed is the box's break; U+2029, U+FDD0 and U+FDD1, which Qt's text
// takes for separators of its own, show as U+FFFD, as in Qt's own text boxes.
constexpr SignRule kSigns(LineBreak::kLf, true);

// The space between the frame and the text, as Qt's own text boxes leave.
constexpr int kMargin = 4;
// Layouts kept past what the last paint needed, counted in pieces and in
// characters (a long line's pieces cost far more than a short line's).
constexpr std::size_t kKeptPieces = 512;
constexpr std::size_t kKeptCharacters = 64 * 1024;

std::u16string_view View(QStringView text)
{
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

// Typing goes back word by word, each with the spaces after it (the history's
// rule): a run of symbols or punctuation marks typed next to a word is a step
// of its own, with its spaces too.
enum class Kind { kWord, kSpace, kOther };
Kind KindOf(QChar c)
{
    return c.isLetterOrNumber() || c.isMark() || c.isSurrogate() ? Kind::kWord
        : c.isSpace()                                            ? Kind::kSpace
                                                                 : Kind::kOther;
}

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

QLatin1StringView ControlName(char16_t c)
{
    static constexpr const char* kNames[] = {
        "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT", "LF",  "VT",  "FF", "CR", "SO", "SI",
        "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", "EM", "SUB", "ESC", "FS", "GS", "RS", "US",
    };
    return QLatin1StringView(c == 0x7F ? "DEL" : kNames[c & 0x1F]);
}

// The box's room around its name, in pixels: a gap either side, the frame and
// a pixel inside it.
constexpr qreal kControlGap = 1;
constexpr qreal kControlPad = 2;

}  // namespace

ListBox::ListBox(QWidget* parent) : QAbstractScrollArea(parent), text_(kSigns, native::listingCost(), memory::Available)
{
    InstallListAccessibility();
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setCursor(Qt::IBeamCursor);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
}

ListBox::~ListBox() = default;

// ---- The text ----

void ListBox::append(std::u16string_view text)
{
    text_.Append(text);
    if (!handOverQueued_ && !text_.Pending().empty()) {
        handOverQueued_ = true;
        QMetaObject::invokeMethod(
            this, [this] { handOver(); }, Qt::QueuedConnection);
    }
}

// The pending batch joins the box at its end, where the caret goes, as typing
// would leave it, keeping the new lines in view. Only the last line shown
// before changes; the new ones are laid out when they are shown.
void ListBox::handOver()
{
    handOverQueued_ = false;
    if (text_.Pending().empty())
        return;
    const std::size_t before = text_.BoxLength();
    dropLine(lineCount() - 1);
    text_.HandedOver();
    history_.Break();
    const std::size_t oldAnchor = anchor_, oldCaret = caret_;
    caret_ = anchor_ = text_.BoxLength();
    goalX_ = -1;
    announce(before, 0, text_.BoxLength() - before);
    ensureCaretVisible();
    selectionChanged(oldAnchor, oldCaret);
}

void ListBox::clearText()
{
    const std::size_t shown = text_.BoxLength();
    text_.Clear();
    history_.Clear();
    dropLayouts();
    caret_ = anchor_ = 0;
    top_ = Row{};
    preedit_.clear();
    announce(0, shown, 0);
    syncScrollBar();
    viewport()->update();
}

void ListBox::setPlainText(QStringView text)
{
    const std::size_t removed = text_.BoxLength();
    text_.Replace(0, removed, View(text));
    history_.Clear();
    dropLayouts();
    caret_ = anchor_ = 0;
    top_ = Row{};
    announce(0, removed, text_.BoxLength());
    syncScrollBar();
    viewport()->update();
}

std::size_t ListBox::lineOf(std::size_t offset) const
{
    std::size_t low = 0, high = text_.LineCount();  // the line is in [low, high)
    while (high - low > 1) {
        const std::size_t mid = (low + high) / 2;
        if (lineStart(mid) <= offset)
            low = mid;
        else
            high = mid;
    }
    return low;
}

std::size_t ListBox::lineCount() const
{
    return lineOf(text_.BoxLength()) + 1;
}

std::size_t ListBox::lineStart(std::size_t line) const
{
    return static_cast<std::size_t>(text_.Line(line).data() - text_.Text().data());
}

std::size_t ListBox::lineEnd(std::size_t line) const
{
    return std::min(lineStart(line) + text_.Line(line).size(), text_.BoxLength());
}

// Piece starts within the line: a long line is cut after a space within the
// last half of kPiece, or else where no character would be parted from its
// surrogate or its mark.
const std::vector<std::size_t>& ListBox::cutsOf(std::size_t line) const
{
    static const std::vector<std::size_t> kWhole{0};
    const std::size_t start = lineStart(line);
    const std::size_t length = lineEnd(line) - start;
    if (length <= kPiece)
        return kWhole;
    if (auto it = cuts_.find(line); it != cuts_.end())
        return it->second;
    const char16_t* const t = text_.Text().data() + start;
    std::vector<std::size_t> cuts{0};
    for (std::size_t from = 0; length - from > kPiece;) {
        std::size_t cut = from + kPiece;
        std::size_t space = cut;
        while (space > from + kPiece / 2 && t[space - 1] != u' ' && t[space - 1] != u'\t')
            --space;
        if (space > from + kPiece / 2)
            cut = space;
        else
            while (cut > from + 1 && (QChar::isLowSurrogate(t[cut]) || QChar(t[cut]).isMark()))
                --cut;
        cuts.push_back(cut);
        from = cut;
    }
    return cuts_.emplace(line, std::move(cuts)).first->second;
}

std::size_t ListBox::pieceOf(std::size_t offset, std::size_t* line) const
{
    *line = lineOf(offset);
    const std::vector<std::size_t>& cuts = cutsOf(*line);
    return static_cast<std::size_t>(std::upper_bound(cuts.begin(), cuts.end(), offset - lineStart(*line)) -
                                    cuts.begin()) -
        1;
}

QString ListBox::shown(std::size_t from, std::size_t to) const
{
    if (text_.ShowsAsItStands(from, to)) {
        const std::u16string_view t = text_.Text(from, to);
        return QString(reinterpret_cast<const QChar*>(t.data()), static_cast<qsizetype>(t.size()));
    }
    const std::u16string s = text_.ShownText(from, to);
    return QString(reinterpret_cast<const QChar*>(s.data()), static_cast<qsizetype>(s.size()));
}

qreal ListBox::textWidth() const
{
    return std::max(1, viewport()->width() - 2 * kMargin);
}

ListBox::Piece& ListBox::piece(std::size_t line, std::size_t index) const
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
        if (!text_.ShowsAsItStands(start + p.from, start + p.to) || laid.contains(QChar(0x7F))) {
            const char16_t* t = text_.Text().data() + start;
            for (std::size_t i = p.from; i < p.to; ++i)
                if (IsControl(t[i]))
                    p.controls.emplace_back(static_cast<int>(i - p.from), t[i]);
        }
        QList<QTextLayout::FormatRange> formats;
        if (!p.controls.empty()) {
            // Each control character keeps its one place in the layout, as
            // wide as its box, and is not drawn itself.
            const QFontMetricsF face(font());
            const QFontMetricsF small(controlFont());
            for (const auto& [at, c] : p.controls) {
                if (c == 0x7F)
                    laid[at] = QChar(0x2421);  // a picture, which takes room as DEL may not
                QTextCharFormat format;
                format.setForeground(Qt::transparent);
                format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
                const qreal width = small.horizontalAdvance(ControlName(c)) + 2 * (kControlGap + kControlPad + 1);
                format.setFontLetterSpacing(width - face.horizontalAdvance(laid.at(at)));
                formats.append({at, 1, format});
            }
        }
        p.layout = std::make_unique<QTextLayout>(laid, font(), viewport());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setTextDirection(Qt::LayoutDirectionAuto);
        p.layout->setTextOption(option);
        p.layout->setCacheEnabled(true);
        if (!preedit_.isEmpty()) {
            std::size_t caretLine = 0;
            if (pieceOf(caret_, &caretLine) == index && caretLine == line) {
                const int at = static_cast<int>(caret_ - start - p.from);
                p.layout->setPreeditArea(at, preedit_);
                for (QTextLayout::FormatRange& f : formats)
                    if (f.start >= at)
                        f.start += static_cast<int>(preedit_.size());
                for (auto& control : p.controls)
                    if (control.first >= at)
                        control.first += static_cast<int>(preedit_.size());
                formats.append(preeditFormats_);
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
    it->second.used = paints_;
    return it->second;
}

QFont ListBox::controlFont() const
{
    // A scalable face, as small as leaves the name readable within the row.
    QFont small = font();
    small.setStyleStrategy(QFont::ForceOutline);
    small.setWeight(QFont::DemiBold);
    small.setPixelSize(std::max(6, qRound(QFontMetricsF(font()).height() * 0.6)));
    return small;
}

void ListBox::drawControl(QPainter& painter, const QRectF& place, char16_t c, bool selected) const
{
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    const QColor ink = palette().color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    painter.fillRect(place, palette().brush(group, selected ? QPalette::Highlight : QPalette::Base));
    const qreal inset = std::max<qreal>(1, std::floor(place.height() * 0.1));
    const QRectF frame = place.adjusted(kControlGap + 0.5, inset + 0.5, -kControlGap - 0.5, -inset - 0.5);
    painter.save();
    painter.setPen(QPen(ink, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(frame);
    painter.setFont(controlFont());
    painter.drawText(frame, Qt::AlignCenter, ControlName(c));
    painter.restore();
}

QString ListBox::laidOut(std::size_t line, std::size_t index) const
{
    const QTextLayout& layout = *piece(line, index).layout;
    QString text = layout.text();
    if (!layout.preeditAreaText().isEmpty())
        text.insert(layout.preeditAreaPosition(), layout.preeditAreaText());
    return text;
}

void ListBox::dropLayouts()
{
    pieces_.clear();
    cuts_.clear();
}

void ListBox::dropLine(std::size_t line)
{
    pieces_.erase(pieces_.lower_bound({line, 0}), pieces_.lower_bound({line, std::numeric_limits<std::size_t>::max()}));
    cuts_.erase(line);
}

// ---- Rows ----

QTextLine ListBox::lineOfRow(const Row& row) const
{
    return piece(row.line, row.piece).layout->lineAt(row.row);
}

qreal ListBox::rowHeight(const Row& row) const
{
    return lineOfRow(row).height();
}

ListBox::Row ListBox::rowOf(std::size_t offset) const
{
    Row r;
    r.piece = pieceOf(offset, &r.line);
    const Piece& p = piece(r.line, r.piece);
    int at = static_cast<int>(offset - lineStart(r.line) - p.from);
    if (!preedit_.isEmpty() && offset == caret_)
        at += preeditCursor_;
    const QTextLine row = p.layout->lineForTextPosition(at);
    r.row = row.isValid() ? row.lineNumber() : p.layout->lineCount() - 1;
    return r;
}

bool ListBox::next(Row& row) const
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

bool ListBox::previous(Row& row) const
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
    row.row = piece(row.line, row.piece).layout->lineCount() - 1;
    return true;
}

bool ListBox::rowTop(const Row& row, qreal* y, qreal limit) const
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

ListBox::Row ListBox::lastTop() const
{
    Row r;
    r.line = lineCount() - 1;
    r.piece = pieceCount(r.line) - 1;
    r.row = piece(r.line, r.piece).layout->lineCount() - 1;
    const qreal room = viewport()->height() - 2 * kMargin;
    qreal used = rowHeight(r);
    for (Row p = r; previous(p);) {
        used += rowHeight(p);
        if (used > room)
            break;
        r = p;
    }
    return r;
}

void ListBox::scrollRows(int rows)
{
    for (; rows < 0 && previous(top_); ++rows) {}
    for (; rows > 0 && next(top_); --rows) {}
    const Row last = lastTop();
    if (last < top_)
        top_ = last;
    syncScrollBar();
    viewport()->update();
}

void ListBox::syncScrollBar()
{
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, static_cast<int>(lineCount() - 1));
    bar->setValue(static_cast<int>(top_.line));
}

void ListBox::ensureCaretVisible()
{
    // The top may no longer be a row after an edit.
    if (top_.line >= lineCount())
        top_ = Row{lineCount() - 1, 0, 0};
    top_.piece = std::min(top_.piece, pieceCount(top_.line) - 1);
    top_.row = std::min(top_.row, piece(top_.line, top_.piece).layout->lineCount() - 1);

    const Row caret = rowOf(caret_);
    const qreal bottom = viewport()->height() - kMargin;
    // Every line is a row at least as high as the font's: a caret that many
    // lines down is out of view, with no need to lay out the rows between.
    const bool far =
        caret.line > top_.line && static_cast<qreal>(caret.line - top_.line) * QFontMetricsF(font()).height() > bottom;
    qreal y = 0;
    if (caret < top_) {
        top_ = caret;
    } else if (far || !rowTop(caret, &y, bottom) || y + rowHeight(caret) > bottom) {
        // The caret's row at the bottom.
        const qreal room = bottom - kMargin;
        Row t = caret;
        qreal used = rowHeight(caret);
        for (Row p = caret; previous(p);) {
            used += rowHeight(p);
            if (used > room)
                break;
            t = p;
        }
        top_ = t;
    }
    syncScrollBar();
    viewport()->update();
}

QRect ListBox::cursorRect(std::size_t offset) const
{
    offset = std::min(offset, text_.BoxLength());
    const Row r = rowOf(offset);
    qreal y = 0;
    if (!rowTop(r, &y, 4.0 * std::max(viewport()->height(), 1)))
        return {};
    const Piece& p = piece(r.line, r.piece);
    int at = static_cast<int>(offset - lineStart(r.line) - p.from);
    if (!preedit_.isEmpty() && offset == caret_)
        at += preeditCursor_;
    const QTextLine row = p.layout->lineAt(r.row);
    return QRect(kMargin + qRound(row.cursorToX(at)), qRound(y), 1, qRound(row.height()));
}

std::size_t ListBox::offsetAt(QPoint point) const
{
    Row r = top_;
    qreal y = kMargin;
    for (;;) {
        const qreal h = rowHeight(r);
        Row n = r;
        if (point.y() < y + h || y + h >= viewport()->height() || !next(n))
            break;
        y += h;
        r = n;
    }
    const Piece& p = piece(r.line, r.piece);
    int at = p.layout->lineAt(r.row).xToCursor(point.x() - kMargin);
    if (!preedit_.isEmpty()) {
        std::size_t caretLine = 0;
        const std::size_t caretPiece = pieceOf(caret_, &caretLine);
        const int caretAt = static_cast<int>(caret_ - lineStart(caretLine) - p.from);
        if (caretLine == r.line && caretPiece == r.piece && at > caretAt)
            at = std::max(caretAt, at - static_cast<int>(preedit_.size()));
    }
    return lineStart(r.line) + p.from + static_cast<std::size_t>(at);
}

std::pair<std::size_t, std::size_t> ListBox::rowAt(std::size_t offset) const
{
    offset = std::min(offset, text_.BoxLength());
    const Row r = rowOf(offset);
    const Piece& p = piece(r.line, r.piece);
    const QTextLine row = p.layout->lineAt(r.row);
    const std::size_t base = lineStart(r.line) + p.from;
    const std::size_t end =
        std::min(base + static_cast<std::size_t>(row.textStart() + row.textLength()), lineStart(r.line) + p.to);
    return {base + static_cast<std::size_t>(row.textStart()), end};
}

int ListBox::rowCount(std::size_t line) const
{
    int rows = 0;
    for (std::size_t i = 0; i < pieceCount(line); ++i)
        rows += piece(line, i).layout->lineCount();
    return rows;
}

// ---- Caret and selection ----

std::pair<std::size_t, std::size_t> ListBox::selection() const
{
    return {std::min(anchor_, caret_), std::max(anchor_, caret_)};
}

void ListBox::setSelection(std::size_t anchor, std::size_t caret)
{
    const std::size_t oldAnchor = anchor_, oldCaret = caret_;
    anchor_ = std::min(anchor, text_.BoxLength());
    caret_ = std::min(caret, text_.BoxLength());
    goalX_ = -1;
    history_.Break();
    ensureCaretVisible();
    restartBlink();
    selectionChanged(oldAnchor, oldCaret);
}

QString ListBox::selectedText() const
{
    const auto [from, to] = selection();
    const std::u16string_view t = text_.Text(from, to);
    return QString(reinterpret_cast<const QChar*>(t.data()), static_cast<qsizetype>(t.size()));
}

void ListBox::selectionChanged(std::size_t oldAnchor, std::size_t oldCaret)
{
    if (oldAnchor == anchor_ && oldCaret == caret_)
        return;
    viewport()->update();
    if (hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
    if (!QAccessible::isActive())
        return;
    if (hasSelection() || oldAnchor != oldCaret) {
        const auto [from, to] = selection();
        QAccessibleTextSelectionEvent event(this, static_cast<int>(from), static_cast<int>(to));
        event.setCursorPosition(static_cast<int>(caret_));
        QAccessible::updateAccessibility(&event);
    }
    if (oldCaret != caret_) {
        QAccessibleTextCursorEvent event(this, static_cast<int>(caret_));
        QAccessible::updateAccessibility(&event);
    }
}

void ListBox::moveTo(std::size_t at, bool select, bool keepGoal)
{
    const std::size_t oldAnchor = anchor_, oldCaret = caret_;
    caret_ = std::min(at, text_.BoxLength());
    if (!select)
        anchor_ = caret_;
    if (!keepGoal)
        goalX_ = -1;
    history_.Break();
    ensureCaretVisible();
    restartBlink();
    selectionChanged(oldAnchor, oldCaret);
    if (select)
        setPrimary();
}

std::size_t ListBox::nextPosition(std::size_t at, QTextLayout::CursorMode mode) const
{
    std::size_t line = 0;
    const std::size_t index = pieceOf(at, &line);
    if (at >= lineEnd(line))
        return line + 1 < lineCount() ? lineStart(line + 1) : at;
    const Piece& p = piece(line, index);
    const std::size_t base = lineStart(line) + p.from;
    return base + static_cast<std::size_t>(p.layout->nextCursorPosition(static_cast<int>(at - base), mode));
}

std::size_t ListBox::previousPosition(std::size_t at, QTextLayout::CursorMode mode) const
{
    const std::size_t line = lineOf(at);
    if (at <= lineStart(line))
        return line > 0 ? lineEnd(line - 1) : 0;
    std::size_t l = 0;
    const std::size_t index = pieceOf(at - 1, &l);
    const Piece& p = piece(line, index);
    const std::size_t base = lineStart(line) + p.from;
    return base + static_cast<std::size_t>(p.layout->previousCursorPosition(static_cast<int>(at - base), mode));
}

std::size_t ListBox::rowMove(std::size_t at, int rows)
{
    Row r = rowOf(at);
    {
        const Piece& p = piece(r.line, r.piece);
        if (goalX_ < 0)
            goalX_ = p.layout->lineAt(r.row).cursorToX(static_cast<int>(at - lineStart(r.line) - p.from));
    }
    // Past the first or last row the caret stays, as in Qt's own box; a page
    // goes as far as there are rows.
    int moved = 0;
    for (; rows < 0 && previous(r); ++rows)
        --moved;
    for (; rows > 0 && next(r); --rows)
        ++moved;
    if (moved == 0)
        return at;
    const Piece& p = piece(r.line, r.piece);
    const int x = p.layout->lineAt(r.row).xToCursor(goalX_);
    return lineStart(r.line) + p.from + static_cast<std::size_t>(x);
}

std::pair<std::size_t, std::size_t> ListBox::wordAt(std::size_t at) const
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
    if (!finder.isAtBoundary() || !(finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem)) {
        if (pos == t.size() || (finder.isAtBoundary() && (finder.boundaryReasons() & QTextBoundaryFinder::EndOfItem)))
            --pos;  // just after a word: that word
        finder.setPosition(pos);
        start = finder.isAtBoundary() ? pos : finder.toPreviousBoundary();
        finder.setPosition(start);
    }
    end = finder.toNextBoundary();
    if (start < 0)
        start = 0;
    if (end < 0)
        end = static_cast<int>(t.size());
    return {base + static_cast<std::size_t>(start), base + static_cast<std::size_t>(end)};
}

std::pair<std::size_t, std::size_t> ListBox::lineRangeAt(std::size_t at) const
{
    const std::size_t line = lineOf(at);
    const std::size_t end = lineEnd(line);
    return {lineStart(line), line + 1 < lineCount() ? end + 1 : end};
}

bool ListBox::rtl(std::size_t offset) const
{
    const std::size_t line = lineOf(offset);
    const std::size_t start = lineStart(line);
    return shown(start, std::min(lineEnd(line), start + kPiece)).isRightToLeft();
}

// ---- Editing ----

void ListBox::replace(std::size_t from, std::size_t to, std::u16string_view text, EditHistory::Kind kind)
{
    to = std::min(to, text_.BoxLength());
    from = std::min(from, to);
    const std::u16string removed(text_.Text(from, to));
    if (removed.empty() && text.empty())
        return;
    const std::size_t firstLine = lineOf(from);
    text_.Replace(from, to - from, text);
    history_.Record(from, removed, text, kind);
    if (HasLineBreak(removed) || HasLineBreak(text))
        dropLayouts();
    else
        dropLine(firstLine);
    const std::size_t oldAnchor = anchor_, oldCaret = caret_;
    caret_ = anchor_ = from + text.size();
    goalX_ = -1;
    announce(from, removed.size(), text.size());
    ensureCaretVisible();
    restartBlink();
    selectionChanged(oldAnchor, oldCaret);
    if (oldCaret == caret_ && oldAnchor == anchor_ && hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
}

void ListBox::insert(std::u16string_view text, EditHistory::Kind kind)
{
    const auto [from, to] = selection();
    replace(from, to, text, kind);
}

void ListBox::apply(const EditHistory::Change& change)
{
    const std::u16string_view gone = text_.Text(change.offset, change.offset + change.removed);
    const bool lines = HasLineBreak(gone) || HasLineBreak(change.inserted);
    const std::size_t firstLine = lineOf(change.offset);
    text_.Replace(change.offset, change.removed, change.inserted);
    lines ? dropLayouts() : dropLine(firstLine);
    const std::size_t oldAnchor = anchor_, oldCaret = caret_;
    caret_ = anchor_ = std::min(change.caret, text_.BoxLength());
    goalX_ = -1;
    announce(change.offset, change.removed, change.inserted.size());
    ensureCaretVisible();
    restartBlink();
    selectionChanged(oldAnchor, oldCaret);
}

void ListBox::undo()
{
    if (history_.CanUndo())
        apply(history_.Undo());
}

void ListBox::redo()
{
    if (history_.CanRedo())
        apply(history_.Redo());
}

void ListBox::deleteTo(std::size_t to, EditHistory::Kind kind)
{
    if (hasSelection()) {
        insert(u"", EditHistory::Kind::kOther);
        return;
    }
    replace(std::min(caret_, to), std::max(caret_, to), u"", kind);
}

void ListBox::cut()
{
    if (!hasSelection())
        return;
    copy();
    insert(u"");
}

void ListBox::copy() const
{
    if (hasSelection())
        QApplication::clipboard()->setText(selectedText());
}

void ListBox::paste()
{
    insertFromClipboard(false);
}

void ListBox::insertFromClipboard(bool primary)
{
    const QMimeData* data =
        QApplication::clipboard()->mimeData(primary ? QClipboard::Selection : QClipboard::Clipboard);
    if (!data || !data->hasText())
        return;
    insert(WithLineFeeds(View(data->text())));
}

void ListBox::selectAll()
{
    const std::size_t oldAnchor = anchor_, oldCaret = caret_;
    anchor_ = 0;
    caret_ = text_.BoxLength();
    history_.Break();
    selectionChanged(oldAnchor, oldCaret);
    setPrimary();
}

void ListBox::setPrimary() const
{
    QClipboard* clipboard = QApplication::clipboard();
    if (hasSelection() && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

void ListBox::announce(std::size_t offset, std::size_t removed, std::size_t added)
{
    if (QAccessible::isActive())
        AnnounceTextChange(*this, offset, removed, added);
}

// ---- Events ----

bool ListBox::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // The box's own keys are the box's, whatever the window binds.
        auto* key = static_cast<QKeyEvent*>(event);
        const bool text = !key->text().isEmpty() && key->text().front().isPrint() &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
        if (text || (key->key() == Qt::Key_Y && key->modifiers() == Qt::ControlModifier) || key == QKeySequence::Undo ||
            key == QKeySequence::Redo || key == QKeySequence::Copy || key == QKeySequence::Cut ||
            key == QKeySequence::Paste || key == QKeySequence::SelectAll || key == QKeySequence::Delete ||
            key == QKeySequence::DeleteStartOfWord || key == QKeySequence::DeleteEndOfWord ||
            key == QKeySequence::MoveToStartOfDocument || key == QKeySequence::MoveToEndOfDocument ||
            key == QKeySequence::SelectStartOfDocument || key == QKeySequence::SelectEndOfDocument ||
            key == QKeySequence::MoveToNextWord || key == QKeySequence::MoveToPreviousWord) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void ListBox::keyPressEvent(QKeyEvent* e)
{
    using K = QKeySequence;
    using Mode = QTextLayout::CursorMode;
    const bool backwards = rtl(caret_);
    const auto right = [&](Mode mode) {
        return backwards ? previousPosition(caret_, mode) : nextPosition(caret_, mode);
    };
    const auto left = [&](Mode mode) {
        return backwards ? nextPosition(caret_, mode) : previousPosition(caret_, mode);
    };
    const int page = std::max(
        1, static_cast<int>((viewport()->height() - 2 * kMargin) / std::max<qreal>(1, rowHeight(rowOf(caret_))) - 1));
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    const bool shift = mods & Qt::ShiftModifier;

    if (e == K::Undo)
        undo();
    else if (e == K::Redo || (e->key() == Qt::Key_Y && mods == Qt::ControlModifier))
        redo();  // Ctrl+Y as well, as on Windows
    else if (e == K::Cut || (e->key() == Qt::Key_Delete && mods == Qt::ShiftModifier))
        cut();
    else if (e == K::Copy || (e->key() == Qt::Key_Insert && mods == Qt::ControlModifier))
        copy();
    else if (e == K::Paste || (e->key() == Qt::Key_Insert && mods == Qt::ShiftModifier))
        paste();
    else if (e == K::SelectAll)
        selectAll();
    else if (e == K::MoveToNextChar || e == K::SelectNextChar)
        moveTo(!shift && hasSelection() ? (backwards ? selection().first : selection().second)
                                        : right(Mode::SkipCharacters),
               shift);
    else if (e == K::MoveToPreviousChar || e == K::SelectPreviousChar)
        moveTo(!shift && hasSelection() ? (backwards ? selection().second : selection().first)
                                        : left(Mode::SkipCharacters),
               shift);
    else if (e == K::MoveToNextWord || e == K::SelectNextWord)
        moveTo(right(Mode::SkipWords), shift);
    else if (e == K::MoveToPreviousWord || e == K::SelectPreviousWord)
        moveTo(left(Mode::SkipWords), shift);
    else if (e == K::MoveToNextLine || e == K::SelectNextLine)
        moveTo(rowMove(caret_, 1), shift, true);
    else if (e == K::MoveToPreviousLine || e == K::SelectPreviousLine)
        moveTo(rowMove(caret_, -1), shift, true);
    else if (e == K::MoveToNextPage || e == K::SelectNextPage) {
        const std::size_t to = rowMove(caret_, page);
        scrollRows(page);
        moveTo(to, shift, true);
    } else if (e == K::MoveToPreviousPage || e == K::SelectPreviousPage) {
        const std::size_t to = rowMove(caret_, -page);
        scrollRows(-page);
        moveTo(to, shift, true);
    } else if (e == K::MoveToStartOfLine || e == K::SelectStartOfLine)
        moveTo(rowStart(caret_), shift);
    else if (e == K::MoveToEndOfLine || e == K::SelectEndOfLine) {
        // The end of a wrapped row is the start of the next: the caret stays before its last character.
        const auto [start, end] = rowAt(caret_);
        std::size_t at = end;
        const std::size_t line = lineOf(caret_);
        if (end < lineEnd(line) && end > start) {
            at = previousPosition(end, Mode::SkipCharacters);
            if (text_.Text()[end - 1] == u' ' || text_.Text()[end - 1] == u'\t')
                at = end - 1;
        }
        moveTo(at, shift);
    } else if (e == K::MoveToStartOfDocument || e == K::SelectStartOfDocument)
        moveTo(0, shift);
    else if (e == K::MoveToEndOfDocument || e == K::SelectEndOfDocument)
        moveTo(text_.BoxLength(), shift);
    else if (e == K::DeleteStartOfWord)
        deleteTo(previousPosition(caret_, Mode::SkipWords), EditHistory::Kind::kOther);
    else if (e == K::DeleteEndOfWord)
        deleteTo(nextPosition(caret_, Mode::SkipWords), EditHistory::Kind::kOther);
    else if (e == K::DeleteEndOfLine) {
        // To the line's end, or its break where the caret is there already.
        const std::size_t end = lineEnd(lineOf(caret_));
        deleteTo(end > caret_ ? end : nextPosition(caret_, Mode::SkipCharacters), EditHistory::Kind::kOther);
    } else if (e == K::DeleteCompleteLine) {
        const std::size_t line = lineOf(caret_);
        replace(lineStart(line), lineEnd(line), u"");
    } else if (e->key() == Qt::Key_Backspace && !(mods & ~Qt::ShiftModifier)) {
        std::size_t to = caret_ > 0 ? caret_ - 1 : 0;
        const std::u16string_view t = text_.Text();
        if (to > 0 && QChar::isLowSurrogate(t[to]) && QChar::isHighSurrogate(t[to - 1]))
            --to;
        deleteTo(to, EditHistory::Kind::kDeletedBack);
    } else if (e->key() == Qt::Key_Delete && mods == Qt::NoModifier)
        deleteTo(nextPosition(caret_, Mode::SkipCharacters), EditHistory::Kind::kDeletedForward);
    else if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !(mods & ~Qt::ShiftModifier))
        insert(u"\n", EditHistory::Kind::kTyped);
    else if (!e->text().isEmpty() && e->text().front().isPrint() &&
             !(mods & (Qt::ControlModifier | Qt::MetaModifier))) {
        if (caret_ > 0) {
            const Kind before = KindOf(QChar(text_.Text()[caret_ - 1])), typed = KindOf(e->text().front());
            if (before != typed && before != Kind::kSpace && typed != Kind::kSpace)
                history_.Break();
        }
        insert(View(e->text()), EditHistory::Kind::kTyped);
    } else {
        e->ignore();
        return;
    }
    e->accept();
}

void ListBox::mousePressEvent(QMouseEvent* e)
{
    // A click ends a composition where it stands, as the input method commits it.
    if (!preedit_.isEmpty()) {
        QGuiApplication::inputMethod()->commit();
        if (!preedit_.isEmpty()) {
            preedit_.clear();
            preeditFormats_.clear();
            preeditCursor_ = 0;
            dropLine(lineOf(caret_));
        }
    }
    const std::size_t at = offsetAt(e->position().toPoint());
    if (e->button() == Qt::MiddleButton) {
        if (QApplication::clipboard()->supportsSelection()) {
            moveTo(at, false);
            insertFromClipboard(true);
        }
        return;
    }
    if (e->button() != Qt::LeftButton)
        return;
    dragging_ = true;
    lastMouse_ = e->position().toPoint();
    if (tripleClick_.isActive() &&
        (lastMouse_ - tripleClickAt_).manhattanLength() < QApplication::startDragDistance()) {
        tripleClick_.stop();
        dragUnit_ = Unit::kLine;
        dragOrigin_ = lineRangeAt(at);
        const std::size_t oldAnchor = anchor_, oldCaret = caret_;
        anchor_ = dragOrigin_.first;
        caret_ = dragOrigin_.second;
        history_.Break();
        selectionChanged(oldAnchor, oldCaret);
        return;
    }
    if (!(e->modifiers() & Qt::ShiftModifier) && hasSelection() && at >= selection().first && at < selection().second) {
        // The selection may be dragged away; a click without a move puts the caret there.
        mayDrag_ = true;
        dragging_ = false;
        pressedAt_ = lastMouse_;
        return;
    }
    if (e->modifiers() & Qt::ShiftModifier) {
        dragUnit_ = Unit::kCharacter;
        dragOrigin_ = {anchor_, anchor_};
        moveTo(at, true);
        return;
    }
    dragUnit_ = Unit::kCharacter;
    dragOrigin_ = {at, at};
    moveTo(at, false);
}

void ListBox::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const std::size_t at = offsetAt(e->position().toPoint());
    dragging_ = true;
    dragUnit_ = Unit::kWord;
    dragOrigin_ = wordAt(at);
    tripleClickAt_ = e->position().toPoint();
    tripleClick_.start(QApplication::doubleClickInterval(), this);
    const std::size_t oldAnchor = anchor_, oldCaret = caret_;
    anchor_ = dragOrigin_.first;
    caret_ = dragOrigin_.second;
    history_.Break();
    selectionChanged(oldAnchor, oldCaret);
}

void ListBox::extendTo(std::size_t at)
{
    std::pair<std::size_t, std::size_t> unit{at, at};
    if (dragUnit_ == Unit::kWord)
        unit = wordAt(at);
    else if (dragUnit_ == Unit::kLine)
        unit = lineRangeAt(at);
    const std::size_t oldAnchor = anchor_, oldCaret = caret_;
    if (unit.first < dragOrigin_.first) {
        anchor_ = dragOrigin_.second;
        caret_ = unit.first;
    } else {
        anchor_ = dragOrigin_.first;
        caret_ = std::max(unit.second, dragOrigin_.second);
    }
    ensureCaretVisible();
    selectionChanged(oldAnchor, oldCaret);
}

void ListBox::mouseMoveEvent(QMouseEvent* e)
{
    if (mayDrag_ && (e->buttons() & Qt::LeftButton) &&
        (e->position().toPoint() - pressedAt_).manhattanLength() >= QApplication::startDragDistance()) {
        mayDrag_ = false;
        startDrag();
        return;
    }
    if (!dragging_ || !(e->buttons() & Qt::LeftButton))
        return;
    lastMouse_ = e->position().toPoint();
    extendTo(offsetAt(lastMouse_));
    // The further past the edge, the faster: each step scrolls to the row
    // under the pointer, as if the box went on there.
    const int y = lastMouse_.y();
    const int past = y < 0 ? y : y > viewport()->height() ? y - viewport()->height() : 0;
    const int row = std::max(1, qRound(QFontMetricsF(font()).height()));
    autoScrollStep_ = past == 0 ? 0 : past < 0 ? -1 + past / row : 1 + past / row;
    if (autoScrollStep_ != 0 && !autoScroll_.isActive())
        autoScroll_.start(50, this);
    else if (autoScrollStep_ == 0)
        autoScroll_.stop();
}

void ListBox::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    dragging_ = false;
    autoScroll_.stop();
    if (mayDrag_) {
        mayDrag_ = false;
        moveTo(offsetAt(e->position().toPoint()), false);
        return;
    }
    setPrimary();
}

// The selection goes where it is dropped: moved within the box, or to
// another program, which takes it as a copy or a move.
void ListBox::startDrag()
{
    const auto [from, to] = selection();
    auto* data = new QMimeData;
    data->setText(selectedText());
    QDrag drag(this);
    drag.setMimeData(data);
    droppedHere_ = false;
    const Qt::DropAction action = drag.exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    if (action == Qt::MoveAction && !droppedHere_ && to <= text_.BoxLength())
        replace(from, to, u"");
}

void ListBox::dragEnterEvent(QDragEnterEvent* e)
{
    if (!e->mimeData()->hasText())
        return;
    e->acceptProposedAction();
}

void ListBox::dragMoveEvent(QDragMoveEvent* e)
{
    if (!e->mimeData()->hasText()) {
        e->ignore();
        return;
    }
    dropAt_ = offsetAt(e->position().toPoint());
    e->acceptProposedAction();
    viewport()->update();
}

void ListBox::dragLeaveEvent(QDragLeaveEvent*)
{
    dropAt_ = std::size_t(-1);
    viewport()->update();
}

void ListBox::dropEvent(QDropEvent* e)
{
    dropAt_ = std::size_t(-1);
    if (!e->mimeData()->hasText())
        return;
    std::size_t at = offsetAt(e->position().toPoint());
    if (e->source() == this && e->dropAction() == Qt::MoveAction) {
        const auto [from, to] = selection();
        if (at >= from && at <= to) {
            e->ignore();  // onto itself: nothing moves
            return;
        }
        // One edit, so that one undo puts it back.
        const MovedText move = MoveText(text_.Text(), from, to, at);
        replace(move.offset, move.offset + move.removed, move.inserted);
        droppedHere_ = true;
        setSelection(move.movedTo, move.movedTo + (to - from));
    } else {
        const std::u16string text = WithLineFeeds(View(e->mimeData()->text()));
        setCaret(at);
        insert(text);
        setSelection(at, at + text.size());
    }
    e->acceptProposedAction();
    setFocus(Qt::MouseFocusReason);
}

void ListBox::wheelEvent(QWheelEvent* e)
{
    // A fine wheel or a touchpad turns less than a step at a time: the turns add up.
    wheel_ += e->angleDelta().y();
    const int steps = wheel_ / 120;
    wheel_ -= steps * 120;
    if (steps != 0 && (e->modifiers() & Qt::ControlModifier)) {
        // Ctrl+wheel zooms, as Qt's text boxes do: the box's own font, a point at a time.
        QFont zoomed = font();
        if (zoomed.pointSizeF() > 0)
            zoomed.setPointSizeF(std::max(1.0, zoomed.pointSizeF() + steps));
        else
            zoomed.setPixelSize(std::max(1, zoomed.pixelSize() + steps));
        setFont(zoomed);
    } else if (steps != 0) {
        scrollRows(-steps * QApplication::wheelScrollLines());
    }
    e->accept();
}

void ListBox::timerEvent(QTimerEvent* e)
{
    if (e->timerId() == blink_.timerId()) {
        caretShown_ = !caretShown_;
        viewport()->update(cursorRect().adjusted(-2, 0, 2, 0));
    } else if (e->timerId() == autoScroll_.timerId()) {
        scrollRows(autoScrollStep_);
        const QPoint inside(lastMouse_.x(), std::clamp(lastMouse_.y(), 0, viewport()->height() - 1));
        extendTo(offsetAt(inside));
    } else if (e->timerId() == tripleClick_.timerId()) {
        tripleClick_.stop();
    } else {
        QAbstractScrollArea::timerEvent(e);
    }
}

void ListBox::restartBlink()
{
    caretShown_ = true;
    const int flash = QApplication::cursorFlashTime();
    if (hasFocus() && flash > 0)
        blink_.start(flash / 2, this);
    else
        blink_.stop();
}

void ListBox::focusInEvent(QFocusEvent* e)
{
    restartBlink();
    viewport()->update();
    QAbstractScrollArea::focusInEvent(e);
}

void ListBox::focusOutEvent(QFocusEvent* e)
{
    blink_.stop();
    viewport()->update();
    QAbstractScrollArea::focusOutEvent(e);
}

void ListBox::resizeEvent(QResizeEvent* e)
{
    const int width = e->size().width();
    QAbstractScrollArea::resizeEvent(e);
    if (e->oldSize().width() != width) {
        dropLayouts();
        top_.row = 0;  // the top's line and piece stay; their rows are new
    }
    if (text_.BoxLength() > 0) {
        const Row last = lastTop();
        if (last < top_)
            top_ = last;
    }
    syncScrollBar();
}

void ListBox::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::FontChange) {
        dropLayouts();
        top_.row = 0;
    }
    QAbstractScrollArea::changeEvent(e);
}

void ListBox::paintEvent(QPaintEvent* e)
{
    QPainter painter(viewport());
    ++paints_;
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    QTextCharFormat selected;
    selected.setBackground(palette().brush(group, QPalette::Highlight));
    selected.setForeground(palette().brush(group, QPalette::HighlightedText));
    const auto [from, to] = selection();
    std::size_t caretLine = 0;
    const std::size_t caretPiece = pieceOf(caret_, &caretLine);
    const QRectF clip = e->rect();

    // The top row is whole: the rows of its piece above it, drawn with it,
    // stay out of the margin.
    painter.setClipRect(QRect(0, kMargin, viewport()->width(), viewport()->height() - kMargin));
    Row r = top_;
    qreal y = kMargin - lineOfRow(r).y();  // the top piece's origin
    const qreal bottom = viewport()->height();
    for (;;) {
        const Piece& p = piece(r.line, r.piece);
        const std::size_t base = lineStart(r.line) + p.from;
        const std::size_t end = lineStart(r.line) + p.to;
        const bool hasCaret = r.line == caretLine && r.piece == caretPiece;
        const int shift = hasCaret ? static_cast<int>(preedit_.size()) : 0;
        QList<QTextLayout::FormatRange> selections;
        if (from < to && from <= end && to >= base) {
            const std::size_t s = std::max(from, base), t = std::min(to, end);
            int start = static_cast<int>(s - base);
            int stop = static_cast<int>(t - base);
            if (hasCaret && s >= caret_ && !preedit_.isEmpty())
                start += shift;
            if (hasCaret && t > caret_ && !preedit_.isEmpty())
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
            const int inPreedit = hasCaret && at >= static_cast<int>(caret_ - base) ? shift : 0;
            const std::size_t offset = base + static_cast<std::size_t>(at - inPreedit);
            drawControl(painter, place, c, offset >= from && offset < to);
        }
        if (hasCaret && hasFocus() && caretShown_)
            p.layout->drawCursor(&painter, origin, static_cast<int>(caret_ - base) + preeditCursor_, 1);
        if (dropAt_ >= base && dropAt_ <= end && dropAt_ != std::size_t(-1))
            p.layout->drawCursor(&painter, origin, static_cast<int>(dropAt_ - base), 1);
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

void ListBox::contextMenuEvent(QContextMenuEvent* e)
{
    QMenu menu(this);
    const bool selected = hasSelection();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    auto add = [&](const QString& name, QKeySequence::StandardKey key, bool enabled, auto action) {
        QAction* a = menu.addAction(name, this, action);
        a->setShortcut(key);
        a->setEnabled(enabled);
    };
    add(tr("&Undo"), QKeySequence::Undo, canUndo(), [this] { undo(); });
    add(tr("&Redo"), QKeySequence::Redo, canRedo(), [this] { redo(); });
    menu.addSeparator();
    add(tr("Cu&t"), QKeySequence::Cut, selected, [this] { cut(); });
    add(tr("&Copy"), QKeySequence::Copy, selected, [this] { copy(); });
    add(tr("&Paste"), QKeySequence::Paste, data && data->hasText(), [this] { paste(); });
    add(tr("Delete"), QKeySequence::Delete, selected, [this] { insert(u""); });
    menu.addSeparator();
    add(tr("Select All"), QKeySequence::SelectAll, text_.BoxLength() > 0, [this] { selectAll(); });
    // From the keyboard, the menu opens at the caret, brought into view first.
    if (e->reason() == QContextMenuEvent::Keyboard)
        ensureCaretVisible();
    menu.exec(e->reason() == QContextMenuEvent::Keyboard ? viewport()->mapToGlobal(cursorRect().center())
                                                         : e->globalPos());
}

// ---- Input methods ----

void ListBox::inputMethodEvent(QInputMethodEvent* e)
{
    std::size_t line = lineOf(caret_);
    if (!e->commitString().isEmpty() || e->replacementLength() > 0) {
        auto [from, to] = selection();
        if (e->replacementLength() > 0 || e->replacementStart() != 0) {
            const auto start = static_cast<long long>(caret_) + e->replacementStart();
            from = static_cast<std::size_t>(std::clamp<long long>(start, 0, text_.BoxLength()));
            to = std::min(from + static_cast<std::size_t>(e->replacementLength()), text_.BoxLength());
        }
        replace(from, to, View(e->commitString()), EditHistory::Kind::kTyped);
    }
    dropLine(line);
    preedit_ = e->preeditString();
    preeditCursor_ = static_cast<int>(preedit_.size());
    preeditFormats_.clear();
    for (const QInputMethodEvent::Attribute& a : e->attributes()) {
        if (a.type == QInputMethodEvent::Cursor) {
            preeditCursor_ = a.start;
            caretShown_ = a.length != 0;
        } else if (a.type == QInputMethodEvent::TextFormat) {
            const QTextCharFormat format = qvariant_cast<QTextFormat>(a.value).toCharFormat();
            if (format.isValid()) {
                std::size_t l = 0;
                const std::size_t index = pieceOf(caret_, &l);
                const int at = static_cast<int>(caret_ - lineStart(l) - cutsOf(l)[index]);
                preeditFormats_.append({at + a.start, a.length, format});
            }
        }
    }
    if (preedit_.isEmpty())
        preeditCursor_ = 0;
    line = lineOf(caret_);
    dropLine(line);
    ensureCaretVisible();
    e->accept();
}

QVariant ListBox::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // The text around the caret: its line, at most a piece either side.
    const std::size_t line = lineOf(caret_);
    const std::size_t from = std::max(lineStart(line), caret_ > kPiece ? caret_ - kPiece : 0);
    const std::size_t to = std::min(lineEnd(line), caret_ + kPiece);
    const auto within = [&](std::size_t at) { return static_cast<int>(std::clamp(at, from, to) - from); };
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
        return within(caret_);
    case Qt::ImAnchorPosition:
        return within(anchor_);
    case Qt::ImAbsolutePosition:
        return static_cast<qlonglong>(caret_);
    case Qt::ImCurrentSelection: {
        const auto [s, t] = selection();
        return shown(s, t);
    }
    case Qt::ImTextBeforeCursor:
        return shown(from, caret_);
    case Qt::ImTextAfterCursor:
        return shown(caret_, to);
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

}  // namespace components::qt
