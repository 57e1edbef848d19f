// The walk animator's looping slots (idle, face idle, eyes), the talking idle, hiding and showing, the
// attached look-at and shadow agents, the look-at target node and the animation set.
#include "anim/AnimationManager.h"
#include "anim/PlaybackController.h"
#include "anim/SkeletonInstance.h"
#include "anim/behave/WalkAnimator.h"
#include "app/GameEngine.h"
#include "foundation/Console.h"
#include "foundation/EngineRandom.h"
#include "foundation/WeakPointer.h"
#include "object/MetaContainers.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaHandle.h"
#include "object/PropertySet.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace {

// Key values and visibility changes are turned into looping playback here. A setter hands its
// value to StartSlot or StartTalkingIdle, which locks the value, configures a fresh controller
// with its pace and start time, and lets PlayOnAgent put it on the agent. A changed slot value
// replaces the old one at once, while talking idles are faded. Starting or killing a chore can
// delete the agent together with this animator, so a false return or an expired WeakPtr must end
// the caller before it touches another member. Attached agents are looked up by name and no
// pointer to them is kept.
constexpr const char* kSlotConsoleChannel = "Animation";
// The random time-scale span of the face idle, the eyes and the talking idle: 1.15 - 0.85 in single
// precision.
constexpr float kSlotScaleMin = 0.85f;
constexpr float kSlotScaleSpan = 0.29999995f;
constexpr float kDefaultTalkingIdleTransition = 0.1f;
constexpr float kDefaultShadowHeight = 0.001f;

// Both operands become float before the division; an integer division would give 0 for every draw
// below the maximum. The result is the fraction that scales a time-scale span or a length.
float Draw() {
    return float(EngineRandom()) / float(kEngineRandomMax);
}

// The 0.1 second default stands when there are no preferences to read. The value is read again for
// each fade, so a changed preference applies from the next one.
float TalkingIdleTransitionTime() {
    static const Symbol key("Talking Idle Transition Time");
    float seconds = kDefaultTalkingIdleTransition;
    if (const Handle<PropertySet>* const prefs = GameEngine::GetPrefsHandle())
        if (PropertySet* const set = prefs->GetObject())
            set->GetKeyValue(key, seconds, true);
    return seconds;
}

// The slot value of the agent's key (own keys, then parents); empty when it has none.
AnimOrChore ReadAnimKey(Agent& agent, const char* key) {
    AnimOrChore value;
    if (PropertySet* const props = agent.GetAgentProps().GetObject())
        props->GetKeyValue(Symbol(key), value, true);
    return value;
}

// The animator holds no talking flag of its own, so SetTalkingIdle asks the agent's properties
// each time. An agent without properties counts as not talking.
bool ReadTalking(Agent& agent) {
    bool talking = false;
    if (PropertySet* const props = agent.GetAgentProps().GetObject())
        props->GetKeyValue(Symbol("Talking"), talking, true);
    return talking;
}

} // namespace

void WalkAnimator::StartSlot(Slot which, const AnimOrChore& value) {
    Ptr<PlaybackController>& controllerField = which == Slot::eIdle       ? mpIdleController
                                               : which == Slot::eFaceIdle ? mpFaceIdleController
                                                                          : mpEyeController;
    AnimOrChore& slot = which == Slot::eIdle       ? mIdleAnim
                        : which == Slot::eFaceIdle ? mFaceIdleAnim
                                                   : mEyeAnim;
    if (controllerField) {
        // The callbacks run again whenever the agent is shown, so an unchanged name must leave the
        // running controller alone; otherwise the loop would restart at a new random time.
        if (slot.GetName() == value.GetName())
            return;
        if (!KillAndRelease(controllerField))
            return;
    }
    // From here the slot is empty until a start gets through. A value set while the agent is
    // hidden is therefore dropped, and SetHidden(false) delivers it again by rerunning the key
    // callbacks.
    slot.Clear();
    if (!mpAgent || IsAgentHidden())
        return;
    if (value.IsEmpty()) {
        // Only a value that names something is reported, since a name with nothing to play points
        // to missing content. A value without a name is the normal way to switch the slot off.
        if (!value.GetName().empty())
            ConsoleLine(eConsoleError, kSlotConsoleChannel)
                << "walk animator of " << mpAgent->GetName() << ": nothing to play for " << value.GetName();
        return;
    }
    slot.mhAnim = value.mhAnim;
    slot.mhChore = value.mhChore;
    slot.Lock();
    PlaybackController* const controller = new PlaybackController;
    if (!controller)
        return;
    controllerField = controller;
    // Whatever has no animation object is treated as a chore from here on, which decides the
    // priority below.
    const bool isChore = !value.mhAnim.GetObject();
    int32_t priority = kIdlePriority;
    // A face idle animation gets -1001 in either case, a chore only when the face idle flag is set
    // and -1000 otherwise. The eyes go the other way round: a chore always gets the current eye
    // priority, an animation only when the eye flag is set.
    if (which == Slot::eFaceIdle)
        priority = !isChore || IsFaceIdleFlagSet() ? kFaceIdlePriority : kIdlePriority;
    else if (which == Slot::eEyes)
        priority = isChore || IsEyeFlagSet() ? GetEyePriority() : kIdlePriority;
    controller->SetPriority(priority);
    controller->SetFlags(PlaybackController::eCtrl_Looping);
    const float length = value.GetLength();
    controller->SetLength(length);
    // Both numbers are drawn before the branch, so a start uses up two draws even when a forced
    // idle start ignores them.
    const float r1 = Draw();
    const float r2 = Draw();
    float timeScale = 1.0f;
    float start = 0.0f;
    if (which == Slot::eIdle) {
        // A negative force start means none is set. With the range 0.85 to 1.15, r1 = 0.5, r2 =
        // 0.25 and a length of 4 seconds, the idle runs at scale 1.0 from second 1.0. A forced
        // start, or a range whose ends are equal, gives scale 1.0 whatever the range holds,
        // starting at the forced time or at 0.
        if (mIdleForceStart < 0.0f && mIdleScaleRange.min != mIdleScaleRange.max) {
            timeScale = mIdleScaleRange.min + (mIdleScaleRange.max - mIdleScaleRange.min) * r1;
            start = r2 * length;
        } else {
            start = mIdleForceStart < 0.0f ? 0.0f : mIdleForceStart;
        }
    } else {
        timeScale = kSlotScaleMin + kSlotScaleSpan * r1;
        start = r2 * length;
    }
    controller->SetTimeScale(timeScale);
    controller->SetTime(start);
    if (!PlayOnAgent(value, controller, priority, eAnimTarget_All))
        return;
    // A chore that a callback of its own start ended (a script hearing of the camera its camera row
    // shows) stays ended: played, it would loop with nothing on it. The slot keeps no controller, so the
    // agent shown again starts the chore afresh.
    if (controller->HasFlags(PlaybackController::eCtrl_Finished)) {
        // The slot's value stays set, but the name test at the top counts only while a controller
        // exists, so the same value can start again.
        controllerField = nullptr;
        return;
    }
    controller->SetName(Symbol(value.GetName()));
    controller->Play();
}

void WalkAnimator::SetIdle(AnimOrChore value) {
    StartSlot(Slot::eIdle, value);
}

void WalkAnimator::SetFaceIdle(AnimOrChore value) {
    StartSlot(Slot::eFaceIdle, value);
}

void WalkAnimator::SetEyes(AnimOrChore value) {
    StartSlot(Slot::eEyes, value);
}

// The value must not be mTalkingIdleAnim itself, because that member is cleared before the value
// is read. The previous controller is neither stopped nor faded here; a caller that wants to fade
// it must hold it beforehand.
bool WalkAnimator::StartTalkingIdle(const AnimOrChore& value) {
    mTalkingIdleAnim.Clear();
    if (!value.IsValid() || !mpAgent) {
        mpTalkController = nullptr;
        return true;
    }
    mTalkingIdleAnim.mhAnim = value.mhAnim;
    mTalkingIdleAnim.mhChore = value.mhChore;
    mTalkingIdleAnim.Lock();
    PlaybackController* const controller = new PlaybackController;
    mpTalkController = controller;
    if (!controller)
        return true;
    controller->SetPriority(kTalkingIdlePriority);
    controller->SetFlags(PlaybackController::eCtrl_Looping);
    const float length = value.GetLength();
    controller->SetLength(length);
    // Silent at first, so the loop does not pop in at full weight before the caller starts its
    // fade.
    controller->SetContribution(0.0f);
    const float r1 = Draw();
    const float r2 = Draw();
    controller->SetTimeScale(kSlotScaleMin + kSlotScaleSpan * r1);
    controller->SetTime(r2 * length);
    if (!PlayOnAgent(value, controller, kTalkingIdlePriority, eAnimTarget_All))
        return false;
    // A chore that a callback of its own start ended stays ended: no talk controller came of it, so
    // nothing fades it in to loop with nothing on it (a previous one still fades out).
    if (controller->HasFlags(PlaybackController::eCtrl_Finished)) {
        mpTalkController = nullptr;
        return true;
    }
    controller->SetName(Symbol(value.GetName()));
    controller->Play();
    return true;
}

void WalkAnimator::SetTalkingIdle(AnimOrChore value) {
    // While the agent is not talking the new value is ignored without loss: SetTalking(true) reads
    // the key itself.
    if (!mpAgent || !ReadTalking(*mpAgent))
        return;
    if (mpTalkController && mTalkingIdleAnim.GetName() == value.GetName())
        return;
    // StartTalkingIdle overwrites the member, so this reference keeps the old controller alive for
    // the cross-fade. It is null when nothing was playing, and the new one is null when the value
    // is empty.
    const Ptr<PlaybackController> previous = mpTalkController;
    if (!StartTalkingIdle(value))
        return;
    PlaybackController::CrossFade(previous.get(), mpTalkController.get(), TalkingIdleTransitionTime(), 1.0f,
                                  PlaybackController::eFadeCurve_Linear);
}

void WalkAnimator::SetTalking(bool talking) {
    if (!mpAgent)
        return;
    if (!talking) {
        if (mpTalkController) {
            mpTalkController->FadeOut(TalkingIdleTransitionTime(), PlaybackController::eFadeCurve_Linear);
            // The fading controller is let go at once, so talking again during the fade starts a
            // new one instead of finding this one on its way out.
            mpTalkController = nullptr;
        }
        return;
    }
    // SetTalkingIdle may already have started the loop in the same round of callbacks. Whichever
    // of the two runs first starts it and the other leaves it alone.
    if (mpTalkController)
        return;
    if (!StartTalkingIdle(ReadAnimKey(*mpAgent, "Talking Idle")))
        return;
    if (mpTalkController) {
        // StartTalkingIdle left the contribution at 0, so full weight is set before the fade-in is
        // requested.
        mpTalkController->SetContribution(1.0f);
        mpTalkController->FadeIn(TalkingIdleTransitionTime(), PlaybackController::eFadeCurve_Linear);
    }
}

void WalkAnimator::SetHidden(bool hidden) {
    if (Agent* const shadow = GetShadowAgent())
        shadow->SetHidden(hidden);
    if (hidden) {
        // The controllers are stopped but stay in their fields, so showing the agent can resume
        // them. The forward cycle and the talking idle are not touched here.
        for (Ptr<PlaybackController>* controller :
             {&mpEyeController, &mpIdleController, &mpFaceIdleController})
            if (*controller)
                (*controller)->Stop();
        return;
    }
    if (mpAgent)
        if (PropertySet* const props = mpAgent->GetAgentProps().GetObject()) {
            // A slot's chore starts again here and may end the agent with this animator.
            const WeakPtr<Agent> alive(mpAgent);
            // This fills the slots that were refused or changed while hidden. The agent must
            // already count as shown, or StartSlot would turn them away again. Rerunning the other
            // keys makes no second look-at or shadow agent, because those setters first search by
            // name.
            props->CallAllCallbacks(this);
            if (!alive)
                return;
        }
    // Slots whose value did not change were skipped by StartSlot and are still stopped, so they
    // need this call to run again.
    for (Ptr<PlaybackController>* controller : {&mpEyeController, &mpIdleController, &mpFaceIdleController})
        if (*controller)
            (*controller)->Play();
}

Agent* WalkAnimator::GetShadowAgent() const {
    return mpAgent ? Agent::FindAgent(Symbol(mpAgent->GetName() + "_shadow")) : nullptr;
}

namespace {
// Creates the attached agent `name` in the agent's scene at `offset` in the agent's frame.
Agent* CreateAttachedAgent(Agent& agent, const String& name, const Handle<PropertySet>& set,
                           const Vector3& offset) {
    // Checked before anything is created, so no agent is left in the scene without a node to
    // attach it to.
    Scene* const scene = agent.GetScene();
    if (!scene || !agent.GetNode())
        return nullptr;
    Agent* const attached = scene->CreateAgent(name, set, offset, Quaternion(0.0f, 0.0f, 0.0f, 1.0f), true);
    if (attached && attached->GetNode())
        attached->GetNode()->AttachTo(agent.GetNode(), false);
    return attached;
}
} // namespace

void WalkAnimator::SetEyeLookAtProperties(Handle<PropertySet> set) {
    if (!mpAgent || set.IsEmpty() || !set.GetObject())
        return;
    const String name = String("obj_lookAt") + mpAgent->GetName();
    // An existing agent of this name is kept as it is, so a later change of the property set does
    // not rebuild it.
    if (Agent::FindAgent(Symbol(name)))
        return;
    Vector3 position;
    if (PropertySet* const props = mpAgent->GetAgentProps().GetObject())
        props->GetKeyValue(Symbol("Eye Look-At Position"), position, true);
    CreateAttachedAgent(*mpAgent, name, set, position);
}

void WalkAnimator::SetShadowProperties(Handle<PropertySet> set) {
    if (!mpAgent || set.IsEmpty() || !set.GetObject())
        return;
    // Must stay the same name that GetShadowAgent builds, or hiding the agent would no longer
    // reach its shadow.
    const String name = mpAgent->GetName() + "_shadow";
    if (Agent::FindAgent(Symbol(name)))
        return;
    Vector3 offset(0.0f, kDefaultShadowHeight, 0.0f);
    static const Symbol shadowOffset("Shadow Offset");
    // The set's own keys and its parents are searched; without the key the shadow sits 0.001 along
    // y from the agent's node.
    if (set.GetObject()->ExistKey(shadowOffset, true))
        set.GetObject()->GetKeyValue(shadowOffset, offset, true);
    Agent* const shadow = CreateAttachedAgent(*mpAgent, name, set, offset);
    PropertySet* const shadowProps = shadow ? shadow->GetAgentProps().GetObject() : nullptr;
    PropertySet* const props = mpAgent->GetAgentProps().GetObject();
    if (shadowProps && props) {
        // Visibility is copied once, when the shadow is created. Later changes reach it through
        // SetHidden.
        static const Symbol visible("Runtime: Visible");
        bool value = false;
        props->GetKeyValue(visible, value, true);
        shadowProps->SetKeyValue(visible, value, true);
    }
}

void WalkAnimator::SetLookAtTargetNodePosition(Vector3 position) {
    if (!mpAgent)
        return;
    SkeletonInstance* const skeleton = SkeletonInstance::FindForAgent(mpAgent);
    // Without a skeleton the position is dropped. It is applied when the key's callback next runs,
    // for instance when the agent is shown again.
    if (!skeleton)
        return;
    String name(kDefaultLookAtTargetNodeName);
    if (PropertySet* const props = mpAgent->GetAgentProps().GetObject())
        props->GetKeyValue(Symbol(kKeyLookAtTargetNodeName), name, true);
    SkeletonExtraNode* const node = skeleton->GetExtraNode(Symbol(name), true);
    if (!node)
        return;
    node->SetLocalPosition(position);
    // The local position was just changed, so a world transform computed earlier no longer holds.
    node->InvalidateGlobalTransform();
    if (mpAgent->GetNode())
        node->AttachTo(mpAgent->GetNode(), false);
}

void WalkAnimator::SetAnimationSet(const Set<String>& names) {
    if (!mpAgent)
        return;
    AnimationManager* const manager = AnimationManager::Get(*mpAgent, true);
    if (!manager)
        return;
    manager->mpAgent = mpAgent;
    // The given names replace the manager's whole set rather than adding to it. The address test
    // skips the copy when the caller passes the manager's own set.
    if (&manager->mNames != &names)
        manager->mNames = names;
}
