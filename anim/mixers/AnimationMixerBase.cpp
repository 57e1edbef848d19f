// The mixer base: its pool, binding and unbinding values, the lazy sort and the marks that call for it.
#include "anim/mixers/AnimationMixerBase.h"

#include "foundation/Console.h"
#include "foundation/PoolElementSizes.h"
#include "foundation/SizeClassPool.h"

// Binding a value builds an entry that joins the inactive list, registers with its controller and
// marks the mixer. SortMixerValues later finds the mark and runs SortValues, which reads the
// controllers' contribution, priority and additive mix, sorts nested mixers on the way and refills
// both lists. The results are left in the mixer's flags and lowest additive priority, which an
// enclosing mixer reads during its own sort. Marks must therefore climb the parent chain, and a
// nested mixer must be sorted before its flags are read.
static_assert(sizeof(AnimationMixerBase) <= kAnimationMixerBasePoolElementBytes,
              "a mixer must fit the elements of its pool");

namespace {

constexpr const char* kMixerPoolName = "AnimationMixerBase";
constexpr const char* kMixerTag = "AnimationMixer";

SizeClassPool* MixerPool() {
    static SizeClassPool* const pool = SizeClassPool::FindByName(kMixerPoolName);
    return pool;
}

// What the sort reads of an entry's controller.
bool IsContributing(const AnimationMixerValueInfo& entry) {
    // A NaN fails the comparison: it counts as not contributing.
    return entry.mpController->GetAppliedContribution() >= kMixerActiveContribution;
}

} // namespace

// Being noexcept, a null answer makes the new expression yield null without running the
// constructor, so callers have to test the pointer.
void* AnimationMixerBase::operator new(std::size_t bytes) noexcept {
    SizeClassPool* const pool = MixerPool();
    return pool ? pool->Alloc(static_cast<int>(bytes), kMixerTag) : nullptr;
}

void AnimationMixerBase::operator delete(void* p) {
    if (p)
        MixerPool()->Free(p);
}

AnimationMixerBase::AnimationMixerBase(const AnimationMixerBase& other)
    : AnimationValueInterfaceBase(other), mpParentMixer(other.mpParentMixer),
      mMinAdditivePriority(other.mMinAdditivePriority) {}

AnimationMixerBase::~AnimationMixerBase() {
    // A null controller matches every entry, so both lists end empty.
    DestroyEntries(mActive, nullptr);
    DestroyEntries(mInactive, nullptr);
    mpParentMixer = nullptr;
}

void AnimationMixerBase::DestroyEntry(MixerEntryList& list, AnimationMixerValueInfo* entry) {
    list.Remove(entry);
    delete entry;
}

bool AnimationMixerBase::DestroyEntries(MixerEntryList& list, const PlaybackController* controller) {
    bool removed = false;
    AnimationMixerValueInfo* entry = list.GetHead();
    while (entry) {
        // The successor is read first because DestroyEntry frees the node that holds the link.
        AnimationMixerValueInfo* const next = MixerEntryList::GetNext(entry);
        if (!controller || entry->mpController.get() == controller) {
            DestroyEntry(list, entry);
            removed = true;
        }
        entry = next;
    }
    return removed;
}

bool AnimationMixerBase::AddEntry(PlaybackController* controller, AnimationValueInterfaceBase* value,
                                  const float* weight) {
    // A mixer bound to itself would become its own parent: MarkDirty would climb forever and
    // SortValues would meet the mixer among its own entries.
    if (!controller || !value || !weight || value == this)
        return false;
    AnimationMixerValueInfo* const entry = new AnimationMixerValueInfo;
    if (!entry)
        return false;
    entry->mpMixer = this;
    entry->mpController = controller;
    entry->mpValue = value;
    entry->mpWeight = weight;
    // The entry's contribution is not looked at here; the sort decides whether it becomes active,
    // so the mark below is what lets it be heard.
    mInactive.PushHead(entry);
    MarkDirty();
    controller->AddBoundEntry(entry);
    if (AnimationMixerBase* const nested = value->AsMixer())
        nested->mpParentMixer = this;
    return true;
}

AnimationMixerBase* AnimationMixerBase::AddValue(PlaybackController* controller,
                                                 AnimationValueInterfaceBase* value, const float* weight,
                                                 int) {
    if (!AddEntry(controller, value, weight)) {
        ConsoleBase::Get().Report(eConsoleError, "", "Animation mixer: could not bind a value");
        return nullptr;
    }
    return value->AsMixer();
}

bool AnimationMixerBase::RemoveController(PlaybackController* controller) {
    if (!controller)
        return false;
    const bool active = DestroyEntries(mActive, controller);
    // The priority order and the derived flags come from active entries alone, so losing an
    // inactive one changes nothing the sort computes.
    if (active)
        MarkDirty();
    const bool inactive = DestroyEntries(mInactive, controller);
    return active || inactive;
}

void AnimationMixerBase::SortValues() {
    mFlags &= ~eValueNeedsSort;
    // One chain: the former active entries in order, then the former inactive ones.
    MixerEntryList chain;
    // An entry has a single hook for its mixer's lists, so it must leave one list before it enters
    // another.
    while (AnimationMixerValueInfo* entry = mActive.PopHead())
        chain.PushTail(entry);
    while (AnimationMixerValueInfo* entry = mInactive.PopHead())
        chain.PushTail(entry);

    int32_t minAdditive = kMixerNoAdditivePriority;
    bool additive = false;
    while (AnimationMixerValueInfo* entry = chain.PopHead()) {
        AnimationValueInterfaceBase* const value = entry->mpValue;
        // A nested mixer's inactive and additive bits are results of its own sort, so it is
        // brought up to date before they are tested below.
        SortMixerValues(value);
        if (value->HasFlags(eValueInactive) || !IsContributing(*entry)) {
            // Pushing at the head reverses the order in which entries are met. AddEntry does the
            // same: A then B, both of priority 10, lie as B, A and become active in that order.
            mInactive.PushHead(entry);
            continue;
        }
        InsertByPriority(entry);
        const PlaybackController& controller = *entry->mpController;
        if (value->HasFlags(eValueAdditive) || controller.GetAdditiveMix() < kMixerFullAdditiveMix) {
            additive = true;
            // Entries arrive in chain order, not by priority, so the minimum is tracked over all
            // of them: additive entries at 30, 10 and 20 leave 10.
            if (controller.GetPriority() < minAdditive)
                minAdditive = controller.GetPriority();
        }
    }
    mMinAdditivePriority = minAdditive;
    mFlags = additive ? (mFlags | eValueAdditive) : (mFlags & ~eValueAdditive);
    mFlags = mActive.IsEmpty() ? (mFlags | eValueInactive) : (mFlags & ~eValueInactive);
}

void AnimationMixerBase::InsertByPriority(AnimationMixerValueInfo* entry) {
    const int32_t priority = entry->mpController->GetPriority();
    AnimationMixerValueInfo* position = mActive.GetHead();
    // Passing equal priorities keeps the sort stable: with 30, 20, 20, 10 active, a new 20 goes in
    // just before the 10.
    while (position && position->mpController->GetPriority() >= priority)
        position = MixerEntryList::GetNext(position);
    mActive.InsertBefore(position, entry);
}

void AnimationMixerBase::MarkDirty() {
    // The climb reaches the outermost mixer because sorting starts there and skips any unmarked
    // mixer, so a mark left only on a nested one would not be found.
    for (AnimationMixerBase* mixer = this; mixer; mixer = mixer->mpParentMixer)
        mixer->mFlags |= eValueNeedsSort;
}

void AnimationMixerBase::SetAdditive(bool additive) {
    if (HasFlags(eValueAdditive) == additive)
        return;
    // The test above proved that the bit differs, so toggling sets it to the requested state. This
    // mixer's own order does not depend on it; only the parent's sort reads it.
    mFlags ^= eValueAdditive;
    if (mpParentMixer)
        mpParentMixer->MarkDirty();
}

void AnimationMixerBase::SetEnabled(bool enabled) {
    // The flag is stored inverted, so its negation is compared with the request, and an unchanged
    // state leaves the parent unmarked.
    if (!HasFlags(eValueInactive) == enabled)
        return;
    mFlags ^= eValueInactive;
    if (mpParentMixer)
        mpParentMixer->MarkDirty();
}

void SortMixerValues(AnimationValueInterfaceBase* value) {
    if (!value || !value->HasFlags(eValueNeedsSort))
        return;
    if (AnimationMixerBase* const mixer = value->AsMixer())
        mixer->SortValues();
}
