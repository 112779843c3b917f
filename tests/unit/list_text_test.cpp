// The list's text at every way out of the box: its lines, a copy, and what a
// screen reader is given, whatever the box shows in place of a character.

#include "components/qt/qt_access.h"
#include "components/qt/qt_list_box.h"
#include "tests/support/ui.h"
#include "tests/unit/test_form.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QMimeData>
#include <QTest>

using namespace testing_support;
using namespace std::string_literals;

namespace {

// What the box shows for each control character, codes 0 to 31, as every
// suite of the project reads it.
QString Pictures()
{
    QFile file(QStringLiteral(FILL_TEST_DATA "/control_pictures.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString pictures;
    for (const QJsonValue picture : QJsonDocument::fromJson(file.readAll())["pictures"].toArray())
        pictures += picture.toString();
    return pictures;
}

class ListText : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = Shown(std::make_unique<TTestForm>(nullptr, TTestForm::Description()));
        memo = form->Memo1;
        box = dynamic_cast<components::qt::ListBox*>(components::qt::WidgetOf(*memo));
        ASSERT_NE(box, nullptr);
    }

    QAccessibleTextInterface* accessibleText() const
    {
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(box);
        return list ? list->textInterface() : nullptr;
    }

    std::string copied() const
    {
        box->selectAll();
        box->copy();
        return QApplication::clipboard()->text().toStdString();
    }

    // What a screen reader is given of the whole list.
    QString read() const
    {
        QAccessibleTextInterface* text = accessibleText();
        return text ? text->text(0, text->characterCount()) : QString();
    }

    std::unique_ptr<TTestForm> form;
    TMemo* memo = nullptr;
    components::qt::ListBox* box = nullptr;
};

std::string Repeated(std::size_t size, const std::string& unit)
{
    std::string out;
    while (out.size() < size)
        out += unit;
    return out;
}

TEST_F(ListText, EveryWayOutGivesTheTextAsAppended)
{
    const struct {
        const char* what;
        std::string line;
        std::string shown;  // what a screen reader is given of it
    } cases[] = {
        {"a run of 300 000 letters", std::string(300000, 'w'), std::string(300000, 'w')},
        {"a long run with zero-width spaces of its own", Repeated(20000, "abc\u200B") + "\u200B",
         Repeated(20000, "abc\u200B") + "\u200B"},
        {"a long run of letters of two UTF-16 units", Repeated(12000, "\U0001D400"), Repeated(12000, "\U0001D400")},
        {"a long run of letters with combining marks", Repeated(12000, "e\u0301"), Repeated(12000, "e\u0301")},
        {"NUL and other control characters", "ab\0cd\x01\x1b\x1f|\r|\x7f"s, "ab\u2400cd\u2401\u241B\u241F|\u240D|\x7f"},
        {"a run of 6 000 NULs", std::string(6000, '\0'), Repeated(6000 * 3, "\u2400")},
        {"the document's own separators", "a\u2029b\uFDD0c\uFDD1d\u2028e", "a\uFFFDb\uFFFDc\uFFFDd\u2028e"},
        {"control pictures of the file's own", "\u2400\0\u2400x\u241F\u2409\t"s, "\u2400\u2400\u2400x\u241F\u2409\t"},
        {"control characters and letters in turn", Repeated(9000, "a\x01"), Repeated(9000 * 2, "a\u2401")},
        {"a tab and spaces", "\ta  b\t", "\ta  b\t"},
    };
    for (const auto& c : cases) {
        memo->Lines->Clear();
        memo->Lines->Add("before");
        memo->Lines->Add(c.line);
        memo->Lines->Add("after");
        ProcessEvents();
        EXPECT_EQ(memo->Lines->Count(), 3) << c.what;
        EXPECT_EQ(memo->Lines->Get(1), c.line) << c.what;
        EXPECT_EQ(copied(), "before\n" + c.line + "\nafter\n") << c.what;
        const QString shown = QString::fromStdString("before\n" + c.shown + "\nafter\n");
        EXPECT_EQ(read(), shown) << c.what;
        EXPECT_EQ(accessibleText()->characterCount(), shown.size()) << c.what;
    }
}

TEST_F(ListText, EachControlCharacterShowsAsItsPicture)
{
    const QString pictures = Pictures();
    ASSERT_EQ(pictures.size(), 32);
    // Every code but the line feed, which ends the line, between two letters.
    std::string line;
    QString shown;
    for (int code = 0; code < 32; ++code) {
        if (code == '\n')
            continue;
        line += std::string{'a', static_cast<char>(code)};
        shown += u'a';
        shown += pictures[code];
    }
    memo->Lines->Add(line);
    ProcessEvents();
    EXPECT_EQ(read(), shown + "\n");
    EXPECT_EQ(copied(), line + "\n");
}

TEST_F(ListText, TheBoxShowsSignsAndBreaksLongRuns)
{
    memo->Lines->Add("a\0b"s);
    memo->Lines->Add(std::string(300000, 'w'));
    ProcessEvents();
    EXPECT_EQ(box->laidOut(0, 0), QString::fromUtf16(u"a\u2400b")) << "a NUL shows as its picture";
    // The fast layout: the run is laid out in pieces, so that Qt wraps it in linear time.
    EXPECT_GE(box->pieceCount(1), 300000 / components::qt::ListBox::kPiece);
    EXPECT_EQ(box->laidOut(1, 0), QString(components::qt::ListBox::kPiece, 'w'));
}

TEST_F(ListText, OffsetsOfTheScreenReaderSkipTheBreaks)
{
    const std::string run(10000, 'w');
    memo->Lines->Add(run + "x" + run);
    memo->Lines->Add("end");
    ProcessEvents();
    QAccessibleTextInterface* text = accessibleText();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(10000, 10001), "x");
    EXPECT_EQ(text->text(20002, 20005), "end");
    text->setCursorPosition(20002);
    EXPECT_EQ(text->cursorPosition(), 20002);
    EXPECT_EQ(box->lineOf(box->caret()), 1u);
    text->setSelection(0, 9999, 10002);
    int start = 0, end = 0;
    text->selection(0, &start, &end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(9999, 10002));
    EXPECT_EQ(box->selectedText(), "wxw");
    int lineStart = 0, lineEnd = 0;
    EXPECT_EQ(text->textAtOffset(20003, QAccessible::LineBoundary, &lineStart, &lineEnd), "end\n");
    EXPECT_EQ(std::make_pair(lineStart, lineEnd), std::make_pair(20002, 20006));
}

TEST_F(ListText, WhatIsTypedNextToASignIsTyped)
{
    memo->Lines->Add("a\0"s);
    memo->Lines->Add(std::string(5000, 'w'));
    ProcessEvents();
    box->setFocus();
    box->setCaret(2);  // just after the NUL's picture
    QTest::keyClicks(box, "xy");
    // A picture typed as a character, as a keyboard layout or a typing tool may give it.
    QKeyEvent picture(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf16(u"\u2401"));
    QApplication::sendEvent(box, &picture);
    EXPECT_EQ(memo->Lines->Get(0), "a\0xy\u2401"s);
    // Past the first kPiece letters of the run.
    box->setCaret(6 + 4096);
    QTest::keyClicks(box, "z");
    EXPECT_EQ(memo->Lines->Get(1), std::string(4096, 'w') + "z" + std::string(904, 'w'));
    // Undone, the signs are signs again.
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(memo->Lines->Get(1), std::string(5000, 'w'));
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(memo->Lines->Get(0), "a\0xy"s);
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(memo->Lines->Get(0), "a\0"s);
    // Typed over a selection that ends in a sign.
    box->setSelection(0, 2);
    QTest::keyClicks(box, "q");
    EXPECT_EQ(memo->Lines->Get(0), "q");
}

TEST_F(ListText, PastedTextIsShownAsAppendedTextIs)
{
    box->setFocus();
    QApplication::clipboard()->setText(QString::fromUtf8("p\0q\u2400"s.data(), 6));
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    memo->Lines->Add("next");
    // A picture that came as a character stays that character.
    EXPECT_EQ(memo->Lines->Get(0), "p\0q\u2400"s);
    ProcessEvents();  // the box shows the new line
    EXPECT_EQ(read(), QString::fromUtf16(u"p\u2400q\u2400\nnext\n"));
    EXPECT_EQ(copied(), "p\0q\u2400\nnext\n"s);
}

TEST_F(ListText, AScreenReaderEditsAsTypingWould)
{
    memo->Lines->Add("one");
    ProcessEvents();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(box);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::EditableText);
    QAccessibleEditableTextInterface* edit = list->editableTextInterface();
    ASSERT_NE(edit, nullptr);
    edit->replaceText(0, list->textInterface()->characterCount(), QString::fromUtf16(u"x\u0001") + QString(6000, 'y'));
    EXPECT_EQ(memo->Lines->Get(0), "x\x01" + std::string(6000, 'y'));
    EXPECT_EQ(read(), QString::fromUtf16(u"x\u2401") + QString(6000, 'y'));
}

}  // namespace
