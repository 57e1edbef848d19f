// WalkAnimator: the agent module that animates a character by itself. It keeps the idle, face idle, eye
// and talking-idle animations looping on the agent, and measures how the agent's node moves from frame to
// frame to fade a forward (walk) cycle in and out and keep its pace with the measured forward speed. It
// never moves the agent itself. Main thread only.
#pragma once
#include <cstdint>

#include "anim/AnimOrChore.h"
#include "foundation/CallbackList.h"
#include "foundation/LinkedList.h"
#include "foundation/Ptr.h"
#include "foundation/Quaternion.h"
#include "foundation/Set.h"
#include "foundation/String.h"
#include "foundation/TRange.h"
#include "foundation/Vector.h"
#include "object/Handle.h"
#include "object/MetaClassGetter.h"

class Agent;
class Animation;
class AnimationValueInterfaceBase;
class PlaybackController;
class PropertySet;
class WalkBoxes;

class WalkAnimator : public ListNode<WalkAnimator, 0> {
public:
    // Priorities of the slot controllers.
    static constexpr int32_t kIdlePriority = -1000;
    static constexpr int32_t kFaceIdlePriority = -1001;
    static constexpr int32_t kTalkingIdlePriority = 10000;
    static constexpr int32_t kForwardPriority = -599;
    static constexpr int32_t kEyePriority = -598;
    static constexpr int32_t kForwardPriorityVer2 = -549;
    static constexpr int32_t kEyePriorityVer2 = -548;
    // Below this measured speed (units per second) the agent stands.
    static constexpr float kStandingSpeed = 1e-4f;
    // The agent key naming the skeleton's extra node that the look-at target position goes to, and the
    // name used when the key holds no text.
    static constexpr const char* kKeyLookAtTargetNodeName = "Look-at Target Node Name";
    static constexpr const char* kDefaultLookAtTargetNodeName = "LookHere";

    // Appended at the end of the process-wide list; every value at its key's default.
    WalkAnimator();
    WalkAnimator(const WalkAnimator&) = delete;
    WalkAnimator& operator=(const WalkAnimator&) = delete;
    ~WalkAnimator();

    // The module's set-up: an agent carrying "module_walk_animator.prop" gets one, attached to its node
    // under the empty Symbol and bound to its keys.
    static void SetupAgentModule(Agent& agent, const Handle<PropertySet>& module);
    // Writes "module_walk_animator.prop" with every key and its default (authoring only).
    static bool CreateModuleProps();
    static constexpr const char* kModulePropsName = "module_walk_animator.prop";
    // The agent's walk animator (its node's object data), never created; null when it has none.
    static WalkAnimator* Find(Agent& agent);

    // Every walk animator's Update, in creation order; `frameTime` is the frame step's (already scaled by
    // the engine's global time scale).
    static void UpdateAll(float frameTime);
    static LinkedList<WalkAnimator, 0>& GetList();

    // The process-wide priority switches; they affect controllers created afterwards only.
    static void UseCurrentPriorities();
    static void UsePrioritiesVer2();
    // Back to the start-up state (tests).
    static void ResetPriorities();
    static int32_t GetForwardPriority();
    static int32_t GetEyePriority();
    static bool IsFaceIdleFlagSet();
    static bool IsEyeFlagSet();

    // Removes the callbacks of the agent bound so far, then binds the keys of the new one (null: none) and
    // runs them with their values; the node's world position and rotation are remembered.
    void BindPropertyCallbacks(Agent* agent);
    // One frame of `frameTime` seconds (before the scene's time scale).
    void Update(float frameTime);
    // The agent's hide and show (only on a change).
    void SetHidden(bool hidden);
    // The next update treats the agent as standing and stops the forward cycle at once.
    void SuppressWalkThisFrame() { mbSuppressWalk = true; }
    // The forward cycle's own velocity at its time, times "Walk Speed Scale"; zero without "relativeNode".
    Vector3 GetForwardAnimVelocity();
    // Brackets another part's evaluation of the forward cycle's "relativeNode" value.
    void SetForwardSampling(bool begin);
    void KillControllers();
    // Type operation 54 (the user data passed on) run on the five slots: idle, face idle, forward, eyes,
    // talking idle.
    void VisitSlotHandles(void* userData);
    // The attached shadow agent ("<name>_shadow"), or null.
    Agent* GetShadowAgent() const;

    // Key setters.
    void SetForward(AnimOrChore value);
    void SetIdleScaleRange(TRange<float> range) { mIdleScaleRange = range; }
    void SetIdleForceStart(float start) { mIdleForceStart = start; }
    void SetEyeLookAtProperties(Handle<PropertySet> set);
    void SetShadowProperties(Handle<PropertySet> set);
    void SetAnimationSet(const Set<String>& names);
    void SetIdle(AnimOrChore value);
    void SetFaceIdle(AnimOrChore value);
    void SetEyes(AnimOrChore value);
    void SetTalkingIdle(AnimOrChore value);
    void SetTalking(bool talking);
    void SetBlendAnimations(bool blend) { mbBlendAnimations = blend; }
    void SetFadeInTime(float seconds) { mFadeInTime = seconds; }
    void SetFadeOutTime(float seconds) { mFadeOutTime = seconds; }
    // The walk boxes the agent names (any handle described as a handle of walk boxes).
    void SetWalkBoxes(const HandleBase& walkBoxes);
    void SetLookAtTargetNodePosition(Vector3 position);
    void SetTurnDampen(float dampen) { mTurnDampen = dampen; }
    void SetUseForwardScaleMinClamp(bool use) { mbUseForwardScaleMinClamp = use; }
    void SetForwardScaleMinClamp(float clamp) { mForwardScaleMinClamp = clamp; }
    void SetWalkSpeedScale(float scale) { mWalkSpeedScale = scale; }
    void SetEnabled(bool enabled) { mbEnabled = enabled; }

    // Starts a new talk controller (faded from 0) for the value; an empty value only drops the pointer.
    // False when the agent ended as the chore started (see PlayOnAgent): the caller touches nothing more.
    bool StartTalkingIdle(const AnimOrChore& value);

    Agent* GetAgent() const { return mpAgent; }
    Animation* GetForwardAnimation() const { return mpForwardAnimation; }
    PlaybackController* GetForwardController() const { return mpForwardController.get(); }
    PlaybackController* GetIdleController() const { return mpIdleController.get(); }
    PlaybackController* GetFaceIdleController() const { return mpFaceIdleController.get(); }
    PlaybackController* GetEyeController() const { return mpEyeController.get(); }
    PlaybackController* GetTalkController() const { return mpTalkController.get(); }
    const AnimOrChore& GetTalkingIdleAnim() const { return mTalkingIdleAnim; }
    const HandleBase& GetWalkBoxes() const { return mhWalkBoxes; }
    CallbackList& GetForwardAnimationCallbacks() { return mForwardAnimationCallbacks; }
    float GetTurnDampen() const { return mTurnDampen; }
    const Vector3& GetPrevPos() const { return mPrevPos; }
    // "AgentSetWalkAnimatorPrevPos": the next update measures the motion from here.
    void SetPrevPos(const Vector3& position) { mPrevPos = position; }

    Vector3 mPrevPos;
    Quaternion mPrevQuat;
    TRange<float> mIdleScaleRange{0.85f, 1.15f};
    float mIdleForceStart = -1.0f;

private:
    enum class Slot { eIdle, eFaceIdle, eEyes };
    void StartSlot(Slot slot, const AnimOrChore& value);
    // Plays the value under the controller on the agent: an animation through the agent's animation
    // manager with the target mask, a chore as an instance at the priority. False when the agent ended as
    // the chore started (its camera layer runs the camera-change callbacks, which may delete the agent
    // with this animator): the caller then touches nothing more.
    bool PlayOnAgent(const AnimOrChore& value, PlaybackController* controller, int32_t priority,
                     uint32_t mask);
    // Kills the field's controller and lets it go. False when that ended the agent (a chore's row that
    // ends takes the camera layer it pushed on an agent that is a camera, and the camera change may
    // delete the agent with this animator): the caller then touches nothing more.
    bool KillAndRelease(Ptr<PlaybackController>& field);
    // The combined translation of "relativeNode" at the forward controller's time (contribution 1).
    Vector3 SampleRelativeNode();
    void CallForwardAnimationCallbacks();
    bool IsAgentHidden() const;

    CallbackList mForwardAnimationCallbacks;
    Agent* mpAgent = nullptr;
    Ptr<PlaybackController> mpIdleController;
    Ptr<PlaybackController> mpFaceIdleController;
    Ptr<PlaybackController> mpEyeController;
    Ptr<PlaybackController> mpTalkController;
    AnimOrChore mIdleAnim;
    AnimOrChore mFaceIdleAnim;
    AnimOrChore mForwardAnim;
    AnimOrChore mEyeAnim;
    AnimOrChore mTalkingIdleAnim;
    Animation* mpForwardAnimation = nullptr;
    // The cycle a forward chore plays, locked while the walker paces by it: the chore's own hold on it
    // ends with the chore, which someone else may end (a script killing the forward controller).
    HandleLock<Animation> mhForwardChoreCycle;
    Ptr<PlaybackController> mpForwardController;
    AnimationValueInterfaceBase* mpRelativeNodeValue = nullptr;
    HandleLock<WalkBoxes> mhWalkBoxes;
    bool mbSuppressWalk = false;
    bool mbEnabled = true;
    bool mbBlendAnimations = true;
    bool mbSavedForwardActive = false;
    float mSavedForwardContribution = 0.0f;
    bool mbUseForwardScaleMinClamp = false;
    float mForwardScaleMinClamp = 1.0f;
    float mWalkSpeedScale = 1.0f;
    float mTurnDampen = 12.5f;
    float mFadeInTime = 0.1f;
    float mFadeOutTime = 0.1f;
};

// "WalkAnimator": the value members mPrevPos, mPrevQuat, mIdleScaleRange and mIdleForceStart (pointers
// are never stored) and operation 54 over the slots; made by its module, deleted with its node's object
// data.
template <> MetaClassDescription* GetMetaClassDescription<WalkAnimator>();
