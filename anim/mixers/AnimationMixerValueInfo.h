// AnimationMixerValueInfo: one value bound in a mixer with the controller that plays it and the weight
// it is mixed with; the controller tells it when what the mixer sorts by changes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "anim/PlaybackController.h"
#include "anim/mixers/MixerThresholds.h"
#include "foundation/LinkedList.h"

class AnimationMixerBase;
class AnimationValueInterfaceBase;

// Linked into two lists at once: its mixer's (hook 0) and its controller's bound entries (hook 1). It
// holds one count on its controller. Entries come from the pool "AnimationMixerValueInfo".
class AnimationMixerValueInfo : public ListNode<AnimationMixerValueInfo, 0>,
                                public ListNode<AnimationMixerValueInfo, 1> {
public:
    AnimationMixerValueInfo() = default;
    AnimationMixerValueInfo(const AnimationMixerValueInfo&) = delete;
    AnimationMixerValueInfo& operator=(const AnimationMixerValueInfo&) = delete;
    // Leaves its controller's list, releases its value (ReleaseOwnedValue), then its controller. The
    // mixer unlinks it from its own list first.
    ~AnimationMixerValueInfo();

    // From the pool; null when the pool gives nothing.
    static void* operator new(std::size_t bytes) noexcept;
    static void operator delete(void* p);

    // Each marks the owning mixer for a sort when the change can move the entry: the applied
    // contribution crossing the activity threshold, any priority change, the additive mix crossing 1.0.
    void OnContributionChanged(float previous, float current);
    void OnPriorityChanged(int32_t previous, int32_t current);
    void OnAdditiveMixChanged(float previous, float current);

    // A nested mixer leaves this entry's mixer; a value owned by the entry (eValueOwnedByMixer) is
    // deleted. The entry holds no value afterwards.
    void ReleaseOwnedValue();

    AnimationMixerBase* mpMixer = nullptr;
    Ptr<PlaybackController> mpController;
    AnimationValueInterfaceBase* mpValue = nullptr;
    const float* mpWeight = nullptr; // owned by whoever added the entry; read at every evaluation
};
