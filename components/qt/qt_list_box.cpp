/*
 * Turns Qt's key, mouse, wheel, drag, focus and timer events into calls on the editor, and carries
 * what the editor did back to the screen. An edit returns through TextChanged, which updates the
 * layout and the listener, and SelectionMoved then scrolls, repaints and tells the input method.
 * Clearing or setting the whole text takes a shorter way: it changes the model directly, so it
 * must itself reset the editor, drop the layouts and tell the listener. Mouse handling is spread
 * over several events that share dragging_, mayDrag_ and the timers, and a drag of the selection
 * also depends on droppedHere_, which the drop sets and startDrag reads.
 */
#include "components/qt/qt_list_box.h"

#include "components/qt/qt_text.h"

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

#include <algorithm>

namespace components::qt {

namespace {

// Shared by all boxes and not owned. It is null until one is set, so each use checks it first.
ListBoxListener* listener = nullptr;

// What the clipboard, or the primary selection, holds as text, if it does.
std::optional<std::u16string> ClipboardText(QClipboard::Mode mode)
{
    const QMimeData* data = QApplication::clipboard()->mimeData(mode);
    if (!data || !data->hasText())
        return std::nullopt;
    // data->text() is a temporary, so its characters are copied before it goes. An empty text
    // still gives a value, unlike a clipboard without text.
    return std::u16string(View(data->text()));
}

}  // namespace

// Members are built in the order they are declared, so layout_ receives a reference to editor_
// before the editor exists. It may keep that reference but must not use it during construction.
ListBox::ListBox(QWidget* parent, ListText& text)
    : QAbstractScrollArea(parent), text_(text), layout_(*this, *viewport(), editor_), editor_(text_, layout_, *this)
{
    // Both bars stay hidden, yet syncScrollBar keeps the vertical one's range and value up to
    // date.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    // Without this attribute Qt sends the widget no composition events.
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setCursor(Qt::IBeamCursor);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
}

ListBox::~ListBox() = default;

// Replaces the listener for every box at once; null stops the reports.
void ListBox::setListener(ListBoxListener* l)
{
    listener = l;
}

// ---- The text ----

// The pending batch joins the box at its end, where the caret goes, as typing
// would leave it, keeping the new lines in view. Only the last line shown
// before changes; the new ones are laid out when they are shown.
void ListBox::handOver()
{
    editor_.HandOver();
}

void ListBox::clearText()
{
    // The length is taken before the text goes, because the listener has to be told how much was
    // removed.
    const std::size_t shown = text_.BoxLength();
    text_.Clear();
    editor_.Reset();
    layout_.dropLayouts();
    layout_.toTop();
    // A composition in progress belonged to the text just cleared, so it goes too.
    layout_.setPreedit({});
    // Told only when model, editor and layout agree again, since a listener may ask the box about
    // any of them.
    if (listener)
        listener->textChanged(*this, 0, shown, 0);
    syncScrollBar();
    viewport()->update();
}

void ListBox::setPlainText(QStringView text)
{
    const std::size_t removed = text_.BoxLength();
    // Only the box's part is replaced, as removed doesn't count the pending batch behind it.
    text_.Replace(0, removed, View(text));
    editor_.Reset();
    layout_.dropLayouts();
    layout_.toTop();
    // The added length is read back from the model, not taken from the argument.
    if (listener)
        listener->textChanged(*this, 0, removed, text_.BoxLength());
    syncScrollBar();
    viewport()->update();
}

QString ListBox::selectedText() const
{
    return ToQString(editor_.SelectedText());
}

// ---- What the editor changed ----

void ListBox::TextChanged(std::size_t offset, std::u16string_view removed, std::size_t added)
{
    // The model already holds the new text, so the added part is read from it. The layout is
    // brought up to date before the listener hears, which may ask for rows or rectangles.
    layout_.changed(offset, removed, text_.Text(offset, offset + added));
    textChanged_ = true;
    if (listener)
        listener->textChanged(*this, offset, removed.size(), added);
}

// Compares the old anchor and caret with the present ones, so a call that moved nothing repaints
// nothing and tells the listener nothing, though it may still scroll or restart the blink.
void ListBox::SelectionMoved(const Moved& moved)
{
    if (moved.reveal)
        ensureCaretVisible();
    if (moved.blink)
        restartBlink();
    const bool selectionChanged = moved.oldAnchor != anchor() || moved.oldCaret != caret();
    if (selectionChanged)
        viewport()->update();
    // What the input method sees around the caret changes with the text too.
    if ((selectionChanged || textChanged_) && hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
    textChanged_ = false;
    if (selectionChanged && listener)
        listener->selectionChanged(*this, moved.oldAnchor, moved.oldCaret);
    if (moved.primary)
        setPrimary();
}

void ListBox::ScrollRows(int rows)
{
    scrollRows(rows);
}

void ListBox::ToClipboard(std::u16string_view text)
{
    QApplication::clipboard()->setText(ToQString(text));
}

std::optional<std::u16string> ListBox::FromClipboard() const
{
    return ClipboardText(QClipboard::Clipboard);
}

// An empty selection leaves the primary selection as it was, so a plain click doesn't wipe what
// was selected before. Platforms without a primary selection are skipped.
void ListBox::setPrimary() const
{
    QClipboard* clipboard = QApplication::clipboard();
    if (hasSelection() && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

// ---- The view ----

void ListBox::ensureCaretVisible()
{
    layout_.ensureCaretVisible();
    syncScrollBar();
    viewport()->update();
}

void ListBox::scrollRows(int rows)
{
    layout_.scrollRows(rows);
    syncScrollBar();
    viewport()->update();
}

void ListBox::syncScrollBar()
{
    QScrollBar* bar = verticalScrollBar();
    // The bar counts lines, not rows or pixels: 40 lines give 0 to 39. Setting its value moves
    // nothing, because scrollContentsBy is overridden to do nothing and the layout does the
    // scrolling.
    bar->setRange(0, static_cast<int>(lineCount() - 1));
    bar->setValue(static_cast<int>(layout_.topLine()));
}

void ListBox::paintEvent(QPaintEvent* e)
{
    QPainter painter(viewport());
    // The caret is painted only with focus and in the shown half of its blink; dropAt_ is kNowhere
    // unless a drag hovers over the box.
    layout_.paint(painter, e->rect(), {selection(), hasFocus() && caretShown_, dropAt_, hasFocus()});
}

void ListBox::resizeEvent(QResizeEvent* e)
{
    const int width = e->size().width();
    QAbstractScrollArea::resizeEvent(e);
    // Only a new width changes where lines wrap, so the layout is told whether it was the width.
    // The first resize has an old width of -1 and counts as a change.
    layout_.resized(e->oldSize().width() != width);
    syncScrollBar();
}

void ListBox::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::FontChange)
        layout_.rowsChanged();
    QAbstractScrollArea::changeEvent(e);
}

// ---- Keys ----

bool ListBox::event(QEvent* event)
{
    // Qt asks this before it runs a shortcut; accepting makes the key arrive as an ordinary key
    // press instead.
    if (event->type() == QEvent::ShortcutOverride) {
        // The box's own keys are the box's, whatever the window binds.
        const std::optional<KeyCommand> command = commandOf(*static_cast<QKeyEvent*>(event));
        if (command && command->overridesShortcut) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void ListBox::keyPressEvent(QKeyEvent* e)
{
    const std::optional<KeyCommand> command = commandOf(*e);
    // A key that is no command and types nothing is ignored, so that Qt can offer it to the
    // parent. A KeyCommand without a command means that the key's text is typed.
    if (!command) {
        e->ignore();
        return;
    }
    if (command->command)
        editor_.Execute(*command->command, command->extend);
    else
        editor_.Type(View(e->text()));
    e->accept();
}

// ---- The mouse ----

void ListBox::mousePressEvent(QMouseEvent* e)
{
    // A click ends a composition where it stands, as the input method commits it.
    if (!layout_.preedit().text.isEmpty()) {
        QGuiApplication::inputMethod()->commit();
        // The commit may already have ended the composition through an input method event. If it
        // didn't, the composition is dropped by hand, along with the layout of the caret's line,
        // which still shows it.
        if (!layout_.preedit().text.isEmpty()) {
            layout_.setPreedit({});
            layout_.dropLine(lineOf(caret()));
        }
    }
    // Found only now, as the commit above may have changed the text and shifted what lies under
    // the pointer.
    const std::size_t at = offsetAt(e->position().toPoint());
    if (e->button() == Qt::MiddleButton) {
        if (QApplication::clipboard()->supportsSelection()) {
            // The caret moves first, so the text goes in where the click was and not over the old
            // selection.
            editor_.MoveTo(at, false);
            if (const std::optional<std::u16string> text = ClipboardText(QClipboard::Selection))
                editor_.InsertForeign(*text);
        }
        return;
    }
    if (e->button() != Qt::LeftButton)
        return;
    dragging_ = true;
    lastMouse_ = e->position().toPoint();
    // A third press counts only while the timer from the double click runs and close to where that
    // was. With a drag distance of 10, a press 4 across and 3 down is 7 away and selects the line.
    // Stopping the timer keeps a fourth press from counting again.
    if (tripleClick_.isActive() &&
        (lastMouse_ - tripleClickAt_).manhattanLength() < QApplication::startDragDistance()) {
        tripleClick_.stop();
        editor_.PressLine(at);
        return;
    }
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    if (!shift && editor_.InSelection(at)) {
        // The selection may be dragged away; a click without a move puts the caret there.
        mayDrag_ = true;
        // Taken back so that the moves that follow don't change the selection which may be about
        // to be dragged.
        dragging_ = false;
        pressedAt_ = lastMouse_;
        return;
    }
    editor_.Press(at, shift);
}

void ListBox::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // The release after the first click cleared this, and Qt sends the double click in place of
    // the second press, so it is set again to let a drag go on selecting.
    dragging_ = true;
    tripleClickAt_ = e->position().toPoint();
    tripleClick_.start(QApplication::doubleClickInterval(), this);
    editor_.PressWord(offsetAt(tripleClickAt_));
}

void ListBox::mouseMoveEvent(QMouseEvent* e)
{
    if (mayDrag_ && (e->buttons() & Qt::LeftButton) &&
        (e->position().toPoint() - pressedAt_).manhattanLength() >= QApplication::startDragDistance()) {
        // Cleared before the drag, which runs its own event loop and may take the mouse release
        // with it.
        mayDrag_ = false;
        startDrag();
        return;
    }
    if (!dragging_ || !(e->buttons() & Qt::LeftButton))
        return;
    lastMouse_ = e->position().toPoint();
    editor_.DragTo(offsetAt(lastMouse_));
    // The further past the edge, the faster: each step scrolls to the row
    // under the pointer, as if the box went on there.
    const int y = lastMouse_.y();
    const int past = y < 0 ? y : y > viewport()->height() ? y - viewport()->height() : 0;
    // At least 1, since it divides below.
    const int row = std::max(1, qRound(QFontMetricsF(font()).height()));
    // The sign gives the direction and each full row of distance adds one to the step. With rows
    // of 16 pixels, 40 above the top gives -1 - 2 = -3, and 5 below the bottom gives 1.
    autoScrollStep_ = past == 0 ? 0 : past < 0 ? -1 + past / row : 1 + past / row;
    // Started only if idle, because restarting at each move would keep putting off the next step
    // while the mouse moves.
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
    // The press in the selection never became a drag, so it was a click: the caret goes there and
    // the selection is dropped.
    if (mayDrag_) {
        mayDrag_ = false;
        editor_.MoveTo(offsetAt(e->position().toPoint()), false);
        return;
    }
    setPrimary();
}

// The selection goes where it is dropped: moved within the box, or to
// another program, which takes it as a copy or a move.
void ListBox::startDrag()
{
    // Kept from before the drag, as events handled while it runs may change the selection.
    const auto [from, to] = selection();
    auto* data = new QMimeData;
    data->setText(selectedText());
    QDrag drag(this);
    drag.setMimeData(data);
    droppedHere_ = false;
    const Qt::DropAction action = drag.exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    // The text is removed here only if another target took it as a move. A move within the box was
    // already done whole by dropEvent, and a second removal would cut other text. The range is
    // also checked against the present length, in case the text shrank meanwhile.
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
    // Remembered for the next paint, which marks where the text would land.
    dropAt_ = offsetAt(e->position().toPoint());
    e->acceptProposedAction();
    viewport()->update();
}

void ListBox::dragLeaveEvent(QDragLeaveEvent*)
{
    dropAt_ = ListBoxLayout::kNowhere;
    viewport()->update();
}

void ListBox::dropEvent(QDropEvent* e)
{
    dropAt_ = ListBoxLayout::kNowhere;
    if (!e->mimeData()->hasText())
        return;
    // Only a drag that began in this box can be a move inside it; text from elsewhere is just
    // inserted.
    const bool move = e->source() == this && e->dropAction() == Qt::MoveAction;
    if (!editor_.Drop(offsetAt(e->position().toPoint()), View(e->mimeData()->text()), move)) {
        e->ignore();  // onto itself: nothing moves
        return;
    }
    // startDrag reads this once its drag returns, to know that the text has already been moved.
    droppedHere_ = move;
    e->acceptProposedAction();
    setFocus(Qt::MouseFocusReason);
}

void ListBox::wheelEvent(QWheelEvent* e)
{
    // A fine wheel or a touchpad turns less than a step at a time: the turns add up.
    wheel_ += e->angleDelta().y();
    const int steps = wheel_ / 120;
    // The part not yet used stays for the next event: three turns of 50 make 150, one step with 30
    // left over. Division rounds toward zero, so turning back works the same way.
    wheel_ -= steps * 120;
    if (steps != 0 && (e->modifiers() & Qt::ControlModifier)) {
        // Ctrl+wheel zooms, as Qt's text boxes do: the box's own font, a point at a time.
        QFont zoomed = font();
        // A font sized in pixels has no point size and reports -1, so it is zoomed by its pixel
        // size.
        if (zoomed.pointSizeF() > 0)
            zoomed.setPointSizeF(std::max(1.0, zoomed.pointSizeF() + steps));
        else
            zoomed.setPixelSize(std::max(1, zoomed.pixelSize() + steps));
        setFont(zoomed);
    } else if (steps != 0) {
        // Turning the wheel forward is positive but moves the view up, hence the minus.
        scrollRows(-steps * QApplication::wheelScrollLines());
    }
    e->accept();
}

void ListBox::timerEvent(QTimerEvent* e)
{
    if (e->timerId() == blink_.timerId()) {
        caretShown_ = !caretShown_;
        // Only the caret's own strip is repainted, with 2 pixels to spare on both sides.
        viewport()->update(cursorRect().adjusted(-2, 0, 2, 0));
    } else if (e->timerId() == autoScroll_.timerId()) {
        scrollRows(autoScrollStep_);
        // Scrolling goes on while the mouse is still, so the selection is extended from here, to
        // the row at the edge: in a viewport 200 high, a pointer at 260 counts as 199.
        const QPoint inside(lastMouse_.x(), std::clamp(lastMouse_.y(), 0, viewport()->height() - 1));
        editor_.DragTo(offsetAt(inside));
    } else if (e->timerId() == tripleClick_.timerId()) {
        // The time for a third click has run out. A basic timer repeats until stopped.
        tripleClick_.stop();
    } else {
        QAbstractScrollArea::timerEvent(e);
    }
}

void ListBox::restartBlink()
{
    caretShown_ = true;
    const int flash = QApplication::cursorFlashTime();
    // The flash time covers a whole cycle, so 1000 ms switches the caret every 500. At 0 or less
    // it doesn't blink and stays shown.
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

// What each entry can do is settled when the menu opens. The call returns only when the menu
// closes, so the menu can live on the stack.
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
    // Inserting nothing over the selection deletes it, as an edit that can be undone.
    add(tr("Delete"), QKeySequence::Delete, selected, [this] { insert(u""); });
    menu.addSeparator();
    add(tr("Select All"), QKeySequence::SelectAll, text_.BoxLength() > 0, [this] { selectAll(); });
    // From the keyboard, the menu opens at the caret, brought into view first.
    if (e->reason() == QContextMenuEvent::Keyboard)
        ensureCaretVisible();
    menu.exec(e->reason() == QContextMenuEvent::Keyboard ? viewport()->mapToGlobal(cursorRect().center())
                                                         : e->globalPos());
}

}  // namespace components::qt
