#include "symbolfill/Unit2.h"

#include "shell/main_window.h"

TForm1* Form1 = nullptr;
std::array<AnsiString, 11> Symbols;

namespace {

// accessibleName: what a screen reader calls the field, after the index of Symbols it fills.
TControlDescription InputField(const char* name, int left, int width, int tabOrder, const char* accessibleName)
{
    return {.ClassName = "TEdit",
            .Name = name,
            .Left = left,
            .Top = 16,
            .Width = width,
            .Height = 33,
            .TabOrder = tabOrder,
            .AccessibleName = accessibleName};
}

const TFormDescription Form1Description = shell::MainWindow({
    .Caption = "Символы",
    .Width = 429,
    .Height = 389,
    .Color = clTeal,
    .Controls =
        {
            shell::OutputList(64, 64, 265, 169),
            InputField("Edit1", 16, 57, 1, "Символ 1"),
            shell::FillButton(40, 264, 305, 65, 2),
            InputField("Edit2", 88, 65, 3, "Символ 2"),
            InputField("Edit3", 168, 65, 4, "Символ 3"),
            InputField("Edit4", 248, 65, 5, "Символ 4"),
            InputField("Edit5", 328, 65, 6, "Символ 5"),
        },
});

}  // namespace

TForm1::TForm1(TComponent* Owner) : TForm(Owner, Form1Description)
{
}

TPublished TForm1::Published()
{
    return {
        .Fields = {Field("Memo1", Memo1), Field("Edit1", Edit1), Field("Button1", Button1), Field("Edit2", Edit2),
                   Field("Edit3", Edit3), Field("Edit4", Edit4), Field("Edit5", Edit5)},
        .Methods = {Method("FormCreate", &TForm1::FormCreate), Method("Button1Click", &TForm1::Button1Click)},
    };
}

void TForm1::FormCreate(TObject*)
{
    Memo1->Lines->Clear();
}

void TForm1::Button1Click(TObject*)
{
    const TEdit* fields[] = {Edit1, Edit2, Edit3, Edit4, Edit5};
    for (int k = 1; k <= 5; ++k)
        Symbols[k] = fields[k - 1]->Text;
    for (int k = 1; k <= 5; ++k)
        shell::AppendLine(Memo1, Symbols[k]);
}
