#include "letterfill/Unit3.h"

#include "shell/main_window.h"

#include <cstdint>

TForm1* Form1 = nullptr;
std::array<AnsiString, 16> Letters;
TextFile InputFile;
AnsiString LineBuffer;

namespace {

const TFormDescription Form1Description = shell::MainWindow({
    .Caption = "Буквы",
    .Width = 394,
    .Height = 428,
    .Color = clGreen,
    .Controls =
        {
            shell::OutputList(48, 32, 209, 313),
            shell::FillButton(296, 40, 57, 297, 1),
        },
});

// What Letters has room for in one click.
constexpr std::int64_t kLastLetter = 15;

}  // namespace

TForm1::TForm1(TComponent* Owner) : TForm(Owner, Form1Description)
{
}

TPublished TForm1::Published()
{
    return {
        .Fields = {Field("Memo1", Memo1), Field("Button1", Button1)},
        .Methods = {Method("FormCreate", &TForm1::FormCreate), Method("Button1Click", &TForm1::Button1Click)},
    };
}

void TForm1::FormCreate(TObject*)
{
    Memo1->Lines->Clear();
}

// Each file operation raises EInOutError as it fails; the exception leaves the
// handler for the application's default handling, and the file is closed on
// the way out.
void TForm1::Button1Click(TObject*)
{
    TextFileCloser closeOnFailure(InputFile);
    AssignFile(InputFile, "C:\\f1.txt");
    Reset(InputFile);
    std::int64_t k = 1;
    while (!Eof(InputFile)) {
        ReadLn(InputFile, LineBuffer);
        if (k <= kLastLetter) {
            Letters[k] = LineBuffer;
            shell::AppendLine(Memo1, Letters[k]);
        } else {
            shell::AppendLine(Memo1, LineBuffer);  // listed, with no place in Letters
        }
        ++k;
    }
    CloseFile(InputFile);
}
