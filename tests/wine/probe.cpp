// Reads the programs' windows from inside Wine for the black-box tests, and
// holds a file open the way another program would. Prints JSON on stdout.
//   probe window        the main window: frame, client area, focus, controls (with the name and
//                       role the system's accessibility gives each), and the hidden windows among them
//   probe messagebox    the message box on screen: title, text, buttons, where its icon is
//   probe dialog        the dialog on screen (an installer's window): title, and every visible
//                       control inside, pages' included: class, id, style, text, screen rect,
//                       enabled, checked
//   probe close IMAGE   ends the processes of an image name (such as letterfill.exe) as Alt+F4 ends a
//                       program, closing their top-level windows, and by force those that have not
//                       ended within a deadline: how each ended and its exit status
//   probe hold PATH     opens PATH sharing nothing, until stdin closes
//   probe icon EXE [N]  the N x N picture of EXE's icon resource (32 unless told)
//   probe codepage      the ANSI code page
//   probe resources EXE EXE's manifest, version information and icon sizes, as Explorer reads them
//   probe savekeys HKLM|HKCU PATH
//                       the hive's whole tree, both views, written to PATH by the system in its own
//                       text form: a hundred times faster than regedit's export, which walks it key by key

#include <windows.h>

#include <initguid.h>  // before oleacc.h: its interface ids defined here, not taken from a library

#include <oleacc.h>
#include <tlhelp32.h>
#include <winver.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr DWORD kWaitMs = 20000;
// A program closes in well under a second; one busy for longer takes no input either.
constexpr DWORD kCloseMs = 10000;

std::string Json(const std::wstring& text)
{
    std::string out = "\"";
    char buffer[8];
    for (wchar_t c : text) {
        if (c == L'"' || c == L'\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
            out += buffer;
        }
    }
    return out + "\"";
}

std::wstring Text(HWND hwnd)
{
    DWORD_PTR length = 0;
    SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length);
    std::wstring text(length + 1, L'\0');
    DWORD_PTR got = 0;
    SendMessageTimeoutW(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG, 5000,
                        &got);
    text.resize(got);
    return text;
}

std::wstring ClassOf(HWND hwnd)
{
    wchar_t name[256] = {};
    GetClassNameW(hwnd, name, 256);
    return name;
}

std::string Rect(const RECT& r)
{
    return "[" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right - r.left) + "," +
        std::to_string(r.bottom - r.top) + "]";
}

void Print(const std::string& s)
{
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), s.data(), static_cast<DWORD>(s.size()), &written, nullptr);
}

// The first visible top-level window of a class, waited for.
HWND WaitForWindow(const wchar_t* windowClass)
{
    for (DWORD start = GetTickCount(); GetTickCount() - start < kWaitMs; Sleep(50)) {
        HWND hwnd = nullptr;
        while ((hwnd = FindWindowExW(nullptr, hwnd, windowClass, nullptr)))
            if (IsWindowVisible(hwnd))
                return hwnd;
    }
    return nullptr;
}

// What the system's accessibility says of a window: its name (null for none) and role.
std::string Accessible(HWND hwnd)
{
    IAccessible* accessible = nullptr;
    if (FAILED(AccessibleObjectFromWindow(hwnd, OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void**>(&accessible))))
        return "\"name\":null,\"role\":null";
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    const HRESULT named = accessible->get_accName(self, &name);
    VARIANT role{};
    accessible->get_accRole(self, &role);
    std::string out = "\"name\":" + (named == S_OK && name ? Json(name) : std::string("null")) +
        ",\"role\":" + (role.vt == VT_I4 ? std::to_string(role.lVal) : std::string("null"));
    SysFreeString(name);
    accessible->Release();
    return out;
}

int Window()
{
    const HWND form = WaitForWindow(L"ComponentsForm");
    if (!form)
        return 1;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    RECT outer{}, client{};
    GetWindowRect(form, &outer);
    GetClientRect(form, &client);
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    GetGUIThreadInfo(GetWindowThreadProcessId(form, nullptr), &gui);
    POINT origin{0, 0};
    ClientToScreen(form, &origin);
    std::string out = "{\"caption\":" + Json(Text(form)) + ",\"outer\":" + Rect(outer) + ",\"client\":" + Rect(client) +
        ",\"origin\":[" + std::to_string(origin.x) + "," + std::to_string(origin.y) + "]" +
        ",\"active\":" + (gui.hwndActive == form ? "true" : "false") +
        ",\"icon\":" + (SendMessageW(form, WM_GETICON, ICON_BIG, 0) ? "true" : "false") + ",\"controls\":[";
    // The hidden windows in z-order, each with the index of the control that follows it.
    std::string hidden;
    int index = 0;
    for (HWND child = GetWindow(form, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child)) {
            hidden += (hidden.empty() ? "{\"class\":" : ",{\"class\":") + Json(ClassOf(child)) +
                ",\"text\":" + Json(Text(child)) + ",\"before\":" + std::to_string(index) + "}";
            continue;
        }
        RECT r{};
        GetWindowRect(child, &r);
        MapWindowPoints(HWND_DESKTOP, form, reinterpret_cast<POINT*>(&r), 2);
        const auto style = static_cast<DWORD>(GetWindowLongW(child, GWL_STYLE));
        if (index++)
            out += ",";
        out += "{\"class\":" + Json(ClassOf(child)) + ",\"text\":" + Json(Text(child)) + ",\"rect\":" + Rect(r) +
            ",\"style\":" + std::to_string(style) + ",\"focused\":" + (child == gui.hwndFocus ? "true" : "false") +
            ",\"rows\":" + std::to_string(SendMessageW(child, EM_GETLINECOUNT, 0, 0)) + "," + Accessible(child) + "}";
    }
    Print(out + "],\"hidden\":[" + hidden + "]}\n");
    CoUninitialize();
    return 0;
}

int MessageBoxProbe()
{
    const HWND box = WaitForWindow(L"#32770");
    if (!box)
        return 1;
    std::wstring text;
    std::string buttons;
    RECT icon{};
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const std::wstring name = ClassOf(child);
        const auto style = static_cast<DWORD>(GetWindowLongW(child, GWL_STYLE));
        if (_wcsicmp(name.c_str(), L"Static") == 0) {
            if ((style & SS_TYPEMASK) == SS_ICON)
                GetWindowRect(child, &icon);
            else
                text += Text(child);
        } else if (_wcsicmp(name.c_str(), L"Button") == 0 && IsWindowVisible(child)) {
            buttons += (buttons.empty() ? "" : ",") + Json(Text(child));
        }
    }
    Print("{\"title\":" + Json(Text(box)) + ",\"text\":" + Json(text) + ",\"buttons\":[" + buttons +
          "],\"icon\":" + Rect(icon) + "}\n");
    return 0;
}

BOOL CALLBACK AddControl(HWND child, LPARAM out)
{
    if (!IsWindowVisible(child))
        return TRUE;
    auto& controls = *reinterpret_cast<std::string*>(out);
    RECT r{};
    GetWindowRect(child, &r);
    const bool button = _wcsicmp(ClassOf(child).c_str(), L"Button") == 0;
    controls += (controls.empty() ? "{\"class\":" : ",{\"class\":") + Json(ClassOf(child)) +
        ",\"id\":" + std::to_string(GetDlgCtrlID(child)) +
        ",\"style\":" + std::to_string(static_cast<DWORD>(GetWindowLongW(child, GWL_STYLE))) +
        ",\"text\":" + Json(Text(child)) + ",\"rect\":" + Rect(r) +
        ",\"enabled\":" + (IsWindowEnabled(child) ? "true" : "false") +
        ",\"checked\":" + (button && SendMessageW(child, BM_GETCHECK, 0, 0) == BST_CHECKED ? "true" : "false") + "}";
    return TRUE;
}

int DialogProbe()
{
    const HWND dialog = WaitForWindow(L"#32770");
    if (!dialog)
        return 1;
    std::string controls;
    EnumChildWindows(dialog, AddControl, reinterpret_cast<LPARAM>(&controls));
    Print("{\"title\":" + Json(Text(dialog)) + ",\"controls\":[" + controls + "]}\n");
    return 0;
}

BOOL CALLBACK PostClose(HWND hwnd, LPARAM pid)
{
    DWORD process = 0;
    GetWindowThreadProcessId(hwnd, &process);
    // The unowned ones: a message box goes with the window that owns it.
    if (process == static_cast<DWORD>(pid) && IsWindowVisible(hwnd) && !GetWindow(hwnd, GW_OWNER))
        PostMessageW(hwnd, WM_CLOSE, 0, 0);
    return TRUE;
}

// Found through a snapshot of the system's processes, which sees 32- and 64-bit ones alike, where
// a 32-bit taskkill cannot read a 64-bit process's name.
int Close(const wchar_t* image)
{
    using Handle = std::unique_ptr<void, decltype(&CloseHandle)>;
    std::vector<std::pair<DWORD, Handle>> found;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 1;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (_wcsicmp(entry.szExeFile, image) != 0)
            continue;
        if (const HANDLE h = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                         entry.th32ProcessID))
            found.emplace_back(entry.th32ProcessID, Handle(h, CloseHandle));
    }
    CloseHandle(snapshot);
    for (const auto& [pid, handle] : found)
        EnumWindows(PostClose, static_cast<LPARAM>(pid));
    const DWORD start = GetTickCount();
    std::string out;
    for (const auto& [pid, handle] : found) {
        const DWORD spent = GetTickCount() - start;
        const char* how = "closed";
        if (WaitForSingleObject(handle.get(), spent < kCloseMs ? kCloseMs - spent : 0) != WAIT_OBJECT_0) {
            TerminateProcess(handle.get(), 1);
            WaitForSingleObject(handle.get(), kWaitMs);
            how = "terminated";
        }
        DWORD status = 0;
        GetExitCodeProcess(handle.get(), &status);
        out += std::string(out.empty() ? "" : ",") + "{\"pid\":" + std::to_string(pid) + ",\"how\":\"" + how +
            "\",\"status\":" + std::to_string(status) + "}";
    }
    Print("{\"ended\":[" + out + "]}\n");
    return 0;
}

int Hold(const wchar_t* path)
{
    const HANDLE file = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        Print("{\"error\":" + std::to_string(GetLastError()) + "}\n");
        return 1;
    }
    Print("{\"held\":true}\n");
    char byte;
    DWORD got = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &got, nullptr) && got)
        ;
    CloseHandle(file);
    return 0;
}

int IconPicture(const wchar_t* exe, int size)
{
    const HMODULE module = LoadLibraryExW(exe, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module)
        return 1;
    const auto icon = static_cast<HICON>(LoadImageW(module, L"MAINICON", IMAGE_ICON, size, size, 0));
    if (!icon)
        return 1;
    ICONINFO info{};
    GetIconInfo(icon, &info);
    BITMAPINFO bmi{};
    bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), size, -size, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    const size_t pixels = static_cast<size_t>(size) * static_cast<size_t>(size);
    std::vector<DWORD> colour(pixels), mask(pixels);
    const HDC dc = GetDC(nullptr);
    GetDIBits(dc, info.hbmColor, 0, size, colour.data(), &bmi, DIB_RGB_COLORS);
    GetDIBits(dc, info.hbmMask, 0, size, mask.data(), &bmi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    std::string out = "{\"rows\":[";
    char cell[8];
    for (int y = 0; y < size; ++y) {
        out += y ? ",\"" : "\"";
        for (int x = 0; x < size; ++x) {
            const DWORD c = colour[y * size + x] & 0xFFFFFF;
            if (mask[y * size + x] & 0xFFFFFF)
                out += "------";
            else
                std::snprintf(cell, sizeof cell, "%06lx", static_cast<unsigned long>(c)), out += cell;
        }
        out += "\"";
    }
    Print(out + "]}\n");
    return 0;
}

// The sizes of the icon group's images, as its directory lists them (0 stands for 256).
std::string IconSizes(HMODULE module)
{
    std::string sizes;
    if (const HRSRC found = FindResourceW(module, L"MAINICON", MAKEINTRESOURCEW(14))) {
        const auto* directory = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
        const int count = directory[4] | (directory[5] << 8);
        for (int i = 0; i < count; ++i) {
            const int width = directory[6 + 14 * i];
            sizes += (i ? "," : "") + std::to_string(width ? width : 256);
        }
    }
    return "[" + sizes + "]";
}

std::string Utf8(const char* bytes, size_t size)
{
    const int length = MultiByteToWideChar(CP_UTF8, 0, bytes, static_cast<int>(size), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes, static_cast<int>(size), wide.data(), length);
    return Json(wide);
}

int Resources(const wchar_t* exe)
{
    const HMODULE module = LoadLibraryExW(exe, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module)
        return 1;
    std::string manifest = "null";
    if (const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
        const auto* bytes = static_cast<const char*>(LockResource(LoadResource(module, found)));
        manifest = Utf8(bytes, SizeofResource(module, found));
    }
    const std::string icons = IconSizes(module);
    FreeLibrary(module);

    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(exe, &handle);
    std::vector<char> info(size);
    std::string version = "null";
    if (size && GetFileVersionInfoW(exe, 0, size, info.data())) {
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length);
        const WORD* translation = nullptr;
        VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation",
                       reinterpret_cast<void**>(const_cast<WORD**>(&translation)), &length);
        wchar_t block[64];
        std::swprintf(block, 64, L"\\StringFileInfo\\%04x%04x\\", translation ? translation[0] : 0,
                      translation ? translation[1] : 0);
        auto part = [](DWORD v) { return std::to_string(HIWORD(v)) + "," + std::to_string(LOWORD(v)); };
        version = "{\"translation\":[" +
            (translation ? std::to_string(translation[0]) + "," + std::to_string(translation[1]) : "") +
            "],\"file\":[" + (fixed ? part(fixed->dwFileVersionMS) + "," + part(fixed->dwFileVersionLS) : "") +
            "],\"product\":[" + (fixed ? part(fixed->dwProductVersionMS) + "," + part(fixed->dwProductVersionLS) : "") +
            "],\"type\":" + std::to_string(fixed ? fixed->dwFileType : 0) + ",\"strings\":{";
        const wchar_t* names[] = {L"CompanyName",    L"FileDescription",  L"FileVersion", L"InternalName",
                                  L"LegalCopyright", L"OriginalFilename", L"ProductName", L"ProductVersion"};
        bool first = true;
        for (const wchar_t* name : names) {
            wchar_t* value = nullptr;
            if (VerQueryValueW(info.data(), (std::wstring(block) + name).c_str(), reinterpret_cast<void**>(&value),
                               &length) &&
                value) {
                version += (first ? "" : ",") + Json(name) + ":" + Json(std::wstring(value, length ? length - 1 : 0));
                first = false;
            }
        }
        version += "}}";
    }
    Print("{\"manifest\":" + manifest + ",\"version\":" + version + ",\"icons\":" + icons + "}\n");
    return 0;
}

int SaveKeys(const std::wstring& hive, const wchar_t* path)
{
    // Saving a hive takes the backup privilege, which a process has but must switch on.
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
        return 1;
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    const bool enabled = LookupPrivilegeValueW(nullptr, SE_BACKUP_NAME, &privileges.Privileges[0].Luid) &&
        AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) && GetLastError() == ERROR_SUCCESS;
    CloseHandle(token);
    if (!enabled)
        return 1;
    DeleteFileW(path);  // the system writes no file that is there already
    return RegSaveKeyW(hive == L"HKLM" ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, path, nullptr) == ERROR_SUCCESS ? 0
                                                                                                                 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"window")
        return Window();
    if (command == L"messagebox")
        return MessageBoxProbe();
    if (command == L"dialog")
        return DialogProbe();
    if (command == L"close" && argc > 2)
        return Close(argv[2]);
    if (command == L"hold" && argc > 2)
        return Hold(argv[2]);
    if (command == L"icon" && argc > 2)
        return IconPicture(argv[2], argc > 3 ? _wtoi(argv[3]) : 32);
    if (command == L"resources" && argc > 2)
        return Resources(argv[2]);
    if (command == L"savekeys" && argc > 3 && (argv[2] == std::wstring(L"HKLM") || argv[2] == std::wstring(L"HKCU")))
        return SaveKeys(argv[2], argv[3]);
    if (command == L"codepage") {
        Print("{\"acp\":" + std::to_string(GetACP()) + "}\n");
        return 0;
    }
    return 2;
}
