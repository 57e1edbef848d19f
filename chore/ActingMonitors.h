// The acting system's palette-class monitors: stand-ins with nothing to reset or release until acting
// exists.
#pragma once

namespace ActingMonitors {
// Every palette-class monitor and status of the acting sets is reset.
void ResetAllMonitors();
// The monitors go (shutdown).
void ReleaseMonitors();
} // namespace ActingMonitors
