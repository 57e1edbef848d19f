// The console's echo to the terminal.
#include "app/TerminalEcho.h"

#include "foundation/Console.h"

namespace {
// The echo filter receives a level and a channel but no verbose setting, so SetTerminalEcho picks
// between two functions; this one fixes verbose to false.
bool GameMakerLine(int level, std::string_view channel) {
    return IsTerminalLine(level, channel, false);
}

bool AnyLine(int, std::string_view) {
    return true;
}
} // namespace

bool IsTerminalLine(int level, std::string_view channel, bool verbose) {
    return verbose || level == eConsoleError || channel == kStartupChannel;
}

void SetTerminalEcho(bool verbose) {
    ConsoleBase::SetEchoFilter(verbose ? &AnyLine : &GameMakerLine);
}
