// The chore library's engine-wide playback state: the hooks filled by libraries above and the current
// dialog ids.
#include "chore/ChorePlaybackHooks.h"
#include "chore/CurrentDialogIds.h"

ChorePlaybackHooks gChorePlaybackHooks;

CurrentDialogIds& GetCurrentDialogIds() {
    static CurrentDialogIds sIds;
    return sIds;
}
