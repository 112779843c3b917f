#pragma once
// Controls: the output list (TMemo), the input field (TEdit) and the push button (TButton).

#include "components/core/classic/classes.h"
#include "components/core/native.h"

#include <memory>

// A text property read and written through its owner's accessors, so that
// `Symbols[1] = Edit1->Text;` reads as it would in the designer's language.
template <class Owner, AnsiString (Owner::*Get)() const, void (Owner::*Set)(const AnsiString&)>
class TTextProperty {
public:
    explicit TTextProperty(Owner* owner) : owner_(owner) {}
    TTextProperty(const TTextProperty&) = delete;
    TTextProperty& operator=(const TTextProperty&) = delete;

    operator AnsiString() const { return (owner_->*Get)(); }
    AnsiString Value() const { return (owner_->*Get)(); }
    TTextProperty& operator=(const AnsiString& value)
    {
        (owner_->*Set)(value);
        return *this;
    }
    friend bool operator==(const TTextProperty& p, const AnsiString& s) { return p.Value() == s; }

private:
    Owner* owner_;
};

class TControl : public TComponent {
public:
    using TComponent::TComponent;

    int Left() const { return Native().bounds().left; }
    int Top() const { return Native().bounds().top; }
    int Width() const { return Native().bounds().width; }
    int Height() const { return Native().bounds().height; }
    void SetBounds(int left, int top, int width, int height);
    void SetFocus() { Native().setFocus(); }
    void SetAccessibleName(const AnsiString& name);

    int TabOrder = 0;

    virtual components::native::Widget& Native() const = 0;
};

// The list's text (ListText) is the memo's: its lines, the batch appended
// since the box last took one, and that batch's hand-over to the box once
// control is back in the event loop, one insert for a click's lines.
class TMemo : public TControl {
public:
    TMemo(TComponent* AOwner, std::unique_ptr<components::native::Memo> native);
    ~TMemo() override;

    TStrings* Lines;

    components::native::Widget& Native() const override { return *native_; }

private:
    // Made after the box and gone after it, as the box shows its text.
    std::unique_ptr<TStrings> lines_;
    std::unique_ptr<components::native::Memo> native_;
};

class TEdit : public TControl {
public:
    TEdit(TComponent* AOwner, std::unique_ptr<components::native::Edit> native);

    AnsiString GetText() const;
    void SetText(const AnsiString& value);
    TTextProperty<TEdit, &TEdit::GetText, &TEdit::SetText> Text{this};

    components::native::Widget& Native() const override { return *native_; }

private:
    std::unique_ptr<components::native::Edit> native_;
};

class TButton : public TControl {
public:
    TButton(TComponent* AOwner, std::unique_ptr<components::native::Button> native);

    AnsiString GetCaption() const { return caption_; }
    void SetCaption(const AnsiString& value);
    TTextProperty<TButton, &TButton::GetCaption, &TButton::SetCaption> Caption{this};

    TNotifyEvent OnClick;
    // What a press of the button does; also the way to press it from code.
    void Click();

    components::native::Widget& Native() const override { return *native_; }

private:
    std::unique_ptr<components::native::Button> native_;
    AnsiString caption_;
};
