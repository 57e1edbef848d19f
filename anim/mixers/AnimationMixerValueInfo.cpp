// Mixer entries: their pool, their end, and the controller's notifications that make the mixer sort again.
#include "anim/mixers/AnimationMixerValueInfo.h"

#include "anim/mixers/AnimationMixerBase.h"
#include "foundation/PoolElementSizes.h"
#include "foundation/SizeClassPool.h"

// An entry is the link between a controller and a mixer: the controller reports changes to it, and
// it passes on as a sort mark those that could alter the mixer's lists or additive state. Its end
// undoes the binding in order, first the controller's list, then the value, and last the count on
// the controller.
static_assert(sizeof(AnimationMixerValueInfo) <= kAnimationMixerValueInfoPoolElementBytes,
              "a mixer entry must fit the elements of its pool");

namespace {

constexpr const char* kEntryPoolName = "AnimationMixerValueInfo";

SizeClassPool* EntryPool() {
    static SizeClassPool* const pool = SizeClassPool::FindByName(kEntryPoolName);
    return pool;
}

} // namespace

void* AnimationMixerValueInfo::operator new(std::size_t bytes) noexcept {
    SizeClassPool* const pool = EntryPool();
    return pool ? pool->Alloc(static_cast<int>(bytes), kEntryPoolName) : nullptr;
}

void AnimationMixerValueInfo::operator delete(void* p) {
    if (p)
        EntryPool()->Free(p);
}

AnimationMixerValueInfo::~AnimationMixerValueInfo() {
    // The controller is still counted here, since the Ptr member lets go only after this body has
    // run.
    if (mpController)
        mpController->RemoveBoundEntry(this);
    ReleaseOwnedValue();
}

void AnimationMixerValueInfo::ReleaseOwnedValue() {
    AnimationValueInterfaceBase* const value = mpValue;
    if (!value)
        return;
    // A nested mixer that outlives the entry must not keep a parent pointer, or its next MarkDirty
    // would climb into a mixer it has left.
    if (AnimationMixerBase* const nested = value->AsMixer())
        nested->SetParentMixer(nullptr);
    mpValue = nullptr;
    if (value->HasFlags(eValueOwnedByMixer))
        delete value;
}

void AnimationMixerValueInfo::OnContributionChanged(float previous, float current) {
    // Only a change of side matters: 0.2 to 0.7 stays active and leaves no mark, while 0.2 to 0
    // does. A NaN compares as below the threshold, as it does in the sort.
    if ((previous >= kMixerActiveContribution) != (current >= kMixerActiveContribution) && mpMixer)
        mpMixer->MarkDirty();
}

void AnimationMixerValueInfo::OnPriorityChanged(int32_t, int32_t) {
    if (mpMixer)
        mpMixer->MarkDirty();
}

void AnimationMixerValueInfo::OnAdditiveMixChanged(float previous, float current) {
    if ((previous < kMixerFullAdditiveMix) != (current < kMixerFullAdditiveMix) && mpMixer)
        mpMixer->MarkDirty();
}
