// A window on the component layer for the Wine suite: its list's Lines read
// back in-process. Button1 lists the lines of C:\f1.txt as letterfill does and,
// while that batch is still pending, writes what Lines holds to
// C:\lines-pending.txt; Button2 writes it again to C:\lines-later.txt. Each
// file is the count, then each line's bytes, each followed by LF.

#include "components/core/classic/text_files.h"
#include "shell/main_window.h"
#include "shell/startup.h"
#include "tests/wine/second_button.h"

#include <fstream>

namespace {

const TFormDescription kDescription = shell::MainWindow({
    .Caption = "Lines",
    .Width = 394,
    .Height = 428,
    .Color = clGreen,
    .Controls = {shell::OutputList(48, 32, 209, 313), shell::FillButton(296, 40, 57, 137, 1),
                 SecondButton(296, 200, 57, 137, 2, "Lines")},
});

class TCheckForm : public TForm {
public:
    TMemo* Memo1 = nullptr;
    TButton* Button1 = nullptr;
    TButton* Button2 = nullptr;

    explicit TCheckForm(TComponent* Owner) : TForm(Owner, kDescription) {}

    void FormCreate(TObject*) { Memo1->Lines->Clear(); }

    void Button1Click(TObject*)
    {
        TextFile file;
        TextFileCloser closeOnFailure(file);
        AssignFile(file, "C:\\f1.txt");
        Reset(file);
        AnsiString line;
        while (!Eof(file)) {
            ReadLn(file, line);
            shell::AppendLine(Memo1, line);
        }
        CloseFile(file);
        Write("C:\\lines-pending.txt");
    }

    void Button2Click(TObject*) { Write("C:\\lines-later.txt"); }

protected:
    TPublished Published() override
    {
        return {
            .Fields = {Field("Memo1", Memo1), Field("Button1", Button1), Field("Button2", Button2)},
            .Methods = {Method("FormCreate", &TCheckForm::FormCreate),
                        Method("Button1Click", &TCheckForm::Button1Click),
                        Method("Button2Click", &TCheckForm::Button2Click)},
        };
    }

private:
    void Write(const char* path) const
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        const int count = Memo1->Lines->Count();
        out << count << '\n';
        for (int i = 0; i < count; ++i)
            out << Memo1->Lines->Get(i) << '\n';
        if (!out.flush())
            throw Exception("Cannot write " + AnsiString(path));
    }
};

TCheckForm* CheckForm = nullptr;

}  // namespace

int main()
{
    return shell::Run(CheckForm, nullptr);
}
