// Which dialog a playing line belongs to: the tag a line's controller carries while a legacy dialog
// instance is being created, and the ids of the dialogs playing now, read through hooks that the chore
// library fills (both answer -1, none, until then).
#pragma once
#include <cstdint>

class PlaybackController;
class MetaClassDescription;

// The object data of a line's controller named "dialog_instance": the legacy dialog instance that plays
// the line.
struct DialogInstanceTag {
    int32_t mID = -1;
};

struct LineDialogIdHooks {
    // The legacy dialog instance being created (-1: none).
    int32_t (*GetCreatingInstanceId)() = [] { return int32_t(-1); };
    // The Dlg instance playing (-1: none).
    int32_t (*GetDlgPlayingId)() = [] { return int32_t(-1); };
};
extern LineDialogIdHooks gLineDialogIdHooks;

// Tags the controller with that legacy instance (a tag it carries already keeps its id).
void TagControllerWithDialog(PlaybackController& controller, int32_t instanceID);
// Tags the controller with the legacy instance being created; nothing while there is none or the
// controller already carries a tag.
void TagLineController(PlaybackController& controller);
// The legacy instance the controller's tag names, else the playing Dlg's id, else -1.
int32_t GetLineDialogId(PlaybackController* controller);

template <class T> MetaClassDescription* GetMetaClassDescription();
// "struct DialogInstance::InstanceID": "mID".
template <> MetaClassDescription* GetMetaClassDescription<DialogInstanceTag>();
