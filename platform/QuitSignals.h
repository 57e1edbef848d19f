// The signals that ask the process to end (Ctrl+C in a terminal, the terminal closing, a session
// logging out): the first asks the main loop to quit, and the process ends by it after its shutdown; a
// second ends the process at once.
#pragma once

namespace platform {

// Catches SIGINT, SIGHUP and SIGTERM (one that was ignored when the process started, as under nohup,
// stays ignored). The handler only raises a flag and wakes the window system's wait, so a blocked main
// loop sees the flag at once; a second signal ends the process at once, as that signal would have
// without us (a shutdown that hangs can still be stopped). Once per process; later calls do nothing.
void InstallQuitSignals();
// True once after a quit signal arrived: the caller quits the way the window's close does.
bool TakeQuitSignal();
// Once the shutdown a quit signal asked for has run: flushes the C streams and ends the process by that
// signal's default action, so whoever started it (a shell, a service manager) sees the end that signal
// gives (128 and its number in a shell) and not a normal one. Returns at once when no quit signal came.
void EndByQuitSignal();

} // namespace platform
