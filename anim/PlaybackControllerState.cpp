// PlaybackController: time, contribution and its propagation down the tree, the tree itself, play state,
// the scripts' release, and the bound mixer entries it notifies.
#include <cmath>

#include "anim/PlaybackController.h"
#include "anim/mixers/AnimationMixerValueInfo.h"
#include "foundation/Callbacks.h"

namespace {

using BoundEntries = LinkedList<AnimationMixerValueInfo, 1>;
using DetachCallback = MethodOptimizedImpl<PlaybackController, void(PlaybackController*)>;

// Times this large (or not finite) are taken as a fault of whoever set them.
constexpr float kMaxTimeMagnitude = 1e30f;

bool IsUsableTime(float time) {
    return std::isfinite(time) && std::fabs(time) < kMaxTimeMagnitude;
}

// Stores a new value of something the bound entries sort by and tells each of them, in list order, the
// previous and the new value; the same value again changes nothing and tells nobody.
template <class T>
void ChangeAndNotify(T& field, T value, const BoundEntries& entries,
                     void (AnimationMixerValueInfo::*notice)(T, T)) {
    if (value == field)
        return;
    const T previous = field;
    field = value;
    for (AnimationMixerValueInfo* entry = entries.GetHead(); entry; entry = BoundEntries::GetNext(entry))
        (entry->*notice)(previous, value);
}

} // namespace

void PlaybackController::CallList(CallbackList& list) {
    // A callback may let go of this controller's last holder and then flush the pending deletions (a
    // script that removes a scene, say): the controller is held while its list runs, so that neither the
    // rest of the list nor the operation that ran it work on a deleted controller. The next frame step
    // deletes it.
    const Ptr<PlaybackController> self(this);
    list.Call(this, ::GetMetaClassDescription<PlaybackController>());
}

// ---- time ----

void PlaybackController::SetTime(float time) {
    // A bad time must not become the length of a controller that has none yet.
    if (!IsUsableTime(time))
        time = 0.0f;
    if (mLength == 0.0f)
        mLength = time;
    const float length = mLength;
    if (time > length && !HasFlags(eCtrl_Looping))
        time = length;
    if (time > length || time < 0.0f) {
        time = float(std::fmod(static_cast<long double>(time), static_cast<long double>(length)));
        if (time < 0.0f)
            time += length;
    }
    if (length > 0.0f) {
        if (time <= 0.0f)
            time = 0.0f;
        else if (time > length)
            time = length;
    }
    mTime = IsUsableTime(time) ? time : 0.0f;
    if (!HasFlags(eCtrl_TimeFromParent))
        PushEffectiveTime(mTime);
}

void PlaybackController::PushEffectiveTime(float time) {
    if (time == mEffectiveTime)
        return;
    mEffectiveTime = time;
    for (PlaybackController* child = GetFirstChild(); child; child = child->GetNextSibling())
        if (child->HasFlags(eCtrl_TimeFromParent))
            child->PushEffectiveTime(time);
}

void PlaybackController::SyncTimeToParent() {
    if (!mpParent)
        return;
    mFlags |= eCtrl_TimeFromParent;
    mEffectiveTime = mpParent->mEffectiveTime;
    for (PlaybackController* child = GetFirstChild(); child; child = child->GetNextSibling())
        if (child->HasFlags(eCtrl_TimeFromParent))
            child->PushEffectiveTime(mEffectiveTime);
}

// ---- what the bound entries sort by ----

void PlaybackController::SetPriority(int32_t priority) {
    ChangeAndNotify(mPriority, priority, mBoundEntries, &AnimationMixerValueInfo::OnPriorityChanged);
}

void PlaybackController::SetAdditiveMix(float mix) {
    ChangeAndNotify(mAdditiveMix, mix, mBoundEntries, &AnimationMixerValueInfo::OnAdditiveMixChanged);
}

void PlaybackController::ApplyContribution(float contribution) {
    ChangeAndNotify(mAppliedContribution, contribution, mBoundEntries,
                    &AnimationMixerValueInfo::OnContributionChanged);
}

void PlaybackController::AddBoundEntry(AnimationMixerValueInfo* entry) {
    if (entry)
        mBoundEntries.PushTail(entry);
}

void PlaybackController::RemoveBoundEntry(AnimationMixerValueInfo* entry) {
    if (entry)
        mBoundEntries.Remove(entry);
}

// ---- contribution ----

void PlaybackController::SetContribution(float contribution) {
    mContribution = contribution;
    if (HasFlags(eCtrl_Muted))
        return;
    PushEffectiveContribution(mpParent ? contribution * mpParent->mEffectiveContribution : contribution,
                              true);
}

void PlaybackController::SetMuted(bool muted) {
    if (muted) {
        mFlags |= eCtrl_Muted;
        PushEffectiveContribution(0.0f, true);
    } else {
        mFlags &= ~eCtrl_Muted;
        PushEffectiveContribution(mpParent ? mContribution * mpParent->mEffectiveContribution : mContribution,
                                  true);
    }
}

void PlaybackController::PushEffectiveContribution(float contribution, bool apply) {
    if (contribution == mEffectiveContribution)
        return;
    mEffectiveContribution = contribution;
    for (PlaybackController* child = GetFirstChild(); child; child = child->GetNextSibling())
        if (!child->HasFlags(eCtrl_Muted))
            child->PushEffectiveContribution(child->mContribution * contribution, apply);
    if (apply && IsActive())
        ApplyContribution(contribution);
}

void PlaybackController::SetActive(bool active, bool force) {
    if (!force && IsActive() == active)
        return;
    if (active)
        mFlags |= eCtrl_Active;
    else
        mFlags &= ~eCtrl_Active;
    for (PlaybackController* child = GetFirstChild(); child; child = child->GetNextSibling())
        child->SetActive(active, force);
    ApplyContribution(active ? mEffectiveContribution : 0.0f);
}

// ---- the tree ----

Ptr<PlaybackController> PlaybackController::GetTopController() {
    PlaybackController* top = this;
    while (top->mpParent)
        top = top->mpParent.get();
    return Ptr<PlaybackController>(top);
}

bool PlaybackController::SetParent(PlaybackController* parent) {
    for (const PlaybackController* above = parent; above; above = above->mpParent.get())
        if (above == this)
            return false;
    if (PlaybackController* const current = mpParent.get())
        DetachFromParent(current);
    if (!parent)
        return true;
    mpParent = parent;
    // When the parent finishes, this controller leaves it (and runs on by itself when it was started).
    parent->mFinishCallbacks.Add(new DetachCallback(this, &PlaybackController::DetachFromParent));
    mpNextSibling = parent->mpFirstChild;
    parent->mpFirstChild = this;
    if (HasFlags(eCtrl_TimeFromParent))
        PushEffectiveTime(parent->mEffectiveTime);
    if (!HasFlags(eCtrl_Muted))
        PushEffectiveContribution(mContribution * parent->mEffectiveContribution, false);
    SetActive(parent->IsActive(), true);
    return true;
}

void PlaybackController::DetachFromParent(PlaybackController* parent) {
    if (!parent || parent != mpParent.get())
        return;
    const DetachCallback like(this, &PlaybackController::DetachFromParent);
    parent->mFinishCallbacks.Remove(&like);
    // The chain's counted links move past this controller (nothing is deleted outside the frame step).
    if (parent->mpFirstChild.get() == this) {
        parent->mpFirstChild = mpNextSibling;
    } else {
        for (PlaybackController* child = parent->GetFirstChild(); child; child = child->GetNextSibling())
            if (child->mpNextSibling.get() == this) {
                child->mpNextSibling = mpNextSibling;
                break;
            }
    }
    mpNextSibling = nullptr;
    mpParent = nullptr;
    if (HasFlags(eCtrl_TimeFromParent))
        PushEffectiveTime(mTime);
    if (!HasFlags(eCtrl_Muted))
        PushEffectiveContribution(mContribution, false);
    SetActive(HasFlags(eCtrl_Started), true);
}

// ---- play state ----

void PlaybackController::SetStarted() {
    mFlags |= eCtrl_Started;
    if (!mpParent)
        SetActive(true, false);
    CallList(mStateCallbacks);
}

void PlaybackController::ClearStarted() {
    mFlags &= ~eCtrl_Started;
    if (!mpParent)
        SetActive(false, false);
    CallList(mStateCallbacks);
}

void PlaybackController::Play() {
    if (!IsActive())
        SetStarted();
    mFlags |= eCtrl_SkipAdvance;
    mFlags &= ~eCtrl_Held;
}

void PlaybackController::Pause() {
    if (!IsActive())
        SetStarted();
    mFlags |= eCtrl_SkipAdvance | eCtrl_Held;
}

void PlaybackController::Stop() {
    mFlags &= ~(eCtrl_SkipAdvance | eCtrl_Held);
    if (IsActive())
        ClearStarted();
}

void PlaybackController::Finish() {
    if (IsActive())
        ClearStarted();
    CallList(mFinishCallbacks);
    mFlags |= eCtrl_Finished;
}

void PlaybackController::Kill() {
    RunEndCallbacks();
    Finish();
}

void PlaybackController::SetRunning(bool running) {
    if (running)
        SetStarted();
    else
        ClearStarted();
}

void PlaybackController::SetRunningIfChanged(bool running) {
    if (IsActive() != running)
        SetRunning(running);
}

void PlaybackController::RunEndCallbacks() {
    CallList(mEndCallbacks);
}

void PlaybackController::ReleaseByScripts() {
    mFlags &= ~eCtrl_ScriptLocked;
    if (!HasFlags(eCtrl_Finished) && HasFlags(eCtrl_Started) && HasFlags(eCtrl_Looping | eCtrl_Held) &&
        !HasFlags(eCtrl_FadingOut | eCtrl_Drift)) {
        Stop();
        Finish();
    }
}
