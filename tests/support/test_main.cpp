#include "platform/lcl/qt_application.h"

#include <gtest/gtest.h>

#include <cstdlib>

// Fontconfig keeps its configuration until the process ends; that is not a leak of ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

int main(int argc, char** argv)
{
    // Tests never need a display or a sound card, also when listed at build time.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    testing::InitGoogleTest(&argc, argv);
    EnsureQtApplication();
    return RUN_ALL_TESTS();
}
