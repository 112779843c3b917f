#pragma once
// The seam between the portable component layer and a toolkit backend.
// Texts cross it as UTF-8, but the list's, which is the layer's UTF-16 text
// (ListText) shown by the box; lengths and positions are in screen pixels.

#include "components/core/system/memory_budget.h"
#include "components/core/text/list_text.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace components::native {

struct Bounds {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct Size {
    int width = 0;
    int height = 0;
};

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const Rgb&) const = default;
};

struct FontRequest {
    std::string name;
    int pixelHeight = 0;  // character height (em), already scaled to the screen
};

// What the backend resolved a font request to, measured on this screen.
struct FontMetrics {
    std::string family;
    int textHeight = 0;  // ascent plus descent
};

class Widget {
public:
    virtual ~Widget() = default;
    virtual void setBounds(const Bounds& bounds) = 0;
    virtual Bounds bounds() const = 0;
    virtual void setFocus() = 0;
    // What assistive technology calls the control; nothing on screen shows it.
    virtual void setAccessibleName(std::string_view utf8) = 0;
};

// A multi-line text box over the list's text (ListText), which the layer owns,
// appends to and reads; the box shows it and edits it as the user does.
class Memo : public Widget {
public:
    // How the box shows the text, and what listing costs in it: the text the
    // layer keeps for the box follows both.
    virtual SignRule signs() const = 0;
    virtual const memory::ListingCost& listingCost() const = 0;
    // The text, given once before any other call; the layer keeps it for as
    // long as the box lives.
    virtual void setText(ListText& text) = 0;
    // A box that draws the signs itself from the text is given the batch as it
    // stands, with no look for signs in it.
    virtual bool drawsSigns() const { return false; }

    // `handOver` is to be called once control is back in the event loop (or
    // sooner, where the box is asked for its text before).
    virtual void postHandOver(std::function<void()> handOver) = 0;
    // The text's pending batch into the box, at its end, keeping the newest
    // line in view; `shown` is the batch as the box shows it, and ends where
    // its string does (a NUL after it). Once the box holds it, the text is
    // told (HandedOver).
    virtual void showPending(std::u16string_view shown) = 0;
    // The user's edits of the box that the text has not taken in yet.
    virtual void takeEdits() = 0;
    // Empties the box; the text, emptied after, still holds what it showed.
    virtual void clear() = 0;
};

class Edit : public Widget {
public:
    virtual std::string text() const = 0;
    virtual void setText(std::string_view utf8) = 0;
};

class Button : public Widget {
public:
    virtual void setCaption(std::string_view utf8) = 0;
    virtual void onClick(std::function<void()> handler) = 0;
};

class Window {
public:
    virtual ~Window() = default;
    virtual void setCaption(std::string_view utf8) = 0;
    virtual void setColor(Rgb color) = 0;
    virtual void setFont(const FontRequest& font) = 0;
    virtual void setIcon(const char* const* xpm) = 0;
    // The outer rectangle, frame included; the client area is what the frame leaves.
    virtual void setOuterBounds(const Bounds& bounds) = 0;
    virtual void setTabOrder(const std::vector<Widget*>& chain) = 0;
    virtual void show() = 0;
    // The pixels per inch the window is drawn at.
    virtual int pixelsPerInch() const = 0;
    // Called with the new density when the window moves to a screen of another
    // one; the backend has already given the window the place and size the
    // system suggests, and the layer lays the controls out again.
    virtual void onPixelsPerInchChange(std::function<void(int)> handler) = 0;
    // Asked, before such a move, for the outer size the window takes at the
    // new density: the system would otherwise scale it by the density alone,
    // where the layout may scale further to fit the text. No answer leaves
    // the system's size.
    virtual void onOuterSizeAt(std::function<std::optional<Size>(int)> handler) = 0;

    virtual std::unique_ptr<Memo> createMemo() = 0;
    virtual std::unique_ptr<Edit> createEdit() = 0;
    virtual std::unique_ptr<Button> createButton() = 0;
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual void initialize() = 0;
    // Ends the toolkit; called once the windows are gone, before the program ends.
    virtual void finalize() = 0;
    virtual std::string executablePath() const = 0;
    // Names the program to the desktop: window class, application name, taskbar.
    virtual void setApplicationTitle(std::string_view utf8) = 0;
    virtual FontMetrics measureFont(const FontRequest& font) const = 0;
    // What an input field's frame and margins add to its text height at that density.
    virtual int fieldFrameHeight(int pixelsPerInch) const = 0;
    virtual std::unique_ptr<Window> createWindow() = 0;
    // Runs until the last window is closed.
    virtual void run() = 0;
    virtual void showErrorBox(std::string_view title, std::string_view message) = 0;
};

// Defined by the backend chosen at build time.
Backend& backend();
// What listing text costs in this backend's list, as measured with it.
const memory::ListingCost& listingCost();

}  // namespace components::native
