// The blocking value: the inner transform's result carried into the frame of an offset value that plays
// on the parent controller; unbound when its controller ends.
#include "anim/mixers/BlockingValue.h"

#include "anim/PlaybackController.h"
#include "anim/mixers/ComputedValue.h"
#include "foundation/Callbacks.h"
#include "foundation/Ptr.h"
#include "object/MetaClassTable.h"
#include "object/MetaFoundationTypes.h"

namespace {

using EndCallback = MethodOptimizedImpl<BlockingValue, void(PlaybackController*)>;

// The offset value counts wholly: only its additive part is read.
const float kOffsetWeight = 1.0f;

} // namespace

// The bound controller stays null in the copy, so its destructor has no end callback to take off.
// The parent is a raw pointer, so its count is raised by hand to match the ReleaseParent that each
// instance runs.
BlockingValue::BlockingValue(const BlockingValue& other)
    : AnimationValueInterfaceBase(other), mpInnerValue(other.mpInnerValue),
      mpOffsetValue(other.mpOffsetValue), mpParentController(other.mpParentController) {
    if (mpParentController)
        mpParentController->ModifyRefCount(1);
}

BlockingValue::~BlockingValue() {
    if (mpBoundController) {
        // The address of the callback added by Init is not kept; a stack callback with the same
        // object and method stands for it in the removal.
        EndCallback like(this, &BlockingValue::OnControllerCallback);
        mpBoundController->GetEndCallbacks().Remove(&like);
        mpBoundController = nullptr;
    }
    ReleaseParent();
    mpInnerValue = nullptr;
    mpOffsetValue = nullptr;
}

void BlockingValue::ReleaseParent() {
    if (mpParentController)
        mpParentController->ModifyRefCount(-1);
    mpParentController = nullptr;
}

void BlockingValue::Init(AnimationValueInterfaceBase* inner, AnimationValueInterfaceBase* offset,
                         PlaybackController* controller) {
    mpInnerValue = inner;
    mpOffsetValue = offset;
    PlaybackController* const parent = controller ? controller->GetParent() : nullptr;
    // The new parent is counted before the old one is released. When both are the same controller
    // and this value holds its last count, the count goes 1, 2, 1 and never touches zero.
    if (parent)
        parent->ModifyRefCount(1);
    ReleaseParent();
    mpParentController = parent;
    // Binding again to the same controller keeps the callback already there, so it is not added
    // twice.
    if (controller && controller != mpBoundController) {
        if (mpBoundController) {
            EndCallback like(this, &BlockingValue::OnControllerCallback);
            mpBoundController->GetEndCallbacks().Remove(&like);
        }
        controller->GetEndCallbacks().Add(new EndCallback(this, &BlockingValue::OnControllerCallback));
        mpBoundController = controller;
    }
    if (inner) {
        mName = inner->mName;
        // Flags are merged, not assigned, so a bit set on this value before Init, such as
        // eValueOwnedByMixer, survives.
        mFlags |= inner->mFlags & ~(eValueOwnedByMixer | eValueNeedsSort);
    }
}

void BlockingValue::OnControllerCallback(PlaybackController* controller) {
    mpInnerValue = nullptr;
    mpOffsetValue = nullptr;
    ReleaseParent();
    if (!controller)
        return;
    // Cleared so that the destructor does not reach for a controller that has ended.
    mpBoundController = nullptr;
    // Removing the running callback is allowed: the list skips what a walk deleted.
    EndCallback like(this, &BlockingValue::OnControllerCallback);
    controller->GetEndCallbacks().Remove(&like);
}

// ComputeValue casts its result to ComputedValue<Transform>, so the type answered here and that
// cast must change together.
MetaClassDescription* BlockingValue::GetValueDescription() const {
    return ::GetMetaClassDescription<Transform>();
}

void BlockingValue::ComputeValue(void* result, PlaybackController* controller, float time,
                                 const float* contribution) {
    // Without an inner value the record keeps whatever the caller put in it.
    if (mpInnerValue)
        mpInnerValue->ComputeValue(result, controller, time, contribution);
    // A value bound to a top-level controller has nothing to evaluate its offset on.
    if (!mpOffsetValue || mpOffsetValue->HasFlags(eValueInactive) || mpOffsetValue->IsEmpty() ||
        !mpParentController)
        return;
    // The record starts with zero contributions and full pass-through, as if nothing had been
    // mixed yet, and the default additive transform stands if the offset value writes none.
    ComputedValue<Transform> offset;
    offset.mValue = Transform(Quaternion(0.0f, 0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f));
    offset.mAdditiveValue = Transform();
    offset.mTranslationContribution = 0.0f;
    offset.mRotationContribution = 0.0f;
    offset.mPassThrough = 1.0f;
    // The time passed in belongs to this value's controller; the offset plays on the parent, so
    // the parent's own time is used.
    mpOffsetValue->ComputeValue(&offset, mpParentController, mpParentController->GetEffectiveTime(),
                                &kOffsetWeight);
    auto& out = *static_cast<ComputedValue<Transform>*>(result);
    const Quaternion& qa = offset.mAdditiveValue.mRot;
    Vector3 rotated;
    Quaternion::RotateVector(rotated, out.mValue.mTrans, qa);
    // With qa a half turn about z and an additive translation of (5, 0, 0), a translation of (1,
    // 2, 0) turns to (-1, -2, 0) and ends at (4, -2, 0).
    out.mValue.mTrans = rotated + offset.mAdditiveValue.mTrans;
    // The offset stands on the left so that it turns the finished rotation in the outer frame, as
    // it did the translation; swapped, it would turn about the value's own axes.
    out.mValue.mRot = qa * out.mValue.mRot;
}

MetaClassDescription* BlockingValue::GetMetaClassDescription() const {
    return ::GetMetaClassDescription<BlockingValue>();
}

template <> struct MetaTypeTable<BlockingValue> {
    static constexpr const char* kName = "class BlockingValue";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<BlockingValue, AnimationValueInterfaceBase>("Baseclass_AnimationValueInterfaceBase"),
    };
};

template <> MetaClassDescription* GetMetaClassDescription<BlockingValue>() {
    return MetaClassDescriptionFromTable<BlockingValue>();
}
