#pragma once

#include "app/startup.h"
#include "core/service_registry.h"

namespace tavik {

// How the window's run ends; the defaults are the program's own.
struct ProgramOptions {
    // End once the window (or the start-up failure's window) has drawn its first frame, with
    // the exit code the program has when that window is closed: for checking an installed
    // program, where nobody closes the window. The environment variable
    // TAVIK_EXIT_AFTER_FIRST_FRAME=1 asks the same.
    bool exitAfterFirstFrame = false;
};

// The whole program once the application object exists: start-up, then the window until the
// user closes it. When start-up fails the user sees why in a window of its own, and the
// program ends with 1 once it is closed. Returns the process's exit code.
int runProgram(ServiceRegistry& registry, const StartupOptions& options,
               const ProgramOptions& program = {});

}  // namespace tavik
