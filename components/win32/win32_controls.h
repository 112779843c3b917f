#pragma once
// The controls of the Win32 backend: the system's EDIT and BUTTON windows.

#include "components/win32/win32_handles.h"

namespace components::win32 {

std::unique_ptr<native::Memo> CreateMemo(HWND parent, HFONT font, int id);
std::unique_ptr<native::Edit> CreateEdit(HWND parent, HFONT font, int id);
std::unique_ptr<native::Button> CreateButton(HWND parent, HFONT font, int id);

}  // namespace components::win32
