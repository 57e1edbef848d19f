// AnimationMixerValueInfo: one value bound in a mixer with the controller that plays it and the weight
// it is mixed with; the controller tells it when what the mixer sorts by changes.
#pragma once
#include <cstdint>

#include "anim/PlaybackController.h"
#include "foundation/LinkedList.h"

class AnimationMixerBase;
class AnimationValueInterfaceBase;

// Linked into two lists at once: its mixer's (hook 0) and its controller's bound entries (hook 1). It
// holds one count on its controller.
class AnimationMixerValueInfo : public ListNode<AnimationMixerValueInfo, 0>,
                                public ListNode<AnimationMixerValueInfo, 1> {
public:
    // Each marks the owning mixer for a sort when the change can move the entry: the applied
    // contribution crossing the activity threshold, any priority change, the additive mix crossing 1.0.
    void OnContributionChanged(float previous, float current);
    void OnPriorityChanged(int32_t previous, int32_t current);
    void OnAdditiveMixChanged(float previous, float current);

    AnimationMixerBase* mpMixer = nullptr;
    Ptr<PlaybackController> mpController;
    AnimationValueInterfaceBase* mpValue = nullptr;
    const float* mpWeight = nullptr; // owned by whoever added the entry; read at every evaluation
};
