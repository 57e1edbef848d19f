// AnimationMixerBase: the base of every mixer, an animated value that holds the values driving one
// target, each bound to the controller that plays it, in an active list ordered by controller priority
// and an inactive list; it re-sorts lazily when a change marks it.
#pragma once
#include <cstdint>

#include "anim/mixers/AnimationMixerValueInfo.h"
#include "anim/values/AnimationValueInterfaceBase.h"
#include "foundation/LinkedList.h"

using MixerEntryList = LinkedList<AnimationMixerValueInfo, 0>;

// A mixer added as the value of another mixer's entry records that mixer as its parent. Sorting is lazy:
// a change only marks the mixer and every enclosing one (eValueNeedsSort), and the next read sorts.
// Mixers come from the pool "AnimationMixerBase" (every mixer type has the base's size); entries from
// the pool "AnimationMixerValueInfo". Main thread only.
class AnimationMixerBase : public AnimationValueInterfaceBase {
public:
    // No name, flags 0, no entries, no parent, no additive priority.
    AnimationMixerBase() = default;
    // Takes the name, flags, parent and lowest additive priority, but no entries: entries belong to one
    // mixer (two holders of the same entries would free them twice).
    AnimationMixerBase(const AnimationMixerBase& other);
    AnimationMixerBase& operator=(const AnimationMixerBase&) = delete;
    // Destroys every entry, active ones first, and leaves the parent.
    ~AnimationMixerBase() override;

    // From the pool; null when the pool gives nothing.
    static void* operator new(std::size_t bytes) noexcept;
    static void operator delete(void* p);

    AnimationMixerBase* AsMixer() override { return this; }
    // Binds `value`, played by `controller`, with the weight at `weight` (read at every evaluation; it
    // must outlive the entry). The entry starts inactive and the mixer is marked for a sort. Answers the
    // value when it is itself a mixer, which then has this mixer as its parent; null otherwise, and null
    // with a console line when nothing could be bound.
    AnimationMixerBase* AddValue(PlaybackController* controller, AnimationValueInterfaceBase* value,
                                 const float* weight, int unused) override;
    // Destroys every entry of the controller; true when any went. Only losing an active entry marks the
    // mixer for a sort.
    bool RemoveController(PlaybackController* controller) override;

    // AddValue's work: false, leaving the mixer unchanged, when a pointer is null or the entry pool gives
    // nothing.
    bool AddEntry(PlaybackController* controller, AnimationValueInterfaceBase* value, const float* weight);

    // Rebuilds both lists: entries of a disabled value, or of a controller applying less than 1e-5, go
    // to the inactive list; the rest are ordered by controller priority (equal ones keep the order met:
    // the former active ones, then the former inactive ones from the head). Also finds the lowest
    // priority of an additive or partly additive active entry, sets eValueAdditive when there is one and
    // eValueInactive when no entry is active.
    void SortValues();
    // Into the active list before the first entry of a strictly lower priority; at the tail otherwise.
    void InsertByPriority(AnimationMixerValueInfo* entry);
    // eValueNeedsSort on this mixer and on every mixer up the parent chain.
    void MarkDirty();
    // Set or clear eValueAdditive / eValueInactive (enabled clears it); a change marks the parent.
    void SetAdditive(bool additive);
    void SetEnabled(bool enabled);

    AnimationMixerBase* GetParentMixer() const { return mpParentMixer; }
    void SetParentMixer(AnimationMixerBase* parent) { mpParentMixer = parent; }
    const MixerEntryList& GetActiveEntries() const { return mActive; }
    const MixerEntryList& GetInactiveEntries() const { return mInactive; }
    int32_t GetMinAdditivePriority() const { return mMinAdditivePriority; }

private:
    // Unlinks the entry from `list` and destroys it.
    static void DestroyEntry(MixerEntryList& list, AnimationMixerValueInfo* entry);
    // Destroys the entries of `list` bound to `controller` (all of them for null); true when any went.
    static bool DestroyEntries(MixerEntryList& list, const PlaybackController* controller);

    MixerEntryList mInactive;
    MixerEntryList mActive;
    AnimationMixerBase* mpParentMixer = nullptr;
    int32_t mMinAdditivePriority = kMixerNoAdditivePriority;
};

// Sorts a mixer marked eValueNeedsSort; nothing for null, a plain value or a sorted mixer. Every reader
// of a value's result, additive or inactive bit calls it first.
void SortMixerValues(AnimationValueInterfaceBase* value);
