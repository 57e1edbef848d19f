// Which dialog a playing line belongs to.
#include "lang/LineDialogIds.h"

#include "anim/PlaybackController.h"
#include "chore/CurrentDialogIds.h"
#include "foundation/Symbol.h"
#include "object/MetaClassTable.h"
#include "object/MetaIntrinsics.h"

namespace {
const Symbol kDialogInstanceName("dialog_instance");
} // namespace

template <> struct MetaTypeTable<DialogInstanceTag> {
    static constexpr const char* kName = "struct DialogInstance::InstanceID";
    static constexpr MetaMemberEntry kMembers[] = {MetaMember<&DialogInstanceTag::mID>("mID")};
};

template <> MetaClassDescription* GetMetaClassDescription<DialogInstanceTag>() {
    return MetaClassDescriptionFromTable<DialogInstanceTag>();
}

void TagControllerWithDialog(PlaybackController& controller, int32_t instanceID) {
    // The false only looks for a tag, the true below makes one. The first tag wins: a controller
    // tagged 5 and then offered 7 keeps 5.
    if (controller.GetObjData<DialogInstanceTag>(kDialogInstanceName, false))
        return;
    if (DialogInstanceTag* const tag = controller.GetObjData<DialogInstanceTag>(kDialogInstanceName, true))
        tag->mID = instanceID;
}

void TagLineController(PlaybackController& controller) {
    const int32_t id = GetCurrentDialogIds().mCreatingInstanceId;
    // Tagging with kNone would make GetLineDialogId return that id instead of going on to the
    // playing Dlg's.
    if (id != CurrentDialogIds::kNone)
        TagControllerWithDialog(controller, id);
}

// A subtitle asks this once, in its constructor, and keeps the answer, so the controller has to be
// tagged before its subtitle is made.
int32_t GetLineDialogId(PlaybackController* controller) {
    if (controller)
        if (const DialogInstanceTag* const tag =
                controller->GetObjData<DialogInstanceTag>(kDialogInstanceName, false))
            return tag->mID;
    return GetCurrentDialogIds().mDlgPlayingId;
}
