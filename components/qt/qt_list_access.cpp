// What a screen reader is told of the list: its text as shown, without the
// breaks the box puts into long runs, with offsets into that text; both are
// the list's model's. Qt's own interface for a text box reads the document as
// it stands and its events carry document positions, so the list has an
// interface of its own; its caret and selection events are translated on their
// way to the platform, and its text events are the box's own, sent once the
// model has taken the change in.

#include "components/qt/qt_list_access.h"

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
            return Shown(0, characterCount());
        return QAccessibleWidget::text(t);
    }

    // ---- The text ----

    int characterCount() const override { return static_cast<int>(box().text().BoxLength()); }

    QString text(int startOffset, int endOffset) const override { return Shown(startOffset, endOffset); }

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
        return Shown(*startOffset, *endOffset);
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
    int Position(int offset) const { return box().positionOf(offset); }

    QString Shown(int startOffset, int endOffset) const
    {
        const ListText& text = box().text();
        const auto end = std::min<std::size_t>(std::max(endOffset, 0), text.BoxLength());
        const std::u16string shown = text.ShownText(std::min<std::size_t>(std::max(startOffset, 0), end), end);
        return QString::fromUtf16(shown.data(), static_cast<qsizetype>(shown.size()));
    }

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

// The box reports its caret and selection in document positions: they go on
// as offsets of the list as shown. Its text events go nowhere: the box sends
// its own (AnnounceTextChange).
void TranslateUpdate(QAccessibleEvent* event)
{
    auto* box = dynamic_cast<ListBox*>(event->object());
    if (!box) {
        Forward(event);
        return;
    }
    switch (event->type()) {
    case QAccessible::TextInserted:
    case QAccessible::TextRemoved:
    case QAccessible::TextUpdated:
        return;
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

void AnnounceTextChange(ListBox& box, int offset, int removed, const QString& inserted)
{
    if (removed == 0 && inserted.isEmpty())
        return;
    const QString went(removed, QLatin1Char(' '));  // Qt's own events do not carry the text that went either
    if (removed == 0) {
        QAccessibleTextInsertEvent event(&box, offset, inserted);
        Forward(&event);
    } else if (inserted.isEmpty()) {
        QAccessibleTextRemoveEvent event(&box, offset, went);
        Forward(&event);
    } else {
        QAccessibleTextUpdateEvent event(&box, offset, went, inserted);
        Forward(&event);
    }
}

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
