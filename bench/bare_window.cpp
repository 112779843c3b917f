// The baseline: the symbols window's controls, put up with Qt alone.

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

// Builds one window of fixed size with five fields in a row, a text box and a button, connects no
// handler, and stays in the event loop until closed.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Символы"));
    window.move(192, 124);
    window.resize(421, 362);
    auto* memo = new QPlainTextEdit(&window);
    memo->setGeometry(64, 64, 265, 169);
    const int lefts[] = {16, 88, 168, 248, 328};
    // Gaps stay 15 pixels: 16 + 57 = 73, next at 88.
    for (int left : lefts)
        (new QLineEdit(&window))->setGeometry(left, 16, left == 16 ? 57 : 65, 21);
    (new QPushButton(QStringLiteral("Заполнить"), &window))->setGeometry(40, 264, 305, 65);
    window.show();
    return app.exec();
}
