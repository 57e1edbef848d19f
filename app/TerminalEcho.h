// What the terminal shows of the console: the lines a game maker needs, or every line with --verbose.
// Every line stays in the console (its ring, history and listeners) either way.
#pragma once
#include <string_view>

// The lines that say how the process runs: the start-up line (window and graphics, or headless), the
// fall-back to headless, a second copy that ends at once. The terminal always shows them.
inline constexpr std::string_view kStartupChannel = "Startup";

// Shown without --verbose: level 0 (script output, errors and warnings) and the start-up channel's lines;
// the engine's own progress (levels 1 to 3 elsewhere) only when verbose.
bool IsTerminalLine(int level, std::string_view channel, bool verbose);
// Makes the console's echo to stderr follow IsTerminalLine (CV_CONSOLE_ECHO still overrides it).
void SetTerminalEcho(bool verbose);
