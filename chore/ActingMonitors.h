// The acting system's palette-class monitors as the scene reset and the engine shutdown reach them
// (chore/StyleIdles.h keeps the statuses they watch).
#pragma once

namespace ActingMonitors {
// Every palette-class monitor and status of the acting sets is reset: the slot tables empty, the
// statuses' playback ends at once (without their callbacks) and the monitor goes.
void ResetAllMonitors();
// The monitors go (shutdown), with every status as a reset drops them.
void ReleaseMonitors();
} // namespace ActingMonitors
