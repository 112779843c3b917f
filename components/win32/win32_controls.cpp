#include "components/win32/win32_controls.h"

#include "components/win32/win32_text.h"

#include "components/core/native.h"
#include "components/core/text/list_text.h"

#include <algorithm>
#include <new>
#include <string>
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

// The EDIT shows the list's text (ListText), which the layer keeps beside the
// box's own: the box shows control characters as their pictures, so its text
// cannot give them back, and reading a line from it would cost the whole text.
// The box's line break is CR LF, as the model's, so each character of the
// model is one character of the box's text.
//
// The pending lines go into the box in one insert, when control returns to
// the message loop or sooner when the box is sent anything: the box
// re-measures its whole text on every insert, so one per line would cost the
// square of a long file.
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

    SignRule signs() const override { return kSigns; }
    const memory::ListingCost& listingCost() const override { return native::listingCost(); }
    void setText(ListText& text) override { text_ = &text; }

    void postHandOver(std::function<void()> handOver) override
    {
        handOver_ = std::move(handOver);
        if (!flushQueued_ && PostMessageW(hwnd_, kFlushMessage, 0, 0))
            flushQueued_ = true;
    }

    // The pending lines into the box, at its end, where the caret goes too:
    // replacing the empty selection there scrolls the newest line into view.
    // Lines go in one insert, but a long line goes in pieces (kPiece); the
    // last piece is read up to the NUL after it.
    void showPending(std::u16string_view shown) override
    {
        {
            const OwnChange own(updating_);
            size_t from = 0;
            for (size_t end : PieceEnds(shown, kPiece)) {
                insertAtEnd(std::u16string(shown.substr(from, end - from)).c_str());
                from = end;
            }
            insertAtEnd(shown.data() + from);
        }
        text_->HandedOver();
        // A box that could not take it all is what the user sees: the model follows it.
        if (static_cast<size_t>(GetWindowTextLengthW(hwnd_)) != text_->BoxLength())
            edited();
    }

    void takeEdits() override
    {
        if (edited_)
            takeEdited();
    }

    void clear() override
    {
        {
            const OwnChange own(updating_);
            SetWindowTextW(hwnd_, L"");
        }
        edited_ = false;
    }

    void notify(WORD code) override
    {
        if (code == EN_CHANGE && !updating_)
            edited();
    }

private:
    // The box's line break is CR LF; it has no separators of its own.
    static constexpr SignRule kSigns{LineBreak::kCrLf, false};
    // Posted to the box itself, so that the pending lines go in once the
    // handler is back in a message loop (the error box's included).
    static constexpr UINT kFlushMessage = WM_APP + 1;
    // Wine's edit control lays out a wrapped line in time that grows with the
    // square of its length when it is given the line at once, and about in
    // proportion to it when given the line in pieces, each at the end; each
    // insert also costs in proportion to the whole text, so the pieces are
    // not smaller than they need be, and short lines stay one insert.
    static constexpr size_t kPiece = 1500;

    // The model's UTF-16 and the window APIs' are the same units.
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    static std::wstring_view Wide(std::u16string_view text)
    {
        return {reinterpret_cast<const wchar_t*>(text.data()), text.size()};
    }
    static std::u16string_view Utf16(std::wstring_view text)
    {
        return {reinterpret_cast<const char16_t*>(text.data()), text.size()};
    }

    // Whatever the box is asked, it first takes the user's edits in and gets
    // the pending lines.
    void handOverNow()
    {
        takeEdits();
        if (text_ && !text_->Pending().empty() && handOver_)
            handOver_();
    }

    void insertAtEnd(const char16_t* text)
    {
        const LRESULT end = GetWindowTextLengthW(hwnd_);
        SendMessageW(hwnd_, EM_SETSEL, static_cast<WPARAM>(end), end);
        SendMessageW(hwnd_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text));
    }

    // After the user's editing the box's text is the truth, taken in at each
    // change the user makes, since two edits far apart would make one span of
    // everything between them.
    void edited()
    {
        edited_ = true;
        try {
            takeEdited();
        } catch (...) {
            // Out of memory for the box's text: the next message to the box tries again.
        }
    }

    void takeEdited()
    {
        {
            const OwnChange own(updating_);
            box_.resize(static_cast<size_t>(GetWindowTextLengthW(hwnd_)) + 1);
            box_.resize(static_cast<size_t>(GetWindowTextW(hwnd_, box_.data(), static_cast<int>(box_.size()))));
        }
        edited_ = false;
        text_->TakeEdited(Utf16(box_));
    }

    // A copy gives the list's characters, not the pictures the box shows for
    // them; only a NUL, which would end the clipboard's text, stays its picture.
    void copySelection() const
    {
        DWORD start = 0;
        DWORD end = 0;
        SendMessageW(hwnd_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        if (start >= end)
            return;
        std::wstring copy(Wide(text_->Text(start, end)));
        if (copy.empty())
            return;
        std::replace(copy.begin(), copy.end(), L'\0', static_cast<wchar_t>(SignRule::PictureOf(u'\0')));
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

    // Tab and Shift+Tab leave the list for the next control, as the dialog keys
    // do everywhere else, and entering it keeps the caret rather than
    // selecting the whole list. Whatever the box is asked, it first gets the
    // pending lines, so that it never answers from an older text.
    static LRESULT CALLBACK MemoProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept
    {
        auto* self = static_cast<Win32Memo*>(Control::Of(hwnd));
        if (!self->updating_ && message != WM_DESTROY && message != WM_NCDESTROY) {
            try {
                self->handOverNow();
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
    ListText* text_ = nullptr;        // the layer's
    std::function<void()> handOver_;  // the layer's, of the pending batch
    std::wstring box_;                // the box's text, as last read
    bool edited_ = false;             // the user changed the box since the model last took it in
    bool updating_ = false;           // the box's changes are ours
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
