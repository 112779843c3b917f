// Runs a test program's cases inside one application on Qt's offscreen platform.

#include "components/core/classic/forms.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    Application->Initialize();
    const int status = RUN_ALL_TESTS();
    Application->Finalize();
    return status;
}
