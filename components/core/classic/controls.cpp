#include "components/core/classic/controls.h"

#include "components/core/classic/application.h"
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

// The list's lines over the box's own text. Every added line ends with a line
// break, so the caret's empty last line is not a line of the list, and the
// next line added goes there.
class TMemoStrings : public TStrings {
public:
    explicit TMemoStrings(components::native::Memo& memo) : memo_(memo) {}

    int Count() const override { return memo_.lineCount() - (memo_.endsWithLineBreak() ? 1 : 0); }

    AnsiString Get(int index) const override
    {
        if (index < 0 || index >= Count())
            throw Exception("List index out of bounds (" + std::to_string(index) + ")");
        return Utf8ToAnsi(memo_.line(index));
    }

    int Add(const AnsiString& s) override
    {
        // The line is given to the box as it stands where it is UTF-8; only
        // another code page's line is decoded into a text of its own.
        std::string decoded;
        const std::string_view line = components::AnsiAsUtf8(s, decoded);
        const bool breakFirst = !memo_.endsWithLineBreak();
        if (line.size() > kJoinedLine) {
            // A long line is not copied to put its breaks beside it.
            if (breakFirst)
                memo_.appendText("\n");
            memo_.appendText(line);
            memo_.appendText("\n");
        } else {
            joined_.clear();
            if (breakFirst)
                joined_ += '\n';
            joined_ += line;
            joined_ += '\n';
            memo_.appendText(joined_);
        }
        return Count() - 1;
    }

    void Clear() override { memo_.clear(); }

private:
    static constexpr std::size_t kJoinedLine = 64 * 1024;

    components::native::Memo& memo_;
    std::string joined_;  // a line and its breaks, kept from line to line
};

}  // namespace

TMemo::TMemo(TComponent* AOwner, std::unique_ptr<components::native::Memo> native)
    : TControl(AOwner), native_(std::move(native)), lines_(std::make_unique<TMemoStrings>(*native_))
{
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
