// Times the programs from outside, in the same Wine prefix: a message sent
// from another process is answered only once the GUI thread is back in its
// message loop, so a click followed by polling the list's length times the
// handler and the list's update to about a millisecond. Prints JSON.
//   bench_probe paste LINES     LINES short lines pasted into the list (WM_PASTE)
//   bench_probe fields          the input fields' texts set to "one" .. "five"
//   bench_probe click           the button clicked (SendInput); until the list's length changes
//   bench_probe type            one character typed at the end of the list, until it is in
//   bench_probe memory          the window's process: its peak working set and peak private bytes

#include <windows.h>

#include <psapi.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr UINT kLongWaitMs = 30 * 60 * 1000;

void Print(const std::string& s)
{
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), s.data(), static_cast<DWORD>(s.size()), &written, nullptr);
}

double Now()
{
    LARGE_INTEGER count{}, frequency{};
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return double(count.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

HWND Form()
{
    for (DWORD start = GetTickCount(); GetTickCount() - start < 20000; Sleep(50)) {
        for (const wchar_t* name : {L"ComponentsForm", L"BareEdit"}) {
            const HWND hwnd = FindWindowW(name, nullptr);
            if (hwnd && IsWindowVisible(hwnd))
                return hwnd;
        }
    }
    return nullptr;
}

std::vector<HWND> Children(HWND form, const wchar_t* windowClass)
{
    std::vector<HWND> found;
    for (HWND child = GetWindow(form, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[64] = {};
        GetClassNameW(child, name, 64);
        if (_wcsicmp(name, windowClass) == 0)
            found.push_back(child);
    }
    return found;
}

LRESULT Length(HWND edit)
{
    DWORD_PTR length = 0;
    SendMessageTimeoutW(edit, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, kLongWaitMs, &length);
    return static_cast<LRESULT>(length);
}

// Through the clipboard, as a user would paste it: a message sent from
// another process cannot carry a long text.
int Paste(HWND form, int lines)
{
    std::wstring text;
    for (int n = 1; n <= lines; ++n)
        text += L"line number " + std::to_wstring(n) + L" of the file\r\n";
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    const HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!data || !OpenClipboard(nullptr))
        return 1;
    std::memcpy(GlobalLock(data), text.c_str(), bytes);
    GlobalUnlock(data);
    EmptyClipboard();
    SetClipboardData(CF_UNICODETEXT, data);
    CloseClipboard();
    const HWND memo = Children(form, L"Edit").front();
    const double start = Now();
    SendMessageTimeoutW(memo, WM_PASTE, 0, 0, SMTO_NORMAL, kLongWaitMs, nullptr);
    const LRESULT length = Length(memo);
    Print("{\"ms\":" + std::to_string(Now() - start) + ",\"length\":" + std::to_string(length) + "}\n");
    return length == static_cast<LRESULT>(text.size()) ? 0 : 1;
}

int Fields(HWND form)
{
    const std::vector<HWND> edits = Children(form, L"Edit");
    const wchar_t* texts[] = {L"one", L"two", L"three", L"four", L"five"};
    for (size_t i = 1; i < edits.size() && i <= 5; ++i)
        SendMessageTimeoutW(edits[i], WM_SETTEXT, 0, reinterpret_cast<LPARAM>(texts[i - 1]), SMTO_NORMAL, kLongWaitMs,
                            nullptr);
    Print("{\"fields\":" + std::to_string(edits.size() - 1) + "}\n");
    return 0;
}

int Click(HWND form)
{
    const HWND memo = Children(form, L"Edit").front();
    const HWND button = Children(form, L"Button").front();
    const LRESULT before = Length(memo);
    RECT r{};
    GetWindowRect(button, &r);
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    INPUT input[3] = {};
    for (INPUT& i : input) {
        i.type = INPUT_MOUSE;
        i.mi.dx = MulDiv(x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
        i.mi.dy = MulDiv(y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
    }
    input[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    input[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_ABSOLUTE;
    input[2].mi.dwFlags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &input[0], sizeof(INPUT));
    Sleep(100);
    const double start = Now();
    SendInput(2, &input[1], sizeof(INPUT));
    LRESULT after = before;
    while ((after = Length(memo)) == before && Now() - start < kLongWaitMs)
        Sleep(0);
    Print("{\"ms\":" + std::to_string(Now() - start) + ",\"before\":" + std::to_string(before) +
          ",\"after\":" + std::to_string(after) + "}\n");
    return after == before;
}

// Sent as the keyboard's character message: answered once the box has taken it.
int Type(HWND form)
{
    const HWND memo = Children(form, L"Edit").front();
    const LRESULT end = Length(memo);
    SendMessageTimeoutW(memo, EM_SETSEL, static_cast<WPARAM>(end), end, SMTO_NORMAL, kLongWaitMs, nullptr);
    const double start = Now();
    SendMessageTimeoutW(memo, WM_CHAR, L'x', 1, SMTO_NORMAL, kLongWaitMs, nullptr);
    const LRESULT after = Length(memo);
    Print("{\"ms\":" + std::to_string(Now() - start) + ",\"after\":" + std::to_string(after) + "}\n");
    return after == end + 1 ? 0 : 1;
}

int Memory(HWND form)
{
    DWORD id = 0;
    GetWindowThreadProcessId(form, &id);
    const HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, id);
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    const bool got = process && GetProcessMemoryInfo(process, &counters, sizeof counters);
    if (process)
        CloseHandle(process);
    if (!got)
        return 1;
    Print("{\"peakWorkingSet\":" + std::to_string(counters.PeakWorkingSetSize) +
          ",\"peakPrivate\":" + std::to_string(counters.PeakPagefileUsage) + "}\n");
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::wstring command = argc > 1 ? argv[1] : L"";
    const HWND form = Form();
    if (!form)
        return 2;
    if (command == L"paste" && argc > 2)
        return Paste(form, _wtoi(argv[2]));
    if (command == L"fields")
        return Fields(form);
    if (command == L"click")
        return Click(form);
    if (command == L"type")
        return Type(form);
    if (command == L"memory")
        return Memory(form);
    return 2;
}
