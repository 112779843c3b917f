// The controls of the Qt backend: a plain text box, a line edit, a push button.

#include "components/core/memory_budget.h"
#include "components/qt/qt_list_box.h"
#include "components/qt/qt_widgets.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <limits>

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

// Appends are gathered and inserted in one go when control returns to the
// event loop, or sooner when the text is read: one insert per click costs the
// same whatever the box holds, where one per line would be slow on long files.
class QtMemo : public QtControl<native::Memo, ListBox> {
public:
    explicit QtMemo(QWidget* parent) : QtControl(parent)
    {
        q().setLineWrapMode(QPlainTextEdit::WidgetWidth);
        q().setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        q().setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        q().setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        q().setTabChangesFocus(true);
    }

    int lineCount() const override { return q().document()->blockCount() + pendingBreaks_; }

    std::string line(int index) const override
    {
        flush();
        const QTextBlock block = q().document()->findBlockByNumber(index);
        return q().textOf(block.position(), block.position() + block.length() - 1).toStdString();
    }

    bool endsWithLineBreak() const override
    {
        if (!pending_.empty())
            return pending_.back() == '\n';
        return q().document()->lastBlock().length() == 1;
    }

    void appendText(std::string_view utf8) override
    {
        // Refused here, where refusing is safe, rather than inside Qt, which
        // cannot unwind. Checked for each step of what the text that came in
        // costs, whatever the clicks it came in: what is pending was measured
        // as it came, so that it can still be shown once a check fails.
        const auto breaks = static_cast<int>(std::count(utf8.begin(), utf8.end(), '\n'));
        const std::uint64_t cost = utf8.size() * memory::kListedTextCost + breaks * memory::kListedLineOverhead;
        constexpr std::uint64_t kStep = memory::kCheckEvery * memory::kListedTextCost;
        uncheckedCost_ += cost;
        if (uncheckedCost_ >= kStep) {
            uncheckedCost_ = 0;
            memory::Require(pendingCost_ + cost + kStep);
        }
        pending_ += utf8;
        pendingBreaks_ += breaks;
        pendingCost_ += cost;
        if (!flushQueued_) {
            flushQueued_ = true;
            QMetaObject::invokeMethod(
                &q(), [this] { flush(); }, Qt::QueuedConnection);
        }
    }

    void clear() override
    {
        pending_.clear();
        pendingBreaks_ = 0;
        pendingCost_ = 0;
        q().clear();
    }

private:
    void flush() const
    {
        flushQueued_ = false;
        if (pending_.empty())
            return;
        QTextCursor cursor(q().document());
        cursor.movePosition(QTextCursor::End);
        q().insertShown(cursor, QString::fromUtf8(pending_.data(), static_cast<qsizetype>(pending_.size())));
        pending_.clear();
        pendingBreaks_ = 0;
        pendingCost_ = 0;
        // The caret follows the new lines, as typing would leave it, and keeps them in view.
        q().setTextCursor(cursor);
        q().ensureCursorVisible();
    }

    mutable std::string pending_;
    mutable int pendingBreaks_ = 0;
    mutable std::uint64_t pendingCost_ = 0;  // what showing the pending text costs
    std::uint64_t uncheckedCost_ = 0;
    mutable bool flushQueued_ = false;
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
    return std::make_unique<QtButton>(form_.get());
}

}  // namespace components::qt
