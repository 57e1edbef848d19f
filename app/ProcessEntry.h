// The start of the process: one running copy per executable name, the rendering library probe, then
// the engine's restart loop.
#pragma once
#include <string>

struct LaunchOptions;

// Returns 0 when it stops early: another copy of this executable runs (the lock in runtimeFolder is
// held; a start-up line says so), or the rendering library cannot be loaded ("Please install
// Direct3D." box). Otherwise the process ends inside the engine's restart loop with the last run's exit
// code, or by the quit signal that ended the run. The console's echo to the terminal follows the
// options (TerminalEcho.h) from the start.
int RunProcess(const LaunchOptions& options, const std::string& runtimeFolder);
