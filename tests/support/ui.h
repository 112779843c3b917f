#pragma once
// Helpers for driving loaded forms in-process.

#include "components/core/classic/forms.h"

#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QPushButton;
class QWidget;

namespace testing_support {

struct ErrorBox {
    QString title;
    QString text;
    bool stopIcon = false;
    int buttons = 0;  // how many buttons it shows
    bool okOnly = false;
};

// Runs `action`; every modal box it opens is read and closed with OK.
std::vector<ErrorBox> AnswerErrorBoxes(const std::function<void()>& action);

bool WaitActive(const TForm& form);

// Loads a form as the start-up sequence does, shows it and waits until it is active.
template <class T>
std::unique_ptr<T> Shown(std::unique_ptr<T> form)
{
    form->Load();
    form->Show();
    WaitActive(*form);
    return form;
}

// The push button behind a TButton, to click or read as a user would.
QPushButton* PushButtonOf(const TButton& button);

// The client area a window of this outer size gets, inside the frame the platform reports.
QSize ClientSizeWithin(const TForm& form, QSize outer);

// Lets queued work (such as gathered appends) run.
void ProcessEvents();

QString PlainText(const TMemo& memo);
void SetPlainText(TMemo& memo, const QString& text);
std::vector<std::string> Lines(const TMemo& memo);

}  // namespace testing_support
