#pragma once
// The web backend's window and controls: elements of the page, made and driven
// from C++ through embind.

#include "components/core/native.h"
#include "components/web/web_dom.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace components::web {

// Implemented by every control of this backend, to reach its element.
class HasElement {
public:
    virtual ~HasElement() = default;
    virtual val element() const = 0;
};

class WebWindow : public native::Window {
public:
    WebWindow();
    ~WebWindow() override;

    void setCaption(std::string_view utf8) override;
    void setColor(native::Rgb color) override;
    void setFont(const native::FontRequest& font) override;
    void setIcon(const char* const* xpm) override;
    void setOuterBounds(const native::Bounds& bounds) override;
    void setTabOrder(const std::vector<native::Widget*>& chain) override;
    void show() override;
    // A CSS pixel is 1/96 inch: the browser's zoom and the screen's density
    // scale the page, and nothing is laid out again.
    int pixelsPerInch() const override { return 96; }
    void onPixelsPerInchChange(std::function<void(int)>) override {}
    void onOuterSizeAt(std::function<std::optional<native::Size>(int)>) override {}

    std::unique_ptr<native::Memo> createMemo() override;
    std::unique_ptr<native::Edit> createEdit() override;
    std::unique_ptr<native::Button> createButton() override;

private:
    val window_;
    val client_;
    val first_ = val::null();  // the first control of the tab order, focused when shown
};

// The CSS font of a request: the face shipped with the site, at its size.
std::string CssFont(const native::FontRequest& font);

}  // namespace components::web
