// What a screen reader is told of the list: its text as shown, without the
// breaks the box puts into long runs, with offsets into that text. Qt's own
// interface for a text box reads the document as it stands and its events
// carry document positions, so the list has an interface of its own, and its
// text events are translated on their way to the platform.

#include "components/qt/qt_list_box.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QScrollBar>
#include <QTextBlock>

#include <algorithm>

namespace components::qt {

namespace {

class ListBoxAccessible : public QAccessibleWidget,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface {
public:
    explicit ListBoxAccessible(ListBox* box) : QAccessibleWidget(box, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = !box().isReadOnly();
        s.readOnly = box().isReadOnly();
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return box().shownTextOf(0, End());
        return QAccessibleWidget::text(t);
    }

    // ---- The text ----

    int characterCount() const override { return box().shownLength(); }

    QString text(int startOffset, int endOffset) const override
    {
        return box().shownTextOf(Position(startOffset), Position(endOffset));
    }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                         int* endOffset) const override
    {
        if (boundary != QAccessible::LineBoundary)
            return QAccessibleTextInterface::textAtOffset(offset, boundary, startOffset, endOffset);
        // A line is a row of the box as wrapped, with its line break.
        QTextCursor cursor(box().document());
        cursor.setPosition(Position(offset));
        cursor.movePosition(QTextCursor::StartOfLine);
        const int start = cursor.position();
        cursor.movePosition(QTextCursor::EndOfLine);
        int end = cursor.position();
        if (cursor.atBlockEnd() && cursor.block().next().isValid())
            ++end;
        *startOffset = box().offsetOf(start);
        *endOffset = box().offsetOf(end);
        return box().shownTextOf(start, end);
    }

    // ---- Caret and selection ----

    int cursorPosition() const override { return box().offsetOf(box().textCursor().position()); }

    void setCursorPosition(int offset) override
    {
        QTextCursor cursor = box().textCursor();
        cursor.setPosition(Position(offset));
        box().setTextCursor(cursor);
    }

    int selectionCount() const override { return box().textCursor().hasSelection() ? 1 : 0; }

    void selection(int index, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        const QTextCursor cursor = box().textCursor();
        if (index != 0 || !cursor.hasSelection())
            return;
        *startOffset = box().offsetOf(cursor.selectionStart());
        *endOffset = box().offsetOf(cursor.selectionEnd());
    }

    void setSelection(int index, int startOffset, int endOffset) override
    {
        if (index != 0)
            return;
        QTextCursor cursor = box().textCursor();
        cursor.setPosition(Position(startOffset));
        cursor.setPosition(Position(endOffset), QTextCursor::KeepAnchor);
        box().setTextCursor(cursor);
    }

    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }

    void removeSelection(int index) override
    {
        if (index != 0)
            return;
        QTextCursor cursor = box().textCursor();
        cursor.clearSelection();
        box().setTextCursor(cursor);
    }

    // ---- Where the text is ----

    QRect characterRect(int offset) const override
    {
        QTextCursor cursor(box().document());
        cursor.setPosition(Position(offset));
        QRect rect = box().cursorRect(cursor);
        if (!cursor.atBlockEnd()) {
            cursor.movePosition(QTextCursor::NextCharacter);
            const QRect next = box().cursorRect(cursor);
            if (next.top() == rect.top() && next.left() > rect.left())
                rect.setRight(next.left() - 1);
        }
        rect.moveTopLeft(box().viewport()->mapToGlobal(rect.topLeft()));
        return rect;
    }

    int offsetAtPoint(const QPoint& point) const override
    {
        const QPoint local = box().viewport()->mapFromGlobal(point);
        if (!box().viewport()->rect().contains(local))
            return -1;
        return box().offsetOf(box().cursorForPosition(local).position());
    }

    void scrollToSubstring(int startIndex, int) override
    {
        QTextCursor cursor = box().textCursor();
        cursor.setPosition(Position(startIndex));
        box().setTextCursor(cursor);
        box().ensureCursorVisible();
    }

    QString attributes(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    // ---- Editing, as typing would ----

    void deleteText(int startOffset, int endOffset) override
    {
        QTextCursor cursor = Range(startOffset, endOffset);
        cursor.removeSelectedText();
    }

    void insertText(int offset, const QString& text) override
    {
        QTextCursor cursor(box().document());
        cursor.setPosition(Position(offset));
        box().insertShown(cursor, text);
    }

    void replaceText(int startOffset, int endOffset, const QString& text) override
    {
        QTextCursor cursor = Range(startOffset, endOffset);
        box().insertShown(cursor, text);
    }

private:
    ListBox& box() const { return *static_cast<ListBox*>(widget()); }
    int End() const { return box().document()->characterCount() - 1; }
    int Position(int offset) const { return box().positionOf(offset); }

    QTextCursor Range(int startOffset, int endOffset) const
    {
        QTextCursor cursor(box().document());
        cursor.setPosition(Position(std::min(startOffset, endOffset)));
        cursor.setPosition(Position(std::max(startOffset, endOffset)), QTextCursor::KeepAnchor);
        return cursor;
    }
};

QAccessibleInterface* ListFactory(const QString&, QObject* object)
{
    if (auto* box = dynamic_cast<ListBox*>(object))
        return new ListBoxAccessible(box);
    return nullptr;
}

// What a removal event carries for the text that went, [from, from + size) of
// the document: a space for each character of it that showed.
QString RemovedAsShown(const ListBox& box, int from, int size)
{
    return QString(size - box.breaksWithin(from, from + size), QLatin1Char(' '));
}

QAccessible::UpdateHandler platformHandler = nullptr;
void TranslateUpdate(QAccessibleEvent* event);

void Forward(QAccessibleEvent* event)
{
    if (platformHandler) {
        platformHandler(event);
        return;
    }
    // No handler of another's: the platform's own path, which runs when none is installed.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(&TranslateUpdate);
}

// The box reports its changes, caret and selection in document positions, and
// its changed text as the document holds it: they go on as offsets and text of
// the list as shown. A change is reported before the box has recounted its
// breaks, which is right for what it needs: the breaks before the change, and
// those of the text that went.
void TranslateUpdate(QAccessibleEvent* event)
{
    auto* box = dynamic_cast<ListBox*>(event->object());
    if (!box) {
        Forward(event);
        return;
    }
    switch (event->type()) {
    case QAccessible::TextInserted: {
        const auto* e = static_cast<QAccessibleTextInsertEvent*>(event);
        const int from = e->changePosition();
        const auto size = static_cast<int>(e->textInserted().size());
        QAccessibleTextInsertEvent shown(box, box->offsetOf(from), box->shownTextOf(from, from + size));
        Forward(&shown);
        return;
    }
    case QAccessible::TextRemoved: {
        const auto* e = static_cast<QAccessibleTextRemoveEvent*>(event);
        const int from = e->changePosition();
        const auto size = static_cast<int>(e->textRemoved().size());
        QAccessibleTextRemoveEvent shown(box, box->offsetOf(from), RemovedAsShown(*box, from, size));
        Forward(&shown);
        return;
    }
    case QAccessible::TextUpdated: {
        const auto* e = static_cast<QAccessibleTextUpdateEvent*>(event);
        const int from = e->changePosition();
        const auto removed = static_cast<int>(e->textRemoved().size());
        const auto inserted = static_cast<int>(e->textInserted().size());
        QAccessibleTextUpdateEvent shown(box, box->offsetOf(from), RemovedAsShown(*box, from, removed),
                                         box->shownTextOf(from, from + inserted));
        Forward(&shown);
        return;
    }
    case QAccessible::TextCaretMoved: {
        const auto* e = static_cast<QAccessibleTextCursorEvent*>(event);
        QAccessibleTextCursorEvent shown(box, box->offsetOf(e->cursorPosition()));
        Forward(&shown);
        return;
    }
    case QAccessible::TextSelectionChanged: {
        const auto* e = static_cast<QAccessibleTextSelectionEvent*>(event);
        QAccessibleTextSelectionEvent shown(box, box->offsetOf(e->selectionStart()), box->offsetOf(e->selectionEnd()));
        shown.setCursorPosition(box->offsetOf(e->cursorPosition()));
        Forward(&shown);
        return;
    }
    default:
        Forward(event);
    }
}

}  // namespace

void InstallListAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(&ListFactory);
        platformHandler = QAccessible::installUpdateHandler(&TranslateUpdate);
        return true;
    }();
    (void)installed;
}

}  // namespace components::qt
