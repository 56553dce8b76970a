#pragma once

#include "app/startup.h"
#include "core/service_registry.h"

namespace tavik {

// The whole program once the application object exists: start-up, then the window until the
// user closes it. When start-up fails the user sees why in a window of its own, and the
// program ends with 1 once it is closed. Returns the process's exit code.
int runProgram(ServiceRegistry& registry, const StartupOptions& options);

}  // namespace tavik
