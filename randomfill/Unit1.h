#pragma once

#include "components/core/classic/forms.h"

#include <array>
#include <cstdint>

class TForm1 : public TForm {
public:  // controls, in creation order
    TMemo* Memo1 = nullptr;
    TButton* Button1 = nullptr;

    void FormCreate(TObject* Sender);
    void Button1Click(TObject* Sender);

    explicit TForm1(TComponent* Owner);

protected:
    TPublished Published() override;
};

extern TForm1* Form1;

// Indices 1 to 10 hold the numbers of the last click; 0 stays unused.
extern std::array<std::int32_t, 11> Numbers;
