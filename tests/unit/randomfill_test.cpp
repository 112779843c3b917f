// The random-numbers window as it opens, and its fill command.

#include "components/core/classic/random.h"
#include "components/qt/qt_access.h"
#include "randomfill/Unit1.h"
#include "tests/support/ui.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

using namespace testing_support;
using components::qt::WidgetOf;

namespace {

using Clock = std::chrono::steady_clock;

class RandomNumbersWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Numbers outlives each test, so it is emptied before the form opens. The clock reads the
        // member through this, so a test that changes reading changes the seed of the next click
        // without setting the clock again.
        Numbers = {};
        SetRandomizeClock([this] { return Clock::time_point(Clock::duration(reading)); });
        form = Shown(std::make_unique<TForm1>(nullptr));
    }
    void TearDown() override
    {
        // The clock holds a pointer to this fixture, which is destroyed after TearDown. It must be
        // taken out here, before anything else can seed from it.
        SetRandomizeClock({});
        Form1 = nullptr;
    }

    void Click() { PushButtonOf(*form->Button1)->click(); }

    // A batch fills the slots from 1 on, and slot 0 is left out of the comparison.
    std::vector<std::int32_t> NumbersDrawn() const { return {Numbers.begin() + 1, Numbers.end()}; }

    // The ten lines of the batch that starts at line `first`.
    std::vector<std::string> Batch(int first) const
    {
        const std::vector<std::string> lines = Lines(*form->Memo1);
        // The memo must hold at least first + 10 lines, since the iterators are not checked.
        // Callers assert the count beforehand.
        return {lines.begin() + first, lines.begin() + first + 10};
    }

    std::int64_t reading = 1;
    std::unique_ptr<TForm1> form;
};

TEST_F(RandomNumbersWindow, OpensAsDesigned)
{
    QWidget* window = components::qt::WindowOf(*form);
    EXPECT_EQ(window->windowTitle(), "Случайные числа");
    // The designed size of 394 by 443 is the outer one, frame included. The client area is derived
    // from it, because the frame's thickness depends on the platform.
    EXPECT_EQ(window->frameGeometry(), QRect(192, 124, 394, 443));
    EXPECT_EQ(window->size(), ClientSizeWithin(*form, QSize(394, 443)));
    EXPECT_EQ(window->palette().color(QPalette::Window), QColor(192, 220, 192));

    EXPECT_EQ(WidgetOf(*form->Memo1)->geometry(), QRect(32, 16, 297, 289));
    EXPECT_EQ(WidgetOf(*form->Button1)->geometry(), QRect(8, 320, 345, 73));
    EXPECT_EQ(PushButtonOf(*form->Button1)->text(), "Заполнить");
    EXPECT_EQ(form->Memo1->Lines->Count(), 0);
}

TEST_F(RandomNumbersWindow, FocusStartsOnTheListAndTabMovesToTheButton)
{
    EXPECT_EQ(QApplication::focusWidget(), WidgetOf(*form->Memo1));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), WidgetOf(*form->Button1));
    // Space presses the focused button, so the ten new lines show that the fill command can be
    // reached by keyboard alone. The next Tab wraps round to the list.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(form->Memo1->Lines->Count(), 10);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), WidgetOf(*form->Memo1));
}

TEST_F(RandomNumbersWindow, AClickSeedsFromTheClockAndListsTenDrawsInOrder)
{
    // The draws of the Mersenne twister seeded with the reading's halves, {987654321, 0},
    // through the standard library's uniform distribution over 0 to 99 (libstdc++'s).
    reading = 987654321;
    // This seeding and draw move the generator away from its starting state. The expected numbers
    // can then come out only if the click itself seeds again.
    Randomize();
    Random(100);  // what was drawn before the click: the click seeds anew
    SetPlainText(*form->Memo1, "typed by the user");
    Click();
    EXPECT_EQ(NumbersDrawn(), (std::vector<std::int32_t>{2, 50, 78, 37, 30, 73, 2, 83, 48, 6}));
    EXPECT_EQ(Numbers[0], 0);
    // The typed text has no line end, yet the first number goes on a line of its own below it.
    EXPECT_EQ(Lines(*form->Memo1),
              (std::vector<std::string>{"typed by the user", "2", "50", "78", "37", "30", "73", "2", "83", "48", "6"}));
}

TEST_F(RandomNumbersWindow, EveryClickSeedsAnew)
{
    const std::vector<std::string> fromOne = {"66", "66", "39", "59", "61", "58", "17", "56", "58", "47"};
    const std::vector<std::string> fromTwo = {"48", "30", "20", "39", "20", "55", "15", "25", "68", "86"};
    Click();
    const std::vector<std::int32_t> first = NumbersDrawn();
    Click();  // the same reading again: the same batch
    EXPECT_EQ(NumbersDrawn(), first);
    reading = 2;
    Click();
    EXPECT_NE(NumbersDrawn(), first);

    ASSERT_EQ(form->Memo1->Lines->Count(), 30);
    EXPECT_EQ(Batch(0), Batch(10));
    EXPECT_NE(Batch(10), Batch(20));
    EXPECT_EQ(Batch(0), fromOne);
    EXPECT_EQ(Batch(20), fromTwo);
}

TEST_F(RandomNumbersWindow, LinesAreWholeNumbersFromZeroTo99)
{
    std::set<std::string> seen;
    // The loop variable is the fixture's own member, so each pass gives the clock a new reading.
    // 200 clicks make 2000 draws, the same on every run because the readings are fixed.
    for (reading = 1; reading <= 200; ++reading) {
        // Without clearing, lines[k - 1] would be a number from the first click, not from this
        // one.
        form->Memo1->Lines->Clear();
        Click();
        const std::vector<std::string> lines = Lines(*form->Memo1);
        ASSERT_EQ(lines.size(), 10u) << "click " << reading;
        for (int k = 1; k <= 10; ++k) {
            // A plain decimal: no sign, padding or leading zero.
            ASSERT_TRUE(Numbers[k] >= 0 && Numbers[k] <= 99) << Numbers[k];
            EXPECT_EQ(lines[k - 1], std::to_string(Numbers[k]));
            seen.insert(lines[k - 1]);
        }
    }
    EXPECT_EQ(seen.size(), 100u);  // "0" and "99" among them
}

}  // namespace
