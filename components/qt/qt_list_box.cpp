#include "components/qt/qt_list_box.h"

#include "components/core/control_pictures.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <utility>

namespace components::qt {

void InstallListAccessibility();  // qt_list_access.cpp

namespace {

// The character-format property that marks a character of the document as
// standing for another text: a U+FFFD (for the separator it shows), and a
// control picture or a zero-width space that came as a character (for itself).
constexpr int kShownFor = QTextFormat::UserProperty + 1;

// Qt lays out a row of a run with no break opportunity in time that grows with
// the rest of the run. A run is broken after kLongRun characters, then every
// kBreakEvery: short runs stay as they are, long ones wrap in linear time.
constexpr qsizetype kLongRun = 4096;
constexpr qsizetype kBreakEvery = 256;
constexpr QChar kZeroWidthSpace(0x200B);
constexpr QChar kReplacement(0xFFFD);

// Whether c is the picture of a control character that shows as one. Such a
// picture in the document stands for its control character, and a zero-width
// space there is a break, which stands for nothing, unless they are marked:
// the common cases cost no change of format, which would cost Qt's layout a
// run of its own.
bool IsPicture(QChar c)
{
    const char16_t u = c.unicode();
    return u >= ControlPicture(0) && u < ControlPicture(0x20) && ShownAsPicture(u - ControlPicture(0));
}

QChar PictureOf(QChar c)
{
    return QChar(static_cast<char16_t>(ControlPicture(c.unicode())));
}

// The document's own separators (a paragraph, a frame's start and end), which
// it cannot hold inside a line.
bool IsSeparator(QChar c)
{
    const char16_t u = c.unicode();
    return u == QChar::ParagraphSeparator || u == 0xFDD0 || u == 0xFDD1;
}

// Of unmarked text of the document, as it was appended or typed: pictures
// back to their control characters, and no breaks.
void AppendAsTyped(QString& out, QStringView shown)
{
    out.reserve(out.size() + shown.size());
    for (QChar c : shown) {
        if (IsPicture(c))
            out += QChar(static_cast<char16_t>(c.unicode() - ControlPicture(0)));
        else if (c != kZeroWidthSpace)
            out += c;
    }
}

// Of unmarked text of the document, as shown: with no breaks.
void AppendShown(QString& out, QStringView shown)
{
    if (!shown.contains(kZeroWidthSpace)) {
        out += shown;
        return;
    }
    for (QChar c : shown)
        if (c != kZeroWidthSpace)
            out += c;
}

QTextCharFormat MarkFormat(QString standsFor)
{
    QTextCharFormat format;
    format.setProperty(kShownFor, std::move(standsFor));
    return format;
}

bool IsMarked(const QTextCharFormat& format)
{
    return format.hasProperty(kShownFor);
}

// Whether c, come as a character, is kept in the document with a mark.
bool IsMarkedWhenTyped(QChar c)
{
    return IsSeparator(c) || IsPicture(c) || c == kZeroWidthSpace;
}

// Whether c goes into the document as something else or with a mark.
bool NeedsShowing(QChar c)
{
    return ShownAsPicture(c.unicode()) || IsMarkedWhenTyped(c);
}

bool NeedsShowing(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return NeedsShowing(c); });
}

// Whether the text shows as it stands: no character to show otherwise or to
// mark, no run that needs breaks.
bool ShowsAsItStands(QStringView text)
{
    qsizetype run = 0;
    for (QChar c : text) {
        if (NeedsShowing(c))
            return false;
        run = c.isSpace() ? 0 : run + 1;
        if (run > kLongRun)
            return false;
    }
    return true;
}

}  // namespace

ListBox::ListBox(QWidget* parent) : QPlainTextEdit(parent)
{
    InstallListAccessibility();
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int position, int removed, int added) { contentsChanged(position, removed, added); });
}

void ListBox::insertShown(QTextCursor& cursor, QStringView text)
{
    const QTextCharFormat plain;
    insertedBreaks_ = false;
    inserting_ = true;
    cursor.beginEditBlock();
    if (ShowsAsItStands(text)) {
        cursor.insertText(QString::fromRawData(text.data(), text.size()), plain);
        cursor.endEditBlock();
        inserting_ = false;
        return;
    }

    // Pending, and never both at once: text as shown, with its pictures and
    // breaks, or marked characters, all with one mark.
    QString shown;
    shown.reserve(text.size() + text.size() / kBreakEvery + 1);
    QString marked;
    QChar markedFor;
    auto insertPending = [&] {
        if (!shown.isEmpty()) {
            cursor.insertText(shown, plain);
            shown.clear();
        }
        if (!marked.isEmpty()) {
            cursor.insertText(marked, MarkFormat(QString(markedFor)));
            marked.clear();
        }
    };

    qsizetype run = 0;  // characters since the last break opportunity
    bool broken = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A separator shows as U+FFFD, a picture or a zero-width space that came as a
        // character as itself: marked.
        const bool mark = IsMarkedWhenTyped(c);
        if (!mark && !marked.isEmpty())
            insertPending();
        if (!mark && c.isSpace() && !ShownAsPicture(c.unicode())) {
            shown += c;
            run = 0;
            broken = false;
            continue;
        }
        // Never between the halves of a surrogate pair or before a combining mark.
        if (run >= (broken ? kBreakEvery : kLongRun) && !c.isLowSurrogate() && !c.isMark()) {
            if (!marked.isEmpty())
                insertPending();
            shown += kZeroWidthSpace;
            insertedBreaks_ = true;
            run = 0;
            broken = true;
        }
        ++run;
        if (!mark) {
            shown += ShownAsPicture(c.unicode()) ? PictureOf(c) : c;
            continue;
        }
        if (!shown.isEmpty() || (!marked.isEmpty() && markedFor != c))
            insertPending();
        marked += IsSeparator(c) ? kReplacement : c;
        markedFor = c;
    }
    insertPending();

    cursor.endEditBlock();
    inserting_ = false;
}

template <class Visit>
void ListBox::forEachFragment(int from, int to, Visit visit) const
{
    const QTextDocument& doc = *document();
    for (QTextBlock block = doc.findBlock(from); block.isValid() && block.position() < to; block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int start = std::max(from, fragment.position());
            const int end = std::min(to, fragment.position() + fragment.length());
            if (start < end)
                visit(fragment, start, end);
            else if (fragment.position() >= to)
                break;
        }
        const int separator = block.position() + block.length() - 1;
        if (separator >= from && separator < to && block.next().isValid())
            visit(QTextFragment(), separator, separator + 1);
    }
}

QString ListBox::textOf(int from, int to) const
{
    QString out;
    forEachFragment(from, to, [&](const QTextFragment& fragment, int start, int end) {
        if (!fragment.isValid()) {
            out += QLatin1Char('\n');
            return;
        }
        const QTextCharFormat format = fragment.charFormat();
        if (!IsMarked(format))
            AppendAsTyped(out, QStringView(fragment.text()).sliced(start - fragment.position(), end - start));
        else
            out += format.stringProperty(kShownFor).repeated(end - start);
    });
    return out;
}

QString ListBox::shownTextOf(int from, int to) const
{
    QString out;
    forEachFragment(from, to, [&](const QTextFragment& fragment, int start, int end) {
        if (!fragment.isValid()) {
            out += QLatin1Char('\n');
            return;
        }
        const QString whole = fragment.text();
        const QStringView text = QStringView(whole).sliced(start - fragment.position(), end - start);
        if (IsMarked(fragment.charFormat()))
            out += text;
        else
            AppendShown(out, text);
    });
    return out;
}

int ListBox::offsetOf(int position) const
{
    return position - static_cast<int>(std::lower_bound(breaks_.begin(), breaks_.end(), position) - breaks_.begin());
}

int ListBox::positionOf(int offset) const
{
    offset = std::clamp(offset, 0, shownLength());
    // Break j sits at offset breaks_[j] - j, which never falls; the position of
    // an offset is past every break at or before it.
    std::size_t low = 0, high = breaks_.size();
    while (low < high) {
        const std::size_t mid = (low + high) / 2;
        if (breaks_[mid] - static_cast<int>(mid) <= offset)
            low = mid + 1;
        else
            high = mid;
    }
    return offset + static_cast<int>(low);
}

int ListBox::shownLength() const
{
    return document()->characterCount() - 1 - static_cast<int>(breaks_.size());
}

int ListBox::breaksWithin(int from, int to) const
{
    return static_cast<int>(std::lower_bound(breaks_.begin(), breaks_.end(), to) -
                            std::lower_bound(breaks_.begin(), breaks_.end(), from));
}

void ListBox::contentsChanged(int position, int removed, int added)
{
    // The breaks of the changed range go; those after it move.
    auto first = std::lower_bound(breaks_.begin(), breaks_.end(), position);
    first = breaks_.erase(first, std::lower_bound(first, breaks_.end(), position + removed));
    for (auto it = first; it != breaks_.end(); ++it)
        *it += added - removed;
    // What came in may hold breaks: its own, or ones that undo brought back.
    if (added > 0 && (!inserting_ || insertedBreaks_)) {
        std::vector<int> found;
        forEachFragment(position, position + added, [&](const QTextFragment& fragment, int start, int end) {
            if (!fragment.isValid() || IsMarked(fragment.charFormat()))
                return;
            const QString text = fragment.text();
            for (int p = start; p < end; ++p)
                if (text[p - fragment.position()] == kZeroWidthSpace)
                    found.push_back(p);
        });
        breaks_.insert(first, found.begin(), found.end());
    }
}

QMimeData* ListBox::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    auto* data = new QMimeData;
    data->setText(textOf(cursor.selectionStart(), cursor.selectionEnd()));
    return data;
}

void ListBox::insertFromMimeData(const QMimeData* source)
{
    if (isReadOnly() || !source || !source->hasText())
        return;
    QTextCursor cursor = textCursor();
    insertShown(cursor, source->text());
    setTextCursor(cursor);
    ensureCursorVisible();
}

// Typed text takes the format of the character before it, which may be a
// mark: what is typed is never marked but as insertShown marks it (a picture
// typed as a character).
void ListBox::keyPressEvent(QKeyEvent* event)
{
    QTextCursor cursor = textCursor();
    const QString text = event->text();
    // A shortcut (Ctrl+Z, Ctrl+C) may come with the text of its letter: it is Qt's.
    const bool shortcut = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    const bool types = !isReadOnly() && !shortcut && !text.isEmpty() && text.front().isPrint();
    if (types && (IsMarked(cursor.charFormat()) || NeedsShowing(text))) {
        insertShown(cursor, text);  // over the selection, if any, in one step
        setTextCursor(cursor);
        ensureCursorVisible();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void ListBox::inputMethodEvent(QInputMethodEvent* event)
{
    QTextCursor cursor = textCursor();
    if (!isReadOnly() && event->preeditString().isEmpty() && event->replacementLength() == 0 &&
        NeedsShowing(event->commitString())) {
        insertShown(cursor, event->commitString());
        setTextCursor(cursor);
        event->accept();
        return;
    }
    if (!cursor.hasSelection() && IsMarked(cursor.charFormat())) {
        cursor.setCharFormat(QTextCharFormat());
        setTextCursor(cursor);
    }
    QPlainTextEdit::inputMethodEvent(event);
}

}  // namespace components::qt
