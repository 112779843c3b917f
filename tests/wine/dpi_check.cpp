// A window on the component layer for the Wine suite: symbolfill's design, and
// a change of density sent from inside, as Windows sends it when a window moves
// to another screen (Wine neither sends one nor carries the rectangle across
// processes). Button1 appends two lines. Button2 sends WM_DPICHANGED: to 192 ppi
// with the window twice the design's size, 8 px right and 6 px down, or back to
// 96 ppi at the design's size and place. Each button then writes C:\dpi-report.json:
// the layer's density and factor, the font the controls draw with and the window's
// icons (symbolfill's), which no other process can read.

#include "components/win32/win32_window.h"
#include "shell/main_window.h"
#include "shell/startup.h"
#include "symbolfill/symbolfill.xpm"
#include "tests/wine/second_button.h"

#include <windows.h>

#include <cmath>
#include <fstream>
#include <string>
#include <string_view>

namespace {

TControlDescription InputField(const char* name, int left, int tabOrder)
{
    return {
        .ClassName = "TEdit", .Name = name, .Left = left, .Top = 16, .Width = 65, .Height = 33, .TabOrder = tabOrder};
}

const TFormDescription kDescription = shell::MainWindow({
    .Caption = "DPI",
    .Width = 429,
    .Height = 389,
    .Color = clTeal,
    .Controls = {shell::OutputList(64, 64, 265, 169), InputField("Edit1", 16, 1),
                 shell::FillButton(40, 264, 145, 65, 2), InputField("Edit2", 88, 3),
                 SecondButton(200, 264, 145, 65, 4, "DPI")},
});

std::string Json(int value)
{
    return std::to_string(value);
}

int IconWidth(HWND hwnd, WPARAM which)
{
    const auto icon = reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, which, 0));
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info))
        return 0;
    BITMAP bitmap{};
    GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return bitmap.bmWidth;
}

class TCheckForm : public TForm {
public:
    TMemo* Memo1 = nullptr;
    TEdit* Edit1 = nullptr;
    TButton* Button1 = nullptr;
    TEdit* Edit2 = nullptr;
    TButton* Button2 = nullptr;

    explicit TCheckForm(TComponent* Owner) : TForm(Owner, kDescription) {}

    void FormCreate(TObject*) { Memo1->Lines->Clear(); }

    void Button1Click(TObject*)
    {
        shell::AppendLine(Memo1, "first");
        shell::AppendLine(Memo1, "second");
        Report();
    }

    void Button2Click(TObject*)
    {
        const HWND hwnd = Handle();
        RECT r{};
        GetWindowRect(hwnd, &r);
        const bool up = PixelsPerInch() == 96;
        const int dpi = up ? 192 : 96;
        const int shift = up ? 1 : -1;
        // As Windows builds the suggestion: the window's answer, else its size by the density.
        SIZE size{(r.right - r.left) * dpi / PixelsPerInch(), (r.bottom - r.top) * dpi / PixelsPerInch()};
        SendMessageW(hwnd, WM_GETDPISCALEDSIZE, dpi, reinterpret_cast<LPARAM>(&size));
        RECT suggested{r.left + 8 * shift, r.top + 6 * shift, 0, 0};
        suggested.right = suggested.left + size.cx;
        suggested.bottom = suggested.top + size.cy;
        SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
        Report();
    }

protected:
    TPublished Published() override
    {
        return {
            .Fields = {Field("Memo1", Memo1), Field("Edit1", Edit1), Field("Button1", Button1), Field("Edit2", Edit2),
                       Field("Button2", Button2)},
            .Methods = {Method("FormCreate", &TCheckForm::FormCreate),
                        Method("Button1Click", &TCheckForm::Button1Click),
                        Method("Button2Click", &TCheckForm::Button2Click)},
        };
    }

private:
    HWND Handle() const { return dynamic_cast<components::win32::Win32Window&>(NativeWindow()).handle(); }

    void Report() const
    {
        const HWND hwnd = Handle();
        std::string fonts;
        for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            const auto font = reinterpret_cast<HFONT>(SendMessageW(child, WM_GETFONT, 0, 0));
            LOGFONTW logical{};
            GetObjectW(font, sizeof logical, &logical);
            const HDC dc = GetDC(child);
            const HGDIOBJ old = SelectObject(dc, font);
            TEXTMETRICW metrics{};
            GetTextMetricsW(dc, &metrics);
            SelectObject(dc, old);
            ReleaseDC(child, dc);
            wchar_t className[8] = {};
            GetClassNameW(child, className, 8);
            const bool button = std::wstring_view(className) == L"Button";
            fonts += (fonts.empty() ? "[" : ",[") + Json(logical.lfHeight) + "," + Json(metrics.tmHeight) + "," +
                (button ? "true" : "false") + "]";
        }
        // At 144 ppi the design's font draws taller than the density alone scales
        // its text: the window's answer for that density, and the text height.
        SIZE at144{};
        const bool answered = SendMessageW(hwnd, WM_GETDPISCALEDSIZE, 144, reinterpret_cast<LPARAM>(&at144));
        const int textHeight144 =
            components::native::backend()
                .measureFont({kDescription.Font.Name, static_cast<int>(std::lround(-kDescription.Font.Height * 1.5))})
                .textHeight;
        // Written whole, then put in place: the reader never sees half a report.
        {
            std::ofstream out("C:\\dpi-report.tmp", std::ios::binary | std::ios::trunc);
            out << "{\"dpi\":" << PixelsPerInch() << ",\"scale\":" << ScaleFactor() << ",\"fonts\":[" << fonts
                << "],\"icons\":[" << IconWidth(hwnd, ICON_BIG) << "," << IconWidth(hwnd, ICON_SMALL)
                << "],\"at144\":{\"answered\":" << (answered ? "true" : "false") << ",\"size\":[" << at144.cx << ","
                << at144.cy << "],\"textHeight\":" << textHeight144 << "}}\n";
            if (!out.flush())
                throw Exception("Cannot write the report");
        }
        if (!MoveFileExW(L"C:\\dpi-report.tmp", L"C:\\dpi-report.json", MOVEFILE_REPLACE_EXISTING))
            throw Exception("Cannot put the report in place");
    }
};

TCheckForm* CheckForm = nullptr;

}  // namespace

int main()
{
    return shell::Run(CheckForm, symbolfill_xpm);
}
