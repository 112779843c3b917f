/*
 * Gives the unit tests a small real form built from a description in code. Description() lays out
 * the controls and names their handlers as strings, and Published() ties those strings to the
 * members, so a name has to be spelled alike in both. The form's creation handler empties the
 * list, and a click on the button is passed on to whatever function the test has stored.
 */
#pragma once
// A form of the tests' own: a list, a field and a button whose handler the test sets.

#include "components/core/classic/forms.h"

#include <functional>

class TTestForm : public TForm {
public:
    TMemo* Memo1 = nullptr;
    TEdit* Edit1 = nullptr;
    TButton* Button1 = nullptr;

    // Memo1 must already point to its control when this runs, so the published fields have to be
    // filled before the creation event.
    void FormCreate(TObject*) { Memo1->Lines->Clear(); }
    void Button1Click(TObject* sender)
    {
        // Calling an empty std::function throws std::bad_function_call, so a click before a test
        // has set a handler does nothing.
        if (onClick)
            onClick(sender);
    }

    std::function<void(TObject*)> onClick;

    // The text height is a parameter so that a test can describe a form designed for another font
    // size.
    static TFormDescription Description(int textHeight = 13)
    {
        return {.Caption = "Test",
                .Left = 10,
                .Top = 20,
                .Width = 300,
                .Height = 200,
                .Color = clGreen,
                .Font = {.Name = "MS Sans Serif", .Height = -11},
                .TextHeight = textHeight,
                .OnCreate = "FormCreate",
                .Controls = {{.ClassName = "TMemo",
                              .Name = "Memo1",
                              .Left = 10,
                              .Top = 10,
                              .Width = 100,
                              .Height = 100,
                              .TabOrder = 0,
                              .Lines = {"Memo1"}},
                             {.ClassName = "TEdit",
                              .Name = "Edit1",
                              .Left = 120,
                              .Top = 10,
                              .Width = 50,
                              .Height = 33,
                              .TabOrder = 1},
                             {.ClassName = "TButton",
                              .Name = "Button1",
                              .Left = 120,
                              .Top = 60,
                              .Width = 80,
                              .Height = 40,
                              .TabOrder = 2,
                              .Caption = "Go",
                              .OnClick = "Button1Click"}}};
    }

    TTestForm(TComponent* owner, const TFormDescription& description) : TForm(owner, description) {}

protected:
    TPublished Published() override
    {
        return {.Fields = {Field("Memo1", Memo1), Field("Edit1", Edit1), Field("Button1", Button1)},
                .Methods = {Method("FormCreate", &TTestForm::FormCreate),
                            Method("Button1Click", &TTestForm::Button1Click)}};
    }
};
