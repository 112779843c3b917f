// The application's default handling of what escapes a handler.

#include "components/qt/qt_access.h"
#include "tests/support/ui.h"
#include "tests/unit/test_form.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QWidget>

#include <new>
#include <stdexcept>

using namespace testing_support;

namespace {

class FailureDisplay : public ::testing::Test {
protected:
    void SetUp() override { form = Shown(std::make_unique<TTestForm>(nullptr, description)); }

    TFormDescription description = TTestForm::Description();
    std::unique_ptr<TTestForm> form;
};

TEST_F(FailureDisplay, ShowsTheMessageInAStopBoxTitledWithTheApplicationAndRunsOn)
{
    const struct {
        std::function<void()> fail;
        const char* text;
    } cases[] = {
        {[] { throw EInOutError(2, "File not found"); }, "File not found."},
        {[] { throw Exception("Done."); }, "Done."},
        {[] { throw std::runtime_error("Hi!"); }, "Hi!"},
        {[] { throw 42; }, "Unknown exception."},
        {[] { throw std::bad_alloc(); }, "Out of memory."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        form->Memo1->Lines->Clear();
        form->onClick = [&](TObject*) {
            form->Memo1->Lines->Add("before");
            c.fail();
            form->Memo1->Lines->Add("after");
        };
        const auto boxes = AnswerErrorBoxes([&] { PushButtonOf(*form->Button1)->click(); });
        EXPECT_EQ(boxes.size(), 1u);
        if (!boxes.empty()) {
            EXPECT_EQ(boxes[0].text.toStdString(), c.text);
            EXPECT_EQ(boxes[0].title.toStdString(), Application->Title);
            EXPECT_TRUE(boxes[0].stopIcon);
            EXPECT_TRUE(boxes[0].okOnly);
            EXPECT_EQ(boxes[0].buttons, 1);
        }
        // The program runs on, with what the handler had appended.
        EXPECT_EQ(Lines(*form->Memo1), std::vector<std::string>{"before"}) << c.text;
        EXPECT_TRUE(components::qt::WindowOf(*form)->isVisible());
    }
}

TEST_F(FailureDisplay, ANextClickRunsAsUsual)
{
    int clicks = 0;
    form->onClick = [&](TObject* sender) {
        EXPECT_EQ(sender, form->Button1);
        if (++clicks == 1)
            throw Exception("first");
        form->Memo1->Lines->Add("second");
    };
    auto boxes = AnswerErrorBoxes([&] {
        form->Button1->Click();
        form->Button1->Click();
    });
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Lines(*form->Memo1), std::vector<std::string>{"second"});
}

}  // namespace
