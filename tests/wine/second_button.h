#pragma once
// What the suite's windows on the layer add to the design: a second button,
// Button2, bound to Button2Click.

#include "shell/main_window.h"

inline TControlDescription SecondButton(int left, int top, int width, int height, int tabOrder, const char* caption)
{
    TControlDescription button = shell::FillButton(left, top, width, height, tabOrder);
    button.Name = "Button2";
    button.Caption = caption;
    button.OnClick = "Button2Click";
    return button;
}
