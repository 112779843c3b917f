// The letters window as it opens, and its fill command over real files in a
// home folder of the test's own ("C:\f1.txt" is $HOME/f1.txt).

#include "components/core/text/text_encoding.h"
#include "components/qt/qt_access.h"
#include "letterfill/Unit3.h"
#include "tests/support/ui.h"
#include "tests/unit/temp_home.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

using namespace testing_support;
using components::qt::WidgetOf;

namespace {

using Texts = std::vector<std::string>;

std::string Joined(const Texts& lines, const char* end)
{
    std::string text;
    for (const auto& line : lines)
        text += line + end;
    return text;
}

Texts Numbered(int count, int width = 0)
{
    Texts lines;
    for (int i = 1; i <= count; ++i) {
        std::string line = "строка " + std::to_string(i);
        if (static_cast<int>(line.size()) < width)
            line += std::string(static_cast<size_t>(width) - line.size(), '.');
        lines.push_back(line);
    }
    return lines;
}

// The list's lines over another: runs `hook` once after the n-th line added.
class HookedLines : public TStrings {
public:
    HookedLines(TStrings& inner, int after, std::function<void()> hook)
        : inner_(inner), after_(after), hook_(std::move(hook))
    {
    }
    int Count() const override { return inner_.Count(); }
    AnsiString Get(int index) const override { return inner_.Get(index); }
    int Add(const AnsiString& s) override
    {
        const int index = inner_.Add(s);
        if (++added_ == after_)
            hook_();
        return index;
    }
    void Clear() override { inner_.Clear(); }

private:
    TStrings& inner_;
    int after_;
    int added_ = 0;
    std::function<void()> hook_;
};

class LettersWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        Letters = {};
        LineBuffer.clear();
        form = Shown(std::make_unique<TForm1>(nullptr));
        Form1 = form.get();
    }
    void TearDown() override { Form1 = nullptr; }

    void Click() { PushButtonOf(*form->Button1)->click(); }
    std::vector<ErrorBox> ClickAnsweringBoxes()
    {
        return AnswerErrorBoxes([&] { Click(); });
    }
    Texts Listed() const { return Lines(*form->Memo1); }
    Texts StoredLetters() const { return Texts(Letters.begin(), Letters.end()); }

    // Letters as a click of these lines leaves them from empty: the first 15 at 1 to 15.
    static Texts LettersOf(const Texts& lines)
    {
        Texts letters(16);
        for (size_t k = 1; k <= 15 && k <= lines.size(); ++k)
            letters[k] = lines[k - 1];
        return letters;
    }

    TempHome home;
    std::unique_ptr<TForm1> form;
};

TEST_F(LettersWindow, OpensAsDesigned)
{
    QWidget* window = components::qt::WindowOf(*form);
    EXPECT_EQ(window->windowTitle(), "Буквы");
    EXPECT_EQ(window->frameGeometry(), QRect(192, 124, 394, 428));
    EXPECT_EQ(window->size(), ClientSizeWithin(*form, QSize(394, 428)));
    EXPECT_EQ(window->palette().color(QPalette::Window), QColor(0, 128, 0));
    EXPECT_EQ(WidgetOf(*form->Memo1)->geometry(), QRect(48, 32, 209, 313));
    EXPECT_EQ(WidgetOf(*form->Button1)->geometry(), QRect(296, 40, 57, 297));
    EXPECT_EQ(form->Memo1->TabOrder, 0);
    EXPECT_EQ(form->Button1->TabOrder, 1);
    EXPECT_EQ(form->ComponentCount(), 2);
    EXPECT_EQ(form->Components(0), form->Memo1) << "created in the stored order";
    EXPECT_EQ(PushButtonOf(*form->Button1)->text(), "Заполнить");
    EXPECT_EQ(form->Memo1->Lines->Count(), 0) << "the stored \"Memo1\" never shows";
    EXPECT_EQ(StoredLetters(), Texts(16));
}

TEST_F(LettersWindow, FocusStartsOnTheListAndTabGoesToTheButtonAndBack)
{
    EXPECT_EQ(QApplication::focusWidget(), WidgetOf(*form->Memo1));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), WidgetOf(*form->Button1));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), WidgetOf(*form->Memo1));
}

TEST_F(LettersWindow, AClickListsTheFilesLinesAndStoresTheFirst15)
{
    const std::string megabyte(1 << 20, 'm');
    const Texts twenty = Numbered(20);
    const struct {
        const char* what;
        std::string bytes;
        Texts lines;  // as the file has them: Letters keeps these bytes
        Texts shown;  // as the list shows them (UTF-8); empty: the same as lines
    } cases[] = {
        {"three lines with CR LF, no empty fourth", "one\r\ntwo\r\nthree\r\n", {"one", "two", "three"}, {}},
        {"LF endings", "one\ntwo\nthree\n", {"one", "two", "three"}, {}},
        {"no line end after the third", "one\r\ntwo\r\nthree", {"one", "two", "three"}, {}},
        {"a blank middle line", "one\r\n\r\nthree\r\n", {"one", "", "three"}, {}},
        {"a lone CR is dropped", "a\rb\r\nc\n", {"ab", "c"}, {}},
        {"Ctrl+Z at the start of the third of five",
         "1\r\n2\r\n\x1A"
         "3\r\n4\r\n5\r\n",
         {"1", "2"},
         {}},
        {"Ctrl+Z inside a line",
         "1\r\n2a\x1A"
         "b\r\n3\r\n",
         {"1", "2a"},
         {}},
        {"an empty file", "", {}, {}},
        {"twenty lines: all listed, 15 stored", Joined(twenty, "\r\n"), twenty, {}},
        {"a line of 1 MiB", megabyte + "\r\n", {megabyte}, {}},
        {"UTF-8 shows as UTF-8", "Ёжик\r\n", {"Ёжик"}, {}},
        {"Windows-1251 shows decoded",
         "\xC1\xF3\xEA\xE2\xFB\r\n\xB8\xE6\r\n",
         {"\xC1\xF3\xEA\xE2\xFB", "\xB8\xE6"},
         {"Буквы", "ёж"}},
    };
    for (const auto& c : cases) {
        form->Memo1->Lines->Clear();
        Letters = {};
        LineBuffer = "before";
        home.Write("f1.txt", c.bytes);
        const auto boxes = ClickAnsweringBoxes();
        EXPECT_TRUE(boxes.empty()) << c.what;
        EXPECT_EQ(Listed(), c.shown.empty() ? c.lines : c.shown) << c.what;
        EXPECT_EQ(StoredLetters(), LettersOf(c.lines)) << c.what;
        EXPECT_EQ(LineBuffer, c.lines.empty() ? "before" : c.lines.back()) << c.what << ": the last line read";
    }
}

TEST_F(LettersWindow, EachClickReadsTheFileAnewAndAppendsBelow)
{
    SetPlainText(*form->Memo1, "typed by the user");
    home.Write("f1.txt", "a\r\nb\r\n");
    Click();
    Click();
    EXPECT_EQ(Listed(), (Texts{"typed by the user", "a", "b", "a", "b"}));
    home.Write("f1.txt", "changed\r\n");
    Click();
    EXPECT_EQ(Listed(), (Texts{"typed by the user", "a", "b", "a", "b", "changed"}));
    Texts letters(16);
    letters[1] = "changed";
    letters[2] = "b";  // from the click before, not overwritten
    EXPECT_EQ(StoredLetters(), letters);
}

TEST_F(LettersWindow, AFailureShowsTheErrorBoxAndAppendsNothing)
{
    const struct {
        const char* what;
        std::function<void()> arrange;
        const char* message;
    } cases[] = {
        {"a missing file", [] {}, "File not found."},
        {"a missing home folder", [&] { setenv("HOME", (home / "missing").c_str(), 1); }, "Invalid filename."},
        {"a folder in the file's place", [&] { std::filesystem::create_directory(home / "f1.txt"); },
         "File access denied."},
        {"a read fault", [&] { std::filesystem::create_symlink("/proc/self/mem", home / "f1.txt"); }, "I/O error 30."},
    };
    for (const auto& c : cases) {
        std::error_code ignored;
        std::filesystem::remove(home / "f1.txt", ignored);
        setenv("HOME", home.path().c_str(), 1);
        c.arrange();
        form->Memo1->Lines->Clear();
        Letters[1] = "earlier";
        const int open = OpenDescriptors();
        const auto boxes = ClickAnsweringBoxes();
        EXPECT_EQ(boxes.size(), 1u) << c.what;
        if (!boxes.empty()) {
            EXPECT_EQ(boxes[0].text.toStdString(), c.message) << c.what;
            EXPECT_EQ(boxes[0].title.toStdString(), Application->Title) << c.what;
            EXPECT_TRUE(boxes[0].stopIcon) << c.what;
            EXPECT_TRUE(boxes[0].okOnly) << c.what;
        }
        EXPECT_EQ(Listed(), Texts{}) << c.what;
        EXPECT_EQ(Letters[1], "earlier") << c.what;
        EXPECT_EQ(OpenDescriptors(), open) << c.what << ": the file is closed on the failure path";
        EXPECT_FALSE(InputFile.IsOpen());
        EXPECT_TRUE(components::qt::WindowOf(*form)->isVisible());
    }
    // And the program runs on: the next click lists the file once it is there.
    setenv("HOME", home.path().c_str(), 1);
    std::filesystem::remove(home / "f1.txt");
    home.Write("f1.txt", "back\r\n");
    EXPECT_TRUE(ClickAnsweringBoxes().empty());
    EXPECT_EQ(Listed(), Texts{"back"});
}

TEST_F(LettersWindow, AFailureAfterSomeLinesKeepsThemInTheListAndInLetters)
{
    // Longer than one read; after the second line is listed, the file's reads
    // start to fail as a device's would.
    const Texts lines = Numbered(20000, 60);
    home.Write("f1.txt", Joined(lines, "\r\n"));
    HookedLines hooked(*form->Memo1->Lines, 2, [&] { ASSERT_TRUE(BreakReadsOf(home / "f1.txt")); });
    TStrings* own = std::exchange(form->Memo1->Lines, &hooked);
    const int open = OpenDescriptors();
    const auto boxes = ClickAnsweringBoxes();
    form->Memo1->Lines = own;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.toStdString(), "I/O error 30.");
    const Texts listed = Listed();
    ASSERT_GT(listed.size(), 15u) << "what the first read brought is listed";
    ASSERT_LT(listed.size(), lines.size());
    EXPECT_EQ(listed, Texts(lines.begin(), lines.begin() + static_cast<long>(listed.size())));
    EXPECT_EQ(StoredLetters(), LettersOf(lines));
    EXPECT_EQ(LineBuffer, listed.back());
    EXPECT_EQ(OpenDescriptors(), open) << "closed on the failure path";
    EXPECT_FALSE(InputFile.IsOpen());
}

TEST_F(LettersWindow, ManyClicksFailingAndSucceedingLeakNoDescriptor)
{
    home.Write("good.txt", "x\r\ny\r\n");
    std::filesystem::create_directory(home / "folder");
    const int before = OpenDescriptors();
    int boxes = 0;
    int leftOpen = 0;  // clicks after which the file was still open
    for (int i = 0; i < 300; ++i) {
        std::error_code ignored;
        std::filesystem::remove(home / "f1.txt", ignored);
        switch (i % 4) {
        case 0:
            break;  // missing
        case 1:
            std::filesystem::copy_file(home / "good.txt", home / "f1.txt");
            break;
        case 2:
            std::filesystem::create_directory_symlink(home / "folder", home / "f1.txt");
            break;
        case 3:
            std::filesystem::create_symlink("/proc/self/mem", home / "f1.txt");
            break;
        }
        boxes += static_cast<int>(ClickAnsweringBoxes().size());
        leftOpen += InputFile.IsOpen() ? 1 : 0;
    }
    EXPECT_EQ(leftOpen, 0);
    EXPECT_EQ(boxes, 225);
    EXPECT_EQ(form->Memo1->Lines->Count(), 150);
    EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
