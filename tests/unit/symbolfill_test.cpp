// The symbols window as it opens, and its fill command.

#include "components/qt/qt_access.h"
#include "symbolfill/Unit2.h"
#include "tests/support/ui.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace testing_support;
using components::qt::WidgetOf;

namespace {

class SymbolsWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Symbols outlives each test, so it is emptied here. Otherwise the checks on slots that a
        // click leaves alone could see an earlier test's text.
        Symbols = {};
        form = Shown(std::make_unique<TForm1>(nullptr));
    }
    void TearDown() override { Form1 = nullptr; }

    // The text is set on the Qt field itself, not through the TEdit. Reading it back through the
    // TEdit's Text therefore also checks that the two agree.
    void Type(TEdit* field, const QString& text) { qobject_cast<QLineEdit*>(WidgetOf(*field))->setText(text); }
    void Click() { PushButtonOf(*form->Button1)->click(); }
    TEdit* FieldAt(int k) const
    {
        // k runs from 1 to 5, matching the slots of Symbols, and is shifted to the array's
        // zero-based index. Any other k would read outside the array.
        return std::array{form->Edit1, form->Edit2, form->Edit3, form->Edit4, form->Edit5}[k - 1];
    }

    std::unique_ptr<TForm1> form;
};

TEST_F(SymbolsWindow, OpensAsDesigned)
{
    QWidget* window = components::qt::WindowOf(*form);
    EXPECT_EQ(window->windowTitle(), "Символы");
    // The outer size holds whatever frame the platform reports; the client area is what it leaves.
    EXPECT_EQ(window->frameGeometry(), QRect(192, 124, 429, 389));
    EXPECT_EQ(window->size(), ClientSizeWithin(*form, QSize(429, 389)));
    EXPECT_EQ(window->palette().color(QPalette::Window), QColor(0, 128, 128));

    // The name is what assistive technology is told, through each widget's interface (the list has its own).
    const struct {
        TControl* control;
        QRect bounds;
        QString name;
    } layout[] = {
        {form->Memo1, {64, 64, 265, 169}, "Список"},      {form->Edit1, {16, 16, 57, 21}, "Символ 1"},
        {form->Button1, {40, 264, 305, 65}, "Заполнить"}, {form->Edit2, {88, 16, 65, 21}, "Символ 2"},
        {form->Edit3, {168, 16, 65, 21}, "Символ 3"},     {form->Edit4, {248, 16, 65, 21}, "Символ 4"},
        {form->Edit5, {328, 16, 65, 21}, "Символ 5"},
    };
    for (const auto& c : layout) {
        EXPECT_EQ(WidgetOf(*c.control)->geometry(), c.bounds) << c.control->Name;
        const QFont font = WidgetOf(*c.control)->font();
        // The button is the one control whose font may differ, and only where the narrow family is
        // installed. Both outcomes are accepted so that the test does not depend on the machine's
        // fonts.
        if (c.control == form->Button1 && QFontDatabase::families().contains("Liberation Sans Narrow")) {
            // The caption's narrow face where the system has it, at the window's size, so that it fits narrow
            // buttons; elsewhere the window's font, as every other control.
            EXPECT_EQ(QFontInfo(font).family(), "Liberation Sans Narrow");
            EXPECT_EQ(font.pixelSize(), window->font().pixelSize());
        } else {
            EXPECT_EQ(font, window->font()) << c.control->Name;
        }
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(WidgetOf(*c.control));
        // The pointer is used on the next line, so a missing interface has to stop the test here.
        ASSERT_NE(accessible, nullptr) << c.control->Name;
        EXPECT_EQ(accessible->text(QAccessible::Name), c.name) << c.control->Name;
    }
    EXPECT_EQ(form->Memo1->Lines->Count(), 0);
    for (int k = 1; k <= 5; ++k)
        EXPECT_EQ(FieldAt(k)->Text.Value(), "");
    EXPECT_EQ(PushButtonOf(*form->Button1)->text(), "Заполнить");
    EXPECT_EQ(QFontMetrics(window->font()).height(), 13);
    EXPECT_EQ(WidgetOf(*form->Memo1)->palette().color(QPalette::Base), QColor(Qt::white));
}

TEST_F(SymbolsWindow, FocusStartsOnTheListAndTabFollowsTheStoredOrder)
{
    // The order is not the one seen on screen: the button comes between the first and second
    // fields. Memo1 is listed again at the end to check that Tab wraps round.
    const std::vector<TControl*> order = {form->Memo1, form->Edit1, form->Button1, form->Edit2,
                                          form->Edit3, form->Edit4, form->Edit5,   form->Memo1};
    for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(QApplication::focusWidget(), WidgetOf(*order[i])) << "step " << i << ": " << order[i]->Name;
        // Tab goes to whichever widget has the focus, as a user's key would, so a wrong step shows
        // up in the next comparison.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(PlainText(*form->Memo1), "");  // Tab never typed into the list
}

TEST_F(SymbolsWindow, SpaceOrEnterPressesTheFocusedButton)
{
    // The focus is set directly so that the key handling is tested apart from the tab order. Five
    // lines and then ten show that each key pressed the button exactly once.
    form->Button1->SetFocus();
    QTest::keyClick(WidgetOf(*form->Button1), Qt::Key_Space);
    EXPECT_EQ(form->Memo1->Lines->Count(), 5);
    QTest::keyClick(WidgetOf(*form->Button1), Qt::Key_Return);
    EXPECT_EQ(form->Memo1->Lines->Count(), 10);
}

TEST_F(SymbolsWindow, AClickListsTheFiveFieldsInOrder)
{
    // Empty fields still give a line each, so a click adds five lines whatever was typed. Leading
    // and trailing spaces and a tab inside the text are kept.
    const struct {
        std::vector<QString> fields;
        std::vector<std::string> lines;
    } cases[] = {
        {{"", "", "", "", ""}, {"", "", "", "", ""}},
        {{"a", "", "c", "", "e"}, {"a", "", "c", "", "e"}},
        {{" padded ", "Ёж", "1", "tab\there", "x"}, {" padded ", "Ёж", "1", "tab\there", "x"}},
    };
    for (const auto& c : cases) {
        // The list is cleared on each pass because a click appends, and the comparison expects
        // this case's five lines alone.
        form->Memo1->Lines->Clear();
        for (int k = 1; k <= 5; ++k)
            Type(FieldAt(k), c.fields[k - 1]);
        Click();
        EXPECT_EQ(Lines(*form->Memo1), c.lines);
        for (int k = 1; k <= 5; ++k) {
            EXPECT_EQ(Symbols[k], c.lines[k - 1]);
            EXPECT_EQ(FieldAt(k)->Text.Value(), c.lines[k - 1]) << "fields stay as typed";
        }
        // The fields fill slots 1 to 5. Slot 0 and slots 6 to 10 must stay as empty as SetUp left
        // them.
        EXPECT_EQ(Symbols[0], "");
        for (int k = 6; k <= 10; ++k)
            EXPECT_EQ(Symbols[k], "");
    }
}

TEST_F(SymbolsWindow, TwoClicksListTwoBatchesBelowWhatWasThere)
{
    // "note" has no line end, so the first batch must begin on a new line and not continue it.
    SetPlainText(*form->Memo1, "note");
    for (int k = 1; k <= 5; ++k)
        Type(FieldAt(k), QString::number(k));
    Click();
    Click();
    EXPECT_EQ(Lines(*form->Memo1),
              (std::vector<std::string>{"note", "1", "2", "3", "4", "5", "1", "2", "3", "4", "5"}));
}

TEST_F(SymbolsWindow, AFieldTakesTextBeyondQtsDefaultLimit)
{
    // A QLineEdit cuts its text at 32767 characters unless its maximum length is raised, and 40000
    // is past that. The letter takes one byte in UTF-8, so the stored line's size equals the
    // character count.
    const QString longText(40000, QChar('q'));
    Type(form->Edit3, longText);
    Click();
    // The third field lands at index 2, after the empty lines of the first two.
    EXPECT_EQ(form->Memo1->Lines->Get(2).size(), 40000u);
}

}  // namespace
