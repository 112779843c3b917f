// The top-level window of the Qt backend.

#include "components/qt/qt_access.h"
#include "components/qt/qt_widgets.h"

#include <QEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QIcon>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cmath>

namespace components::qt {

namespace {

// Where no frame is reported, the classic one: 4 px sizing borders and a
// 19 px caption. (No window manager on X11; on Wayland a compositor that draws
// the frame itself, since it does not tell the client its size.)
const QMargins kClassicFrame(4, 23, 4, 4);

}  // namespace

FormWidget::FormWidget()
{
    setAutoFillBackground(true);
}

QMargins FormWidget::frame() const
{
    const QMargins reported = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    return reported.isNull() ? kClassicFrame : reported;
}

void FormWidget::setOuterSize(QSize outer)
{
    outer_ = outer;
    fitToFrame();
}

void FormWidget::fitToFrame()
{
    const QMargins f = frame();
    const QSize client(outer_.width() - f.left() - f.right(), outer_.height() - f.top() - f.bottom());
    if (client != size())
        resize(client);
}

bool FormWidget::event(QEvent* event)
{
    // The frame's extents arrive after the window is shown, with a move or a
    // resize: the window manager's on X11, on Wayland those of the frame Qt
    // draws itself. The client area then shrinks or grows, once, to keep the
    // outer size. Every size after that is the user's or the window manager's
    // (a border drag, maximize and restore), and stays.
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowStateChange:
        if (!framed_ && !outer_.isEmpty() && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) &&
            windowHandle() && !windowHandle()->frameMargins().isNull()) {
            framed_ = true;
            fitToFrame();
        }
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

QtWindow::QtWindow() : form_(std::make_unique<FormWidget>())
{
}

QtWindow::~QtWindow() = default;

void QtWindow::setCaption(std::string_view utf8)
{
    form_->setWindowTitle(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

void QtWindow::setColor(native::Rgb color)
{
    QPalette palette = form_->palette();
    palette.setColor(QPalette::Window, QColor(color.red, color.green, color.blue));
    form_->setPalette(palette);
}

void QtWindow::setFont(const native::FontRequest& font)
{
    const QFont resolved = ResolveFont(font);
    form_->setFont(resolved);
    captionFont_ = CaptionFont(resolved);
    for (QPushButton* button : form_->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
        button->setFont(captionFont_);
}

void QtWindow::setIcon(const char* const* xpm)
{
    form_->setWindowIcon(QIcon(QPixmap(xpm)));
}

void QtWindow::setOuterBounds(const native::Bounds& b)
{
    // A top-level widget's position is that of its frame. Wayland lets no
    // client place its window: there the compositor picks the place.
    form_->move(b.left, b.top);
    form_->setOuterSize(QSize(b.width, b.height));
}

void QtWindow::setTabOrder(const std::vector<native::Widget*>& chain)
{
    for (size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(dynamic_cast<HasWidget&>(*chain[i - 1]).widget(),
                             dynamic_cast<HasWidget&>(*chain[i]).widget());
}

void QtWindow::show()
{
    form_->show();
}

int QtWindow::pixelsPerInch() const
{
    const QScreen* screen = form_->screen();
    return screen ? static_cast<int>(std::lround(screen->logicalDotsPerInch())) : 96;
}

QWidget* WidgetOf(const TControl& control)
{
    return dynamic_cast<const HasWidget&>(control.Native()).widget();
}

QWidget* WindowOf(const TForm& form)
{
    return dynamic_cast<const HasWidget&>(form.NativeWindow()).widget();
}

}  // namespace components::qt
