#include "randomfill/Unit1.h"

#include "components/core/classic/float_format.h"
#include "components/core/classic/random.h"
#include "shell/main_window.h"

TForm1* Form1 = nullptr;
std::array<std::int32_t, 11> Numbers{};

namespace {

const TFormDescription Form1Description = shell::MainWindow({
    .Caption = "Случайные числа",
    .Width = 394,
    .Height = 443,
    .Color = clMoneyGreen,
    .Controls =
        {
            shell::OutputList(32, 16, 297, 289),
            shell::FillButton(8, 320, 345, 73, 1),
        },
});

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

void TForm1::Button1Click(TObject*)
{
    Randomize();
    for (int k = 1; k <= 10; ++k) {
        const std::int32_t r = Random(100);
        Numbers[k] = r;
        shell::AppendLine(Memo1, FloatToStr(r));
    }
}
