// What a screen reader is told of the list: its text as shown, offsets into
// it (the model's), and its rows and rectangles as the box lays them out.

#include "components/qt/qt_list_access.h"

#include "components/qt/qt_list_box.h"
#include "components/qt/qt_text.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include <algorithm>

namespace components::qt {

namespace {

QString Shown(const ListText& text, std::size_t from, std::size_t to, bool share)
{
    to = std::min(to, text.BoxLength());
    from = std::min(from, to);
    std::u16string scratch;
    const std::u16string_view t = text.ShownView(from, to, scratch);
    // An event's text is read before the event returns: it may be the model's own.
    return share && scratch.empty()
        ? QString::fromRawData(reinterpret_cast<const QChar*>(t.data()), static_cast<qsizetype>(t.size()))
        : ToQString(t);
}

// A few lines of the list, for Qt's own reckoning of characters, words and
// sentences, which reads the whole text it is given.
class Window : public QAccessibleTextInterface {
public:
    explicit Window(QString text) : text_(std::move(text)) {}
    QString text(int startOffset, int endOffset) const override
    {
        return text_.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(text_.size()); }
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        return {};
    }

private:
    QString text_;
};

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
        s.editable = true;
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return text(0, characterCount());
        return QAccessibleWidget::text(t);
    }

    // ---- The text ----

    int characterCount() const override { return static_cast<int>(box().text().BoxLength()); }

    QString text(int startOffset, int endOffset) const override
    {
        return Shown(box().text(), Clamped(startOffset), Clamped(endOffset), false);
    }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                         int* endOffset) const override
    {
        if (boundary == QAccessible::LineBoundary)
            return Row(Clamped(offset), startOffset, endOffset);
        return Near(offset, boundary, startOffset, endOffset,
                    [](Window& w, int at, QAccessible::TextBoundaryType b, int* start, int* end) {
                        return w.textAtOffset(at, b, start, end);
                    });
    }

    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                             int* endOffset) const override
    {
        if (boundary == QAccessible::LineBoundary) {
            int start = 0, end = 0;
            Row(Clamped(offset), &start, &end);
            if (start == 0) {
                *startOffset = *endOffset = -1;
                return {};
            }
            return Row(static_cast<std::size_t>(start - 1), startOffset, endOffset);
        }
        return Near(offset, boundary, startOffset, endOffset,
                    [](Window& w, int at, QAccessible::TextBoundaryType b, int* start, int* end) {
                        return w.textBeforeOffset(at, b, start, end);
                    });
    }

    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                            int* endOffset) const override
    {
        if (boundary == QAccessible::LineBoundary) {
            int start = 0, end = 0;
            Row(Clamped(offset), &start, &end);
            if (end >= characterCount() || end == start) {
                *startOffset = *endOffset = -1;
                return {};
            }
            return Row(static_cast<std::size_t>(end), startOffset, endOffset);
        }
        return Near(offset, boundary, startOffset, endOffset,
                    [](Window& w, int at, QAccessible::TextBoundaryType b, int* start, int* end) {
                        return w.textAfterOffset(at, b, start, end);
                    });
    }

    // ---- Caret and selection ----

    int cursorPosition() const override { return static_cast<int>(box().caret()); }
    void setCursorPosition(int offset) override { box().setCaret(Clamped(offset)); }

    int selectionCount() const override { return box().hasSelection() ? 1 : 0; }

    void selection(int index, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (index != 0 || !box().hasSelection())
            return;
        const auto [from, to] = box().selection();
        *startOffset = static_cast<int>(from);
        *endOffset = static_cast<int>(to);
    }

    void setSelection(int index, int startOffset, int endOffset) override
    {
        if (index == 0)
            box().setSelection(Clamped(startOffset), Clamped(endOffset));
    }

    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }

    void removeSelection(int index) override
    {
        if (index == 0)
            box().setCaret(box().caret());
    }

    // ---- Where the text is ----

    QRect characterRect(int offset) const override
    {
        const std::size_t at = Clamped(offset);
        QRect rect = box().cursorRect(at);
        if (rect.isNull())
            return {};
        if (at < box().text().BoxLength()) {
            const QRect next = box().cursorRect(at + 1);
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
        return static_cast<int>(box().offsetAt(local));
    }

    void scrollToSubstring(int startIndex, int) override
    {
        box().setCaret(Clamped(startIndex));
        box().ensureCaretVisible();
    }

    QString attributes(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    // ---- Editing, as typing would ----

    void deleteText(int startOffset, int endOffset) override { replaceText(startOffset, endOffset, QString()); }

    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }

    void replaceText(int startOffset, int endOffset, const QString& text) override
    {
        const std::size_t from = Clamped(std::min(startOffset, endOffset));
        const std::size_t to = Clamped(std::max(startOffset, endOffset));
        box().replace(from, to, View(text));
    }

private:
    ListBox& box() const { return *static_cast<ListBox*>(widget()); }

    // A line is a row of the box as wrapped, with its line break.
    QString Row(std::size_t at, int* startOffset, int* endOffset) const
    {
        auto [start, end] = box().rowAt(at);
        const std::size_t line = box().lineOf(at);
        if (line + 1 < box().lineCount() && end + 1 == box().lineStart(line + 1))
            ++end;
        *startOffset = static_cast<int>(start);
        *endOffset = static_cast<int>(end);
        return text(*startOffset, *endOffset);
    }

    // Qt's reckoning over the lines around the offset: the line before it, its
    // own and the one after, at most two pieces either side.
    template <class Ask>
    QString Near(int offset, QAccessible::TextBoundaryType boundary, int* startOffset, int* endOffset, Ask ask) const
    {
        if (boundary == QAccessible::NoBoundary) {
            *startOffset = 0;
            *endOffset = characterCount();
            return text(0, characterCount());
        }
        const std::size_t at = Clamped(offset);
        const std::size_t line = box().lineOf(at);
        const std::size_t reach = 2 * ListBox::kPiece;
        std::size_t from = box().lineStart(line > 0 ? line - 1 : 0);
        std::size_t to = line + 2 < box().lineCount() ? box().lineStart(line + 2) : box().text().BoxLength();
        from = std::max(from, at > reach ? at - reach : 0);
        to = std::min(to, at + reach);
        Window window(text(static_cast<int>(from), static_cast<int>(to)));
        const QString found = ask(window, static_cast<int>(at - from), boundary, startOffset, endOffset);
        if (*startOffset >= 0 && *endOffset >= 0) {
            *startOffset += static_cast<int>(from);
            *endOffset += static_cast<int>(from);
        }
        return found;
    }
    std::size_t Clamped(int offset) const
    {
        return std::min<std::size_t>(static_cast<std::size_t>(std::max(offset, 0)), box().text().BoxLength());
    }
};

QAccessibleInterface* ListFactory(const QString&, QObject* object)
{
    if (auto* box = dynamic_cast<ListBox*>(object))
        return new ListBoxAccessible(box);
    return nullptr;
}

// Each change of a box's text and selection, told to a screen reader if one listens.
class Announcer : public ListBoxListener {
public:
    void textChanged(ListBox& box, std::size_t offset, std::size_t removed, std::size_t added) override
    {
        if (!QAccessible::isActive() || (removed == 0 && added == 0))
            return;
        const int at = static_cast<int>(offset);
        const QString went(static_cast<qsizetype>(removed),
                           QLatin1Char(' '));  // Qt's own events do not carry it either
        const QString came = Shown(box.text(), offset, offset + added, true);
        if (removed == 0) {
            QAccessibleTextInsertEvent event(&box, at, came);
            QAccessible::updateAccessibility(&event);
        } else if (added == 0) {
            QAccessibleTextRemoveEvent event(&box, at, went);
            QAccessible::updateAccessibility(&event);
        } else {
            QAccessibleTextUpdateEvent event(&box, at, went, came);
            QAccessible::updateAccessibility(&event);
        }
    }

    void selectionChanged(ListBox& box, std::size_t oldAnchor, std::size_t oldCaret) override
    {
        if (!QAccessible::isActive())
            return;
        if (box.hasSelection() || oldAnchor != oldCaret) {
            const auto [from, to] = box.selection();
            QAccessibleTextSelectionEvent event(&box, static_cast<int>(from), static_cast<int>(to));
            event.setCursorPosition(static_cast<int>(box.caret()));
            QAccessible::updateAccessibility(&event);
        }
        if (oldCaret != box.caret()) {
            QAccessibleTextCursorEvent event(&box, static_cast<int>(box.caret()));
            QAccessible::updateAccessibility(&event);
        }
    }
};

}  // namespace

void InstallListAccessibility()
{
    static Announcer announcer;
    static const bool installed = [] {
        QAccessible::installFactory(&ListFactory);
        ListBox::setListener(&announcer);
        return true;
    }();
    (void)installed;
}

}  // namespace components::qt
