// The Steam-initialised flag of the network services: whether the Steam client library has been
// initialised. No Steam client starts on this platform yet, so the flag stays false; the client's
// start is what will set it.
#pragma once

bool SteamIsRunning();
