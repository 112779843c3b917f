#pragma once

#include "components/core/classic/forms.h"

#include <array>

class TForm1 : public TForm {
public:  // controls, in creation order
    TMemo* Memo1 = nullptr;
    TEdit* Edit1 = nullptr;
    TButton* Button1 = nullptr;
    TEdit* Edit2 = nullptr;
    TEdit* Edit3 = nullptr;
    TEdit* Edit4 = nullptr;
    TEdit* Edit5 = nullptr;

    void FormCreate(TObject* Sender);
    void Button1Click(TObject* Sender);

    explicit TForm1(TComponent* Owner);

protected:
    TPublished Published() override;
};

extern TForm1* Form1;

// Indices 1 to 5 hold the fields' texts of the last click; 0 and 6 to 10 stay unused.
extern std::array<AnsiString, 11> Symbols;
