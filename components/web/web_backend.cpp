// The web backend: the page's font, the browser's event loop, the program's
// end and the error box.

#include "components/web/web_backend.h"
#include "components/core/classic/forms.h"

#include <emscripten.h>
#include <emscripten/bind.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace components::web {

namespace {

// The face shipped with the site (fonts/), which every browser and system draws
// alike; the system's faces serve the scripts it lacks.
constexpr const char* kFace = "\"DejaVu Sans\", sans-serif";

}  // namespace

std::string CssFont(const native::FontRequest& font)
{
    return std::to_string(font.pixelHeight) + "px " + kFace;
}

// The program's XPM picture as the page's icon: its pixels, RGBA, to the page.
void WebWindow::setIcon(const char* const* xpm)
{
    int width = 0, height = 0, colours = 0, perPixel = 0;
    if (std::sscanf(xpm[0], "%d %d %d %d", &width, &height, &colours, &perPixel) != 4)
        return;
    if (width <= 0 || height <= 0 || perPixel <= 0)
        return;
    std::map<std::string, std::uint32_t> palette;  // RGBA, red in the lowest byte
    for (int i = 1; i <= colours; ++i) {
        const std::string line = xpm[i];
        const std::string key = line.substr(0, static_cast<std::size_t>(perPixel));
        const std::size_t hash = line.find('#', static_cast<std::size_t>(perPixel));
        std::uint32_t rgba = 0;
        if (hash != std::string::npos && line.size() >= hash + 7) {
            const auto rgb = static_cast<std::uint32_t>(std::strtoul(line.substr(hash + 1, 6).c_str(), nullptr, 16));
            rgba = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16) | 0xFF000000u;
        }
        palette[key] = rgba;
    }
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const std::string_view row = xpm[1 + colours + y];
        for (int x = 0; x < width; ++x) {
            const auto found = palette.find(std::string(row.substr(static_cast<std::size_t>(x * perPixel), perPixel)));
            pixels[static_cast<std::size_t>(y) * width + x] = found == palette.end() ? 0 : found->second;
        }
    }
    Page().call<void>(
        "setIcon", width, height,
        val(emscripten::typed_memory_view(pixels.size() * 4, reinterpret_cast<std::uint8_t*>(pixels.data()))));
}

namespace {

class WebBackend : public native::Backend {
public:
    void initialize() override {}
    void finalize() override { Page().call<void>("ended"); }

    // The page's address names the program, as a path does on the desktop.
    std::string executablePath() const override { return Page()["program"].as<std::string>(); }

    void setApplicationTitle(std::string_view) override {}

    // The text's height as the browser measures the face at that size.
    native::FontMetrics measureFont(const native::FontRequest& font) const override
    {
        const double height = Page().call<double>("textHeight", font.pixelHeight, std::string(kFace));
        return {"DejaVu Sans", static_cast<int>(std::lround(height))};
    }

    // The page's field: a sunken edge of 2 px above and below its text, and
    // 2 px of padding, at 96 ppi (the page's style, page.css).
    int fieldFrameHeight(int pixelsPerInch) const override
    {
        return static_cast<int>(std::lround(8 * pixelsPerInch / 96.0));
    }

    std::unique_ptr<native::Window> createWindow() override { return std::make_unique<WebWindow>(); }

    // The browser runs the loop: main's stack goes, the runtime stays, and
    // the page's events call the handlers from then on.
    void run() override { emscripten_exit_with_live_runtime(); }

    // Modal on the page; the handler goes on as soon as it is shown, as
    // nothing can be used until it is closed.
    void showErrorBox(std::string_view title, std::string_view message) override
    {
        Page().call<void>("showError", Utf8(title), Utf8(message));
    }
};

// The window's close button: the program ends, as when its last window closes.
void Close()
{
    if (Application)
        Application->Finalize();
}

EMSCRIPTEN_BINDINGS(components_web_backend)
{
    emscripten::function("fillClose", &Close);
}

}  // namespace

}  // namespace components::web

namespace components::native {

Backend& backend()
{
    static components::web::WebBackend instance;
    return instance;
}

// Measured in Chromium 156 (Debian 12), the renderer's peak resident memory
// listing in one click, the heap's growth included, rounded up: 1 000 000
// empty lines 2.3 GB (2 350 bytes a line, nearly all the textarea's layout,
// outside the heap); 1 000 000 lines of 32 letters 4.7 GB (67 bytes a unit
// more); 100 000 lines of 320 letters 1.3 GB; one line of 10 000 000
// letters 0.9 GB (90 bytes a unit). Most of it is the textarea's, outside
// the heap: the budget sets it against half the device's memory, less what
// the page's textareas already hold, besides the heap's headroom.
const memory::ListingCost& listingCost()
{
    static constexpr memory::ListingCost kCost{.batchUnit = 72, .batchLine = 2400, .lineUnit = 96};
    return kCost;
}

}  // namespace components::native
