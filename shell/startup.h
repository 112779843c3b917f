#pragma once
// The start-up sequence the three programs share.

#include "components/core/classic/forms.h"

namespace shell {

// Initializes the application, creates the main window into `form`, and runs
// the message loop until that window is closed. Returns the exit status.
// A failure before the loop runs is shown the same way, and ends the program.
template <class TMainForm>
int Run(TMainForm*& form, const char* const* icon)
{
    try {
        Application->Initialize();
        Application->Icon = icon;
        Application->CreateForm(form);
    } catch (...) {
        Application->HandleException(nullptr);
        Application->Finalize();
        return 1;
    }
    Application->Run();
    return 0;
}

}  // namespace shell
