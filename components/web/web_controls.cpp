// The controls of the web backend: a textarea over the list's model, an input
// field, a button; and the window that holds them.

#include "components/core/classic/forms.h"
#include "components/core/system/memory_budget_web.h"
#include "components/core/text/list_text.h"
#include "components/core/text/text_encoding.h"
#include "components/web/web_backend.h"

#include <emscripten/bind.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace components::web {

namespace {

// A textarea turns CR and CR LF into LF: its line break is LF, and a CR
// shows as its picture, as every other control character but TAB and LF.
constexpr SignRule kSigns(LineBreak::kLf, false);

std::string Px(int value)
{
    return std::to_string(value) + "px";
}

template <class Interface>
class WebControl : public Interface, public HasElement {
public:
    // The page may already show the element the build made for this control.
    WebControl(val parent, const char* tag) : element_(Page().call<val>("take", std::string(tag)))
    {
        if (element_.isNull()) {
            element_ = CreateElement(tag);
            parent.call<void>("appendChild", element_);
        }
    }
    ~WebControl() override { element_.call<void>("remove"); }

    void setBounds(const native::Bounds& b) override
    {
        bounds_ = b;
        SetStyle(element_, "left", Px(b.left));
        SetStyle(element_, "top", Px(b.top));
        SetStyle(element_, "width", Px(b.width));
        SetStyle(element_, "height", Px(b.height));
    }
    native::Bounds bounds() const override { return bounds_; }
    void setFocus() override { Page().call<void>("focus", element_); }
    void setAccessibleName(std::string_view utf8) override { SetAttribute(element_, "aria-label", utf8); }
    val element() const override { return element_; }

protected:
    val element_;

private:
    native::Bounds bounds_;
};

class WebMemo;
class WebButton;
// The controls the page's events reach, by the number the page knows them by.
std::map<int, WebMemo*> memos;
std::map<int, WebButton*> buttons;
int lastId = 0;

class WebMemo : public WebControl<native::Memo> {
public:
    explicit WebMemo(val parent) : WebControl(parent, "textarea"), id_(++lastId)
    {
        element_.set("spellcheck", false);
        SetAttribute(element_, "wrap", "soft");
        memos[id_] = this;
        Page().call<void>("bindList", element_, id_);
    }
    ~WebMemo() override
    {
        memos.erase(id_);
        Holds(0, 0);
    }

    SignRule signs() const override { return kSigns; }
    const memory::ListingCost& listingCost() const override { return native::listingCost(); }
    void setText(ListText& text) override { text_ = &text; }

    // Into the textarea in one insert once the handler has returned: one
    // insert per click costs the same whatever the box holds, where one per
    // line grows with it.
    void postHandOver(std::function<void()> handOver) override
    {
        handOver_ = std::move(handOver);
        Page().call<void>("queueHandOver", id_);
    }

    void handOver()
    {
        if (handOver_)
            handOver_();
    }

    // The page reads the UTF-16 units from the heap, with no UTF-8 between.
    void showPending(std::u16string_view shown) override
    {
        Page().call<void>(
            "listAppend", element_,
            val(emscripten::typed_memory_view(shown.size(), reinterpret_cast<const std::uint16_t*>(shown.data()))));
        text_->HandedOver();
        Holds(text_->Length(), text_->LineCount());
    }

    // The page tells of each edit as it is made (edited).
    void takeEdits() override {}

    void clear() override
    {
        takenOut_.clear();
        Holds(0, 0);
        Page().call<void>("listClear", element_);
    }

    // The user's edit of the textarea, as the page found it: [offset, offset +
    // removed) became `inserted`. What came in is taken as it stands, but
    // where undo or redo brings back a span that an edit took out, which
    // stood for other text: that text comes back. A control character that
    // came in (a paste) goes back to the box as its picture.
    void edited(int offset, int removed, const std::string& inserted, bool history)
    {
        const auto at = std::min(static_cast<std::size_t>(std::max(offset, 0)), text_->BoxLength());
        const auto end = std::min(at + static_cast<std::size_t>(std::max(removed, 0)), text_->BoxLength());
        const std::u16string shown = Utf8ToUtf16(inserted);
        std::u16string text = shown;
        if (history) {
            // Undo may bring back several edits' spans at once. A sign is one
            // unit, as what it stands for is: each span goes in place.
            std::vector<bool> restored(shown.size());
            for (auto span = takenOut_.rbegin(); span != takenOut_.rend(); ++span) {
                for (std::size_t from = shown.find(span->shown); from != std::u16string::npos;
                     from = shown.find(span->shown, from + 1)) {
                    const auto first = restored.begin() + static_cast<std::ptrdiff_t>(from);
                    const auto last = first + static_cast<std::ptrdiff_t>(span->shown.size());
                    if (std::find(first, last, true) != last)
                        continue;
                    text.replace(from, span->shown.size(), span->text);
                    std::fill(first, last, true);
                    break;
                }
            }
        }
        if (!text_->ShowsAsItStands(at, end)) {
            if (takenOut_.size() == kTakenOutKept)
                takenOut_.erase(takenOut_.begin());
            takenOut_.push_back({text_->ShownText(at, end), std::u16string(text_->Text(at, end))});
        }
        text_->Replace(at, end - at, text);
        const std::size_t last = std::min(at + text.size(), text_->BoxLength());
        if (!text_->ShowsAsItStands(at, last)) {
            const std::u16string now = text_->ShownText(at, last);
            if (now != shown)
                Page().call<void>("listShow", element_, static_cast<int>(at), Utf8(Utf16ToUtf8(now)));
        }
    }

    // What a copy of [from, to) gives: the real text, NUL and all.
    std::string textOf(int from, int to) const
    {
        return Utf16ToUtf8(
            text_->Text(static_cast<std::size_t>(std::max(from, 0)), static_cast<std::size_t>(std::max(to, 0))));
    }

private:
    // A span an edit took out that holds signs: what it showed, and what it stood for.
    struct TakenOut {
        std::u16string shown;
        std::u16string text;
    };
    static constexpr std::size_t kTakenOutKept = 32;

    // The textarea now holds `units` in `lines`: the page's share of the budget follows.
    void Holds(std::uint64_t units, std::uint64_t lines) noexcept
    {
        const auto& cost = native::listingCost();
        const std::uint64_t now = units * cost.batchUnit + lines * cost.batchLine;
        memory::PageHolds(static_cast<std::int64_t>(now) - static_cast<std::int64_t>(held_));
        held_ = now;
    }

    ListText* text_ = nullptr;        // the layer's
    std::function<void()> handOver_;  // the layer's, of the pending batch
    int id_;
    std::uint64_t held_ = 0;  // what the textarea holds outside the heap, by the listing's costs
    std::vector<TakenOut> takenOut_;
};

class WebEdit : public WebControl<native::Edit> {
public:
    explicit WebEdit(val parent) : WebControl(parent, "input")
    {
        element_.set("type", std::string("text"));
        element_.set("spellcheck", false);
        SetAttribute(element_, "autocomplete", "off");
    }

    std::string text() const override { return element_["value"].as<std::string>(); }
    void setText(std::string_view utf8) override { element_.set("value", Utf8(utf8)); }
};

class WebButton : public WebControl<native::Button> {
public:
    explicit WebButton(val parent) : WebControl(parent, "button"), id_(++lastId)
    {
        element_.set("type", std::string("button"));
        buttons[id_] = this;
        Page().call<void>("bindButton", element_, id_);
    }
    ~WebButton() override { buttons.erase(id_); }

    void setCaption(std::string_view utf8) override { element_.set("textContent", Utf8(utf8)); }
    void onClick(std::function<void()> handler) override { handler_ = std::move(handler); }

    void clicked()
    {
        if (handler_)
            handler_();
    }

private:
    int id_;
    std::function<void()> handler_;
};

// ---- The page's events, into the controls ----

// What fails on the way from an event to a list (a paste or a hand-over
// beyond the memory there is) is shown as a handler's failure is.
template <class Call>
void Handled(Call call)
{
    try {
        call();
    } catch (...) {
        Application->HandleException(nullptr);
    }
}

void HandOver(int id)
{
    Handled([id] {
        if (auto found = memos.find(id); found != memos.end())
            found->second->handOver();
    });
}

void ListEdited(int id, int offset, int removed, std::string inserted, bool history)
{
    Handled([&] {
        if (auto found = memos.find(id); found != memos.end())
            found->second->edited(offset, removed, inserted, history);
    });
}

std::string ListText_(int id, int from, int to)
{
    std::string text;
    Handled([&] {
        if (auto found = memos.find(id); found != memos.end())
            text = found->second->textOf(from, to);
    });
    return text;
}

void Click(int id)
{
    if (auto found = buttons.find(id); found != buttons.end())
        found->second->clicked();
}

EMSCRIPTEN_BINDINGS(components_web_controls)
{
    emscripten::function("fillHandOver", &HandOver);
    emscripten::function("fillListEdited", &ListEdited);
    emscripten::function("fillListText", &ListText_);
    emscripten::function("fillClick", &Click);
}

}  // namespace

// ---- The window ----

WebWindow::WebWindow() : window_(ById("window")), client_(ById("client"))
{
}

WebWindow::~WebWindow()
{
    window_.set("hidden", true);
}

void WebWindow::setCaption(std::string_view utf8)
{
    ById("caption").set("textContent", Utf8(utf8));
    Document().set("title", Utf8(utf8));
}

void WebWindow::setColor(native::Rgb c)
{
    SetStyle(client_, "background-color",
             "rgb(" + std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue) + ")");
}

void WebWindow::setFont(const native::FontRequest& font)
{
    SetStyle(window_, "font", CssFont(font));
}

void WebWindow::setOuterBounds(const native::Bounds& b)
{
    // The browser places the page, as a Wayland compositor places a window:
    // the size is the window's, the place the page's.
    SetStyle(window_, "width", Px(b.width));
    SetStyle(window_, "height", Px(b.height));
}

// The tab order is the order of the elements in the client area. One
// already in its place stays: moving it would take the focus from it.
void WebWindow::setTabOrder(const std::vector<native::Widget*>& chain)
{
    const val children = client_["children"];
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const val element = dynamic_cast<HasElement&>(*chain[i]).element();
        if (!children[i].strictlyEquals(element))
            client_.call<void>("insertBefore", element, children[i]);
    }
    first_ = chain.empty() ? val::null() : dynamic_cast<HasElement&>(*chain.front()).element();
}

void WebWindow::show()
{
    Page().call<void>("showWindow", first_);
}

std::unique_ptr<native::Memo> WebWindow::createMemo()
{
    return std::make_unique<WebMemo>(client_);
}

std::unique_ptr<native::Edit> WebWindow::createEdit()
{
    return std::make_unique<WebEdit>(client_);
}

std::unique_ptr<native::Button> WebWindow::createButton()
{
    return std::make_unique<WebButton>(client_);
}

}  // namespace components::web
