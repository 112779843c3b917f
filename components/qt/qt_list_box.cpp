#include "components/qt/qt_list_box.h"

#include "components/core/native.h"
#include "components/qt/qt_list_access.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <utility>

namespace components::qt {

namespace {

// Qt's document holds a line break as one position, and its own separators
// cannot stand inside a line.
constexpr SignRule kSigns(LineBreak::kLf, true);

// The character-format property that marks a character of the document as
// standing for another text.
constexpr int kStandsFor = QTextFormat::UserProperty + 1;

// Qt lays out a row of a run with no break opportunity in time that grows with
// the rest of the run. A run is broken after kLongRun characters, then every
// kBreakEvery: short runs stay as they are, long ones wrap in linear time.
constexpr qsizetype kLongRun = 4096;
constexpr qsizetype kBreakEvery = 256;
constexpr char16_t kZeroWidthSpace = 0x200B;

// Whether c, come as a character, goes into the document with a mark: where
// its unmarked sign would stand for something else (a U+FFFD for itself, a
// picture for its control character, a zero-width space for nothing).
bool NeedsMark(char16_t c)
{
    return SignRule::IsSeparator(c) || SignRule::IsPicture(c) || c == kZeroWidthSpace;
}

// Whether c goes into the document as a sign or with a mark.
bool ShowsOtherwise(char16_t c)
{
    return kSigns.Shown(c, 0) != c || NeedsMark(c);
}

bool ShowsOtherwise(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return ShowsOtherwise(c.unicode()); });
}

// Whether the text shows as it stands: no character to show otherwise or to
// mark, no run that needs breaks.
bool ShowsAsItStands(QStringView text)
{
    qsizetype run = 0;
    for (QChar c : text) {
        if (ShowsOtherwise(c.unicode()))
            return false;
        run = c.isSpace() ? 0 : run + 1;
        if (run > kLongRun)
            return false;
    }
    return true;
}

QTextCharFormat MarkFormat(QString standsFor)
{
    QTextCharFormat format;
    format.setProperty(kStandsFor, std::move(standsFor));
    return format;
}

bool IsMarked(const QTextCharFormat& format)
{
    return format.hasProperty(kStandsFor);
}

QStringView View(std::u16string_view text)
{
    return QStringView(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

ListBox::ListBox(QWidget* parent) : QPlainTextEdit(parent), text_(kSigns, native::listingCost())
{
    InstallListAccessibility();
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int position, int removed, int added) { contentsChanged(position, removed, added); });
}

void ListBox::append(std::u16string_view text)
{
    text_.Append(text);
    if (!handOverQueued_ && !text_.Pending().empty()) {
        handOverQueued_ = true;
        QMetaObject::invokeMethod(
            this, [this] { handOver(); }, Qt::QueuedConnection);
    }
}

void ListBox::clearText()
{
    const std::size_t shown = text_.BoxLength();
    {
        const QScopedValueRollback<bool> clearing(clearing_, true);
        clear();
    }
    text_.Clear();
    breaks_.clear();
    announce(0, shown, 0);
}

// The pending batch into the box, at its end, where the caret goes too, as
// typing would leave it, keeping the new lines in view.
void ListBox::handOver()
{
    handOverQueued_ = false;
    if (text_.Pending().empty())
        return;
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    {
        const QScopedValueRollback<bool> handingOver(handingOver_, true);
        insertShown(cursor, View(text_.Pending()));
    }
    setTextCursor(cursor);
    ensureCursorVisible();
}

void ListBox::insertShown(QTextCursor& cursor, QStringView text)
{
    const QTextCharFormat plain;
    insertedBreaks_ = false;
    cursor.beginEditBlock();
    if (ShowsAsItStands(text)) {
        cursor.insertText(QString::fromRawData(text.data(), text.size()), plain);
        cursor.endEditBlock();
        return;
    }

    // Pending, and never both at once: text as shown, with its signs and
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
        const char16_t sign = kSigns.Shown(c.unicode(), 0);
        const bool mark = NeedsMark(c.unicode());
        if (!mark && !marked.isEmpty())
            insertPending();
        if (!mark && sign == c.unicode() && c.isSpace()) {
            shown += c;
            run = 0;
            broken = false;
            continue;
        }
        // Never between the halves of a surrogate pair or before a combining mark.
        if (run >= (broken ? kBreakEvery : kLongRun) && !c.isLowSurrogate() && !c.isMark()) {
            if (!marked.isEmpty())
                insertPending();
            shown += QChar(kZeroWidthSpace);
            insertedBreaks_ = true;
            run = 0;
            broken = true;
        }
        ++run;
        if (!mark) {
            shown += QChar(sign);
            continue;
        }
        if (!shown.isEmpty() || (!marked.isEmpty() && markedFor != c))
            insertPending();
        marked += QChar(sign);
        markedFor = c;
    }
    insertPending();
    cursor.endEditBlock();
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

std::u16string ListBox::standsFor(int from, int to) const
{
    std::u16string out;
    forEachFragment(from, to, [&](const QTextFragment& fragment, int start, int end) {
        if (!fragment.isValid()) {
            out += u'\n';
            return;
        }
        const QTextCharFormat format = fragment.charFormat();
        if (IsMarked(format)) {
            const QString mark = format.stringProperty(kStandsFor);
            for (int i = start; i < end; ++i)
                out.append(reinterpret_cast<const char16_t*>(mark.utf16()), static_cast<std::size_t>(mark.size()));
            return;
        }
        const QString whole = fragment.text();
        for (QChar c : QStringView(whole).sliced(start - fragment.position(), end - start)) {
            const char16_t u = c.unicode();
            if (SignRule::IsPicture(u))
                out += SignRule::PicturedBy(u);
            else if (u != kZeroWidthSpace)
                out += u;
        }
    });
    return out;
}

std::vector<int> ListBox::breaksIn(int from, int to) const
{
    std::vector<int> found;
    forEachFragment(from, to, [&](const QTextFragment& fragment, int start, int end) {
        if (!fragment.isValid() || IsMarked(fragment.charFormat()))
            return;
        const QString text = fragment.text();
        for (int p = start; p < end; ++p)
            if (text[p - fragment.position()] == QChar(kZeroWidthSpace))
                found.push_back(p);
    });
    return found;
}

int ListBox::offsetOf(int position) const
{
    return position - static_cast<int>(std::lower_bound(breaks_.begin(), breaks_.end(), position) - breaks_.begin());
}

int ListBox::positionOf(int offset) const
{
    offset = std::clamp(offset, 0, static_cast<int>(text_.BoxLength()));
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

int ListBox::breaksWithin(int from, int to) const
{
    return static_cast<int>(std::lower_bound(breaks_.begin(), breaks_.end(), to) -
                            std::lower_bound(breaks_.begin(), breaks_.end(), from));
}

// The document's change of [position, position + removed) into [position,
// position + added), taken into the model: the box's own hand-over, which
// the model already holds, and the user's edits (typing, pasting, undo, a
// screen reader's editing) alike.
void ListBox::contentsChanged(int position, int removed, int added)
{
    if (clearing_)
        return;
    const int end = document()->characterCount() - 1;
    // Qt may count the document's last separator in a change of its whole text.
    added = std::min(added, end - position);
    const auto offset = static_cast<std::size_t>(offsetOf(position));
    const auto removedUnits =
        std::min<std::size_t>(removed - breaksWithin(position, position + removed), text_.BoxLength() - offset);

    // The breaks of the changed range go; those after it move; what came in
    // may hold breaks: its own, or ones that undo brought back.
    auto first = std::lower_bound(breaks_.begin(), breaks_.end(), position);
    first = breaks_.erase(first, std::lower_bound(first, breaks_.end(), position + removed));
    for (auto it = first; it != breaks_.end(); ++it)
        *it += added - removed;
    if (added > 0 && (!handingOver_ || insertedBreaks_)) {
        const std::vector<int> found = breaksIn(position, position + added);
        breaks_.insert(first, found.begin(), found.end());
    }

    const std::size_t before = text_.BoxLength();
    if (handingOver_)
        text_.HandedOver();
    else
        text_.Replace(offset, removedUnits, standsFor(position, position + added));
    if (text_.BoxLength() + breaks_.size() != static_cast<std::size_t>(end)) {
        // A change reported other than it was made: the model reads the whole document again.
        breaks_ = breaksIn(0, end);
        text_.Replace(0, text_.BoxLength(), standsFor(0, end));
        announce(0, before, text_.BoxLength());
        return;
    }
    announce(offset, removedUnits, static_cast<std::size_t>(offsetOf(position + added)) - offset);
}

void ListBox::announce(std::size_t offset, std::size_t removed, std::size_t added)
{
    if (!QAccessible::isActive())
        return;
    const std::u16string shown = text_.ShownText(offset, offset + added);
    AnnounceTextChange(*this, static_cast<int>(offset), static_cast<int>(removed), View(shown).toString());
}

QMimeData* ListBox::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    auto* data = new QMimeData;
    data->setText(View(text_.Text(offsetOf(cursor.selectionStart()), offsetOf(cursor.selectionEnd()))).toString());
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
    if (types && (IsMarked(cursor.charFormat()) || ShowsOtherwise(text))) {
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
        ShowsOtherwise(event->commitString())) {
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
