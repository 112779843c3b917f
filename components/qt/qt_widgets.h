#pragma once
// The Qt widgets behind the seam's controls and window.

#include "components/core/native.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>

namespace components::qt {

// Implemented by every native object of this backend, to reach its widget.
class HasWidget {
public:
    virtual ~HasWidget() = default;
    virtual QWidget* widget() const = 0;
};

class QtWindow;

// The top-level widget: keeps its outer size as described while the frame
// becomes known (the window manager's, or on Wayland the one Qt draws).
class FormWidget : public QWidget {
public:
    FormWidget();
    void setOuterSize(QSize outer);
    QMargins frame() const;

protected:
    bool event(QEvent* event) override;

private:
    void fitToFrame();
    QSize outer_;
    bool framed_ = false;  // fitted to the frame's reported extents
};

class QtWindow : public native::Window, public HasWidget {
public:
    QtWindow();
    ~QtWindow() override;

    void setCaption(std::string_view utf8) override;
    void setColor(native::Rgb color) override;
    void setFont(const native::FontRequest& font) override;
    void setIcon(const char* const* xpm) override;
    void setOuterBounds(const native::Bounds& bounds) override;
    void setTabOrder(const std::vector<native::Widget*>& chain) override;
    void show() override;
    int pixelsPerInch() const override;
    // Qt draws a window on a denser screen by its device pixel ratio: the
    // logical density the layout is made for stays, and nothing is laid out again.
    void onPixelsPerInchChange(std::function<void(int)>) override {}
    void onOuterSizeAt(std::function<std::optional<native::Size>(int)>) override {}

    std::unique_ptr<native::Memo> createMemo() override;
    std::unique_ptr<native::Edit> createEdit() override;
    std::unique_ptr<native::Button> createButton() override;

    QWidget* widget() const override { return form_.get(); }

private:
    std::unique_ptr<FormWidget> form_;
    QFont captionFont_;
};

// The font this backend shows for a request: the named face where it can draw
// that size, else the nearest scalable sans-serif face.
QFont ResolveFont(const native::FontRequest& request);

// The face of a button's caption at the window's font size, where the system
// has it, else the window's font.
QFont CaptionFont(const QFont& windowFont);

}  // namespace components::qt
