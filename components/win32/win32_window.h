#pragma once
// The main window of the Win32 backend: an overlapped window holding the controls.

#include "components/win32/win32_handles.h"

#include <functional>

namespace components::win32 {

class Win32Window : public native::Window {
public:
    Win32Window();
    ~Win32Window() override;
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    void setCaption(std::string_view utf8) override;
    void setColor(native::Rgb color) override;
    void setFont(const native::FontRequest& font) override;
    void setIcon(const char* const* xpm) override;
    void setOuterBounds(const native::Bounds& bounds) override;
    void setTabOrder(const std::vector<native::Widget*>& chain) override;
    void show() override;
    int pixelsPerInch() const override { return dpi_; }
    void onPixelsPerInchChange(std::function<void(int)> handler) override { dpiChanged_ = std::move(handler); }
    void onOuterSizeAt(std::function<std::optional<native::Size>(int)> handler) override
    {
        outerSizeAt_ = std::move(handler);
    }

    std::unique_ptr<native::Memo> createMemo() override;
    std::unique_ptr<native::Edit> createEdit() override;
    std::unique_ptr<native::Button> createButton() override;

    HWND handle() const { return hwnd_; }

    static void RegisterWindowClass();
    static void UnregisterWindowClass();

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void restoreFocus();
    void loadIcons();

    Font font_;
    Font captionFont_;  // the buttons', where it is not font_
    Brush background_;
    Icon bigIcon_;
    Icon smallIcon_;
    HWND hwnd_ = nullptr;
    int dpi_ = 96;
    bool hasIcon_ = false;
    std::function<void(int)> dpiChanged_;
    std::function<std::optional<native::Size>(int)> outerSizeAt_;
    HWND focus_ = nullptr;  // the control that had the focus when the window was last active
    int nextId_ = 100;      // above IDOK and IDCANCEL, which the dialog keys send
};

}  // namespace components::win32
