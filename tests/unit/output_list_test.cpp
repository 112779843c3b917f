// The output list: how appended lines join what the list holds, and how the box behaves.

#include "components/qt/qt_access.h"
#include "components/qt/qt_list_box.h"
#include "tests/support/ui.h"
#include "tests/unit/test_form.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>

using namespace testing_support;

namespace {

// Appended lines go into the box once the program is back in its event loop.
bool HandedOver(const components::qt::ListBox& box)
{
    return QTest::qWaitFor([&] { return box.text().Pending().empty(); }, 30000);
}

class OutputList : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = Shown(std::make_unique<TTestForm>(nullptr, description));
        memo = form->Memo1;
        box = dynamic_cast<components::qt::ListBox*>(components::qt::WidgetOf(*memo));
    }

    TFormDescription description = TTestForm::Description();
    std::unique_ptr<TTestForm> form;
    TMemo* memo = nullptr;
    components::qt::ListBox* box = nullptr;
};

TEST_F(OutputList, StoredLineIsClearedAtCreation)
{
    EXPECT_EQ(memo->Lines->Count(), 0);
    EXPECT_EQ(PlainText(*memo), "");
}

TEST_F(OutputList, AppendedLinesJoinTheTextAlreadyThere)
{
    const struct {
        const char* before;  // what the user left in the box
        std::vector<std::string> added;
        const char* after;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {"a", "b"}, "a\nb\n", {"a", "b"}},
        {"", {"", "", "", "", ""}, "\n\n\n\n\n", {"", "", "", "", ""}},
        {"typed", {"a"}, "typed\na\n", {"typed", "a"}},
        {"typed\n", {"a"}, "typed\na\n", {"typed", "a"}},
        {"one\ntwo", {"", "x"}, "one\ntwo\n\nx\n", {"one", "two", "", "x"}},
        {"\n", {"a"}, "\na\n", {"", "a"}},
    };
    for (const auto& c : cases) {
        SetPlainText(*memo, QString::fromUtf8(c.before));
        for (const auto& line : c.added)
            memo->Lines->Add(line);
        EXPECT_EQ(PlainText(*memo).toStdString(), c.after) << "after '" << c.before << "'";
        EXPECT_EQ(Lines(*memo), c.lines) << "after '" << c.before << "'";
    }
}

TEST_F(OutputList, CountAndLinesHoldBeforeTheBoxIsRepainted)
{
    // Read back inside the same handler: nothing has returned to the loop yet.
    memo->Lines->Add("first");
    memo->Lines->Add("Буквы");
    EXPECT_EQ(memo->Lines->Count(), 2);
    EXPECT_EQ(memo->Lines->Get(1), "Буквы");
    EXPECT_THROW(memo->Lines->Get(2), Exception);
}

TEST_F(OutputList, NewestLineIsInViewAfterAppending)
{
    for (int i = 0; i < 200; ++i)
        memo->Lines->Add("line " + std::to_string(i));
    ASSERT_TRUE(HandedOver(*box));
    EXPECT_GT(box->verticalScrollBar()->value(), 0);
    const std::u16string_view newest = box->text().Line(199);
    ASSERT_EQ(newest, u"line 199");
    const QRect shown = box->cursorRect(static_cast<std::size_t>(newest.data() - box->text().Text().data()));
    EXPECT_TRUE(box->viewport()->rect().contains(shown)) << shown.y();
    EXPECT_EQ(box->lineOf(box->caret()), 200u);  // the caret's empty last line
}

TEST_F(OutputList, WrapsLongWordsAndShowsNoScrollBars)
{
    memo->Lines->Add(std::string(400, 'w'));
    memo->Lines->Add("short words that go past the width of the list and wrap at spaces");
    ASSERT_TRUE(HandedOver(*box));
    EXPECT_EQ(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(box->horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(box->rowCount(0), 3);
    EXPECT_GT(box->rowCount(1), 1);
}

TEST_F(OutputList, TypingEnterBreaksTheLineAndTabMovesOn)
{
    box->setFocus();
    QTest::keyClicks(box, "ab");
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, "c");
    EXPECT_EQ(PlainText(*memo), "ab\nc");
    QTest::keyClick(box, Qt::Key_Tab);
    EXPECT_EQ(PlainText(*memo), "ab\nc");
    EXPECT_EQ(QApplication::focusWidget(), components::qt::WidgetOf(*form->Edit1));
}

TEST_F(OutputList, HasNoLengthLimit)
{
    const std::string big(200000, 'z');
    memo->Lines->Add(big);
    EXPECT_EQ(memo->Lines->Get(0), big);
}

}  // namespace
