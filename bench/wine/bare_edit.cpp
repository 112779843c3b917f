// The baseline of the Wine benchmarks: a bare window with a multi-line EDIT
// of the output list's styles, place and focus, and a button. A click inserts, in one
// EM_REPLACESEL at the end of the box,
//   bare_edit file   the text of C:\f1.txt, as the system's code page reads it;
//   bare_edit five   five short lines;
//   bare_edit file N the file's text, a line longer than N characters in pieces of N, each one
//                    EM_REPLACESEL at the end (how long the pieces of the list had best be).

#include <windows.h>

#include <string>

namespace {

HWND g_edit = nullptr;
bool g_file = false;
size_t g_piece = 0;  // 0: the text in one insert

std::wstring FileText()
{
    const HANDLE file = CreateFileW(L"C:\\f1.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return L"";
    LARGE_INTEGER size{};
    GetFileSizeEx(file, &size);
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    DWORD got = 0;
    ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    CloseHandle(file);
    const int length = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(got), nullptr, 0);
    std::wstring text(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(got), text.data(), length);
    return text;
}

void InsertAtEnd(const std::wstring& text)
{
    const LRESULT end = GetWindowTextLengthW(g_edit);
    SendMessageW(g_edit, EM_SETSEL, static_cast<WPARAM>(end), end);
    SendMessageW(g_edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

void Insert()
{
    const std::wstring text = g_file ? FileText() : L"one\r\ntwo\r\nthree\r\nfour\r\nfive\r\n";
    if (g_piece == 0) {
        InsertAtEnd(text);
        return;
    }
    size_t from = 0;
    size_t run = 0;  // characters since the last line feed
    for (size_t at = 0; at < text.size(); ++at) {
        run = text[at] == L'\n' ? 0 : run + 1;
        if (run == g_piece) {
            InsertAtEnd(text.substr(from, at + 1 - from));
            from = at + 1;
            run = 0;
        }
    }
    InsertAtEnd(text.substr(from));
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED)
            Insert();
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int)
{
    const std::wstring arguments(commandLine);
    g_file = arguments.find(L"file") != std::wstring::npos;
    if (g_file && arguments.size() > 5)
        g_piece = static_cast<size_t>(_wtoi(arguments.c_str() + 5));
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = L"BareEdit";
    RegisterClassExW(&wc);
    const HWND window = CreateWindowExW(0, L"BareEdit", L"Bare", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 192, 124, 394,
                                        428, nullptr, nullptr, instance, nullptr);
    const HDC screen = GetDC(nullptr);
    const int pixels = MulDiv(11, GetDeviceCaps(screen, LOGPIXELSY), 96);
    ReleaseDC(nullptr, screen);
    const HFONT font =
        CreateFontW(-pixels, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"MS Sans Serif");
    g_edit =
        CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                        WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | ES_LEFT,
                        48, 32, 209, 313, window, reinterpret_cast<HMENU>(100), instance, nullptr);
    SendMessageW(g_edit, EM_SETLIMITTEXT, 0, 0);
    const HWND button = CreateWindowExW(0, L"BUTTON", L"Fill", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 296,
                                        40, 57, 297, window, reinterpret_cast<HMENU>(101), instance, nullptr);
    SendMessageW(g_edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    ShowWindow(window, SW_SHOWDEFAULT);
    UpdateWindow(window);
    // As in the programs, the list holds the focus at start; a click on the button takes it.
    SetFocus(g_edit);
    MSG msg{};
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    DeleteObject(font);
    return 0;
}
