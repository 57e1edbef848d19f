// The type description of PlaybackController: its stored members, the scripts' lock and release, and
// the name scripts see.
#include "anim/PlaybackController.h"
#include "foundation/String.h"
#include "object/MetaClassTable.h"
#include "object/MetaCoreTypes.h"
#include "object/MetaIntrinsics.h"

namespace {

using Desc = MetaClassDescription;
using Member = MetaMemberDescription;

// The cast from void* is unchecked, so the pointer must be the address of a PlaybackController
// itself. Null passes through as null, which is why the handlers below test it before calling a
// member.
PlaybackController* AsController(void* object) {
    return static_cast<PlaybackController*>(object);
}

int ScriptLock(void* object, Desc*, Member*, void*) {
    if (!object)
        return eMetaOp_Fail;
    AsController(object)->SetFlags(PlaybackController::eCtrl_ScriptLocked);
    return eMetaOp_Succeed;
}

// More than the reverse of the lock: besides clearing eCtrl_ScriptLocked, ReleaseByScripts can
// stop and finish a started controller, and its state and finish callbacks then run inside this
// call.
int ScriptUnlock(void* object, Desc*, Member*, void*) {
    if (!object)
        return eMetaOp_Fail;
    AsController(object)->ReleaseByScripts();
    return eMetaOp_Succeed;
}

// The object is ignored, so every controller gets the same name whatever its mName holds. userData
// must point to a constructed String, since it is assigned to.
int ObjectName(void*, Desc*, Member*, void* userData) {
    if (!userData)
        return eMetaOp_Fail;
    *static_cast<String*>(userData) = "Controller";
    return eMetaOp_Succeed;
}

// A controller lives in its pool, in the global list, until the frame step deletes it: reflection makes
// and deletes whole controllers only.
void* NewController() {
    return new PlaybackController();
}
void DeleteController(void* object) {
    // The cast back to the real type is what makes delete run the destructor; deleting through
    // void* would not.
    delete static_cast<PlaybackController*>(object);
}
constexpr MetaObjectFunctionTable kControllerFunctions{NewController, DeleteController, nullptr,
                                                       nullptr,       nullptr,          nullptr};

} // namespace

template <> struct MetaTypeTable<PlaybackController> {
    static constexpr const char* kName = "class PlaybackController";
    static constexpr const MetaObjectFunctionTable* kFunctions = &kControllerFunctions;
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_ScriptLock, ScriptLock},
        {eMetaOp_ScriptUnlock, ScriptUnlock},
        {eMetaOp_GetObjectName, ObjectName},
    };
    // Effective time and the effective and applied contributions are not listed: the setters
    // derive them from mTime, mContribution and the parent's values.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&PlaybackController::mName>("mName"),
        MetaMember<&PlaybackController::mRefCount>("mRefCount"),
        MetaMember<&PlaybackController::mLength>("mLength"),
        MetaMember<&PlaybackController::mTime>("mTime"),
        MetaMember<&PlaybackController::mTimeScale>("mTimeScale"),
        MetaMember<&PlaybackController::mContribution>("mContribution"),
        MetaMember<&PlaybackController::mAdditiveMix>("mAdditiveMix"),
        MetaMember<&PlaybackController::mFlags, Flags>("mFlags"),
        MetaMember<&PlaybackController::mLoops>("mLoops"),
        MetaMember<&PlaybackController::mPriority>("mPriority"),
    };
};

// PlaybackController::CallList hands this description to its callback lists together with the
// controller.
template <> MetaClassDescription* GetMetaClassDescription<PlaybackController>() {
    return MetaClassDescriptionFromTable<PlaybackController>();
}
