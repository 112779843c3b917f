#include "shell/main_window.h"

namespace shell {

TFormDescription MainWindow(MainWindowOwn own)
{
    return {
        .Caption = std::move(own.Caption),
        .Left = 192,
        .Top = 124,
        .Width = own.Width,
        .Height = own.Height,
        .Color = own.Color,
        .Font = {.Name = "MS Sans Serif", .Height = -11, .Color = clWindowText},
        .PixelsPerInch = 96,
        .TextHeight = 13,
        .OnCreate = "FormCreate",
        .Controls = std::move(own.Controls),
    };
}

TControlDescription OutputList(int left, int top, int width, int height)
{
    return {.ClassName = "TMemo",
            .Name = "Memo1",
            .Left = left,
            .Top = top,
            .Width = width,
            .Height = height,
            .TabOrder = 0,
            .Lines = {"Memo1"},
            .AccessibleName = "Список"};
}

TControlDescription FillButton(int left, int top, int width, int height, int tabOrder)
{
    return {.ClassName = "TButton",
            .Name = "Button1",
            .Left = left,
            .Top = top,
            .Width = width,
            .Height = height,
            .TabOrder = tabOrder,
            .Caption = "Заполнить",
            .OnClick = "Button1Click"};
}

void AppendLine(TMemo* list, const AnsiString& text)
{
    list->Lines->Add(text);
}

}  // namespace shell
