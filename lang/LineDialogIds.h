// Which dialog a playing line belongs to: the tag a line's controller carries while a legacy dialog
// instance is being created (the chore library's current dialog ids), else the playing Dlg instance.
#pragma once
#include <cstdint>

class PlaybackController;
class MetaClassDescription;

// The object data of a line's controller named "dialog_instance": the legacy dialog instance that plays
// the line.
struct DialogInstanceTag {
    int32_t mID = -1;
};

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
