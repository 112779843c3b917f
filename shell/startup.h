#pragma once
// The start-up sequence the three programs share.

#include "components/core/forms.h"

namespace shell {

// Initializes the application, creates the main window into `form`, and runs
// the message loop until that window is closed. Returns the exit status.
template <class TMainForm>
int Run(TMainForm*& form, const char* const* icon)
{
    Application->Initialize();
    Application->Icon = icon;
    Application->CreateForm(form);
    Application->Run();
    return 0;
}

}  // namespace shell
