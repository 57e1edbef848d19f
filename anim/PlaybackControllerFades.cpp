// PlaybackController: fades in, out and to a contribution, cross-fades, and the fade step of each advance.
#include "anim/PlaybackController.h"

namespace {

constexpr uint32_t kFadeBits = PlaybackController::eCtrl_FadingIn | PlaybackController::eCtrl_FadingOut |
                               PlaybackController::eCtrl_Fading | PlaybackController::eCtrl_PauseAfterFade;

// A cross-fade's contribution in this band means "the contribution the fading-out controller has".
constexpr float kTakeFromContributionLow = -1.000001f;
constexpr float kTakeFromContributionHigh = -0.999999f;

float Clamp01(float value) {
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

} // namespace

// A fade runs on the controller's own contribution, which its parent's scales: measured against the
// effective one, a child's fade under a parent at part weight would jump, or never reach its end. For a
// top-level controller that is not muted the two are the same.
void PlaybackController::StartFade(float from, float to, float duration, int32_t curve) {
    mFadeStartTime = mEffectiveTime;
    mFadeDuration = duration;
    mFadeFrom = from;
    mFadeTo = to;
    mFadeCurve = curve;
}

void PlaybackController::FadeIn(float duration, int32_t curve) {
    if (duration > 0.0f) {
        mFlags &= ~(eCtrl_FadingOut | eCtrl_Fading | eCtrl_PauseAfterFade);
        mFlags |= eCtrl_FadingIn;
        const float target = mContribution;
        if (target == 0.0f) {
            // Nothing to fade towards: it plays at 0.
            SetContribution(0.0f);
            mFlags &= ~kFadeBits;
        } else {
            StartFade(0.0f, target, duration, curve);
            SetContribution(0.0f);
            mFlags |= eCtrl_Fading;
        }
    }
    Play();
}

void PlaybackController::FadeOut(float duration, int32_t curve) {
    const float from = mContribution;
    if (!(mEffectiveContribution > 0.0f) || !(from > 0.0f) || !(duration > 0.0f)) {
        Stop();
        Finish();
        return;
    }
    mFlags &= ~(eCtrl_FadingIn | eCtrl_Fading | eCtrl_PauseAfterFade);
    mFlags |= eCtrl_FadingOut;
    StartFade(from, 0.0f, duration, curve);
    SetContribution(from);
    mFlags |= eCtrl_Fading;
}

void PlaybackController::FadeTo(float duration, float from, float to, bool pauseWhenDone, int32_t curve) {
    if (from != to && duration > 0.0f) {
        StartFade(from, to, duration, curve);
        SetContribution(from);
        mFlags |= eCtrl_Fading;
        if (pauseWhenDone)
            mFlags |= eCtrl_PauseAfterFade;
        return;
    }
    SetContribution(to);
    mFlags &= ~kFadeBits;
    if (pauseWhenDone)
        Pause();
}

void PlaybackController::CrossFade(PlaybackController* from, PlaybackController* to, float duration,
                                   float contribution, int32_t flag) {
    if (contribution >= kTakeFromContributionLow && contribution <= kTakeFromContributionHigh)
        contribution = from ? from->mContribution : 1.0f;
    if (from)
        from->FadeOut(duration, flag);
    if (!to)
        return;
    const float current = to->mContribution;
    if (current != contribution && duration > 0.0f) {
        to->StartFade(current, contribution, duration, eFadeCurve_Linear);
        to->SetContribution(current);
        to->mFlags |= eCtrl_Fading;
        if (flag != 0)
            to->mFlags |= eCtrl_PauseAfterFade;
        return;
    }
    to->SetContribution(contribution);
    to->mFlags &= ~kFadeBits;
    if (flag != 0)
        to->Pause();
}

void PlaybackController::FadeStep(float time, float frameTime) {
    if (!HasFlags(eCtrl_Fading))
        return;
    const bool rising = mFadeTo > mFadeFrom;
    float value = 0.0f;
    if (mFadeCurve == eFadeCurve_Smooth) {
        const float p = Clamp01((time - mFadeStartTime) / mFadeDuration);
        // The mean of the linear ramp and the smoothstep 3p^2 - 2p^3.
        value = ((1.5f - p) * p + 0.5f) * p * (mFadeTo - mFadeFrom) + mFadeFrom;
    } else if (mFadeCurve == eFadeCurve_Linear) {
        value = (mFadeTo - mFadeFrom) / mFadeDuration * frameTime + mContribution;
    }
    SetContribution(Clamp01(value));

    if (rising) {
        if (!(mContribution >= mFadeTo))
            return;
        mFlags &= ~(eCtrl_FadingIn | eCtrl_FadingOut | eCtrl_Fading);
        SetContribution(mFadeTo);
        if (HasFlags(eCtrl_PauseAfterFade)) {
            mFlags &= ~eCtrl_PauseAfterFade;
            Pause();
        }
    } else {
        if (!(mFadeTo >= mContribution))
            return;
        SetContribution(mFadeTo);
        mFlags &= ~eCtrl_Fading;
        if (HasFlags(eCtrl_FadingOut)) {
            // Faded out: the next frame step ends play.
            mFlags &= ~eCtrl_FadingOut;
            mFlags |= eCtrl_ReachedEnd;
        } else if (HasFlags(eCtrl_PauseAfterFade)) {
            Pause();
        }
        mFlags &= ~eCtrl_PauseAfterFade;
    }
    EndFade();
}

// The finished fade's record is cleared before its callbacks run: a callback that starts the next fade
// keeps it.
void PlaybackController::EndFade() {
    mFadeStartTime = 0.0f;
    mFadeDuration = 0.0f;
    mFadeFrom = 0.0f;
    mFadeTo = 0.0f;
    CallList(mFadeEndCallbacks);
}
