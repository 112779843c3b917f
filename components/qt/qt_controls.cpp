// The controls of the Qt backend: a plain text box, a line edit, a push button.

#include "components/qt/qt_list_view.h"
#include "components/qt/qt_widgets.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStringDecoder>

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
    QtType& q() const { return *widget_; }

private:
    std::unique_ptr<QtType> widget_;
};

// The seam's list over the list box, which holds the text.
class QtMemo : public QtControl<native::Memo, ListBox> {
public:
    explicit QtMemo(QWidget* parent) : QtControl(parent) {}

    int lineCount() const override { return static_cast<int>(q().text().LineCount()); }

    std::string line(int index) const override
    {
        if (index < 0)
            return {};
        const std::u16string_view line = q().text().Line(static_cast<std::size_t>(index));
        return QStringView(line.data(), static_cast<qsizetype>(line.size())).toUtf8().toStdString();
    }

    bool endsWithLineBreak() const override { return q().text().EndsWithLineBreak(); }

    void appendText(std::string_view utf8) override
    {
        // UTF-16 has no more units than UTF-8 has bytes.
        wide_.resize(utf8.size());
        const QChar* end = decoder_.appendToBuffer(reinterpret_cast<QChar*>(wide_.data()), utf8);
        q().append(
            std::u16string_view(wide_.data(), static_cast<std::size_t>(end - reinterpret_cast<QChar*>(wide_.data()))));
        if (wide_.capacity() > kKeptCapacity)
            std::u16string().swap(wide_);
    }

    void clear() override { q().clearText(); }

private:
    static constexpr std::size_t kKeptCapacity = 64 * 1024;  // enough for a line of a file, not for a batch

    QStringDecoder decoder_{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
    std::u16string wide_;  // the text being appended, as UTF-16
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
