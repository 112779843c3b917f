#include "components/win32/win32_controls.h"

#include "components/win32/win32_text.h"

#include "components/core/control_pictures.h"

#include <algorithm>
#include <cwchar>
#include <new>
#include <vector>

namespace components::win32 {

Control* Control::Of(HWND hwnd)
{
    return reinterpret_cast<Control*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

namespace {

// Marks the changes the backend makes to a control itself, for as long as it lives.
class OwnChange {
public:
    explicit OwnChange(bool& flag) : flag_(flag) { flag_ = true; }
    ~OwnChange() { flag_ = false; }
    OwnChange(const OwnChange&) = delete;
    OwnChange& operator=(const OwnChange&) = delete;

private:
    bool& flag_;
};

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
        if (label_ && IsWindow(label_))
            DestroyWindow(label_);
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

    // The system's accessibility names an edit control after the static text
    // just before it in the tab order, shown or not: a label that is never
    // shown names it and changes nothing on screen.
    void setAccessibleName(std::string_view utf8) override
    {
        const std::wstring name = Widen(utf8);
        if (label_) {
            SetWindowTextW(label_, name.c_str());
            return;
        }
        label_ = CreateWindowExW(0, L"STATIC", name.c_str(), WS_CHILD | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0,
                                 GetParent(hwnd_), nullptr, Instance(), nullptr);
        if (!label_)
            RaiseLastError("CreateWindowEx");
        const HWND above = GetWindow(hwnd_, GW_HWNDPREV);
        SetWindowPos(label_, above ? above : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }

    HWND handle() const override { return hwnd_; }
    HWND label() const override { return label_; }
    void notify(WORD) override {}

protected:
    HWND hwnd_;

private:
    HWND label_ = nullptr;
};

// The list keeps its own copy of the text, as appended and as the user edited
// it, with where each line starts: the box shows control characters as their
// pictures, so its text cannot give them back, and reading a line from it
// would cost the whole text. The seam's "\n" is the box's CR LF, so each
// character of the copy is one character of the box's text.
//
// Appends go into the copy at once and into the box in one insert, when
// control returns to the message loop or sooner when the box is asked
// anything: the box re-measures its whole text on every insert, so one per
// line would cost the square of a long file.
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

    int lineCount() const override
    {
        catchUp();
        return static_cast<int>(starts_.size());
    }

    std::string line(int index) const override
    {
        catchUp();
        if (index < 0 || static_cast<size_t>(index) >= starts_.size())
            return {};
        const size_t begin = starts_[index];
        size_t end = text_.size();
        if (static_cast<size_t>(index) + 1 < starts_.size()) {
            end = starts_[index + 1] - 1;  // the LF
            if (end > begin && text_[end - 1] == L'\r')
                --end;
        }
        return Narrow(std::wstring_view(text_).substr(begin, end - begin));
    }

    bool endsWithLineBreak() const override
    {
        catchUp();
        return text_.empty() || text_.back() == L'\n';
    }

    void appendText(std::string_view utf8) override
    {
        if (utf8.empty())
            return;
        const std::wstring wide = Widen(utf8);
        for (wchar_t c : wide) {
            if (c == L'\n') {
                text_ += kSeparator;
                starts_.push_back(text_.size());
            } else {
                // A CR of the line's own is never followed by the LF of a separator, which comes with its CR.
                pictured_ += ShownAsPicture(c);
                text_ += c;
            }
        }
        if (!flushQueued_ && PostMessageW(hwnd_, kFlushMessage, 0, 0))
            flushQueued_ = true;
    }

    void clear() override
    {
        {
            const OwnChange own(updating_);
            SetWindowTextW(hwnd_, L"");
        }
        text_.clear();
        starts_.assign(1, 0);
        shown_ = 0;
        pictured_ = 0;
        edited_ = false;
    }

    void notify(WORD code) override
    {
        if (code == EN_CHANGE && !updating_)
            edited();
    }

private:
    static constexpr std::wstring_view kSeparator = L"\r\n";
    // Posted to the box itself, so that the pending lines go in once the
    // handler is back in a message loop (the error box's included).
    static constexpr UINT kFlushMessage = WM_APP + 1;

    // What the box shows for the copy's character at `at`: a control character
    // as its picture, except the CR LF between lines and the tab.
    wchar_t shownAt(size_t at) const
    {
        const wchar_t c = text_[at];
        if (c == L'\r')
            return at + 1 < text_.size() && text_[at + 1] == L'\n' ? c : static_cast<wchar_t>(ControlPicture(c));
        return ShownAsPicture(c) ? static_cast<wchar_t>(ControlPicture(c)) : c;
    }

    // Whether the box's character c at `at` is still the copy's character
    // there. A control character the user pasted is in both as it is.
    bool unchanged(wchar_t c, size_t at) const { return c == shownAt(at) || (c == text_[at] && c != L'\r'); }

    // The pending lines into the box, at its end, where the caret goes too:
    // replacing the empty selection there scrolls the newest line into view.
    void flush() const
    {
        if (shown_ == text_.size())
            return;
        if (edited_)
            reconcile();
        bool plain = true;
        for (size_t at = shown_; at < text_.size() && plain; ++at)
            plain = shownAt(at) == text_[at];
        std::wstring pictures;
        if (!plain) {
            pictures.resize(text_.size() - shown_);
            for (size_t at = shown_; at < text_.size(); ++at)
                pictures[at - shown_] = shownAt(at);
        }
        const wchar_t* insert = plain ? text_.c_str() + shown_ : pictures.c_str();
        {
            const OwnChange own(updating_);
            const LRESULT end = GetWindowTextLengthW(hwnd_);
            SendMessageW(hwnd_, EM_SETSEL, static_cast<WPARAM>(end), end);
            SendMessageW(hwnd_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(insert));
        }
        shown_ = text_.size();
        // A box that could not take it all is what the user sees: the copy follows it.
        if (static_cast<size_t>(GetWindowTextLengthW(hwnd_)) != shown_)
            edited_ = true;
    }

    // After the user's editing the box's text is the truth. Each edit is one
    // span, so the copy takes from the box what lies between what both still
    // begin and end with, and keeps its own characters on either side (a NUL,
    // not its picture). It does so at each change the user makes, since two
    // edits far apart would make one span of everything between them.
    void edited() const
    {
        edited_ = true;
        try {
            reconcile();
        } catch (...) {
            // Out of memory for the box's text: the next read tries again.
        }
    }

    void catchUp() const
    {
        if (edited_)
            reconcile();
    }

    void reconcile() const
    {
        {
            const OwnChange own(updating_);
            box_.resize(static_cast<size_t>(GetWindowTextLengthW(hwnd_)) + 1);
            box_.resize(static_cast<size_t>(GetWindowTextW(hwnd_, box_.data(), static_cast<int>(box_.size()))));
        }
        edited_ = false;
        const std::wstring& box = box_;
        const size_t common = std::min(box.size(), shown_);
        size_t prefix = 0;
        size_t suffix = 0;
        if (pictured_ == 0) {
            // Every character shows as it is: a plain comparison, a block at a time.
            constexpr size_t kBlock = 4096;
            while (prefix + kBlock <= common && std::wmemcmp(&box[prefix], &text_[prefix], kBlock) == 0)
                prefix += kBlock;
            while (prefix < common && box[prefix] == text_[prefix])
                ++prefix;
            const wchar_t* boxEnd = box.data() + box.size();
            const wchar_t* textEnd = text_.data() + shown_;
            while (suffix + kBlock <= common - prefix &&
                   std::wmemcmp(boxEnd - suffix - kBlock, textEnd - suffix - kBlock, kBlock) == 0)
                suffix += kBlock;
            while (suffix < common - prefix &&
                   boxEnd[-1 - static_cast<ptrdiff_t>(suffix)] == textEnd[-1 - static_cast<ptrdiff_t>(suffix)])
                ++suffix;
        } else {
            while (prefix < common && unchanged(box[prefix], prefix))
                ++prefix;
            while (suffix < common - prefix && unchanged(box[box.size() - 1 - suffix], shown_ - 1 - suffix))
                ++suffix;
        }
        const size_t oldEnd = shown_ - suffix;
        const size_t newEnd = box.size() - suffix;
        // Whether a CR shows as its picture depends on the character after it.
        const size_t from = prefix > 0 ? prefix - 1 : 0;
        pictured_ -= picturedIn(from, oldEnd);
        text_.replace(prefix, oldEnd - prefix, box, prefix, newEnd - prefix);
        pictured_ += picturedIn(from, newEnd);
        shown_ = box.size();

        // Lines begin after each LF: those before the span stay, those after it move.
        const auto kept = std::upper_bound(starts_.begin(), starts_.end(), prefix);
        const auto after = std::lower_bound(kept, starts_.end(), oldEnd + 1);
        std::vector<size_t> inside;
        for (size_t at = prefix; at < newEnd; ++at)
            if (text_[at] == L'\n')
                inside.push_back(at + 1);
        const auto moved = starts_.erase(kept, after);
        for (auto start = moved; start != starts_.end(); ++start)
            *start = *start - oldEnd + newEnd;
        starts_.insert(moved, inside.begin(), inside.end());

        // Room to grow, so that the next click does not pay for copying what the user pasted.
        Reserve(text_);
        Reserve(starts_);
    }

    // A copy gives the characters of the copy, not the pictures the box shows
    // for them; only a NUL, which would end the clipboard's text, stays its picture.
    void copySelection() const
    {
        catchUp();
        DWORD start = 0;
        DWORD end = 0;
        SendMessageW(hwnd_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        end = std::min<DWORD>(end, static_cast<DWORD>(text_.size()));
        if (start >= end)
            return;
        std::wstring copy = text_.substr(start, end - start);
        std::replace(copy.begin(), copy.end(), L'\0', static_cast<wchar_t>(ControlPicture(L'\0')));
        if (!OpenClipboard(hwnd_))
            return;
        struct Closer {
            ~Closer() { CloseClipboard(); }
        } closer;
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (copy.size() + 1) * sizeof(wchar_t));
        auto* to = memory ? static_cast<wchar_t*>(GlobalLock(memory)) : nullptr;
        if (!to) {
            GlobalFree(memory);
            throw std::bad_alloc();
        }
        std::copy_n(copy.c_str(), copy.size() + 1, to);
        GlobalUnlock(memory);
        EmptyClipboard();
        // Once set, the memory is the clipboard's.
        if (!SetClipboardData(CF_UNICODETEXT, memory))
            GlobalFree(memory);
    }

    template <class Container>
    static void Reserve(Container& c)
    {
        if (c.capacity() < c.size() + c.size() / 4)
            c.reserve(c.size() + c.size() / 2);
    }

    size_t picturedIn(size_t from, size_t to) const
    {
        size_t count = 0;
        for (size_t at = from; at < to; ++at)
            count += shownAt(at) != text_[at];
        return count;
    }

    // Tab and Shift+Tab leave the list for the next control, as the dialog keys
    // do everywhere else, and entering it keeps the caret rather than
    // selecting the whole list. Whatever the box is asked, it first gets the
    // pending lines, so that it never answers from an older text.
    static LRESULT CALLBACK MemoProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept
    {
        auto* self = static_cast<Win32Memo*>(Control::Of(hwnd));
        if (!self->updating_ && message != WM_DESTROY && message != WM_NCDESTROY) {
            try {
                self->flush();
            } catch (...) {
                // Out of memory for the pictures: the lines stay pending in the list.
            }
        }
        if (message == kFlushMessage) {
            self->flushQueued_ = false;
            return 0;
        }
        if (message == WM_COPY || message == WM_CUT) {
            try {
                self->copySelection();
            } catch (...) {
                // Out of memory for the copy: the clipboard keeps what it held, and nothing is cut.
                return 0;
            }
            return message == WM_CUT ? CallWindowProcW(self->editProc_, hwnd, WM_CLEAR, 0, 0) : 0;
        }
        LRESULT result = CallWindowProcW(self->editProc_, hwnd, message, wParam, lParam);
        if (message == WM_GETDLGCODE) {
            result &= ~DLGC_HASSETSEL;
            const auto* msg = reinterpret_cast<const MSG*>(lParam);
            if (msg && (msg->message == WM_KEYDOWN || msg->message == WM_CHAR) && msg->wParam == VK_TAB)
                result &= ~(DLGC_WANTALLKEYS | DLGC_WANTTAB | DLGC_WANTMESSAGE);
        }
        // A multi-line box reports no change for a text set from outside.
        if ((message == WM_SETTEXT || message == EM_REPLACESEL) && !self->updating_)
            self->edited();
        return result;
    }

    WNDPROC editProc_ = nullptr;

    mutable std::wstring text_;              // CR LF between lines, control characters as they are
    mutable std::vector<size_t> starts_{0};  // where each line begins in text_
    mutable size_t shown_ = 0;               // how much of text_ the box holds; the rest is pending
    mutable size_t pictured_ = 0;            // characters of text_ the box shows as something else
    mutable std::wstring box_;               // the box's text, as last read
    mutable bool edited_ = false;            // the user changed the box since it last matched text_
    mutable bool updating_ = false;          // the box's changes are ours
    bool flushQueued_ = false;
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
