#include "components/core/classic/controls.h"

#include "components/core/classic/application.h"
#include "components/core/system/memory_budget.h"
#include "components/core/text/text_encoding.h"

#include <string>

using components::AnsiToUtf8;
using components::Utf8ToAnsi;

void TControl::SetBounds(int left, int top, int width, int height)
{
    Native().setBounds({left, top, width, height});
}

void TControl::SetAccessibleName(const AnsiString& name)
{
    Native().setAccessibleName(AnsiToUtf8(name));
}

namespace {

// The list's lines over its text. Every added line ends with a line break, so
// the caret's empty last line is not a line of the list, and the next line
// added goes there. What the user edited in the box is taken in before the
// text is read or appended to.
class TMemoStrings : public TStrings {
public:
    explicit TMemoStrings(components::native::Memo& memo)
        : memo_(memo), text_(memo.signs(), memo.listingCost(), components::memory::Available)
    {
        memo_.setText(text_);
    }

    int Count() const override
    {
        memo_.takeEdits();
        return Lines();
    }

    AnsiString Get(int index) const override
    {
        if (index < 0 || index >= Count())
            throw Exception("List index out of bounds (" + std::to_string(index) + ")");
        return Utf8ToAnsi(components::Utf16ToUtf8(text_.Line(static_cast<std::size_t>(index))));
    }

    int Add(const AnsiString& s) override
    {
        memo_.takeEdits();
        joined_.clear();
        // Room for the breaks as well: a long line is not copied again for its last one.
        joined_.reserve(s.size() + 2);
        if (!text_.EndsWithLineBreak())
            joined_ += u'\n';
        components::AppendAnsiAsUtf16(s, joined_);
        joined_ += u'\n';
        text_.Append(joined_);
        if (joined_.capacity() > kKeptCapacity)
            std::u16string().swap(joined_);
        if (!handOverQueued_) {
            memo_.postHandOver([this] { HandOver(); });
            handOverQueued_ = true;
        }
        return Lines() - 1;
    }

    void Clear() override
    {
        memo_.clear();
        text_.Clear();
    }

private:
    static constexpr std::size_t kKeptCapacity = 64 * 1024;  // enough for a line of a file, not for a batch

    int Lines() const { return static_cast<int>(text_.LineCount()) - (text_.EndsWithLineBreak() ? 1 : 0); }

    void HandOver()
    {
        handOverQueued_ = false;
        memo_.takeEdits();
        if (text_.Pending().empty())
            return;
        if (memo_.drawsSigns()) {
            memo_.showPending(text_.Pending());
            return;
        }
        std::u16string shown;
        memo_.showPending(text_.ShownView(text_.BoxLength(), text_.Length(), shown));
    }

    components::native::Memo& memo_;
    components::ListText text_;
    std::u16string joined_;  // a line and its breaks, kept from line to line
    bool handOverQueued_ = false;
};

}  // namespace

TMemo::TMemo(TComponent* AOwner, std::unique_ptr<components::native::Memo> native)
    : TControl(AOwner), native_(std::move(native))
{
    lines_ = std::make_unique<TMemoStrings>(*native_);
    Lines = lines_.get();
}

TMemo::~TMemo() = default;

TEdit::TEdit(TComponent* AOwner, std::unique_ptr<components::native::Edit> native)
    : TControl(AOwner), native_(std::move(native))
{
}

AnsiString TEdit::GetText() const
{
    return Utf8ToAnsi(native_->text());
}

void TEdit::SetText(const AnsiString& value)
{
    native_->setText(AnsiToUtf8(value));
}

TButton::TButton(TComponent* AOwner, std::unique_ptr<components::native::Button> native)
    : TControl(AOwner), native_(std::move(native))
{
    native_->onClick([this] { Click(); });
}

void TButton::SetCaption(const AnsiString& value)
{
    caption_ = value;
    native_->setCaption(AnsiToUtf8(value));
}

void TButton::Click()
{
    Application->Dispatch(this, [this] {
        if (OnClick)
            OnClick(this);
    });
}
