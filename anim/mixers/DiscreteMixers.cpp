// The mixers of values that are chosen, not blended: bool, String, ScriptEnum, AnimOrChore, PhonemeKey and
// resource handles. Inside a priority group the last counted value wins; a higher group takes over from
// the ones below it when its contribution is at least half the largest group's (a phoneme key always
// keeps the lowest group's, a handle always the highest group's). None folds additive parts: the
// result's additive value stays the empty one.
#include <new>

#include "anim/AnimOrChore.h"
#include "anim/mixers/HandleMixer.h"
#include "anim/mixers/MixerWalk.h"
#include "anim/values/DiscreteValueTypes.h"
#include "foundation/String.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaOperationData.h"

namespace {

// A group at least this share of the largest group's contribution takes over from the ones below it
// (exactly half takes over).
constexpr float kSwitchShare = 0.5f;

// The value a record passes on. Scratch copies of an AnimOrChore carry its two halves but no lock state:
// a locked copy would lock and unlock the resources once more as it comes and goes.
template <class T> void CopyChoice(T& to, const T& from) {
    to = from;
}
template <> void CopyChoice(AnimOrChore& to, const AnimOrChore& from) {
    to.mhAnim = from.mhAnim;
    to.mhChore = from.mhChore;
}

// Which of the walked groups gives the result.
enum class ChosenGroup {
    eHighestAtHalf, // the highest whose contribution is at least half the largest, else the lowest walked
    eLowest,        // the lowest walked
    eHighest,       // the highest walked: the first group that kept a record
};

template <class T, ChosenGroup kChosen> struct ChoiceTraits {
    static constexpr bool kFoldsAdditive = false;
    static constexpr bool kFoldsUncounted = false;
    static void Prepare(ComputedValue<T>&) {}
    static void Reset(ComputedValue<T>* place, const ComputedValue<T>&) { ::new (place) ComputedValue<T>(); }
    static void Fold(T&, const ComputedValue<T>&, float) {}
    static void Reduce(const ComputedValue<T>* records, int32_t count, float, T& group) {
        CopyChoice(group, records[count - 1].mValue);
    }
    static bool Blend(ComputedValue<T>& out, const ComputedValue<T>* groups, int32_t count,
                      float invLargest) {
        int32_t chosen = kChosen == ChosenGroup::eHighest ? 0 : count - 1;
        if constexpr (kChosen == ChosenGroup::eHighestAtHalf)
            for (int32_t i = count - 2; i >= 0; --i)
                if (groups[i].mContribution * invLargest >= kSwitchShare)
                    chosen = i;
        CopyChoice(out.mValue, groups[chosen].mValue);
        return true;
    }
};

} // namespace

template <> struct MixerTraits<bool> : ChoiceTraits<bool, ChosenGroup::eHighestAtHalf> {};
template <> struct MixerTraits<String> : ChoiceTraits<String, ChosenGroup::eHighestAtHalf> {};
template <> struct MixerTraits<ScriptEnum> : ChoiceTraits<ScriptEnum, ChosenGroup::eHighestAtHalf> {};
template <> struct MixerTraits<AnimOrChore> : ChoiceTraits<AnimOrChore, ChosenGroup::eHighestAtHalf> {};
template <> struct MixerTraits<PhonemeKey> : ChoiceTraits<PhonemeKey, ChosenGroup::eLowest> {};
// A blend of two handles is always the second one (no share decides), so the highest group walked wins.
template <> struct MixerTraits<HandleBase> : ChoiceTraits<HandleBase, ChosenGroup::eHighest> {};

template class AnimationMixer<bool>;
template class AnimationMixer<String>;
template class AnimationMixer<ScriptEnum>;
template class AnimationMixer<AnimOrChore>;
template class AnimationMixer<PhonemeKey>;

void HandleMixerBase::ComputeValue(void* result, PlaybackController*, float, const float* contribution) {
    mixer_walk::Mix<HandleBase>(*this, *static_cast<ComputedValue<HandleBase>*>(result), contribution);
}

namespace {
template <class T> void RegisterChoiceMixer() {
    AddStaticMetaOperation(GetMetaClassDescription<T>(), eMetaOp_CreateAnimMixer,
                           AnimationMixer<T>::CreateAnimMixer);
}
} // namespace

void RegisterDiscreteMixerOperations() {
    RegisterChoiceMixer<bool>();
    RegisterChoiceMixer<String>();
    RegisterChoiceMixer<ScriptEnum>();
    RegisterChoiceMixer<AnimOrChore>();
    RegisterChoiceMixer<PhonemeKey>();
}
