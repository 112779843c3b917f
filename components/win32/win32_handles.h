#pragma once
// Owners of the system's handles, and what the backend's parts share.

#include "components/core/native.h"

#include <windows.h>

#include <memory>
#include <type_traits>

namespace components::win32 {

struct GdiObjectDeleter {
    void operator()(void* object) const { DeleteObject(static_cast<HGDIOBJ>(object)); }
};
struct IconDeleter {
    void operator()(HICON icon) const { DestroyIcon(icon); }
};

using Font = std::unique_ptr<std::remove_pointer_t<HFONT>, GdiObjectDeleter>;
using Brush = std::unique_ptr<std::remove_pointer_t<HBRUSH>, GdiObjectDeleter>;
using Icon = std::unique_ptr<std::remove_pointer_t<HICON>, IconDeleter>;

// The screen's device context for as long as the object lives.
class ScreenDC {
public:
    ScreenDC() : dc_(GetDC(nullptr)) {}
    ~ScreenDC() { ReleaseDC(nullptr, dc_); }
    ScreenDC(const ScreenDC&) = delete;
    ScreenDC& operator=(const ScreenDC&) = delete;
    operator HDC() const { return dc_; }

private:
    HDC dc_;
};

// Selects an object into a device context and puts the old one back.
class Selection {
public:
    Selection(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
    ~Selection() { SelectObject(dc_, old_); }
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_;
};

// The font of a request: its face at its character height (a negative height
// asks for the character height, not the cell's).
Font CreateFormFont(const native::FontRequest& request);
// The buttons' face at the request's size, where the program's folder has it;
// else none. The classic face's Cyrillic under Wine is none (a prefix without
// Wine's fonts) or a pixel a letter wider than the design's, too wide for
// "Заполнить" in a 57 px button.
Font CreateCaptionFont(const native::FontRequest& request);

// Raises the layer's exception for a failed system call, with the system's code.
[[noreturn]] void RaiseLastError(const char* what);

// The module the program runs from: its window class and its resources.
HINSTANCE Instance();

// A control's part of the backend: its window, and what it does with the
// notifications its parent window passes on.
class Control {
public:
    virtual ~Control() = default;
    virtual HWND handle() const = 0;
    // The hidden label that names the control, kept just before it; or null.
    virtual HWND label() const { return nullptr; }
    virtual void notify(WORD code) = 0;
    // Whether Enter with the focus on it means a click.
    virtual bool isButton() const { return false; }

    // The control behind a window of this backend, or null.
    static Control* Of(HWND hwnd);
};

// The main windows alive, for the message loop.
void FormCreated(HWND hwnd);
void FormDestroyed(HWND hwnd);

}  // namespace components::win32
