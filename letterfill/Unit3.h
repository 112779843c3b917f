#pragma once

#include "components/core/classic/forms.h"
#include "components/core/classic/text_files.h"

#include <array>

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

// Indices 1 to 15 hold the first 15 lines of the last click that reached them;
// 0 stays unused. The bytes are kept as the file has them.
extern std::array<AnsiString, 16> Letters;
// The file variable bound to "C:\f1.txt", and the buffer each line is read
// into; the buffer keeps the last line read.
extern TextFile InputFile;
extern AnsiString LineBuffer;
