// The list's text box as a user drives it: the caret and the selection by keys
// and mouse over several scripts, editing and undo, the clipboards, input
// methods, what a screen reader reads of its rows, and what it paints.

#include "components/qt/qt_list_box.h"
#include "components/qt/qt_text.h"

#include "components/core/native.h"
#include "components/core/system/memory_budget.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

using components::ListText;
using components::qt::ListBox;
using components::qt::ToQString;
using components::qt::View;

namespace {

// Reads the whole stored text, from 0 to its length in the box, so a NUL or another control
// character comes back as itself. Tests that ask how such characters are displayed go to
// `ShownText` or `laidOut` instead.
QString Text(const ListBox& box)
{
    return ToQString(box.text().Text(0, box.text().BoxLength()));
}

// Gives each test a shown, active window with a focused box at its top left. The text model
// belongs to the fixture and the box works on it, so a test can act as the program, through `hold`
// and `programAppends`, or as the user, through key and mouse events sent to the box or its
// viewport.
class Box : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(400, 200);
        box = new ListBox(window.get(), text);
        box->setGeometry(0, 0, 300, 150);
        // A fixed font and pixel size keep row heights and character widths from following the
        // desktop's default font. Several tests count on them, such as those that expect between
        // five and nineteen rows to a page.
        QFont font("DejaVu Sans");
        font.setPixelSize(12);
        box->setFont(font);
        window->show();
        window->activateWindow();
        // Keys, the caret and the menu key depend on the focus, which needs an active window. The
        // assertion is fatal, so if the window does not become active the body of the test is not
        // run.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        box->setFocus();
    }

    // The box holding `text`, as if appended by a program and shown.
    void hold(const QString& text)
    {
        // Clearing also empties the undo history, so every case of a table that begins with `hold`
        // starts with nothing to undo. The parameter hides the member `text` here; the member is
        // reached through `programAppends`.
        box->clearText();
        programAppends(View(text));
    }

    // What a program appends, handed over as the layer hands it over.
    void programAppends(std::u16string_view lines)
    {
        // The order matters: the lines go into the shared text first, then the box is told to take
        // them over. Running the pending events afterwards lets queued work finish before the test
        // looks at the box.
        text.Append(lines);
        box->handOver();
        QCoreApplication::processEvents();
    }

    // Black on white with a plain blue selection, so that pixels tell text, background and selection apart.
    QPalette paintPlain()
    {
        // The palette is returned as well as set, so that a second widget can be painted with the
        // same colours. Tests compare pixels with exactly this blue, so a change of the highlight
        // here must be made in them too.
        QPalette palette = box->palette();
        palette.setColor(QPalette::Base, Qt::white);
        palette.setColor(QPalette::Text, Qt::black);
        palette.setColor(QPalette::Highlight, QColor(0, 0, 200));
        palette.setColor(QPalette::HighlightedText, Qt::white);
        box->setPalette(palette);
        return palette;
    }

    // The text outlives the window and the box in it.
    ListText text{ListBox::kSigns, components::native::listingCost(), components::memory::Available};
    // Declared after `text` and so destroyed before it: deleting the window deletes its child, the
    // box, while the text the box works on still exists.
    std::unique_ptr<QWidget> window;
    // Owned by the window as its Qt child, so nothing here deletes it.
    ListBox* box = nullptr;
};

// A plain aggregate, so that a table can write {Qt::Key_Right} for a bare key and {Qt::Key_Right,
// ctrl} for one with modifiers.
struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

// Every case sends one key and checks both ends of the selection. Without Shift the anchor ends up
// at the caret; with Shift it stays at `from`. Offsets count UTF-16 units, so a letter with a
// combining mark, or a surrogate pair, moves the caret by two.
TEST_F(Box, KeysMoveAndSelectOverEveryScript)
{
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
    // Some of the numbers traced: a word step in "привет мир" passes six letters and the space,
    // giving 7. In "ab\ncd\nef" offset 7 is the second column of the third line, so Page Up lands
    // on the second column of the first, offset 1. In the Hebrew rows Left raises the offset,
    // since the text runs leftwards.
    const struct {
        const char* what;
        QString text;
        std::size_t from;
        Key key;
        std::size_t caret;
        std::size_t anchor;
    } cases[] = {
        {"Latin, a character", "hello world", 0, {Qt::Key_Right}, 1, 1},
        {"Latin, a word", "hello world", 0, {Qt::Key_Right, ctrl}, 6, 6},
        {"Latin, a word back", "hello world", 11, {Qt::Key_Left, ctrl}, 6, 6},
        {"Latin, the row's end", "hello world", 2, {Qt::Key_End}, 11, 11},
        {"Latin, the row's start", "hello world", 5, {Qt::Key_Home}, 0, 0},
        {"Latin, a selected character", "hello world", 0, {Qt::Key_Right, shift}, 1, 0},
        {"Latin, a selected word", "hello world", 0, {Qt::Key_Right, ctrl | shift}, 6, 0},
        {"Cyrillic, a character", "привет мир", 0, {Qt::Key_Right}, 1, 1},
        {"Cyrillic, a word", "привет мир", 0, {Qt::Key_Right, ctrl}, 7, 7},
        {"Cyrillic, selected to the end", "привет мир", 3, {Qt::Key_End, shift}, 10, 3},
        {"a combining mark goes with its letter", QString::fromUtf16(u"e\u0301e\u0301"), 0, {Qt::Key_Right}, 2, 2},
        {"a combining mark, back", QString::fromUtf16(u"e\u0301e\u0301"), 4, {Qt::Key_Left}, 2, 2},
        {"a surrogate pair is one step", QString::fromUtf16(u"\U0001D400\U0001D401"), 0, {Qt::Key_Right}, 2, 2},
        {"a surrogate pair, selected back",
         QString::fromUtf16(u"\U0001D400\U0001D401"),
         4,
         {Qt::Key_Left, shift},
         2,
         4},
        {"right to left: Left goes on in the text", QString::fromUtf16(u"שלום עולם"), 0, {Qt::Key_Left}, 1, 1},
        {"right to left: Right goes back", QString::fromUtf16(u"שלום עולם"), 3, {Qt::Key_Right}, 2, 2},
        {"right to left: a word", QString::fromUtf16(u"שלום עולם"), 0, {Qt::Key_Left, ctrl}, 5, 5},
        {"down a line", "ab\ncd", 1, {Qt::Key_Down}, 4, 4},
        {"up a line", "ab\ncd", 4, {Qt::Key_Up}, 1, 1},
        {"over the line break", "ab\ncd", 2, {Qt::Key_Right}, 3, 3},
        {"back over the line break", "ab\ncd", 3, {Qt::Key_Left}, 2, 2},
        {"the text's end", "ab\ncd", 1, {Qt::Key_End, ctrl}, 5, 5},
        {"the text's start", "ab\ncd", 4, {Qt::Key_Home, ctrl}, 0, 0},
        {"selected to the text's end", "ab\ncd", 1, {Qt::Key_End, ctrl | shift}, 5, 1},
        {"up on the first row stays", "ab\ncd", 1, {Qt::Key_Up}, 1, 1},
        {"down on the last row stays", "ab\ncd", 4, {Qt::Key_Down}, 4, 4},
        {"a page up on the first page keeps the column", "ab\ncd\nef", 7, {Qt::Key_PageUp}, 1, 1},
    };
    for (const auto& c : cases) {
        hold(c.text);
        // Puts the anchor at `from` too, which the cases with Shift rely on: "selected to the
        // text's end" starts at 1 and expects the anchor still at 1.
        box->setCaret(c.from);
        QTest::keyClick(box, c.key.key, c.key.modifiers);
        EXPECT_EQ(box->caret(), c.caret) << c.what;
        EXPECT_EQ(box->anchor(), c.anchor) << c.what;
        EXPECT_EQ(Text(*box), c.text) << c.what << ": moving changes nothing";
    }
}

TEST_F(Box, ARowIsWhatTheWidthHoldsAndPagesMoveByTheBox)
{
    // One line without a space, so the wrap falls wherever the width runs out and not at a word.
    hold(QString(2000, 'w'));
    const auto [start, end] = box->rowAt(0);
    EXPECT_EQ(start, 0u);
    // The two bounds guard what follows: the first row must be long enough to have a column 3, and
    // must end before the text does, or there would be no second row to go down to.
    ASSERT_GT(end, 5u);
    ASSERT_LT(end, 2000u);
    box->setCaret(0);
    QTest::keyClick(box, Qt::Key_End);
    // The offset `end` closes the first row and also opens the second, and `rowAt(end)` counts it
    // to the second, as the check after Down shows. End therefore has to stop one character short
    // to remain on its row.
    EXPECT_EQ(box->caret(), end - 1) << "End stays on its row, before the wrap";
    box->setCaret(3);
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(box->rowAt(box->caret()).first, end);
    // One character of leeway either way, since the column is compared between two rows by
    // counting characters.
    EXPECT_NEAR(static_cast<double>(box->caret() - end), 3.0, 1.0) << "Down keeps the column";

    QString lines;
    for (int i = 0; i < 100; ++i)
        lines += QString("line %1\n").arg(i);
    hold(lines);
    QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_PageDown);
    const std::size_t page = box->lineOf(box->caret());
    EXPECT_GT(page, 4u);
    EXPECT_LT(page, 20u);
    EXPECT_GT(box->topLine(), 0u) << "the view goes down with the caret";
    QTest::keyClick(box, Qt::Key_PageUp);
    EXPECT_EQ(box->lineOf(box->caret()), 0u);
    EXPECT_EQ(box->topLine(), 0u);
}

// Every case sets an anchor and a caret, equal where nothing is selected, sends one key, and
// expects the new text with a plain caret in it.
TEST_F(Box, KeysEditAsATextBoxDoes)
{
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const struct {
        const char* what;
        QString text;
        std::size_t anchor, caret;
        Key key;
        QString after;
        std::size_t caretAfter;
        // A key some platforms bind and others not: tested where it is bound.
        QKeySequence::StandardKey binding = QKeySequence::UnknownKey;
    } cases[] = {
        {"Backspace", "abc", 2, 2, {Qt::Key_Backspace}, "ac", 1},
        {"Backspace at the start", "abc", 0, 0, {Qt::Key_Backspace}, "abc", 0},
        {"Backspace takes a surrogate pair", QString::fromUtf16(u"a\U0001D400"), 3, 3, {Qt::Key_Backspace}, "a", 1},
        {"Backspace takes a mark alone", QString::fromUtf16(u"e\u0301"), 2, 2, {Qt::Key_Backspace}, "e", 1},
        {"Delete", "abc", 1, 1, {Qt::Key_Delete}, "ac", 1},
        {"Delete takes a letter with its mark", QString::fromUtf16(u"e\u0301x"), 0, 0, {Qt::Key_Delete}, "x", 0},
        {"Delete joins two lines", "ab\ncd", 2, 2, {Qt::Key_Delete}, "abcd", 2},
        {"Delete at the end", "ab", 2, 2, {Qt::Key_Delete}, "ab", 2},
        {"Delete takes the selection", "abcd", 1, 3, {Qt::Key_Delete}, "ad", 1},
        {"Ctrl+Backspace takes the word", "one two", 7, 7, {Qt::Key_Backspace, ctrl}, "one ", 4},
        {"Ctrl+Delete takes the word", "one two", 0, 0, {Qt::Key_Delete, ctrl}, "two", 0},
        {"Enter breaks the line", "ab", 1, 1, {Qt::Key_Return}, "a\nb", 2},
        {"Shift+Enter breaks the line too", "ab", 1, 1, {Qt::Key_Return, Qt::ShiftModifier}, "a\nb", 2},
        {"Ctrl+K takes the rest of the line",
         "ab cd\nef",
         1,
         1,
         {Qt::Key_K, ctrl},
         "a\nef",
         1,
         QKeySequence::DeleteEndOfLine},
        {"Ctrl+K at the line's end takes its break",
         "ab\nef",
         2,
         2,
         {Qt::Key_K, ctrl},
         "abef",
         2,
         QKeySequence::DeleteEndOfLine},
        {"Ctrl+U takes the line", "ab\ncd", 4, 4, {Qt::Key_U, ctrl}, "ab\n", 3, QKeySequence::DeleteCompleteLine},
        {"typing replaces the selection", "abcd", 3, 1, {Qt::Key_X}, "axd", 2},
    };
    for (const auto& c : cases) {
        // The bindings are asked of the running platform, so the same table serves all of them. A
        // case without a `binding` is run everywhere; one whose key is not bound here is passed
        // over silently.
        if (c.binding != QKeySequence::UnknownKey &&
            !QKeySequence::keyBindings(c.binding).contains(QKeySequence(c.key.modifiers | c.key.key)))
            continue;
        hold(c.text);
        box->setSelection(c.anchor, c.caret);
        QTest::keyClick(box, c.key.key, c.key.modifiers);
        EXPECT_EQ(Text(*box), c.after) << c.what;
        EXPECT_EQ(box->caret(), c.caretAfter) << c.what;
        EXPECT_FALSE(box->hasSelection()) << c.what;
    }
}

TEST_F(Box, TheMouseSelectsCharactersWordsAndLines)
{
    hold("alpha beta gamma\nsecond line\n");
    // A caret place is a narrow bar at the left edge of its character. One pixel to the right of
    // its centre is inside the left half of that character, so a click there resolves to this
    // offset and not to a neighbour.
    const auto at = [&](std::size_t offset) { return box->cursorRect(offset).center() + QPoint(1, 0); };
    QWidget* view = box->viewport();

    QTest::mouseClick(view, Qt::LeftButton, {}, at(7));
    EXPECT_EQ(box->caret(), 7u);
    EXPECT_FALSE(box->hasSelection());

    QTest::mouseDClick(view, Qt::LeftButton, {}, at(8));
    EXPECT_EQ(box->selectedText(), "beta");

    QTest::mouseClick(view, Qt::LeftButton, {}, at(1));
    QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, at(5));
    EXPECT_EQ(box->selectedText(), "lpha") << "Shift+click extends";

    // Press, move and release are sent separately to make a drag. "beta gamma" and its break are
    // 11 characters from offset 6, so offset 19 lies two characters into the second line, after
    // "se".
    QTest::mousePress(view, Qt::LeftButton, {}, at(6));
    QTest::mouseMove(view, at(19));
    QTest::mouseRelease(view, Qt::LeftButton, {}, at(19));
    EXPECT_EQ(box->selectedText(), "beta gamma\nse") << "a drag";

    // A third click soon after a double click: the whole line with its break.
    QTest::mouseDClick(view, Qt::LeftButton, {}, at(2));
    // This press follows the double click at the same point, which makes it the third of a series.
    // The selection grows from the word to the line, and takes the break at offset 16 along.
    QTest::mousePress(view, Qt::LeftButton, {}, at(2));
    QTest::mouseRelease(view, Qt::LeftButton, {}, at(2));
    EXPECT_EQ(box->selectedText(), "alpha beta gamma\n");
}

TEST_F(Box, TextDroppedFromAnotherProgramGoesWhereItIsDropped)
{
    hold("one two");
    QMimeData data;
    // The length is given because the text has a NUL in it; without it `fromUtf16` would stop
    // after "x". The expected strings below need theirs for the same reason.
    data.setText(QString::fromUtf16(u"x\0y", 3));
    const QPointF at = box->cursorRect(4).center();
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(box->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    // The drop point is the caret place before "two", so the three units land at offset 4: "one ",
    // then x, NUL, y, then "two", 10 in all. What was dropped ends up selected, and a single
    // Ctrl+Z takes all of it out again.
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(box->viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(Text(*box), QString::fromUtf16(u"one x\0ytwo", 10));
    EXPECT_EQ(box->selectedText(), QString::fromUtf16(u"x\0y", 3));
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Text(*box), "one two");

    QMimeData image;
    image.setImageData(QImage(2, 2, QImage::Format_RGB32));
    QDragEnterEvent refused(at.toPoint(), Qt::CopyAction, &image, Qt::LeftButton, {});
    QApplication::sendEvent(box->viewport(), &refused);
    EXPECT_FALSE(refused.isAccepted()) << "only text";
}

// The user's drag of the selection within the box, which only a platform that
// drags for real can show (not the offscreen one).
TEST_F(Box, ADragMoveGoesBackInOneStep)
{
    if (QGuiApplication::platformName() == "offscreen")
        GTEST_SKIP() << "the offscreen platform does not drag";
    // `target` is an offset in the text before the move. Dragging "two " (4 to 8) to the end gives
    // "one threetwo "; dragging "three" (8 to 13) to the start gives "threeone two ". The removal
    // and the insertion must make a single undo step together.
    const struct {
        std::size_t from, to, target;
        QString after;
    } cases[] = {
        {4, 8, 13, "one threetwo "},
        {8, 13, 0, "threeone two "},
    };
    QWidget* view = box->viewport();
    for (const auto& c : cases) {
        hold("one two three");
        box->setSelection(c.from, c.to);
        // One character inside the selection, so that the press takes hold of the selected text
        // instead of starting a new selection.
        const QPoint grab = box->cursorRect(c.from + 1).center();
        // A pixel outward from the text, to the left of its start or to the right of its end, so
        // that the point lies clear of the character beside it.
        const QPoint target = box->cursorRect(c.target).center() + QPoint(c.target == 0 ? -1 : 1, 0);
        bool released = false;
        // The drag runs a loop of its own: the pointer goes on from a timer.
        QTimer mover;
        int step = 0;
        QObject::connect(&mover, &QTimer::timeout, [&] {
            // The pointer goes from `grab` to `target` in tenths, on steps 0 to 10, and is sent to
            // the target once more on step 11. The tick after that releases the button, which ends
            // the drag.
            const QPoint at = grab + (target - grab) * std::min(step, 10) / 10;
            if (step++ < 12) {
                QTest::mouseMove(view, at);
            } else {
                mover.stop();
                QTest::mouseRelease(view, Qt::LeftButton, {}, target);
                released = true;
            }
        });
        // Must be running before the mouse is pressed: once the drag's own loop has begun, this
        // function does not go on until the drag is over, and only the timer can move and release
        // the pointer.
        mover.start(20);
        QTest::mousePress(view, Qt::LeftButton, {}, grab);
        // Further than the distance at which Qt takes a press and a move for a drag, so this move
        // is the one that starts it.
        QTest::mouseMove(view, grab + QPoint(QApplication::startDragDistance() + 2, 0));
        ASSERT_TRUE(QTest::qWaitFor([&] { return released; }, 5000));
        EXPECT_EQ(Text(*box), c.after);
        EXPECT_EQ(box->selectedText(), QString("one two three").mid(int(c.from), int(c.to - c.from)));
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Text(*box), "one two three") << "one Ctrl+Z puts it back";
    }
}

TEST_F(Box, ADragPastTheBoxScrollsIt)
{
    QString lines;
    for (int i = 0; i < 300; ++i)
        lines += QString("line %1\n").arg(i);
    hold(lines);
    QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
    QWidget* view = box->viewport();
    // The press fixes the anchor at 0. The pointer is then moved 20 pixels below the view and no
    // further event is sent, so any scrolling after the move comes from the passing of time alone.
    QTest::mousePress(view, Qt::LeftButton, {}, box->cursorRect(0).center());
    QTest::mouseMove(view, QPoint(10, view->height() + 20));
    // The pointer held below the box: the scroll timer's ticks move the view down.
    EXPECT_TRUE(QTest::qWaitFor([&] { return box->topLine() > 2; }, 30000)) << "the view moves";
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(10, view->height() + 20));
    EXPECT_GT(box->topLine(), 2u);
    EXPECT_EQ(box->anchor(), 0u);
    // The caret has to follow the pointer while the view scrolls. If only the view moved, the
    // caret would be left on a line above the top one.
    EXPECT_GT(box->lineOf(box->caret()), box->topLine());
}

// Each step scrolls to the row under the pointer: one row just past the
// edge, many further out.
TEST_F(Box, ADragFurtherPastTheEdgeScrollsFaster)
{
    QString lines;
    for (int i = 0; i < 3000; ++i)
        lines += QString("line %1\n").arg(i);
    QWidget* view = box->viewport();
    const int row = box->fontMetrics().height();
    // Measures how many lines the view moves at the first scroll seen with the pointer `past`
    // pixels below it. The text is held anew and the view sent to the start on each call, so the
    // two measurements begin alike and can be compared.
    const auto firstStep = [&](int past) {
        hold(lines);
        QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
        QTest::mousePress(view, Qt::LeftButton, {}, box->cursorRect(0).center());
        const QPoint out(10, view->height() + past);
        QTest::mouseMove(view, out);
        // The move itself brings the last row whole into view; then the steps.
        const std::size_t start = box->topLine();
        // The wait looks at intervals, so more than one step may have gone by when it notices the
        // change; the bound for the near case allows three rows for that reason.
        const bool moved = QTest::qWaitFor([&] { return box->topLine() > start; }, 5000);
        const std::size_t step = box->topLine() - start;
        // Ends the drag, and with it the scrolling, before the next call fills the box again.
        QTest::mouseRelease(view, Qt::LeftButton, {}, out);
        EXPECT_TRUE(moved) << past;
        return step;
    };
    const std::size_t near = firstStep(2);
    // Twenty rows' height below the edge. At least 15 are expected rather than exactly 20, which
    // leaves room for rows that differ a little from the font's height.
    const std::size_t far = firstStep(20 * row);
    EXPECT_LE(near, 3u) << "a row or so at a time just past the edge";
    EXPECT_GE(far, 15u) << "about as many rows as the pointer is past";
}

TEST_F(Box, TheWheelScrollsAndTheViewStopsAtTheLastRow)
{
    QString lines;
    for (int i = 0; i < 50; ++i)
        lines += QString("line %1\n").arg(i);
    hold(lines);
    // Filling the box leaves the view at the end, so this is the furthest the view can go down;
    // the turn of ten notches below confirms it by stopping here.
    const std::size_t bottom = box->topLine();
    ASSERT_GT(bottom, 0u);
    // In Qt 120 units are one notch of a common wheel, and a positive turn scrolls towards the
    // start. One notch is expected to move the view by the number of lines set for the
    // application.
    QWheelEvent up(QPointF(10, 10), box->viewport()->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, 120), Qt::NoButton, {},
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(box->viewport(), &up);
    EXPECT_EQ(box->topLine(), bottom - QApplication::wheelScrollLines());
    QWheelEvent down(QPointF(10, 10), box->viewport()->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, -1200), Qt::NoButton,
                     {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(box->viewport(), &down);
    EXPECT_EQ(box->topLine(), bottom);

    // Four turns of 30 units make one notch of 120. A box that divided each turn by 120 separately
    // would get zero four times and not move, so the remainder has to be carried from event to
    // event.
    for (int i = 0; i < 4; ++i) {
        QWheelEvent fine(QPointF(10, 10), box->viewport()->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, 30),
                         Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(box->viewport(), &fine);
    }
    EXPECT_EQ(box->topLine(), bottom - QApplication::wheelScrollLines()) << "fine turns add up to a step";
    // Back to the bottom first, so that the check after the zoom can tell that the view stayed
    // where it was.
    QApplication::sendEvent(box->viewport(), &down);
    const int height = box->cursorRect().height();
    QWheelEvent zoom(QPointF(10, 10), box->viewport()->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, 240), Qt::NoButton,
                     Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(box->viewport(), &zoom);
    EXPECT_EQ(box->topLine(), bottom) << "Ctrl+wheel does not scroll";
    EXPECT_GT(box->cursorRect().height(), height) << "it zooms";
}

// The edits make two steps, the typed "ab" and the deleted "f", with a program's append in
// between. Undoing must bring back "f", then take out "ab" from before the appended line, and then
// find nothing more, leaving that line in place. Redo walks the same two steps forward and also
// stops at its end.
TEST_F(Box, UndoTakesBackTheUsersEditsAndNeverAnAppend)
{
    hold("first\n");
    box->setCaret(5);
    QTest::keyClicks(box, "ab");
    programAppends(u"appended\n");
    box->setCaret(0);
    QTest::keyClick(box, Qt::Key_Delete);
    const struct {
        Key key;
        QString after;
    } steps[] = {
        {{Qt::Key_Z, Qt::ControlModifier}, "firstab\nappended\n"},
        {{Qt::Key_Z, Qt::ControlModifier}, "first\nappended\n"},
        {{Qt::Key_Z, Qt::ControlModifier}, "first\nappended\n"},  // nothing more: the lines stay
        {{Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier}, "firstab\nappended\n"},
        {{Qt::Key_Y, Qt::ControlModifier}, "irstab\nappended\n"},
        {{Qt::Key_Y, Qt::ControlModifier}, "irstab\nappended\n"},
    };
    for (const auto& s : steps) {
        QTest::keyClick(box, s.key.key, s.key.modifiers);
        EXPECT_EQ(Text(*box), s.after);
    }
    box->clearText();
    EXPECT_FALSE(box->canUndo()) << "a program's clearing starts the history again";
}

TEST_F(Box, TypingGoesBackAWordWithItsSpacesAtATime)
{
    // A step is a word with the spaces that follow it, however many. Punctuation begins a step of
    // its own: "one, two" was typed as "one", then ", ", then "two", so undoing leaves "one, ",
    // then "one", then nothing.
    const struct {
        QString typed;
        std::vector<QString> undone;  // the text after each Ctrl+Z
    } cases[] = {
        {"one two ", {"one ", ""}},
        {"one  two", {"one  ", ""}},
        {"one, two", {"one, ", "one", ""}},
        {QString::fromUtf16(u"раз два "), {QString::fromUtf16(u"раз "), ""}},
    };
    for (const auto& c : cases) {
        hold("");
        for (QChar ch : c.typed) {
            // As a keyboard of any layout sends it: the key's text.
            QKeyEvent press(QEvent::KeyPress, ch == ' ' ? Qt::Key_Space : Qt::Key_unknown, {}, QString(ch));
            QApplication::sendEvent(box, &press);
        }
        ASSERT_EQ(Text(*box), c.typed);
        std::vector<QString> undone;
        // Undoes until the history is empty and records the text each time, so a step too many or
        // too few shows as a difference in length as well as in content.
        while (box->canUndo()) {
            QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
            undone.push_back(Text(*box));
        }
        EXPECT_EQ(undone, c.undone) << c.typed.toStdString();
    }
}

TEST_F(Box, PastedAndDroppedLineEndsBecomeLineBreaks)
{
    // CR LF is one break and so is a lone CR. In "a\r\r\nb" the first CR stands alone and the
    // second pairs with the LF, giving two breaks; in "a\n\rb" the order makes no pair, so there
    // are two again. NUL and Escape are kept as they are. `lines` is the number of breaks plus
    // one.
    const struct {
        QString brought;
        QString after;  // brought into "<>" between its marks
        std::size_t lines;
    } cases[] = {
        {"a\r\nb\r\n", "<a\nb\n>", 3},
        {"a\rb\r", "<a\nb\n>", 3},
        {"a\r\r\nb", "<a\n\nb>", 3},
        {"a\n\rb", "<a\n\nb>", 3},
        {QString::fromUtf16(u"\0\x1b\r", 3), QString::fromUtf16(u"<\0\x1b\n>", 5), 2},
    };
    for (const auto& c : cases) {
        hold("<>");
        QApplication::clipboard()->setText(c.brought);
        box->setCaret(1);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(Text(*box), c.after) << "pasted " << c.brought.toStdString();
        EXPECT_EQ(box->lineCount(), c.lines);
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        // This also leaves "<>" for the drop below, which goes into the same place without holding
        // the text again.
        EXPECT_EQ(Text(*box), "<>") << "one step";

        QMimeData data;
        data.setText(c.brought);
        const QPointF at = box->cursorRect(1).center();
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(box->viewport(), &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(box->viewport(), &drop);
        EXPECT_EQ(Text(*box), c.after) << "dropped " << c.brought.toStdString();
        // Cutting off the first and last character removes the two marks, leaving what was brought
        // in, with its line ends already turned into breaks.
        EXPECT_EQ(box->selectedText(), c.after.mid(1, c.after.size() - 2)) << "what came is selected";
    }
}

// The list and Qt's own box, each scrolled away from its caret.
TEST_F(Box, TheMenuKeyOpensTheMenuAtTheCaretBroughtIntoView)
{
    QString lines;
    for (int i = 0; i < 300; ++i)
        lines += QString("line %1\n").arg(i);
    hold(lines);
    box->setCaret(0);
    // Lives on the stack although the window is its parent: it is destroyed when the test's body
    // ends, before the window, and takes itself off the window's list of children then.
    QPlainTextEdit qt(window.get());
    qt.setGeometry(box->geometry().translated(0, box->height()));
    qt.setFont(box->font());
    qt.setPlainText(lines);
    qt.show();
    const auto caretShown = [](QAbstractScrollArea* area, QRect caret) {
        return area->viewport()->rect().intersects(caret);
    };
    for (QAbstractScrollArea* area : {static_cast<QAbstractScrollArea*>(box), static_cast<QAbstractScrollArea*>(&qt)}) {
        const char* name = area->metaObject()->className();
        const auto caret = [&] { return area == box ? box->cursorRect() : qt.cursorRect(); };
        // The menu key goes to the focus of the active window: after the first box's menu has
        // closed, the window may take a while to be active again.
        window->activateWindow();
        area->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == area; }, 5000)) << name;
        // Ten notches down, while the caret stays on the first line of both boxes. Without this,
        // the caret would be in view from the start and the later check would prove nothing.
        QWheelEvent down(QPointF(10, 10), area->viewport()->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, -1200),
                         Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(area->viewport(), &down);
        ASSERT_FALSE(caretShown(area, caret())) << name << ": the caret is out of view";

        // Stands for "no menu seen yet" until the timer has found one.
        QPoint menuAt(-1, -1);
        // The list's menu runs a loop of its own, Qt's box's returns at once: a timer serves both.
        QTimer watch;
        // Looks every 10 ms for an open popup, notes where it is and closes it. Closing it is also
        // what lets a menu with a loop of its own return, so that the test can go on.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (QWidget* menu = QApplication::activePopupWidget()) {
                menuAt = menu->pos();
                menu->close();
                watch.stop();
            }
        });
        watch.start(10);
        // As the platform sends it for the Menu key: to the window, which hands it
        // to the focus at the caret it reports.
        QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(), window->mapToGlobal(QPoint()));
        QApplication::sendEvent(window->windowHandle(), &key);
        ASSERT_TRUE(QTest::qWaitFor([&] { return menuAt != QPoint(-1, -1); }, 5000)) << name;
        EXPECT_TRUE(caretShown(area, caret())) << name << ": the caret is brought into view";
        // A menu's position is in screen coordinates, so the viewport is mapped to the screen
        // before the two are compared.
        const QRect viewport(area->viewport()->mapToGlobal(QPoint()), area->viewport()->size());
        EXPECT_TRUE(viewport.contains(menuAt)) << name << ": " << menuAt.x() << "," << menuAt.y();
        // The caret is asked for again, since bringing it into view has moved it within the
        // viewport. The distance adds the horizontal and vertical parts, and 8 pixels leave room
        // for a menu set beside or below the caret's centre.
        EXPECT_LE((menuAt - area->viewport()->mapToGlobal(caret().center())).manhattanLength(), 8)
            << name << ": at the caret";
    }
}

TEST_F(Box, TheClipboardsCarryTheTextAsItIs)
{
    // Holds both a real NUL and U+2400, the character that pictures one. If copying swapped either
    // for the other, the comparisons with the clipboard would show it.
    hold(QString::fromUtf16(u"a\0b\u2400c\n", 6));
    QApplication::clipboard()->clear();
    // Stops before the final break, so after the cut below only "\n" remains, and the paste that
    // follows puts the text back in front of it.
    box->setSelection(0, 5);
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf16(u"a\0b\u2400c", 5)) << "NUL and all";
    QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(Text(*box), "\n");
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Text(*box), QString::fromUtf16(u"a\0b\u2400c\n", 6));
    // In the shown text the NUL and the real U+2400 look the same, so only the stored text,
    // compared just above, can tell them apart.
    EXPECT_EQ(box->text().ShownText(0, 5), u"a\u2400b\u2400c") << "a NUL pasted shows as its picture";

    // The rows build on one another, so their order matters. Ctrl+Insert copies "a" and changes
    // nothing, Shift+Delete cuts the "b" at offset 2, and Shift+Insert puts that "b" at the start.
    const struct {
        Key key;
        std::size_t anchor, caret;
        QString after;
        QString clipboard;
    } keys[] = {
        {{Qt::Key_Insert, Qt::ControlModifier}, 0, 1, QString::fromUtf16(u"a\0b\u2400c\n", 6), "a"},
        {{Qt::Key_Delete, Qt::ShiftModifier}, 2, 3, QString::fromUtf16(u"a\0\u2400c\n", 5), "b"},
        {{Qt::Key_Insert, Qt::ShiftModifier}, 0, 0, QString::fromUtf16(u"ba\0\u2400c\n", 6), "b"},
    };
    for (const auto& k : keys) {
        box->setSelection(k.anchor, k.caret);
        QTest::keyClick(box, k.key.key, k.key.modifiers);
        EXPECT_EQ(Text(*box), k.after);
        EXPECT_EQ(QApplication::clipboard()->text(), k.clipboard);
    }

    QClipboard* clipboard = QApplication::clipboard();
    // Everything above has been checked by this point; only the primary selection is left out
    // where the platform has none.
    if (!clipboard->supportsSelection())
        GTEST_SKIP() << "this platform has no primary selection";
    hold("one two");
    QTest::mouseDClick(box->viewport(), Qt::LeftButton, {}, box->cursorRect(5).center());
    QTest::mouseRelease(box->viewport(), Qt::LeftButton, {}, box->cursorRect(5).center());
    EXPECT_EQ(clipboard->text(QClipboard::Selection), "two");
    // A middle click pastes the primary selection where the pointer is, and not at the selection
    // made before: "two" goes in front of the whole text.
    QTest::mouseClick(box->viewport(), Qt::MiddleButton, {}, box->cursorRect(0).center());
    EXPECT_EQ(Text(*box), "twoone two");
}

// The counts must stay near the number of rows in view, however long the text is. Each bound is
// tiny beside the hundred thousand lines, so laying out the whole text at any of these steps would
// fail at once.
TEST_F(Box, OnlyWhatIsOnScreenIsLaidOut)
{
    // The box shows about ten rows.
    QString lines;
    for (int i = 0; i < 100000; ++i)
        lines += QString("line %1\n").arg(i);
    hold(lines);
    // A repaint happens at once, unlike an update, which waits for the event loop; so the painting
    // and the layout it needs are done before the pieces are counted.
    box->viewport()->repaint();
    EXPECT_LT(box->laidOutPieces(), 16u) << "a hand-over lays out the rows it shows";
    box->resize(box->width() + 20, box->height());
    box->viewport()->repaint();
    EXPECT_LT(box->laidOutPieces(), 16u) << "so does a new width";
    QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
    box->viewport()->repaint();
    EXPECT_LT(box->laidOutPieces(), 32u) << "and a move to the start";

    programAppends(std::u16string(300000, u'w') + u"\n");
    box->viewport()->repaint();
    EXPECT_LT(box->laidOutPieces(), 60u) << "a long line is laid out only in the pieces shown";
    EXPECT_GT(box->pieceCount(100000), 70u);
}

TEST_F(Box, TheContextMenuHasTheUsualEntries)
{
    // This sets which entries can be chosen: a text just held has nothing to undo or redo, a
    // selection enables Cut, Copy and Delete, and text on the clipboard enables Paste.
    hold("one two");
    box->setSelection(0, 3);
    QApplication::clipboard()->setText("pasted");
    // Each entry (but separators), whether it can be chosen, as the menu opens.
    std::vector<std::pair<QString, bool>> entries;
    // Queued before the menu is opened, because the call that opens it does not return until it is
    // closed. The function therefore runs inside the menu's own loop, reads the entries, chooses
    // the last one and closes the menu.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                entries.emplace_back(action->text().remove('&'), action->isEnabled());
        menu->actions().back()->trigger();  // Select All
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, box->cursorRect(1).center(),
                            box->viewport()->mapToGlobal(box->cursorRect(1).center()));
    QApplication::sendEvent(box->viewport(), &event);
    const std::vector<std::pair<QString, bool>> expected = {
        {"Undo", false}, {"Redo", false},  {"Cut", true},        {"Copy", true},
        {"Paste", true}, {"Delete", true}, {"Select All", true},
    };
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(box->selectedText(), "one two");
}

TEST_F(Box, InputMethodsComposeInPlace)
{
    hold("ab");
    // The composition goes between "a" and "b", with its own cursor after the "x". The box must
    // show "axyb" while the stored text remains "ab".
    box->setCaret(1);
    {
        QInputMethodEvent preedit("xy", {{QInputMethodEvent::Cursor, 1, 1, {}}});
        QApplication::sendEvent(box, &preedit);
    }
    EXPECT_EQ(Text(*box), "ab") << "a preedit is not the text";
    EXPECT_EQ(box->laidOut(0, 0), "axyb") << "but it is shown where it goes";
    const QRect at = box->cursorRect();
    EXPECT_GT(at.left(), box->cursorRect(1).left() - 1);
    // The input method asks in the widget's coordinates, while `cursorRect` answers in the
    // viewport's; the difference is the viewport's offset inside the box.
    EXPECT_EQ(box->inputMethodQuery(Qt::ImCursorRectangle).toRect(),
              at.translated(box->viewport()->geometry().topLeft()));

    // Each row starts from the text the one before left, and `replaceFrom` counts from the caret.
    // "Ж" goes in at 1, giving "aЖb" with the caret at 2. A start of -1 and a length of 1 take
    // that "Ж" and put "ё" there. A start of 0 takes the "b" after the caret, and "z" leaves the
    // caret at 3.
    const struct {
        const char* what;
        QString commit;
        int replaceFrom, replaceLength;
        QString after;
        std::size_t caret;
    } cases[] = {
        {"a commit", "Ж", 0, 0, "aЖb", 2},
        {"a replacement of the character before", "ё", -1, 1, "aёb", 2},
        {"a replacement after the caret", "z", 0, 1, "aёz", 3},
    };
    for (const auto& c : cases) {
        QInputMethodEvent commit;
        commit.setCommitString(c.commit, c.replaceFrom, c.replaceLength);
        QApplication::sendEvent(box, &commit);
        EXPECT_EQ(Text(*box), c.after) << c.what;
        EXPECT_EQ(box->caret(), c.caret) << c.what;
        EXPECT_EQ(box->laidOut(0, 0), c.after) << c.what << ": the preedit is gone";
    }

    {
        QInputMethodEvent preedit("pq", {});
        QApplication::sendEvent(box, &preedit);
    }
    // The click falls in the middle of a composition. The pending "pq" is dropped and not
    // committed, and the caret still goes where the click was.
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, box->cursorRect(0).center());
    EXPECT_EQ(box->laidOut(0, 0), "aёz") << "a click ends the composition";
    EXPECT_EQ(box->caret(), 0u);

    hold("one\ntwo three\n");
    // The input method is given only the caret's line, without its break, and positions within it.
    // That line starts at offset 4, so the caret at 7 is reported as 3 and the anchor at 4 as 0.
    box->setSelection(4, 7);
    EXPECT_EQ(box->inputMethodQuery(Qt::ImSurroundingText).toString(), "two three");
    EXPECT_EQ(box->inputMethodQuery(Qt::ImCursorPosition).toInt(), 3);
    EXPECT_EQ(box->inputMethodQuery(Qt::ImAnchorPosition).toInt(), 0);
    EXPECT_EQ(box->inputMethodQuery(Qt::ImCurrentSelection).toString(), "two");
    EXPECT_TRUE(box->inputMethodQuery(Qt::ImEnabled).toBool());
}

TEST_F(Box, AScreenReaderReadsTheRowsAndWhereTheyAre)
{
    // Narrow enough to wrap the first line, which the rows below need. That line is 23 characters
    // long, its break is at 23, and "end" runs from 24 to 27.
    box->resize(120, 150);
    hold("aaa bbb ccc ddd eee fff\nend");
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(box)->textInterface();
    ASSERT_NE(text, nullptr);
    const auto [firstStart, firstEnd] = box->rowAt(0);
    ASSERT_LT(firstEnd, 23u) << "the first line wraps";
    enum Ask { kAt, kBefore, kAfter };
    // Where the line wraps depends on the font, so the end of the first row and the start of the
    // last one are taken from the box instead of being written as numbers.
    const int first = static_cast<int>(firstEnd);
    const int last = static_cast<int>(box->rowAt(22).first);
    // Ranges exclude their end, and -1, -1 means that there is no such piece of text. A line is a
    // row as wrapped, and the last row of a line includes its break. Gaps count as words: after
    // offset 5, in "bbb", comes the space from 7 to 8, and before 25 comes the break from 23 to
    // 24. With no boundary the whole text is given.
    const struct {
        Ask ask;
        int offset;
        QAccessible::TextBoundaryType boundary;
        int start, end;
    } cases[] = {
        {kAt, 0, QAccessible::LineBoundary, 0, first},
        {kAt, 22, QAccessible::LineBoundary, last, 24},  // with its break
        {kAt, 25, QAccessible::LineBoundary, 24, 27},
        {kBefore, 25, QAccessible::LineBoundary, last, 24},
        {kBefore, 0, QAccessible::LineBoundary, -1, -1},
        {kAfter, 0, QAccessible::LineBoundary, first, first == last ? 24 : static_cast<int>(box->rowAt(first).second)},
        {kAfter, 22, QAccessible::LineBoundary, 24, 27},
        {kAfter, 25, QAccessible::LineBoundary, -1, -1},
        {kAt, 5, QAccessible::WordBoundary, 4, 7},
        {kAt, 25, QAccessible::WordBoundary, 24, 27},
        {kBefore, 25, QAccessible::WordBoundary, 23, 24},
        {kAfter, 5, QAccessible::WordBoundary, 7, 8},
        {kAt, 5, QAccessible::CharBoundary, 5, 6},
        {kBefore, 24, QAccessible::CharBoundary, 23, 24},
        {kAfter, 23, QAccessible::CharBoundary, 24, 25},
        {kAt, 3, QAccessible::NoBoundary, 0, 27},
    };
    for (const auto& c : cases) {
        // Neither value occurs among the expected ones, so a call that left the two unset could
        // not pass for one that answered -1.
        int start = -2, end = -2;
        const QString got = c.ask == kAt ? text->textAtOffset(c.offset, c.boundary, &start, &end)
            : c.ask == kBefore           ? text->textBeforeOffset(c.offset, c.boundary, &start, &end)
                                         : text->textAfterOffset(c.offset, c.boundary, &start, &end);
        EXPECT_EQ(std::make_pair(start, end), std::make_pair(c.start, c.end))
            << c.ask << " " << c.offset << " " << c.boundary;
        EXPECT_EQ(got, c.start < 0 ? QString() : text->text(c.start, c.end)) << c.ask << " " << c.offset;
    }
    // A round trip: the rectangle of a character is in screen coordinates, and a point just inside
    // its corner must lead back to the same offset. The offsets cover the start of the text, a
    // space's neighbour, a later word and the last line.
    for (int offset : {0, 2, 5, 25}) {
        const QRect rect = text->characterRect(offset);
        EXPECT_GT(rect.width(), 0) << offset;
        EXPECT_TRUE(box->viewport()->rect().contains(box->viewport()->mapFromGlobal(rect.center()))) << offset;
        EXPECT_EQ(text->offsetAtPoint(rect.topLeft() + QPoint(1, 1)), offset) << offset;
    }
    EXPECT_EQ(text->characterRect(0).top(), text->characterRect(2).top());
    EXPECT_LT(text->characterRect(0).top(), text->characterRect(25).top());
    // Just outside the viewport's top left corner, where there is no character to name.
    EXPECT_EQ(text->offsetAtPoint(box->viewport()->mapToGlobal(QPoint(-5, -5))), -1);
}

// ---- Painting ----

// Drawn on the white background: text, antialiased or not.
bool Dark(QRgb c)
{
    // The selection's blue is dark by this measure as well: qGray weighs the channels 11, 16 and 5
    // out of 32, and 200 * 5 / 32 gives 31. Areas counted this way should therefore hold no
    // selection, and no caret unless the caret is what is looked for.
    return qGray(c) < 200;
}

// Counts the dark pixels of an area, with its last row and column included, as `QRect::bottom` and
// `right` still lie inside. The area has to lie within the image, and widget coordinates are used
// as pixel coordinates, so the two must have the same scale.
int DarkPixels(const QImage& image, const QRect& area)
{
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            dark += Dark(image.pixel(x, y));
    return dark;
}

TEST_F(Box, PaintsTheCaretTheSelectionPicturesAndWrappedRows)
{
    paintPlain();
    const auto shot = [&] { return box->viewport()->grab().toImage(); };

    hold("");
    QRect caret = box->cursorRect();
    QImage image = shot();
    EXPECT_GT(DarkPixels(image, caret), caret.height() / 2) << "the caret";
    // A flash time of zero means that the caret does not blink, and then there is nothing to wait
    // for. Otherwise up to 60 pictures, 50 ms apart, are taken until one shows the caret's place
    // empty.
    if (QApplication::cursorFlashTime() > 0) {
        bool blinked = false;
        for (int i = 0; i < 60 && !blinked; ++i) {
            QTest::qWait(50);
            blinked = DarkPixels(shot(), caret) == 0;
        }
        EXPECT_TRUE(blinked) << "the caret blinks";
    }
    box->clearFocus();
    image = shot();
    EXPECT_EQ(DarkPixels(image, caret), 0) << "no caret without the focus";
    box->setFocus();

    hold("wwww wwww");
    box->setSelection(0, 4);
    image = shot();
    // From the first caret place to just before the one after the fourth letter. The pixel taken
    // off keeps that last caret place out of the area.
    const QRect selected(box->cursorRect(0).topLeft(), box->cursorRect(4).bottomLeft() - QPoint(1, 0));
    int highlighted = 0;
    for (int y = selected.top(); y <= selected.bottom(); ++y)
        for (int x = selected.left(); x <= selected.right(); ++x)
            highlighted += image.pixel(x, y) == QColor(0, 0, 200).rgb();
    // A third of the area is enough, since the letters are drawn over the highlight in white and
    // take up part of it.
    EXPECT_GT(highlighted, selected.width() * selected.height() / 3) << "the selection";
    const QRect after(box->cursorRect(5).topLeft(), box->cursorRect(9).bottomLeft());
    // Follows one line of pixels near the top of the second word, which is not selected, so a
    // highlight that ran on past the selection would be met there.
    for (int x = after.left(); x < after.right(); ++x)
        EXPECT_NE(image.pixel(x, after.top() + 1), QColor(0, 0, 200).rgb()) << "unselected at " << x;

    hold(QString::fromUtf16(u"\u0001 ", 2));
    // Moves the caret behind the trailing space; left at the control character, its bar could be
    // counted as part of the picture.
    box->setCaret(2);
    image = shot();
    const QRect picture(box->cursorRect(0).topLeft() + QPoint(1, 0), box->cursorRect(1).bottomLeft() - QPoint(1, 0));
    EXPECT_GT(picture.width(), 2) << "a control character takes room";
    EXPECT_GT(DarkPixels(image, picture), 3) << "its picture is drawn";

    hold(QString(100, 'w'));
    box->setCaret(0);
    image = shot();
    const auto [start, end] = box->rowAt(0);
    // The end of the first row is the start of the second, so this caret place gives the second
    // row's position.
    const QRect second = box->cursorRect(end);
    ASSERT_GT(second.top(), box->cursorRect(0).top()) << "the line wraps";
    ASSERT_GE(second.top(), 0);
    EXPECT_GT(DarkPixels(image, QRect(0, second.top(), image.width(), second.height())), 20)
        << "the wrapped row is drawn";
}

TEST_F(Box, ControlCharactersShowAsTheirNamesInABox)
{
    paintPlain();
    // The characters below 0x20, without tab and line feed, and Delete besides: 31 in all.
    std::vector<char16_t> controls;
    for (char16_t c = 0; c < 0x20; ++c)
        if (c != u'\t' && c != u'\n')
            controls.push_back(c);
    controls.push_back(0x7F);

    // The room a character takes, between its caret places.
    const auto place = [&] {
        return QRect(box->cursorRect(0).topLeft(), box->cursorRect(1).bottomLeft() - QPoint(1, 0));
    };
    // The dark pixels of a plain "W" are the yardstick by which the drawn names are judged below.
    hold("Wx");
    const int letter = DarkPixels(box->viewport()->grab().toImage(), place());
    ASSERT_GT(letter, 5);
    std::vector<QImage> drawn;
    for (char16_t c : controls) {
        const QString text = QString(QChar(c)) + "x";
        hold(text);
        // After the "x", so that the caret's bar is not counted among the pixels of the name.
        box->setCaret(2);
        const QImage image = box->viewport()->grab().toImage();
        const QRect room = place();
        EXPECT_GT(room.width(), room.height()) << int(c) << ": room for a name";
        EXPECT_GT(DarkPixels(image, room), letter) << int(c) << ": darker than a letter";
        // Three pixels are cut from each side to leave the frame out, so what is still dark has to
        // be the name itself.
        EXPECT_GT(DarkPixels(image, room.adjusted(3, 3, -3, -3)), letter / 2) << int(c) << ": a name inside the frame";
        drawn.push_back(image.copy(room));
        EXPECT_EQ(Text(*box), text) << int(c) << ": the text stays";
        box->setCaret(0);
        QTest::keyClick(box, Qt::Key_Right);
        // However wide the name is drawn, the caret passes it with one key press, because it
        // stands for a single character of the text.
        EXPECT_EQ(box->caret(), 1u) << int(c) << ": one place";
        box->setSelection(0, 1);
        EXPECT_EQ(box->selectedText(), QString(QChar(c))) << int(c);
        const QImage selected = box->viewport()->grab().toImage();
        int highlighted = 0;
        for (int y = room.top(); y <= room.bottom(); ++y)
            for (int x = room.left(); x <= room.right(); ++x)
                highlighted +=
                    selected.pixel(x, y) == box->palette().color(QPalette::Active, QPalette::Highlight).rgb();
        EXPECT_GT(highlighted, room.width() * room.height() / 3) << int(c) << ": selected, its box is too";
    }
    // Compares each pair of pictures once. Images of different sizes count as different too, so
    // names of unequal width already differ by that.
    for (std::size_t i = 0; i < drawn.size(); ++i)
        for (std::size_t j = i + 1; j < drawn.size(); ++j)
            EXPECT_NE(drawn[i], drawn[j]) << int(controls[i]) << " and " << int(controls[j]) << " look alike";
}

// Shift+Down from "alpha" over empty lines, in the list and in Qt's own box:
// each selected line break shows, an empty line's as a space's width.
TEST_F(Box, ASelectionOverLineBreaksAndEmptyLinesIsDrawn)
{
    const QPalette palette = paintPlain();
    QPlainTextEdit qt(window.get());
    qt.setGeometry(box->geometry().translated(0, box->height()));
    qt.setFont(box->font());
    qt.setPalette(palette);
    // With the same frame, font and size, the rows of the two boxes can be compared pixel for
    // pixel.
    qt.setFrameShape(box->frameShape());
    qt.show();

    const QString text = "alpha\n\n\n\nbeta";
    hold(text);
    qt.setPlainText(text);
    // Both boxes get the same keys. In "alpha\n\n\n\nbeta" the lines start at 0, 6, 7, 8 and 9, so
    // three steps down from 0 reach 8, and the breaks at 5, 6 and 7 are selected while the one at
    // 8 is not.
    for (QWidget* w : {static_cast<QWidget*>(box), static_cast<QWidget*>(&qt)}) {
        w->setFocus();
        QTest::keyClick(w, Qt::Key_Home, Qt::ControlModifier);
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(w, Qt::Key_Down, Qt::ShiftModifier);
    }
    ASSERT_EQ(box->selection(), std::make_pair(std::size_t{0}, std::size_t{8}));
    ASSERT_EQ(qt.textCursor().selectionEnd(), 8);
    // Each box is pictured while it has the focus, so that the two are drawn in the same state.
    box->setFocus();
    const QImage ours = box->viewport()->grab().toImage();
    qt.setFocus();
    const QImage theirs = qt.viewport()->grab().toImage();
    // The highlighted pixels of each row: "alpha" and its break, two empty lines, the fourth line's start.
    const auto highlighted = [](const QImage& image, int top, int bottom) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixel(x, y) == QColor(0, 0, 200).rgb();
        return n;
    };
    const int space = box->fontMetrics().horizontalAdvance(' ');
    for (std::size_t offset : {std::size_t{5}, std::size_t{6}, std::size_t{7}}) {
        const QRect row = box->cursorRect(offset);
        const QRect past(row.right() + 1, row.top(), space - 1, row.height());
        EXPECT_GT(highlighted(ours, past.top(), past.bottom() + 1), 0) << "the break after offset " << offset;
        int theirsRow = 0;
        const QRect qtRow = qt.cursorRect([&] {
            QTextCursor c(qt.document());
            c.setPosition(static_cast<int>(offset));
            return c;
        }());
        theirsRow = highlighted(theirs, qtRow.top(), qtRow.bottom() + 1);
        const int oursRow = highlighted(ours, row.top(), row.bottom() + 1);
        // The allowance is two columns of pixels over the height of the row, for small differences
        // in where the two boxes end the highlight.
        EXPECT_NEAR(oursRow, theirsRow, row.height() * 2) << "as Qt's own box draws the row of offset " << offset;
    }
    // Offset 8 is the end of the selection, on an empty line whose own break is not selected. The
    // first and last pixel rows are left out, so the edge of the row above does not count.
    EXPECT_EQ(highlighted(ours, box->cursorRect(8).top() + 1, box->cursorRect(8).bottom()), 0)
        << "the line after the selection";
}

// A wrapped line of rows of several heights, scrolled a few rows at a time and
// clicked at the bottom: what shows above the top row is the margin, never
// the bottom of the row before it. (Qt's own box, scrolled, puts its top row
// at the very top, whole too.)
TEST_F(Box, TheTopRowIsWhole)
{
    paintPlain();
    QString line;
    // Latin words, Hebrew words, and Arabic words with an emoji take turns, so that rows can draw
    // on fonts of different heights and do not all come out equally tall.
    for (int i = 0; i < 150; ++i)
        line += i % 3 == 0 ? QString("word%1 ").arg(i)
            : i % 3 == 1   ? QString::fromUtf16(u"שלום%1 ").arg(i)
                           : QString::fromUtf16(u"\U0001F600 مرحبا%1 ").arg(i);
    hold(line);
    box->setCaret(0);
    QWidget* view = box->viewport();
    // Counts what is drawn in the top four pixel rows of the view, where the lower part of a row
    // cut off by the edge would show.
    const auto margin = [&] {
        const QImage image = view->grab().toImage();
        return DarkPixels(image, QRect(0, 0, image.width(), 4));
    };
    for (int step = 0; step < 4; ++step) {
        QWheelEvent down(QPointF(10, 10), view->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, -120), Qt::NoButton, {},
                         Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &down);
        // Makes sure that the top row is not the line's first one. Were the view still at the
        // start, nothing could show above it and the check of the margin would pass without
        // testing anything.
        ASSERT_GT(box->rowAt(box->offsetAt(QPoint(30, 6))).first, 0u) << "the top is within the line";
        EXPECT_EQ(margin(), 0) << "after " << step + 1 << " turns";
    }
    for (int click = 0; click < 3; ++click) {
        // Two pixels above the lower edge, on a row that may be only partly in view. Placing the
        // caret there can scroll the view, and the row then at the top must be whole again.
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(30, view->height() - 2));
        EXPECT_EQ(margin(), 0) << "after " << click + 1 << " clicks on the bottom row";
    }
}

}  // namespace
