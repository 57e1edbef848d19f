// The phoneme table's entries: setting them, asking their resources' names and lengths, and loading them.
#include "anim/behave/PhonemeTable.h"

#include <cmath>

#include "anim/Animation.h"
#include "anim/values/DiscreteValueTypes.h"
#include "chore/Chore.h"

bool IsPlayablePhonemeKey(const PhonemeKey& key) {
    return std::isfinite(key.mFadeInTime) && std::isfinite(key.mHoldTime) &&
           std::isfinite(key.mFadeOutTime) && std::isfinite(key.mTargetContribution);
}

PhonemeTable::PhonemeTable() {
    for (const char* phoneme : kDefaultPhonemes)
        mAnimations[Symbol(phoneme)];
}

void PhonemeTable::SetEntryAnimation(const Symbol& phoneme, const Handle<Animation>& animation) {
    AnimOrChore shown;
    shown.SetAnimation(animation);
    mAnimations[phoneme].mAnimation = shown;
}

void PhonemeTable::SetEntryChore(const Symbol& phoneme, const Handle<Chore>& chore) {
    AnimOrChore shown;
    shown.SetChore(chore);
    mAnimations[phoneme].mAnimation = shown;
}

String PhonemeTable::GetEntryName(const Symbol& phoneme) const {
    const auto entry = mAnimations.find(phoneme);
    return entry == mAnimations.end() ? String() : entry->second.mAnimation.GetName();
}

float PhonemeTable::GetEntryLength(const Symbol& phoneme) const {
    const auto entry = mAnimations.find(phoneme);
    return entry == mAnimations.end() ? 0.0f : entry->second.mAnimation.GetLength();
}

void PhonemeTable::CollectValidPhonemes(Set<Symbol>& out) const {
    for (const auto& [phoneme, entry] : mAnimations)
        if (entry.mAnimation.IsValid())
            out.insert(phoneme);
}

void PhonemeTable::LoadEntryAnimations() const {
    // Asking a half for its object touches its record for this frame and loads it when needed; the
    // chore is only tried when the animation gives nothing.
    for (const auto& entry : mAnimations) {
        const AnimOrChore& shown = entry.second.mAnimation;
        if (!shown.mhAnim.GetObject())
            shown.mhChore.GetObject();
    }
}
