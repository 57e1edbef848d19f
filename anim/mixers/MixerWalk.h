// The priority-group walk every AnimationMixer<T> runs, and the members of AnimationMixer<T> built on
// it. Included only by the source files that define a family's MixerTraits and instantiate its mixers.
//
// MixerTraits<T> gives what depends on the type:
//   kFoldsAdditive      additive parts of the upper priorities are folded into the result's
//   kFoldsUncounted     records that do not count (contribution at most 1e-5) are still folded
//   Prepare(out)        once before the walk
//   Reset(place, out)   constructs a fresh record at `place` for an entry to compute into
//   Fold(A, record, P)  folds the record's additive part, weighted by the pass product P, into A
//   Reduce(V, k, inv, group)  the group's value from its counted records V[0..k)
//   Blend(out, G, m, invM)    the result's value from the groups G[0..m), highest priority first; false
//                             when it cannot be made (the result then contributes nothing)
#pragma once
#include <algorithm>
#include <new>

#include "anim/mixers/AnimationMixer.h"
#include "anim/mixers/ComputedValue.h"
#include "anim/mixers/MixerDescription.h"
#include "foundation/ScratchBuffer.h"

template <class T> struct MixerTraits;

// Operation 7 on the vertex sample types, the chosen (not blended) types and Transform (their mixers'
// source files).
void RegisterVertexMixerOperations();
void RegisterDiscreteMixerOperations();
void RegisterTransformMixerOperation();

namespace mixer_walk {

// Whether the controller's tree is held: its top controller is paused.
inline bool IsTreeHeld(const PlaybackController& controller) {
    const PlaybackController* top = &controller;
    while (const PlaybackController* parent = top->GetParent())
        top = parent;
    return top->HasFlags(PlaybackController::eCtrl_Held);
}

// One evaluation over the scratch arrays `groups` and `gathered`, each with room for every active entry.
// The upper phase runs while additive parts can still reach the result from lower priorities: at and
// above the lowest additive priority. There a full group ends the walk only once the pass product
// blocks everything; below it the first full group ends it.
template <class T> class Walk {
public:
    using Traits = MixerTraits<T>;
    using Record = ComputedValue<T>;

    Walk(Record* groups, Record* gathered) : mpGroups(groups), mpGathered(gathered) {}

    void Run(const AnimationMixerBase& mixer, float incoming, Record& out) {
        const MixerEntryList& active = mixer.GetActiveEntries();
        const int32_t minAdditive = mixer.GetMinAdditivePriority();
        const bool skipHeld = mixer.HasFlags(eMixerSkipFlaggedControllers);
        T additive = T();
        int32_t current = active.GetHead()->mpController->GetPriority();
        bool upper = current >= minAdditive;
        for (AnimationMixerValueInfo* entry = active.GetHead(); entry;
             entry = MixerEntryList::GetNext(entry)) {
            PlaybackController& controller = *entry->mpController;
            const int32_t priority = controller.GetPriority();
            if (priority != current) {
                if (upper) {
                    mPassProduct *= mGroupPass;
                    mGroupPass = 1.0f;
                }
                if (mGatheredCount > 0) {
                    const float group = CloseGroup();
                    if (group > kMixerFullContribution && (!upper || mPassProduct < kMixerBlockedPassThrough))
                        break;
                }
                current = priority;
                if (upper && priority < minAdditive)
                    upper = false;
            }
            const float weight = *entry->mpWeight * controller.GetAppliedContribution() * incoming;
            if (skipHeld && IsTreeHeld(controller))
                continue;
            Record& record = mpGathered[mGatheredCount];
            Traits::Reset(&record, out);
            entry->mpValue->ComputeValue(&record, &controller, controller.GetEffectiveTime(), &weight);
            const bool counted = record.mContribution > kMixerCountedContribution;
            if (counted)
                mSum += record.mContribution;
            if (upper) {
                const float pass = (record.mPassThrough * controller.GetAdditiveMix() - 1.0f) * weight + 1.0f;
                mGroupPass = std::min(mGroupPass, pass);
                if constexpr (Traits::kFoldsAdditive)
                    if ((counted || Traits::kFoldsUncounted) && mPassProduct > kMixerBlockedPassThrough)
                        Traits::Fold(additive, record, mPassProduct);
            }
            if (counted)
                ++mGatheredCount;
            else
                record.~Record();
        }
        if (mGatheredCount > 0)
            CloseGroup();
        const bool blended =
            mGroupCount == 0 || mLargest <= 0.0f ||
            Traits::Blend(out, mpGroups, mGroupCount, 1.0f / std::max(mLargest, kMixerMinDivisor));
        for (int32_t i = 0; i < mGroupCount; ++i)
            mpGroups[i].~Record();
        // A result left unmade must not weigh in: its stale or zeroed value would be blended as real.
        out.mContribution = blended ? mLargest : 0.0f;
        out.mPassThrough = mGroupPass * mPassProduct;
        out.mAdditiveValue = additive;
    }

private:
    // The gathered records become one group record; answers its contribution, the largest of theirs.
    float CloseGroup() {
        Record& group = *::new (static_cast<void*>(&mpGroups[mGroupCount])) Record();
        float largest = 0.0f;
        for (int32_t i = 0; i < mGatheredCount; ++i)
            largest = std::max(largest, mpGathered[i].mContribution);
        Traits::Reduce(mpGathered, mGatheredCount, 1.0f / std::max(mSum, kMixerMinDivisor), group.mValue);
        group.mContribution = largest;
        for (int32_t i = 0; i < mGatheredCount; ++i)
            mpGathered[i].~Record();
        ++mGroupCount;
        mLargest = std::max(mLargest, largest);
        mGatheredCount = 0;
        mSum = 0.0f;
        return largest;
    }

    Record* mpGroups;
    Record* mpGathered;
    int32_t mGroupCount = 0;
    int32_t mGatheredCount = 0;
    float mLargest = 0.0f;     // the largest group contribution
    float mPassProduct = 1.0f; // of the closed groups of the upper phase
    float mGroupPass = 1.0f;   // the smallest pass of the current group's entries
    float mSum = 0.0f;         // of the gathered contributions
};

// Two arrays of `count` records (groups, then the records of the group being gathered) from the frame's
// scratch buffer for one walk, given back after it; nested mixers take theirs above and give them back
// before their parent goes on. False, `walk` not run, when the buffer cannot hold them.
template <class Record, class F> bool WithScratchRecords(int32_t count, F walk) {
    constexpr int kRecordAlignment = 16;
    const int mark = FastTempBuffer::GetMark();
    const int bytes = count * int(sizeof(Record));
    auto* const groups = static_cast<Record*>(FastTempBuffer::Alloc(bytes, kRecordAlignment));
    auto* const gathered =
        groups ? static_cast<Record*>(FastTempBuffer::Alloc(bytes, kRecordAlignment)) : nullptr;
    if (gathered)
        walk(groups, gathered);
    FastTempBuffer::Release(mark);
    return gathered != nullptr;
}

// The mixer's evaluation into `out`: the walk over its active entries with T's steps. With no active
// entry, or when the frame's scratch buffer cannot hold the walk's records, only the result's
// contribution is written: 0.
template <class T> void Mix(AnimationMixerBase& mixer, ComputedValue<T>& out, const float* contribution) {
    using Record = ComputedValue<T>;
    SortMixerValues(&mixer);
    const int32_t count = mixer.GetActiveEntries().GetCount();
    if (count == 0) {
        out.mContribution = 0.0f;
        return;
    }
    MixerTraits<T>::Prepare(out);
    const bool walked = WithScratchRecords<Record>(count, [&](Record* groups, Record* gathered) {
        Walk<T>(groups, gathered).Run(mixer, contribution ? *contribution : 1.0f, out);
    });
    if (!walked)
        out.mContribution = 0.0f;
}

} // namespace mixer_walk

template <class T> MetaClassDescription* AnimationMixer<T>::GetValueDescription() const {
    return ::GetMetaClassDescription<T>();
}

template <class T> MetaClassDescription* AnimationMixer<T>::GetMetaClassDescription() const {
    return MetaClassDescriptionFromTable<AnimationMixer<T>>();
}

template <class T>
void AnimationMixer<T>::ComputeValue(void* result, PlaybackController*, float, const float* contribution) {
    mixer_walk::Mix<T>(*this, *static_cast<ComputedValue<T>*>(result), contribution);
}

template <class T>
int AnimationMixer<T>::CreateAnimMixer(void*, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    return mixer_walk::CreateMixer<T>(userData);
}
