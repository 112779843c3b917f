// The Win32 backend: the application, fonts, the message loop and the error box.

#include "components/win32/win32_dpi.h"
#include "components/win32/win32_text.h"
#include "components/win32/win32_window.h"

#include "components/core/classic/sys_utils.h"

#include <algorithm>
#include <string>
#include <vector>

namespace components::win32 {

namespace {

std::vector<HWND>& Forms()
{
    static std::vector<HWND> forms;
    return forms;
}

// The buttons' face, shipped beside the programs, and its family.
constexpr const wchar_t* kCaptionFaceFile = L"LiberationSansNarrow-Regular.ttf";
constexpr const wchar_t* kCaptionFamily = L"Liberation Sans Narrow";

class Win32Backend : public native::Backend {
public:
    void initialize() override
    {
        Win32Window::RegisterWindowClass();
        // For this process alone; without the file the buttons keep the window's font.
        std::wstring face = Widen(executablePath());
        face.resize(face.find_last_of(L'\\') + 1);
        AddFontResourceExW((face + kCaptionFaceFile).c_str(), FR_PRIVATE, nullptr);
    }

    void finalize() override { Win32Window::UnregisterWindowClass(); }

    std::string executablePath() const override
    {
        std::wstring path(MAX_PATH, L'\0');
        for (;;) {
            const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
            if (length == 0)
                RaiseLastError("GetModuleFileName");
            if (length < path.size()) {
                path.resize(length);
                return Narrow(path);
            }
            path.resize(path.size() * 2);
        }
    }

    // A top-level window's taskbar button shows its caption: the title has no
    // other place on this system than the error box, which is given it.
    void setApplicationTitle(std::string_view) override {}

    // The sunken edge above and below the text, and as much again of margin.
    int fieldFrameHeight(int pixelsPerInch) const override { return 4 * SystemMetricForDpi(SM_CYEDGE, pixelsPerInch); }

    native::FontMetrics measureFont(const native::FontRequest& request) const override
    {
        const Font font = CreateFormFont(request);
        const ScreenDC dc;
        const Selection selected(dc, font.get());
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        wchar_t face[LF_FACESIZE] = {};
        const int length = GetTextFaceW(dc, LF_FACESIZE, face);
        return {Narrow(std::wstring_view(face, length > 0 ? static_cast<size_t>(length - 1) : 0)),
                static_cast<int>(metrics.tmHeight)};
    }

    std::unique_ptr<native::Window> createWindow() override { return std::make_unique<Win32Window>(); }

    // Dialog-style keys in every main window: Tab and Shift+Tab through the
    // tab order, Enter and Space on the focused button.
    void run() override
    {
        MSG msg{};
        while (!Forms().empty() && GetMessageW(&msg, nullptr, 0, 0) > 0) {
            const HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
            if (root && std::ranges::find(Forms(), root) != Forms().end() && IsDialogMessageW(root, &msg))
                continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }

    void showErrorBox(std::string_view title, std::string_view message) override
    {
        const HWND owner = GetActiveWindow();
        MessageBoxW(owner, Widen(message).c_str(), Widen(title).c_str(),
                    MB_ICONERROR | MB_OK | (owner ? 0u : static_cast<UINT>(MB_TASKMODAL)));
    }
};

}  // namespace

void FormCreated(HWND hwnd)
{
    Forms().push_back(hwnd);
}

void FormDestroyed(HWND hwnd)
{
    std::erase(Forms(), hwnd);
    if (Forms().empty())
        PostQuitMessage(0);
}

HINSTANCE Instance()
{
    return GetModuleHandleW(nullptr);
}

Font CreateFormFont(const native::FontRequest& request)
{
    Font font(CreateFontW(-request.pixelHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                          OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                          Widen(request.name).c_str()));
    if (!font)
        RaiseLastError("CreateFont");
    return font;
}

Font CreateCaptionFont(const native::FontRequest& request)
{
    Font caption(CreateFontW(-request.pixelHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                             kCaptionFamily));
    if (!caption)
        return Font();
    // Without the face the system would give another one by that name.
    const ScreenDC dc;
    const Selection selected(dc, caption.get());
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    return std::wstring_view(face) == kCaptionFamily ? std::move(caption) : Font();
}

void RaiseLastError(const char* what)
{
    throw Exception(std::string(what) + " failed with system error " + std::to_string(GetLastError()));
}

}  // namespace components::win32

namespace components::native {

Backend& backend()
{
    static components::win32::Win32Backend instance;
    return instance;
}

// Measured under Wine 8.0 (Debian 12) with the x86_64 build, the peak private
// bytes of letterfill listing in one click over those of its empty window
// (bench/wine/run.py, its memory table), rounded up: 1 000 000 short lines of
// 32 MB 171 MiB and 2 000 000 empty lines 114 MiB, which is 4 bytes a unit and
// 52 a line; a line of 1 000 000 letters 37 MiB, 39 bytes a unit (45 of
// working set), what the edit control keeps to lay out one line.
const memory::ListingCost& listingCost()
{
    static constexpr memory::ListingCost kCost{.batchUnit = 8, .batchLine = 128, .lineUnit = 64};
    return kCost;
}

}  // namespace components::native
