// The chore library's engine-wide playback state: the hooks filled by libraries above, the current
// dialog ids and the acting monitors' stand-ins.
#include "chore/ActingMonitors.h"
#include "chore/ChorePlaybackHooks.h"
#include "chore/CurrentDialogIds.h"

ChorePlaybackHooks gChorePlaybackHooks;

CurrentDialogIds& GetCurrentDialogIds() {
    static CurrentDialogIds sIds;
    return sIds;
}

namespace ActingMonitors {
void ResetAllMonitors() {}
void ReleaseMonitors() {}
} // namespace ActingMonitors
