#include "components/win32/win32_window.h"

#include "components/win32/win32_controls.h"
#include "components/win32/win32_dpi.h"
#include "components/win32/win32_text.h"

namespace components::win32 {

namespace {

constexpr const wchar_t* kWindowClass = L"ComponentsForm";
// The name the program's icon resource is compiled under.
constexpr const wchar_t* kIconResource = L"MAINICON";

// The icon resource holds every size the system asks for at the usual densities.
Icon LoadProgramIcon(int sizeMetric, int dpi)
{
    const int size = SystemMetricForDpi(sizeMetric, dpi);
    return Icon(static_cast<HICON>(LoadImageW(Instance(), kIconResource, IMAGE_ICON, size, size, 0)));
}

}  // namespace

void Win32Window::RegisterWindowClass()
{
    WNDCLASSEXW wc{};
    if (GetClassInfoExW(Instance(), kWindowClass, &wc))
        return;
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = Instance();
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kWindowClass;
    if (!RegisterClassExW(&wc))
        RaiseLastError("RegisterClassEx");
}

void Win32Window::UnregisterWindowClass()
{
    UnregisterClassW(kWindowClass, Instance());
}

Win32Window::Win32Window()
{
    RegisterWindowClass();
    CreateWindowExW(0, kWindowClass, L"", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                    CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, Instance(), this);
    if (!hwnd_)
        RaiseLastError("CreateWindowEx");
    dpi_ = WindowDpi(hwnd_);
}

Win32Window::~Win32Window()
{
    if (hwnd_)
        DestroyWindow(hwnd_);
}

void Win32Window::setCaption(std::string_view utf8)
{
    SetWindowTextW(hwnd_, Widen(utf8).c_str());
}

void Win32Window::setColor(native::Rgb color)
{
    Brush brush(CreateSolidBrush(RGB(color.red, color.green, color.blue)));
    if (!brush)
        RaiseLastError("CreateSolidBrush");
    background_ = std::move(brush);
    InvalidateRect(hwnd_, nullptr, TRUE);
}

void Win32Window::setFont(const native::FontRequest& request)
{
    Font font = CreateFormFont(request);
    Font caption = CreateCaptionFont(request);
    for (HWND child = GetWindow(hwnd_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t className[8] = {};
        GetClassNameW(child, className, 8);
        const bool button = caption && std::wstring_view(className) == L"Button";
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(button ? caption.get() : font.get()), TRUE);
    }
    font_ = std::move(font);
    captionFont_ = std::move(caption);
}

// The picture comes from the program's icon resource, made from the same XPM
// when the program is built.
void Win32Window::setIcon(const char* const*)
{
    hasIcon_ = true;
    loadIcons();
}

// The title bar's and the taskbar's sizes at the window's density.
void Win32Window::loadIcons()
{
    if (!hasIcon_)
        return;
    Icon big = LoadProgramIcon(SM_CXICON, dpi_);
    Icon small = LoadProgramIcon(SM_CXSMICON, dpi_);
    if (!big || !small)
        return;
    SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big.get()));
    SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small.get()));
    bigIcon_ = std::move(big);
    smallIcon_ = std::move(small);
}

// The window rectangle is the outer one, frame included: no adjustment.
void Win32Window::setOuterBounds(const native::Bounds& b)
{
    SetWindowPos(hwnd_, nullptr, b.left, b.top, b.width, b.height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The dialog keys go through the controls in their z-order; a control's label
// goes with it, just before it.
void Win32Window::setTabOrder(const std::vector<native::Widget*>& chain)
{
    HWND after = HWND_TOP;
    for (native::Widget* widget : chain) {
        const Control& control = dynamic_cast<Control&>(*widget);
        for (const HWND hwnd : {control.label(), control.handle()}) {
            if (!hwnd)
                continue;
            SetWindowPos(hwnd, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            after = hwnd;
        }
    }
}

void Win32Window::show()
{
    ShowWindow(hwnd_, SW_SHOWDEFAULT);
    UpdateWindow(hwnd_);
}

std::unique_ptr<native::Memo> Win32Window::createMemo()
{
    return CreateMemo(hwnd_, font_.get(), nextId_++);
}

std::unique_ptr<native::Edit> Win32Window::createEdit()
{
    return CreateEdit(hwnd_, font_.get(), nextId_++);
}

std::unique_ptr<native::Button> Win32Window::createButton()
{
    return CreateButton(hwnd_, captionFont_ ? captionFont_.get() : font_.get(), nextId_++);
}

LRESULT CALLBACK Win32Window::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept
{
    if (message == WM_NCCREATE) {
        auto* self = static_cast<Win32Window*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->hwnd_ = nullptr;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    return self->handle(message, wParam, lParam);
}

LRESULT Win32Window::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        FormCreated(hwnd_);
        return 0;
    case WM_DESTROY:
        FormDestroyed(hwnd_);
        return 0;
    case WM_ERASEBKGND:
        if (background_) {
            RECT client{};
            GetClientRect(hwnd_, &client);
            FillRect(reinterpret_cast<HDC>(wParam), &client, background_.get());
            return 1;
        }
        break;
    case WM_CTLCOLOREDIT: {
        const auto dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    }
    case WM_COMMAND: {
        const auto control = reinterpret_cast<HWND>(lParam);
        if (control && GetParent(control) == hwnd_) {
            if (Control* c = Control::Of(control))
                c->notify(HIWORD(wParam));
            return 0;
        }
        // Enter, as the dialog keys send it: the focused button is pressed.
        if (LOWORD(wParam) == IDOK) {
            const HWND focus = GetFocus();
            if (focus && GetParent(focus) == hwnd_)
                if (Control* c = Control::Of(focus); c && c->isButton())
                    c->notify(BN_CLICKED);
        }
        return 0;
    }
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            const HWND focus = GetFocus();
            if (focus && IsChild(hwnd_, focus))
                focus_ = focus;
        } else if (!HIWORD(wParam)) {
            restoreFocus();
        }
        return 0;
    case WM_SETFOCUS:
        restoreFocus();
        return 0;
    case WM_GETDPISCALEDSIZE: {
        // The rectangle WM_DPICHANGED then suggests takes this size.
        const auto size = outerSizeAt_ ? outerSizeAt_(static_cast<int>(wParam)) : std::nullopt;
        if (!size)
            return FALSE;
        auto* pending = reinterpret_cast<SIZE*>(lParam);
        pending->cx = size->width;
        pending->cy = size->height;
        return TRUE;
    }
    case WM_DPICHANGED: {
        // The new density comes with the message: the window's own may not
        // follow (Wine keeps one for all screens).
        dpi_ = HIWORD(wParam);
        const auto* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        loadIcons();
        if (dpiChanged_)
            dpiChanged_(dpi_);
        return 0;
    }
    default:
        break;
    }
    return DefWindowProcW(hwnd_, message, wParam, lParam);
}

// Back to the control that had the focus, else to the first in the tab order.
void Win32Window::restoreFocus()
{
    HWND target =
        focus_ && IsWindow(focus_) && IsChild(hwnd_, focus_) ? focus_ : GetNextDlgTabItem(hwnd_, nullptr, FALSE);
    if (target)
        SetFocus(target);
}

}  // namespace components::win32
