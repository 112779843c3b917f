#include "components/win32/win32_controls.h"

#include "components/win32/win32_text.h"

#include <optional>

namespace components::win32 {

Control* Control::Of(HWND hwnd)
{
    return reinterpret_cast<Control*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

namespace {

template <class Interface>
class Win32Control : public Interface, public Control {
public:
    Win32Control(HWND parent, HFONT font, int id, const wchar_t* windowClass, DWORD style, DWORD exStyle)
        : hwnd_(CreateWindowExW(exStyle, windowClass, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 0, 0, 0, 0,
                                parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Instance(), nullptr))
    {
        if (!hwnd_)
            RaiseLastError("CreateWindowEx");
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(static_cast<Control*>(this)));
        SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }

    // Closing the main window destroys its controls before their objects go.
    ~Win32Control() override
    {
        if (IsWindow(hwnd_) && Control::Of(hwnd_) == this)
            DestroyWindow(hwnd_);
    }

    Win32Control(const Win32Control&) = delete;
    Win32Control& operator=(const Win32Control&) = delete;

    void setBounds(const native::Bounds& b) override { MoveWindow(hwnd_, b.left, b.top, b.width, b.height, TRUE); }

    native::Bounds bounds() const override
    {
        RECT r{};
        GetWindowRect(hwnd_, &r);
        MapWindowPoints(HWND_DESKTOP, GetParent(hwnd_), reinterpret_cast<POINT*>(&r), 2);
        return {r.left, r.top, r.right - r.left, r.bottom - r.top};
    }

    void setFocus() override { SetFocus(hwnd_); }

    HWND handle() const override { return hwnd_; }
    void notify(WORD) override {}

protected:
    HWND hwnd_;
};

// The seam's "\n" is the control's CR LF. What the text's lines are is kept
// while only appends change it; the user's typing makes it be counted again.
class Win32Memo : public Win32Control<native::Memo> {
public:
    Win32Memo(HWND parent, HFONT font, int id)
        : Win32Control(parent, font, id, L"EDIT", ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | ES_LEFT,
                       WS_EX_CLIENTEDGE)
    {
        // The default limit is 30 000 characters; 0 asks for the system's largest.
        SendMessageW(hwnd_, EM_SETLIMITTEXT, 0, 0);
        editProc_ = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Win32Memo::MemoProc)));
    }

    ~Win32Memo() override
    {
        if (IsWindow(hwnd_) && Control::Of(hwnd_) == this)
            SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(editProc_));
    }

    int lineCount() const override { return summary().separators + 1; }

    std::string line(int index) const override
    {
        const std::wstring text = WindowText(hwnd_);
        size_t begin = 0;
        for (int i = 0; i < index; ++i) {
            const size_t separator = text.find(kSeparator, begin);
            if (separator == std::wstring::npos)
                return {};
            begin = separator + 2;
        }
        const size_t end = text.find(kSeparator, begin);
        return Narrow(std::wstring_view(text).substr(begin, end == std::wstring::npos ? end : end - begin));
    }

    bool endsWithLineBreak() const override { return summary().endsWithSeparator; }

    void appendText(std::string_view utf8) override
    {
        if (utf8.empty())
            return;
        std::wstring text;
        text.reserve(utf8.size() + utf8.size() / 8);
        int separators = 0;
        for (wchar_t c : Widen(utf8)) {
            if (c == L'\n') {
                text += kSeparator;
                ++separators;
            } else {
                text += c;
            }
        }
        const std::optional<Summary> before = summary_;
        const LRESULT end = GetWindowTextLengthW(hwnd_);
        appending_ = true;
        SendMessageW(hwnd_, EM_SETSEL, static_cast<WPARAM>(end), end);
        // Replacing the empty selection at the end scrolls the caret, and so the
        // newest line, into view.
        SendMessageW(hwnd_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
        appending_ = false;
        if (before)
            summary_ = Summary{before->separators + separators, utf8.back() == '\n'};
    }

    void clear() override
    {
        appending_ = true;
        SetWindowTextW(hwnd_, L"");
        appending_ = false;
        summary_ = Summary{0, true};
    }

    void notify(WORD code) override
    {
        if (code == EN_CHANGE && !appending_)
            summary_.reset();
    }

private:
    static constexpr std::wstring_view kSeparator = L"\r\n";

    // Tab and Shift+Tab leave the list for the next control, as the dialog keys
    // do everywhere else, and entering it keeps the caret rather than
    // selecting the whole list.
    static LRESULT CALLBACK MemoProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept
    {
        auto* self = static_cast<Win32Memo*>(Control::Of(hwnd));
        LRESULT result = CallWindowProcW(self->editProc_, hwnd, message, wParam, lParam);
        if (message == WM_GETDLGCODE) {
            result &= ~DLGC_HASSETSEL;
            const auto* msg = reinterpret_cast<const MSG*>(lParam);
            if (msg && (msg->message == WM_KEYDOWN || msg->message == WM_CHAR) && msg->wParam == VK_TAB)
                result &= ~(DLGC_WANTALLKEYS | DLGC_WANTTAB | DLGC_WANTMESSAGE);
        }
        return result;
    }

    WNDPROC editProc_ = nullptr;

    struct Summary {
        int separators = 0;
        bool endsWithSeparator = true;  // an empty text counts as ending in one
    };

    const Summary& summary() const
    {
        if (!summary_) {
            const std::wstring text = WindowText(hwnd_);
            Summary s;
            for (size_t at = text.find(kSeparator); at != std::wstring::npos; at = text.find(kSeparator, at + 2))
                ++s.separators;
            s.endsWithSeparator = text.empty() || std::wstring_view(text).ends_with(kSeparator);
            summary_ = s;
        }
        return *summary_;
    }

    mutable std::optional<Summary> summary_ = Summary{};
    bool appending_ = false;
};

class Win32Edit : public Win32Control<native::Edit> {
public:
    Win32Edit(HWND parent, HFONT font, int id)
        : Win32Control(parent, font, id, L"EDIT", ES_AUTOHSCROLL | ES_LEFT, WS_EX_CLIENTEDGE)
    {
        SendMessageW(hwnd_, EM_SETLIMITTEXT, 0, 0);
    }

    std::string text() const override { return Narrow(WindowText(hwnd_)); }
    void setText(std::string_view utf8) override { SetWindowTextW(hwnd_, Widen(utf8).c_str()); }
};

class Win32Button : public Win32Control<native::Button> {
public:
    Win32Button(HWND parent, HFONT font, int id) : Win32Control(parent, font, id, L"BUTTON", BS_PUSHBUTTON, 0) {}

    void setCaption(std::string_view utf8) override { SetWindowTextW(hwnd_, Widen(utf8).c_str()); }
    void onClick(std::function<void()> handler) override { handler_ = std::move(handler); }

    void notify(WORD code) override
    {
        if (code == BN_CLICKED && handler_)
            handler_();
    }
    bool isButton() const override { return true; }

private:
    std::function<void()> handler_;
};

}  // namespace

std::unique_ptr<native::Memo> CreateMemo(HWND parent, HFONT font, int id)
{
    return std::make_unique<Win32Memo>(parent, font, id);
}

std::unique_ptr<native::Edit> CreateEdit(HWND parent, HFONT font, int id)
{
    return std::make_unique<Win32Edit>(parent, font, id);
}

std::unique_ptr<native::Button> CreateButton(HWND parent, HFONT font, int id)
{
    return std::make_unique<Win32Button>(parent, font, id);
}

}  // namespace components::win32
