// Loading a window from its description: a description that does not fit the
// window's class is an error, a window that fails to load is freed, and a
// description made for another text height is rescaled.

#include "components/qt/qt_access.h"
#include "tests/support/ui.h"
#include "tests/unit/test_form.h"

#include <gtest/gtest.h>

#include <QWidget>

using namespace testing_support;

namespace {

TEST(Loading, AMismatchedDescriptionIsAnError)
{
    TFormDescription description = TTestForm::Description();
    description.Controls[1].ClassName = "TButton";  // Edit1 published as a TEdit
    TTestForm wrongClass(nullptr, description);
    EXPECT_THROW(wrongClass.Load(), Exception);

    description = TTestForm::Description();
    description.Controls[2].OnClick = "Missing";
    TTestForm missingHandler(nullptr, description);
    EXPECT_THROW(missingHandler.Load(), Exception);
}

// A form whose description names a handler it does not publish.
class TBrokenForm : public TTestForm {
public:
    explicit TBrokenForm(TComponent* owner) : TTestForm(owner, description) {}

private:
    static inline const TFormDescription description = [] {
        TFormDescription d = TTestForm::Description();
        d.OnCreate = "Missing";
        return d;
    }();
};

TEST(Loading, AFormThatFailsToLoadIsFreedAndTheErrorGoesOn)
{
    TBrokenForm* form = reinterpret_cast<TBrokenForm*>(1);
    const int owned = Application->ComponentCount();
    EXPECT_THROW(Application->CreateForm(form), Exception);
    EXPECT_EQ(form, nullptr);
    EXPECT_EQ(Application->ComponentCount(), owned);
    EXPECT_EQ(Application->MainForm(), nullptr);
}

TEST(Scaling, AnotherTextHeightRescalesTheLayoutByOneFactor)
{
    // Designed where the font's text height was 10: here it is 13, a factor of 1.3.
    const TFormDescription description = TTestForm::Description(10);
    auto form = Shown(std::make_unique<TTestForm>(nullptr, description));
    ASSERT_DOUBLE_EQ(form->ScaleFactor(), 1.3);
    EXPECT_EQ(form->Memo1->Left(), 13);
    EXPECT_EQ(form->Memo1->Width(), 130);
    EXPECT_EQ(form->Button1->Top(), 78);
    EXPECT_EQ(form->Button1->Height(), 52);
    QWidget* window = components::qt::WindowOf(*form);
    EXPECT_EQ(window->frameGeometry().size(), QSize(390, 260));
    // The field fits its font, whatever the factor.
    EXPECT_EQ(form->Edit1->Height(), 21);
}

TEST(Scaling, OneFactorFollowsTheDensityAndGrowsOnlyForATallerText)
{
    const TFormDescription design = TTestForm::Description();  // 96 ppi, text 13 px high
    struct Case {
        const char* screen;
        int pixelsPerInch;
        int textHeight;
        double scale;
    };
    const Case cases[] = {
        {"the design's screen", 96, 13, 1.0},
        {"a face drawing taller at 96 ppi", 96, 16, 16.0 / 13},
        {"a face drawing shorter at 96 ppi", 96, 11, 1.0},
        {"125 %, the face in proportion", 120, 16, 1.25},
        {"150 %, the bitmap face's 20 px strike", 144, 20, 20.0 / 13},
        {"200 %, the same strike: the face cannot grow", 192, 20, 2.0},
        {"200 %, a face in proportion", 192, 26, 2.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(LayoutScale(design, c.pixelsPerInch, c.textHeight), c.scale) << c.screen;
}

}  // namespace
