#include "tests/support/ui.h"

#include "components/qt/qt_access.h"
#include "components/qt/qt_list_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace testing_support {

std::vector<ErrorBox> AnswerErrorBoxes(const std::function<void()>& action)
{
    std::vector<ErrorBox> boxes;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        ErrorBox seen{box->windowTitle(), box->text(), box->icon() == QMessageBox::Critical,
                      static_cast<int>(box->buttons().size()), box->standardButtons() == QMessageBox::Ok};
        boxes.push_back(seen);
        box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
    });
    poll.start();
    action();
    ProcessEvents();
    return boxes;
}

bool WaitActive(const TForm& form)
{
    QWidget* window = components::qt::WindowOf(form);
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

QPushButton* PushButtonOf(const TButton& button)
{
    return qobject_cast<QPushButton*>(components::qt::WidgetOf(button));
}

QSize ClientSizeWithin(const TForm& form, QSize outer)
{
    const QMargins frame = components::qt::WindowOf(form)->windowHandle()->frameMargins();
    return outer.shrunkBy(frame);
}

void ProcessEvents()
{
    QCoreApplication::processEvents();
}

static components::qt::ListBox* Box(const TMemo& memo)
{
    return dynamic_cast<components::qt::ListBox*>(components::qt::WidgetOf(memo));
}

QString PlainText(const TMemo& memo)
{
    ProcessEvents();
    const components::ListText& text = Box(memo)->text();
    const std::u16string shown = text.ShownText(0, text.BoxLength());
    return QString::fromUtf16(shown.data(), static_cast<qsizetype>(shown.size()));
}

void SetPlainText(TMemo& memo, const QString& text)
{
    ProcessEvents();
    Box(memo)->setPlainText(text);
}

std::vector<std::string> Lines(const TMemo& memo)
{
    std::vector<std::string> lines;
    for (int i = 0; i < memo.Lines->Count(); ++i)
        lines.push_back(memo.Lines->Get(i));
    return lines;
}

}  // namespace testing_support
