// The controls of the Qt backend: a plain text box, a line edit, a push button.

#include "components/qt/qt_list_box.h"
#include "components/qt/qt_widgets.h"

#include <QLineEdit>
#include <QPushButton>

#include <limits>
#include <string>

namespace components::qt {

namespace {

template <class Interface, class QtType>
class QtControl : public Interface, public HasWidget {
public:
    explicit QtControl(QWidget* parent) : widget_(std::make_unique<QtType>(parent)) {}

    void setBounds(const native::Bounds& b) override { widget_->setGeometry(b.left, b.top, b.width, b.height); }
    native::Bounds bounds() const override
    {
        const QRect g = widget_->geometry();
        return {g.x(), g.y(), g.width(), g.height()};
    }
    void setFocus() override { widget_->setFocus(Qt::OtherFocusReason); }
    // Every widget's interface, the list's own included, names it by this.
    void setAccessibleName(std::string_view utf8) override
    {
        widget_->setAccessibleName(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
    }
    QWidget* widget() const override { return widget_.get(); }

protected:
    // The widget made later, once what it is made over has come.
    QtControl() = default;
    void setWidget(std::unique_ptr<QtType> widget) { widget_ = std::move(widget); }
    QtType& q() const { return *widget_; }

private:
    std::unique_ptr<QtType> widget_;
};

// The seam's list over the list box, which shows and edits the layer's text
// itself: the box is made over that text, which comes before any other call.
class QtMemo : public QtControl<native::Memo, ListBox> {
public:
    explicit QtMemo(QWidget* parent) : parent_(parent) {}

    SignRule signs() const override { return ListBox::kSigns; }
    const memory::ListingCost& listingCost() const override { return native::listingCost(); }
    void setText(ListText& text) override { setWidget(std::make_unique<ListBox>(parent_, text)); }
    bool drawsSigns() const override { return true; }

    // A box gone before its turn takes no hand-over.
    void postHandOver(std::function<void()> handOver) override
    {
        QMetaObject::invokeMethod(&q(), std::move(handOver), Qt::QueuedConnection);
    }
    // The box draws the signs itself, from the text.
    void showPending(std::u16string_view) override { q().handOver(); }
    // The box takes the user's edits into the text as they are made.
    void takeEdits() override {}
    void clear() override { q().clearText(); }

private:
    QWidget* parent_;
};

class QtEdit : public QtControl<native::Edit, QLineEdit> {
public:
    explicit QtEdit(QWidget* parent) : QtControl(parent) { q().setMaxLength(std::numeric_limits<int>::max()); }

    std::string text() const override { return q().text().toStdString(); }
    void setText(std::string_view utf8) override
    {
        q().setText(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
    }
};

class QtButton : public QtControl<native::Button, QPushButton> {
public:
    explicit QtButton(QWidget* parent) : QtControl(parent)
    {
        // Enter presses the focused button, as Space does.
        q().setAutoDefault(true);
        QObject::connect(&q(), &QPushButton::clicked, [this] {
            if (handler_)
                handler_();
        });
    }

    void setCaption(std::string_view utf8) override
    {
        q().setText(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
    }
    void onClick(std::function<void()> handler) override { handler_ = std::move(handler); }

private:
    std::function<void()> handler_;
};

}  // namespace

std::unique_ptr<native::Memo> QtWindow::createMemo()
{
    return std::make_unique<QtMemo>(form_.get());
}

std::unique_ptr<native::Edit> QtWindow::createEdit()
{
    return std::make_unique<QtEdit>(form_.get());
}

std::unique_ptr<native::Button> QtWindow::createButton()
{
    auto button = std::make_unique<QtButton>(form_.get());
    if (captionFont_ != QFont())
        button->widget()->setFont(captionFont_);
    return button;
}

}  // namespace components::qt
