// BlockingValue: a transform value that passes another transform value's result through and places it
// in the frame of a second, offset value played on the parent of its controller.
#pragma once
#include <cstdint>

#include "anim/values/AnimationValueInterfaceBase.h"

class PlaybackController;

// Built empty, bound with Init, then added (flagged eValueOwnedByMixer) to a node's transform mixer in
// place of the inner value, whose mixer entry then owns it. Neither value is owned. Main thread only.
class BlockingValue final : public AnimationValueInterfaceBase {
public:
    BlockingValue() = default;
    // Name, flags, both values and the parent controller (one more count on it); no end callback.
    BlockingValue(const BlockingValue& other);
    BlockingValue& operator=(const BlockingValue&) = delete;
    // Releases the parent controller and takes its end callback off the controller it was bound for, so
    // that the callback can never reach a value that is gone.
    ~BlockingValue() override;

    // Binds both values and takes the controller's parent (a count kept; a previous parent let go); the
    // controller's end unbinds the value. Takes the inner value's name and its flags but the two that
    // belong to one holder (ownership by a mixer entry, the pending sort).
    void Init(AnimationValueInterfaceBase* inner, AnimationValueInterfaceBase* offset,
              PlaybackController* controller);
    // The controller ended: both values and the parent go, and the callback leaves the controller.
    void OnControllerCallback(PlaybackController* controller);

    MetaClassDescription* GetValueDescription() const override;
    // The inner value's result; then, while the offset value is enabled and not empty and a parent
    // controller exists, that result moved into the offset's frame: translation := rotate(t, qa) + ta,
    // rotation := qa x rotation, with (qa, ta) the offset's additive result on the parent at the parent's
    // time. Contributions, additive part and pass-through stay the inner value's.
    void ComputeValue(void* result, PlaybackController* controller, float time,
                      const float* contribution) override;
    MetaClassDescription* GetMetaClassDescription() const override;

    AnimationValueInterfaceBase* GetInnerValue() const { return mpInnerValue; }
    AnimationValueInterfaceBase* GetOffsetValue() const { return mpOffsetValue; }
    PlaybackController* GetParentController() const { return mpParentController; }

private:
    void ReleaseParent();

    AnimationValueInterfaceBase* mpInnerValue = nullptr;
    AnimationValueInterfaceBase* mpOffsetValue = nullptr;
    PlaybackController* mpParentController = nullptr; // one count held
    PlaybackController* mpBoundController = nullptr;  // carries the end callback; not counted
};

// "class BlockingValue": the base as its one member; made on the general heap.
template <> MetaClassDescription* GetMetaClassDescription<BlockingValue>();
