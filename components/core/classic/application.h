#pragma once
// The application object: the program's forms, its message loop, and the
// default handling of the exceptions that escape an event handler.

#include "components/core/classic/classes.h"

#include <functional>
#include <memory>
#include <string_view>

class TForm;

class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;

    void Initialize();

    // Creates and loads a form; the first one becomes the main window. A form
    // that fails to load is freed and the exception goes on to the caller.
    template <class T>
    void CreateForm(T*& reference)
    {
        auto form = std::make_unique<T>(this);
        reference = form.get();
        try {
            form->Load();
        } catch (...) {
            reference = nullptr;
            throw;
        }
        InsertComponent(std::move(form));
        if (!mainForm_) {
            mainForm_ = reference;
            showMainForm_ = [reference] { reference->Show(); };
        }
    }

    // Shows the main window and runs the message loop until it is closed;
    // then finalizes.
    void Run();
    // Frees the windows and ends the toolkit.
    void Finalize();

    // Runs an event handler; whatever escapes it goes to HandleException.
    void Dispatch(TObject* Sender, const std::function<void()>& handler);
    // The default handling of the exception in flight: shows its message.
    void HandleException(TObject* Sender);
    void ShowException(const AnsiString& message);

    TForm* MainForm() const { return mainForm_; }
    AnsiString Title;
    const char* const* Icon = nullptr;  // XPM picture for the windows and taskbar

private:
    TForm* mainForm_ = nullptr;
    // Made where the form's class is known, so that the application calls no
    // form of its own (the forms call the application).
    std::function<void()> showMainForm_;
};

extern TApplication* Application;

// The message as the error box shows it: a full stop is added when the text is
// not empty and its last character's code is above that of the full stop.
AnsiString WithFullStop(AnsiString message);
// The program file's name after the last path separator, cut at its first full
// stop, every character after the first in lower case.
AnsiString TitleFromExeName(std::string_view path);
