#pragma once
// Windows created from their descriptions.

#include "components/core/classic/application.h"  // a form's unit reaches Application through this one
#include "components/core/classic/classes.h"
#include "components/core/classic/controls.h"
#include "components/core/classic/graphics.h"
#include "components/core/native.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A window description: the window's own properties, then its controls.
struct TControlDescription {
    std::string ClassName{};  // "TMemo", "TEdit" or "TButton"
    std::string Name{};
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    int TabOrder = 0;
    AnsiString Caption{};             // TButton
    AnsiString Text{};                // TEdit
    std::vector<AnsiString> Lines{};  // TMemo
    std::string OnClick{};            // the handler's published name
    AnsiString AccessibleName{};      // what a screen reader calls it; a button says its caption
};

struct TFontDescription {
    std::string Name{};
    int Height = 0;  // negative: the character height in pixels at PixelsPerInch
    TColor Color = clWindowText;
};

struct TFormDescription {
    AnsiString Caption{};
    int Left = 0;
    int Top = 0;
    int Width = 0;  // outer size, frame included
    int Height = 0;
    TColor Color = 0;
    TFontDescription Font{};
    int PixelsPerInch = 96;
    int TextHeight = 13;
    std::string OnCreate{};
    std::vector<TControlDescription> Controls{};
};

// What a form class publishes: its control fields and its handlers, by name,
// so that a description can be bound to them when the form is loaded.
struct TPublished {
    std::vector<std::pair<std::string, std::function<void(TComponent*)>>> Fields;
    std::vector<std::pair<std::string, TNotifyEvent>> Methods;
};

class TForm : public TComponent {
public:
    TForm(TComponent* AOwner, const TFormDescription& description);
    ~TForm() override;

    // Creates the window and its controls from the description, binds them,
    // then fires OnCreate.
    void Load();
    void Show();

    AnsiString Caption() const { return description_.Caption; }
    // The layout factor the description is laid out with (1 on the design's screen).
    double ScaleFactor() const { return scale_; }
    // The density the window is laid out for.
    int PixelsPerInch() const { return pixelsPerInch_; }
    components::native::Window& NativeWindow() const { return *window_; }

    TNotifyEvent OnCreate;

protected:
    virtual TPublished Published() = 0;

    template <class T>
    static std::pair<std::string, std::function<void(TComponent*)>> Field(std::string name, T*& field)
    {
        return {name, [&field, name](TComponent* component) {
                    field = dynamic_cast<T*>(component);
                    if (!field)
                        throw Exception("Field " + name + " does not match its component's class");
                }};
    }

    template <class F>
    std::pair<std::string, TNotifyEvent> Method(std::string name, void (F::*method)(TObject*))
    {
        F* self = static_cast<F*>(this);
        return {std::move(name), [self, method](TObject* sender) { (self->*method)(sender); }};
    }

private:
    TControl* CreateControl(const TControlDescription& control);
    // The font and every control from the description's values, at that
    // density: the same at load and when the window moves to another screen.
    void LayOut(int pixelsPerInch);
    double ScaleAt(int pixelsPerInch) const;
    components::native::Size OuterSize(double scale) const;

    const TFormDescription& description_;
    std::unique_ptr<components::native::Window> window_;
    std::vector<TControl*> tabOrder_;
    std::vector<std::pair<TControl*, const TControlDescription*>> described_;
    double scale_ = 1.0;
    int pixelsPerInch_ = 0;
};

// The one factor a description is laid out by on a screen of `pixelsPerInch`
// where its font's text height is `textHeight`: the density's own ratio, or
// the text's where the font draws taller than the design's text at that
// density, so that the text fits as designed. A face that falls short (a
// bitmap face has no larger strike) leaves the window the design's size for
// the density.
double LayoutScale(const TFormDescription& description, int pixelsPerInch, int textHeight);
