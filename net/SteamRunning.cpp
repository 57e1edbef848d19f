// The Steam-initialised flag, read by the scripts' platform queries.
#include "net/SteamRunning.h"

namespace {
// Nothing initialises a Steam client on this platform.
constexpr bool kSteamClientInitialised = false;
} // namespace

bool SteamIsRunning() {
    return kSteamClientInitialised;
}
