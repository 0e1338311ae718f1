#pragma once

// The application object that the window-building fuzz targets share. libFuzzer
// has no main of ours, so it is made once, in LLVMFuzzerInitialize, and lives
// until the process ends.

#include "fuzzfailure.h"
#include "shell.h"

#include <QApplication>

namespace miv::fuzz {

inline void startApplication()
{
    // The window is built and shown, never drawn on a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "miv-fuzz";
    static char* argv[] = {name, nullptr};
    static QApplication* const app = new QApplication(argc, argv);
    setUpApplication(*app);
}

} // namespace miv::fuzz
