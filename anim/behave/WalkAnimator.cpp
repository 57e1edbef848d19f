// The walk animator's life, its process-wide list and priorities, the per-frame measurement of the agent's
// motion that drives the forward cycle, and the forward cycle itself.
#include "anim/behave/WalkAnimator.h"

#include <cmath>

#include "anim/Animation.h"
#include "anim/AnimationManager.h"
#include "anim/PlaybackController.h"
#include "anim/SkeletonPose.h"
#include "anim/mixers/ComputedValue.h"
#include "anim/values/AnimationValueInterfaceBase.h"
#include "chore/Chore.h"
#include "chore/ChoreAgent.h"
#include "chore/ChoreAgentInst.h"
#include "chore/ChoreInst.h"
#include "foundation/Console.h"
#include "foundation/Map.h"
#include "foundation/Transform.h"
#include "foundation/WeakPointer.h"
#include "object/MetaClassTable.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaOpaqueTypes.h"
#include "object/MetaOperation.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace {

constexpr const char* kWalkConsoleChannel = "Animation";
// The scale a "relativeNode" speed may give the cycle: outside it the cycle plays at its own pace.
constexpr float kMinCycleScale = 0.001f;
constexpr float kMaxCycleScale = 1e30f;

// Shared by all walk animators. The initial values here are also what ResetPriorities restores,
// since it assigns a fresh object.
struct WalkPriorities {
    bool mbFaceIdleFlag = false;
    bool mbEyeFlag = false;
    int32_t mForward = WalkAnimator::kForwardPriority;
    int32_t mEye = WalkAnimator::kEyePriority;
};
WalkPriorities& Priorities() {
    static WalkPriorities priorities;
    return priorities;
}

} // namespace

LinkedList<WalkAnimator, 0>& WalkAnimator::GetList() {
    static LinkedList<WalkAnimator, 0> list;
    return list;
}

// Being in the list is what gets an animator its Update from UpdateAll, so every constructed one
// is updated until its destructor takes it out.
WalkAnimator::WalkAnimator() {
    GetList().PushTail(this);
}

// The animator leaves the list first, so UpdateAll can no longer reach it. The controllers are
// killed while the animation and its value are still held, and the handle to the chore's cycle is
// cleared last.
WalkAnimator::~WalkAnimator() {
    GetList().Remove(this);
    KillControllers();
    BindPropertyCallbacks(nullptr);
    mhWalkBoxes = HandleLock<WalkBoxes>();
    mpRelativeNodeValue = nullptr;
    mpForwardController = nullptr;
    mpForwardAnimation = nullptr;
    mhForwardChoreCycle.Clear();
}

WalkAnimator* WalkAnimator::Find(Agent& agent) {
    Node* const node = agent.GetNode();
    return node ? node->GetObjData<WalkAnimator>(Symbol(), false) : nullptr;
}

void WalkAnimator::UpdateAll(float frameTime) {
    LinkedList<WalkAnimator, 0>& list = GetList();
    for (WalkAnimator* animator = list.GetHead(); animator;) {
        // The successor is taken before the update, so the walk does not depend on the current
        // animator's place in the list afterwards.
        WalkAnimator* const next = list.GetNext(animator);
        animator->Update(frameTime);
        animator = next;
    }
}

// Only the two flags change. Priorities set by UsePrioritiesVer2 stay in force until
// ResetPriorities.
void WalkAnimator::UseCurrentPriorities() {
    Priorities().mbFaceIdleFlag = true;
    Priorities().mbEyeFlag = true;
}

void WalkAnimator::UsePrioritiesVer2() {
    UseCurrentPriorities();
    Priorities().mForward = kForwardPriorityVer2;
    Priorities().mEye = kEyePriorityVer2;
}

void WalkAnimator::ResetPriorities() {
    Priorities() = WalkPriorities();
}

// SetForward reads this when it starts a cycle, so a change reaches a running cycle only when
// another one is set.
int32_t WalkAnimator::GetForwardPriority() {
    return Priorities().mForward;
}

int32_t WalkAnimator::GetEyePriority() {
    return Priorities().mEye;
}

bool WalkAnimator::IsFaceIdleFlagSet() {
    return Priorities().mbFaceIdleFlag;
}

bool WalkAnimator::IsEyeFlagSet() {
    return Priorities().mbEyeFlag;
}

bool WalkAnimator::IsAgentHidden() const {
    return mpAgent && mpAgent->IsHidden();
}

// Each controller that exists is killed and released in turn; empty ones are skipped, so calling
// this twice does no harm. It does not watch for the agent ending, as KillAndRelease does.
void WalkAnimator::KillControllers() {
    for (Ptr<PlaybackController>* controller : {&mpEyeController, &mpIdleController, &mpFaceIdleController,
                                                &mpForwardController, &mpTalkController}) {
        if (*controller) {
            (*controller)->Kill();
            *controller = nullptr;
        }
    }
}

// The field must hold a controller. It is emptied before the kill, so whatever the kill calls
// finds no controller there, while the local pointer keeps it alive until the call is over. False
// means the agent ended meanwhile, perhaps with this animator, and the caller must return without
// touching a member. Without an agent to begin with, the answer is true.
bool WalkAnimator::KillAndRelease(Ptr<PlaybackController>& field) {
    const Ptr<PlaybackController> killed = field;
    field = nullptr;
    const WeakPtr<Agent> alive(mpAgent);
    const bool bound = bool(alive);
    killed->Kill();
    return !bound || bool(alive);
}

// Needs both the value and the forward controller. The additive translation is turned by the mixed
// rotation and then added to the mixed translation: with no rotation, (0, 0, 1) and an additive
// (0, 0, 0.5) give (0, 0, 1.5). Callers raise the contribution to 1 first, so that a fade does not
// weaken the sample.
Vector3 WalkAnimator::SampleRelativeNode() {
    ComputedValue<Transform> result;
    mpRelativeNodeValue->ComputeValue(&result, mpForwardController.get(), mpForwardController->GetTime(),
                                      GetAllOnesBoneWeights());
    Vector3 rotated;
    Quaternion::RotateVector(rotated, result.mAdditiveValue.mTrans, result.mValue.mRot);
    return rotated + result.mValue.mTrans;
}

void WalkAnimator::Update(float frameTime) {
    if (!mpAgent)
        return;
    Scene* const scene = mpAgent->GetScene();
    const float sceneScale = scene ? scene->GetTimeScale() : 1.0f;
    // A scene that stands still changes nothing here, so the last position and a pending
    // mbSuppressWalk wait for the next update that runs.
    if (sceneScale == 0.0f)
        return;
    Node* const node = mpAgent->GetNode();
    if (!node)
        return;
    // The frame time carries the engine's global scale already: only the scene's is applied here.
    const float dt = frameTime * sceneScale;
    const Transform world = node->GetGlobalTransform();
    // The movement since the last update is turned into the agent's own space, so z is its speed
    // along its facing, whichever way it faces in the world. Moving 0.1 in 0.05 seconds gives a
    // speed of 2. With a dt of 0 the plain distance is kept, which avoids dividing by zero.
    Vector3 velocity = world.mRot.Conjugate().Rotate(world.mTrans - mPrevPos);
    if (dt != 0.0f)
        velocity = velocity * (1.0f / dt);
    const float speed = velocity.Length();
    const bool walking = !mbSuppressWalk && mbEnabled && speed > kStandingSpeed;

    PlaybackController* const forward = mpForwardController.get();
    if (forward && walking) {
        // The cycle's time is set by hand below, so the controller must not advance by itself as
        // well.
        forward->Pause();
        const float c = forward->GetContribution();
        float contribution = c;
        if (c < 1.0f) {
            if (mbBlendAnimations) {
                // With a fade-in time of 0.25 and a dt of 0.05 the weight grows by 0.2, so 0.4
                // becomes 0.6 and 0.9 ends at 1. A fade-in time of 0 makes x infinite or NaN, and
                // the test turns both into 1.
                const float x = c + dt / mFadeInTime;
                contribution = 1.0f - x >= 0.0f ? x : 1.0f;
            } else {
                contribution = 1.0f;
            }
        }
        // The cycle's own pace, kept when there is no "relativeNode" value or no usable scale.
        float time = forward->GetTime() + dt;
        if (mpRelativeNodeValue) {
            // Full weight for the sample only; the faded contribution is set after the time.
            forward->SetContribution(1.0f);
            const float f = SampleRelativeNode().z;
            // Matches the steps to the ground covered: an agent moving at 3 with a cycle made for
            // 2 gets a scale of 1.5, so a dt of 0.1 advances the cycle by 0.15. Moving backwards
            // gives a negative scale, which plays the cycle in reverse unless the minimum clamp
            // raises it.
            float scale = velocity.z / f;
            if (mbUseForwardScaleMinClamp && scale < mForwardScaleMinClamp)
                scale = mForwardScaleMinClamp;
            const float magnitude = std::fabs(scale);
            // A cycle speed of 0 makes the scale infinite or NaN. Such a scale, or one too close
            // to 0, leaves the time at the cycle's own pace.
            if (std::isfinite(scale) && magnitude > kMinCycleScale && magnitude < kMaxCycleScale)
                time = forward->GetTime() + scale * dt;
        }
        forward->SetTime(time);
        forward->SetContribution(contribution);
    } else if (forward) {
        const float c = forward->GetContribution();
        // An agent that stands still fades the cycle out. Once the weight is 0, or at once when
        // the walk is suppressed, the cycle is rewound and stopped, so the next walk starts from
        // its beginning.
        if (c > 0.0f && !mbSuppressWalk) {
            float contribution = 0.0f;
            if (mbBlendAnimations) {
                // With a fade-out time of 0.4 and a dt of 0.1 the weight drops by 0.25 each
                // update, from 1 to 0.75. The step is held to 1 at most, and without blending the
                // weight goes straight to 0.
                float step = dt / mFadeOutTime;
                if (1.0f - step < 0.0f)
                    step = 1.0f;
                contribution = c - step;
            }
            // The last step usually overshoots: 0.1 less 0.25 is -0.15, which becomes 0.
            if (-contribution >= 0.0f)
                contribution = 0.0f;
            forward->SetContribution(contribution);
        } else {
            forward->SetTime(0.0f);
            forward->Stop();
        }
    }
    // Suppression lasts for one completed update, so whoever wants the agent not to walk has to
    // set it again for each one.
    mbSuppressWalk = false;
    mPrevPos = node->GetGlobalTransform().mTrans;
}

void WalkAnimator::CallForwardAnimationCallbacks() {
    // Listeners get a pointer to the forward animation, described as a pointer.
    mForwardAnimationCallbacks.Call(&mpForwardAnimation, GetMetaClassDescription<Ptr<PtrBase>>());
}

void WalkAnimator::SetForward(AnimOrChore value) {
    if (mpForwardController) {
        // The same name on a live controller keeps the cycle running without a restart. When no
        // controller is left, the same name is set up again.
        if (mForwardAnim.GetName() == value.GetName())
            return;
        if (!KillAndRelease(mpForwardController))
            return;
    }
    // Everything about the old cycle is dropped before the new value is looked at, so each early
    // return below leaves the animator without a cycle rather than with half of the old one.
    mForwardAnim.Clear();
    mpForwardAnimation = nullptr;
    mhForwardChoreCycle.Clear();
    mpRelativeNodeValue = nullptr;
    // A hidden agent gets no cycle, but the listeners still hear that the old one is gone.
    if (IsAgentHidden() || !mpAgent) {
        CallForwardAnimationCallbacks();
        return;
    }
    if (value.IsEmpty()) {
        CallForwardAnimationCallbacks();
        // An empty name is a plain request for no cycle. Only a name with nothing behind it is
        // worth an error.
        if (!value.GetName().empty())
            ConsoleLine(eConsoleError, kWalkConsoleChannel)
                << "walk animator of " << mpAgent->GetName() << ": no forward animation " << value.GetName();
        return;
    }
    mForwardAnim.mhAnim = value.mhAnim;
    mForwardAnim.mhChore = value.mhChore;
    mForwardAnim.Lock();
    PlaybackController* const controller = new PlaybackController;
    if (!controller)
        return;
    // Held before anything is played, so callbacks that run during the start find it. It also
    // means the animator must not be touched if the start ends the agent.
    mpForwardController = controller;
    controller->SetPriority(GetForwardPriority());
    controller->SetFlags(PlaybackController::eCtrl_Looping);
    controller->SetLength(value.GetLength());
    if (Animation* const animation = value.mhAnim.GetObject()) {
        // Every target but the mover: the cycle never moves the agent itself.
        PlayOnAgent(value, controller, GetForwardPriority(), eAnimTarget_All & ~eAnimTarget_Mover);
        mpForwardAnimation = animation;
    } else if (Chore* const chore = value.mhChore.GetObject()) {
        // False means the agent ended during the chore's start, and this animator may have gone
        // with it. The animation branch has no such check because PlayOnAgent can answer false
        // only after starting a chore.
        if (!PlayOnAgent(value, controller, GetForwardPriority(), eAnimTarget_All))
            return;
        // A chore that a callback of its own start ended stays ended: walking would run it again, with
        // nothing on it. The agent walks without a cycle, as with none.
        if (controller->HasFlags(PlaybackController::eCtrl_Finished)) {
            mpForwardController = nullptr;
            CallForwardAnimationCallbacks();
            return;
        }
        // A chore has no single animation to measure, so the row that plays on this agent is
        // searched for one, to supply the "relativeNode" speed.
        ChoreInst* const instance = ChoreInst::Find(controller);
        ChoreAgentInst* const row =
            instance ? instance->FindAgentInstanceByName(mpAgent->GetName()) : nullptr;
        if (row && row->GetRow()) {
            // The values the chore routes to this agent: the first animation its row plays. A resource
            // the row holds but does not play (disabled) routes nothing, and a name of another kind is
            // not asked for as an animation, which would file it in the cache under the wrong kind.
            MetaClassDescription* const animationType = GetMetaClassDescription<Animation>();
            // The loop stops at the first animation that loads; one that fails to load leaves the
            // pointer empty and the search goes on.
            for (int32_t i = 0; i < row->GetRow()->GetNumResources() && !mpForwardAnimation; ++i) {
                const int32_t index = row->GetRow()->GetResource(i);
                if (index < 0 || index >= chore->GetNumResources() || !chore->GetResource(index) ||
                    !row->GetResourceController(index))
                    continue;
                const String& name = chore->GetResource(index)->mResName;
                if (MetaClassDescription::FindByExtension(name.GetExtension()) != animationType)
                    continue;
                const Handle<Animation> animation(name);
                mpForwardAnimation = animation.GetObject();
                // For a chore, mForwardAnim holds only the chore, so the animation found inside it
                // is remembered by a handle of its own.
                if (mpForwardAnimation)
                    mhForwardChoreCycle.SetObjectInfo(animation.GetHandleObjectInfo());
            }
        } else {
            ConsoleLine(eConsoleError, kWalkConsoleChannel) << "walk animator: the chore " << value.GetName()
                                                            << " plays nothing on " << mpAgent->GetName();
        }
    }
    if (mpForwardAnimation) {
        static const Symbol relativeNode("relativeNode");
        // Null when the animation has no such value. Update then plays the cycle at its own pace,
        // and GetForwardAnimVelocity answers zero.
        mpRelativeNodeValue =
            mpForwardAnimation->FindAnimatedValue(relativeNode, GetMetaClassDescription<Transform>(), 0);
        // The cycle starts without weight, and Update fades it in once the agent moves.
        controller->SetContribution(0.0f);
        controller->SetName(Symbol(value.GetName()));
    }
    // The listeners are called last, when the animation, its value and the controller all belong
    // to the new cycle.
    CallForwardAnimationCallbacks();
}

// Plays the value on the agent, its animation before its chore. The mask limits an animation's
// targets; a chore does not receive it. False is answered only when the agent ended during the
// chore's start, so true does not promise that something plays.
bool WalkAnimator::PlayOnAgent(const AnimOrChore& value, PlaybackController* controller, int32_t priority,
                               uint32_t mask) {
    if (Animation* const animation = value.mhAnim.GetObject()) {
        if (AnimationManager* const manager = AnimationManager::Get(*mpAgent, true)) {
            manager->mpAgent = mpAgent;
            manager->ApplyAnimation(controller, animation, mask);
        }
    } else if (Chore* const chore = value.mhChore.GetObject()) {
        Map<String, String> remap;
        // Sends the chore's "default" row to this agent.
        remap[String("default")] = mpAgent->GetName();
        const WeakPtr<Agent> alive(mpAgent);
        chore->CreateInstance(priority, &remap, controller);
        return bool(alive);
    }
    return true;
}

// Measures the cycle's speed at full weight, whatever its current fade, scaled by mWalkSpeedScale.
// The controller's weight and running state are changed only for the sample and put back before
// returning. Without a cycle or a "relativeNode" value the answer is the zero vector.
Vector3 WalkAnimator::GetForwardAnimVelocity() {
    if (!mpRelativeNodeValue || !mpForwardController)
        return Vector3();
    PlaybackController* const forward = mpForwardController.get();
    const float contribution = forward->GetContribution();
    forward->SetContribution(1.0f);
    const bool wasActive = forward->IsActive();
    if (!wasActive)
        forward->SetRunningIfChanged(true);
    const Vector3 velocity = SampleRelativeNode() * mWalkSpeedScale;
    if (!wasActive)
        forward->SetRunningIfChanged(false);
    forward->SetContribution(contribution);
    return velocity;
}

// Call it in pairs: true stores the running state and weight and forces full weight, false puts
// the stored ones back. A second true before the false would store the forced values and lose the
// real ones.
void WalkAnimator::SetForwardSampling(bool begin) {
    PlaybackController* const forward = mpForwardController.get();
    if (!forward)
        return;
    if (begin) {
        mbSavedForwardActive = forward->IsActive();
        mSavedForwardContribution = forward->GetContribution();
        forward->SetRunningIfChanged(true);
        forward->SetContribution(1.0f);
    } else {
        forward->SetRunningIfChanged(mbSavedForwardActive);
        forward->SetContribution(mSavedForwardContribution);
    }
}

void WalkAnimator::SetWalkBoxes(const HandleBase& walkBoxes) {
    // The untyped handle becomes a typed lock through its object info, and the lock held before is
    // replaced.
    mhWalkBoxes = HandleLock<WalkBoxes>(walkBoxes.GetHandleObjectInfo());
}

void WalkAnimator::VisitSlotHandles(void* userData) {
    MetaClassDescription* const slotType = GetMetaClassDescription<AnimOrChore>();
    // The answers are not looked at, so a slot whose visit fails does not keep the later ones from
    // being visited.
    for (AnimOrChore* const slot : {&mIdleAnim, &mFaceIdleAnim, &mForwardAnim, &mEyeAnim, &mTalkingIdleAnim})
        RunMetaOperation(slot, slotType, nullptr, eMetaOp_VisitHandles, userData);
}

namespace {
// Operation 54: the slots hold the walk animator's resources; it answers that it visited them.
int WalkAnimatorVisitHandles(void* obj, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    if (!obj)
        return eMetaOp_Fail;
    static_cast<WalkAnimator*>(obj)->VisitSlotHandles(userData);
    return eMetaOp_Succeed;
}

// Delete ends the object and frees its memory; Destroy only runs the destructor, for storage that
// is released elsewhere. Destroy tests for null itself, because a direct destructor call needs an
// object, while delete accepts null.
struct WalkAnimatorFunctions {
    static void Delete(void* p) { delete static_cast<WalkAnimator*>(p); }
    static void Destroy(void* p) {
        if (p)
            static_cast<WalkAnimator*>(p)->~WalkAnimator();
    }
    static constexpr MetaObjectFunctionTable kTable{nullptr, Delete, nullptr, nullptr, Destroy, nullptr};
};
} // namespace

template <> struct MetaTypeTable<WalkAnimator> {
    static constexpr const char* kName = "WalkAnimator";
    static constexpr const MetaObjectFunctionTable* kFunctions = &WalkAnimatorFunctions::kTable;
    static constexpr MetaOperationEntry kOperations[] = {{eMetaOp_VisitHandles, WalkAnimatorVisitHandles}};
    // Only these plain values are described as members. The animation slots are reached through
    // the visit operation instead.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&WalkAnimator::mPrevPos>("mPrevPos"),
        MetaMember<&WalkAnimator::mPrevQuat>("mPrevQuat"),
        MetaMember<&WalkAnimator::mIdleScaleRange>("mIdleScaleRange"),
        MetaMember<&WalkAnimator::mIdleForceStart>("mIdleForceStart"),
    };
};

template <> MetaClassDescription* GetMetaClassDescription<WalkAnimator>() {
    return MetaClassDescriptionFromTable<WalkAnimator>();
}
