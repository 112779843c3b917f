#include "components/core/classic/forms.h"

#include "components/core/text/text_encoding.h"

#include <algorithm>
#include <cmath>
#include <map>

using components::AnsiToUtf8;
namespace native = components::native;

namespace {

int Scale(int value, double factor)
{
    return static_cast<int>(std::lround(value * factor));
}

// The design's font at that density.
native::FontRequest FontAt(const TFormDescription& d, int pixelsPerInch)
{
    return {d.Font.Name, Scale(std::abs(d.Font.Height), double(pixelsPerInch) / d.PixelsPerInch)};
}

}  // namespace

double LayoutScale(const TFormDescription& d, int pixelsPerInch, int textHeight)
{
    return std::max(double(pixelsPerInch) / d.PixelsPerInch, double(textHeight) / d.TextHeight);
}

TForm::TForm(TComponent* AOwner, const TFormDescription& description) : TComponent(AOwner), description_(description)
{
}

// The controls hold widgets of the window: they go before it.
TForm::~TForm()
{
    DestroyComponents();
}

void TForm::Load()
{
    const TFormDescription& d = description_;

    window_ = native::backend().createWindow();
    window_->setCaption(AnsiToUtf8(d.Caption));
    window_->setColor(ToRgb(d.Color));
    if (Application->Icon)
        window_->setIcon(Application->Icon);
    for (const TControlDescription& control : d.Controls)
        described_.emplace_back(CreateControl(control), &control);
    LayOut(window_->pixelsPerInch());
    // Placing the window may already move it to a screen of another density.
    window_->onPixelsPerInchChange(
        [this](int pixelsPerInch) { Application->Dispatch(this, [this, pixelsPerInch] { LayOut(pixelsPerInch); }); });
    window_->onOuterSizeAt([this](int pixelsPerInch) {
        std::optional<native::Size> size;
        Application->Dispatch(this, [&] { size = OuterSize(ScaleAt(pixelsPerInch)); });
        return size;
    });
    const native::Size size = OuterSize(scale_);
    window_->setOuterBounds({d.Left, d.Top, size.width, size.height});

    TPublished published = Published();
    for (auto& [name, bind] : published.Fields) {
        TComponent* component = FindComponent(name);
        if (!component)
            throw Exception("Component " + name + " not found");
        bind(component);
    }
    std::map<std::string, TNotifyEvent> methods(published.Methods.begin(), published.Methods.end());
    auto method = [&](const std::string& name) -> TNotifyEvent {
        if (name.empty())
            return {};
        auto found = methods.find(name);
        if (found == methods.end())
            throw Exception("Method " + name + " not found");
        return found->second;
    };
    OnCreate = method(d.OnCreate);
    for (const TControlDescription& control : d.Controls)
        if (auto* button = dynamic_cast<TButton*>(FindComponent(control.Name)))
            button->OnClick = method(control.OnClick);

    std::stable_sort(tabOrder_.begin(), tabOrder_.end(),
                     [](const TControl* a, const TControl* b) { return a->TabOrder < b->TabOrder; });
    std::vector<native::Widget*> chain;
    for (TControl* control : tabOrder_)
        chain.push_back(&control->Native());
    window_->setTabOrder(chain);

    if (OnCreate)
        OnCreate(this);
}

void TForm::LayOut(int pixelsPerInch)
{
    auto& backend = native::backend();
    const TFormDescription& d = description_;
    // What the system draws (the font, the fields' frame) follows the density;
    // the layout follows the scale, which is at least the density.
    const double density = double(pixelsPerInch) / d.PixelsPerInch;
    const double scale = ScaleAt(pixelsPerInch);
    // An input field fits its height to its text: the design's text height at
    // the scale, and the frame of the design's screen at the density, or the
    // frame the system draws at this density where that is larger (Wine keeps
    // its edges 2 px at every density, which would leave the frame unscaled).
    const int frame =
        std::max(Scale(backend.fieldFrameHeight(d.PixelsPerInch), density), backend.fieldFrameHeight(pixelsPerInch));
    const int fieldHeight = Scale(d.TextHeight, scale) + frame;

    window_->setFont(FontAt(d, pixelsPerInch));
    for (const auto& [control, c] : described_)
        control->SetBounds(Scale(c->Left, scale), Scale(c->Top, scale), Scale(c->Width, scale),
                           c->ClassName == "TEdit" ? fieldHeight : Scale(c->Height, scale));
    scale_ = scale;
    pixelsPerInch_ = pixelsPerInch;
}

native::Size TForm::OuterSize(double scale) const
{
    return {Scale(description_.Width, scale), Scale(description_.Height, scale)};
}

double TForm::ScaleAt(int pixelsPerInch) const
{
    return LayoutScale(description_, pixelsPerInch,
                       native::backend().measureFont(FontAt(description_, pixelsPerInch)).textHeight);
}

TControl* TForm::CreateControl(const TControlDescription& c)
{
    TControl* control = nullptr;
    if (c.ClassName == "TMemo") {
        auto* memo = InsertComponent(std::make_unique<TMemo>(this, window_->createMemo()));
        for (const AnsiString& line : c.Lines)
            memo->Lines->Add(line);
        control = memo;
    } else if (c.ClassName == "TEdit") {
        auto* edit = InsertComponent(std::make_unique<TEdit>(this, window_->createEdit()));
        edit->Text = c.Text;
        control = edit;
    } else if (c.ClassName == "TButton") {
        auto* button = InsertComponent(std::make_unique<TButton>(this, window_->createButton()));
        button->Caption = c.Caption;
        control = button;
    } else {
        throw Exception("Class " + c.ClassName + " not found");
    }
    control->Name = c.Name;
    control->TabOrder = c.TabOrder;
    if (!c.AccessibleName.empty())
        control->SetAccessibleName(c.AccessibleName);
    tabOrder_.push_back(control);
    return control;
}

void TForm::Show()
{
    window_->show();
    if (!tabOrder_.empty())
        tabOrder_.front()->SetFocus();
}
