#pragma once
// The description values the three main windows share, and their output list.

#include "components/core/classic/forms.h"

#include <string>
#include <vector>

namespace shell {

// What a program's window gives of its own; the rest is common.
struct MainWindowOwn {
    AnsiString Caption{};
    int Width = 0;
    int Height = 0;
    TColor Color = 0;
    std::vector<TControlDescription> Controls{};
};

// The program's window: its own values over the common ones (place, font,
// design metrics, FormCreate as the creation handler).
TFormDescription MainWindow(MainWindowOwn own);

// The output list, as every window describes it: its stored line never shows,
// since FormCreate clears it. A screen reader calls it "Список" (list).
TControlDescription OutputList(int left, int top, int width, int height);

// The fill button, captioned "Заполнить" and bound to Button1Click.
TControlDescription FillButton(int left, int top, int width, int height, int tabOrder);

// Adds one line at the end of the output list.
void AppendLine(TMemo* list, const AnsiString& text);

}  // namespace shell
