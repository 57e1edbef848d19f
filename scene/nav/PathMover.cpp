// The path mover: binding to an agent and its walk cycle, starting and stopping paths, the per-frame
// advance along the path and the placing of its "absoluteNode" value.
#include "scene/nav/PathMover.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "anim/AnimationManager.h"
#include "anim/AnimationPlay.h"
#include "anim/PlaybackController.h"
#include "anim/SkeletonPose.h"
#include "anim/behave/WalkAnimator.h"
#include "anim/mixers/ComputedValue.h"
#include "anim/values/AnimationValueInterfaceBase.h"
#include "anim/values/SingleValue.h"
#include "foundation/Callbacks.h"
#include "foundation/Console.h"
#include "foundation/EngineFunctions.h"
#include "object/MetaClassTable.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaHandle.h"
#include "object/MetaIntrinsics.h"
#include "object/PropertySet.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "scene/ObjOwner.h"
#include "scene/Scene.h"
#include "scene/nav/PathList.h"
#include "scene/nav/PathTo.h"
#include "scene/nav/WalkBoxes.h"

namespace {

constexpr const char* kControllerSuffix = " - Path mover controller";
constexpr const char* kForwardControllerSuffix = " - Path mover forward velocity controller";
constexpr const char* kWalkBoxesKey = "Walk Animator - Walk Boxes";
// Every target of the agent: the mover value reaches the agent's own node.
constexpr uint32_t kAllTargets = 0xFFFFFFFFu;
// Below this squared length a direction is left as it is rather than divided by its length.
constexpr float kTinyDirectionSquared = 1e-20f;
// A direction shorter than this does not turn the agent.
constexpr float kMinFacingLength = 0.01f;

Symbol ControllerName(const Agent& agent, const char* suffix) {
    return Symbol(String(agent.GetName()) + suffix);
}

} // namespace

// The mover's place on its walk animator's list of forward-animation listeners. The list owns it: when
// the walk animator goes first, its list deletes the callback and the mover forgets the walk animator.
class PathMover::ForwardCallback final : public FunctionBase {
public:
    explicit ForwardCallback(PathMover* mover) : mpMover(mover) {}
    ~ForwardCallback() override {
        if (mbTellMover)
            mpMover->ForgetWalkAnimator();
    }
    bool Equals(const FunctionBase* other) const override {
        const auto* const o = dynamic_cast<const ForwardCallback*>(other);
        return o && o->mpMover == mpMover;
    }
    const void* GetTargetObject() const override { return mpMover; }
    using FunctionBase::Call;
    // The walk animator calls with a pointer to its forward animation pointer.
    void Call(const void* value, MetaClassDescription*) override {
        mpMover->SetForwardAnimation(value ? *static_cast<Animation* const*>(value) : nullptr);
    }

    PathMover* mpMover;
    bool mbTellMover = true;
};

PathMover::PathMover() {
    auto* const value = new SingleValue<Transform>;
    value->mName = Symbol("absoluteNode");
    value->SetFlagsTopByte(eValueKind_AbsoluteNode);
    value->mFlags |= Animation::eValueLoadedMain;
    value->mValue = Transform(Quaternion(0.0f, 0.0f, 0.0f, 1.0f), Vector3());
    AddValue(value);
    mpAbsoluteNodeValue = value;
}

PathMover::~PathMover() {
    if (mpWalkAnimator && mpForwardCallback) {
        mpForwardCallback->mbTellMover = false;
        mpWalkAnimator->GetForwardAnimationCallbacks().RemoveByTarget(this);
    }
    mpForwardCallback = nullptr;
    mpWalkAnimator = nullptr;
    StopPathing(nullptr);
    ReleaseForwardController();
    mpForwardAnimation = nullptr;
    mpAbsoluteNodeValue = nullptr;
    mpAgent = nullptr;
}

PathMover* PathMover::GetOrCreate(ObjOwner& owner, const Symbol& name, bool create) {
    if (PathMover* const found = owner.GetObjData<PathMover>(name, false))
        return found;
    if (!create)
        return nullptr;
    PathMover* const mover = new PathMover;
    if (!owner.AddObjData<PathMover>(mover, name)) {
        delete mover;
        return nullptr;
    }
    return mover;
}

PathMover* PathMover::GetOrCreate(Agent& agent) {
    Node* const node = agent.GetNode();
    return node ? GetOrCreate(*node, Symbol(), true) : nullptr;
}

Handle<WalkBoxes> PathMover::FindWalkBoxes(Agent& agent) {
    Handle<WalkBoxes> named;
    if (PropertySet* const props = agent.GetAgentProps().GetObject())
        if (props->GetKeyValue(Symbol(kWalkBoxesKey), named) && named.GetObject())
            return named;
    Scene* const scene = agent.GetScene();
    if (!scene)
        return Handle<WalkBoxes>();
    Handle<WalkBoxes> own(scene->GetWalkBoxes().GetHandleObjectInfo());
    return own.GetObject() ? own : Handle<WalkBoxes>();
}

void PathMover::SetAgent(Agent* agent) {
    if (agent == mpAgent)
        return;
    mpAgent = agent;
    if (!agent)
        return;
    if (AnimationManager* const manager = AnimationManager::Get(*agent, true))
        manager->mpAgent = agent;
    if (mbBoundOnce)
        return;
    mbBoundOnce = true;
    WalkAnimator* const walk = WalkAnimator::Find(*agent);
    if (!walk)
        return;
    mpWalkAnimator = walk;
    SetForwardAnimation(walk->GetForwardAnimation());
    mpForwardCallback = new ForwardCallback(this);
    if (!mpForwardCallback || !walk->GetForwardAnimationCallbacks().Add(mpForwardCallback)) {
        if (mpForwardCallback)
            mpForwardCallback->mbTellMover = false;
        delete mpForwardCallback;
        mpForwardCallback = nullptr;
        // Without its listener the mover could not see the walk animator go.
        SetForwardAnimation(nullptr);
        mpWalkAnimator = nullptr;
    }
}

void PathMover::ForgetWalkAnimator() {
    mpForwardCallback = nullptr;
    mpWalkAnimator = nullptr;
    // The walk cycle was the walk animator's resource: it may go with it.
    SetForwardAnimation(nullptr);
}

void PathMover::ReleaseForwardController() {
    if (!mpForwardController)
        return;
    const Ptr<PlaybackController> forward = mpForwardController;
    mpForwardController = nullptr;
    forward->Kill();
}

void PathMover::SetForwardAnimation(Animation* animation) {
    if (animation == mpForwardAnimation)
        return;
    ReleaseForwardController();
    mpRelativeNodeValue = nullptr;
    mpForwardAnimation = animation;
    if (!animation)
        return;
    mpForwardController = new PlaybackController;
    if (!mpForwardController)
        return;
    if (mpAgent)
        mpForwardController->SetName(ControllerName(*mpAgent, kForwardControllerSuffix));
    mpForwardController->SetFlags(PlaybackController::eCtrl_Looping);
    mpForwardController->SetLength(animation->mLength);
    mpForwardController->Play();
    if (mpAgent)
        mpForwardController->SetScene(mpAgent->GetScene());
    static const Symbol relativeNode("relativeNode");
    mpRelativeNodeValue = animation->FindAnimatedValue(relativeNode, GetMetaClassDescription<Transform>(), 0);
}

PathTo* PathMover::FindPathTo() const {
    // Looked up on use: the module object may go before the mover.
    return mpAgent ? PathTo::FindForAgent(*mpAgent) : nullptr;
}

Ptr<PlaybackController> PathMover::StartPath(const Vector3& destination) {
    return StartPath(destination, mpPath != nullptr);
}

Ptr<PlaybackController> PathMover::StartPath(const Vector3& destination, bool replacing) {
    StopPathing(nullptr);
    Node* const node = mpAgent ? mpAgent->GetNode() : nullptr;
    if (!node)
        return nullptr;
    const Handle<WalkBoxes> walkBoxes = FindWalkBoxes(*mpAgent);
    WalkBoxes* const floor = walkBoxes.GetObject();
    if (!floor)
        return nullptr;
    auto* path = new PathList;
    path->mhWalkBoxes = walkBoxes;
    if (const PathTo* const pathTo = FindPathTo()) {
        mMaxDistanceToTravel = pathTo->mMaxPathLength;
        if (!pathTo->mEnablePathing) {
            delete path;
            return nullptr;
        }
    }
    const Vector3 start = node->GetGlobalTransform().mTrans;
    if (!floor->FindPath(start, destination, 0.0f, path, true) || !(path->GetLength() > 0.0f)) {
        ConsoleLine(eConsoleInfo, "") << "no path for " << mpAgent->GetName() << " to (" << destination.x
                                      << ", " << destination.y << ", " << destination.z << ")";
        delete path;
        return nullptr;
    }
    mpController = new PlaybackController;
    if (!mpController) {
        delete path;
        return nullptr;
    }
    // Whatever runs the walk's end callbacks first (a script's kill, a fade-out, an end reached once the
    // looping was cleared), the mover hears of it and ends the walk without telling its end again.
    mbWalkEnded = false;
    mpController->GetEndCallbacks().Add(NewCallback(this, &PathMover::OnWalkEnded));
    mpController->SetName(ControllerName(*mpAgent, kControllerSuffix));
    mpController->SetScene(mpAgent->GetScene());
    mpController->SetFlags(PlaybackController::eCtrl_Drift);
    mpController->SetPriority(WalkAnimator::GetForwardPriority());
    if (AnimationManager* const manager = AnimationManager::Get(*mpAgent, true))
        manager->ApplyAnimation(mpController.get(), this, kAllTargets);
    StopPathing(path);
    UpdateTransform();
    mpController->SetLength(1.0f);
    mpController->SetFlags(PlaybackController::eCtrl_Looping);
    mpController->Play();
    if (replacing)
        Update();
    return mpController;
}

void PathMover::StopPathing(PathList* next) {
    if (mpPath) {
        const PathTo* const pathTo = FindPathTo();
        if (pathTo && mDistanceAlongPath > 0.0f)
            if (PropertySet* const props = mpAgent->GetAgentProps().GetObject()) {
                // The key is ahead of the module object until its callbacks run: a walk that ended
                // earlier in the frame is already in the key.
                const Symbol key(PathTo::kKeyDistanceTraveled);
                float traveled = pathTo->mDistanceTraveled;
                props->GetKeyValue(key, traveled);
                // The last frame may carry the distance past the end, where the agent stopped.
                props->SetKeyValue(key, traveled + std::min(mDistanceAlongPath, mpPath->GetLength()));
            }
        delete mpPath;
        mpPath = nullptr;
        if (mpController)
            mpController->Stop();
    }
    mpPath = next;
    if (!next && mpController) {
        const Ptr<PlaybackController> controller = mpController;
        mpController = nullptr;
        controller->GetEndCallbacks().RemoveByTarget(this);
        const bool endTold = mbWalkEnded;
        mbWalkEnded = false;
        // Its end callbacks run, once: a script waiting on the walk goes on.
        if (!endTold)
            controller->Kill();
    } else if (next) {
        mDistanceAlongPath = 0.0f;
    }
}

void PathMover::OnWalkEnded(PlaybackController*) {
    mbWalkEnded = true;
}

bool PathMover::IsPathing() const {
    return mpController && mpController->IsActive();
}

float PathMover::FrameDelta() const {
    Scene* const scene = mpAgent ? mpAgent->GetScene() : nullptr;
    // The frame time carries the engine's global scale already: only the scene's is applied here.
    return GetFrameTime() * (scene ? scene->GetTimeScale() : 1.0f);
}

void PathMover::Update() {
    const float dt = FrameDelta();
    if (!mpPath)
        return;
    // A controller finished from outside (a script's "ControllerKill") no longer moves the agent: the walk
    // ended there. Followed on unseen, it kept scripts that began waiting after the kill asleep until its
    // end, and counted the whole path as walked.
    const bool ended =
        mbWalkEnded || (mpController && mpController->HasFlags(PlaybackController::eCtrl_Finished));
    if (ended || mDistanceAlongPath >= mpPath->GetLength() || mDistanceAlongPath >= mMaxDistanceToTravel) {
        StopPathing(nullptr);
        return;
    }
    if (mpRelativeNodeValue && mpForwardController) {
        mpForwardController->SetTime(mpForwardController->GetTime() + dt);
        if (mpWalkAnimator)
            mpWalkAnimator->SetForwardSampling(true);
        const Transform v =
            EvaluateTransformValue(mpRelativeNodeValue, Transform(), mpForwardController.get());
        // The controller's own time scale only: the step below is in the scene's time already, and the
        // scene's scale taken here too made a walk in a scene at twice the speed go four times as fast.
        const float timeScale = mpController ? mpController->GetTimeScale() : 1.0f;
        mSpeed = timeScale * v.mTrans.z;
        if (mpWalkAnimator)
            mpWalkAnimator->SetForwardSampling(false);
    } else {
        mSpeed = kPaceWithoutRelativeNode;
    }
    mDistanceAlongPath += dt * mSpeed * mScale;
    if (mDistanceAlongPath > mMaxDistanceToTravel)
        mDistanceAlongPath = mMaxDistanceToTravel;
    if (mDistanceAlongPath < 0.0f)
        mDistanceAlongPath = 0.0f;
    UpdateTransform();
}

void PathMover::UpdateTransform() {
    if (!mpPath)
        return;
    const Vector3 p = mpPath->SamplePoint(mDistanceAlongPath);
    const Vector3 q = mpPath->SamplePoint(mDistanceAlongPath + kFacingLookAhead);
    Vector3 dir = q - p;
    dir.y = 0.0f;
    const float squared = dir.LengthSquared();
    if (squared >= kTinyDirectionSquared)
        dir = dir * (1.0f / std::sqrt(squared));
    if (dir.Length() > kMinFacingLength)
        mTargetRot.SetDirection(dir);
    Node* const node = mpAgent ? mpAgent->GetNode() : nullptr;
    const Quaternion current = node ? node->GetGlobalTransform().mRot : Quaternion(0.0f, 0.0f, 0.0f, 1.0f);
    const float rate = mpWalkAnimator ? mpWalkAnimator->GetTurnDampen() : kDefaultTurnRate;
    // In the scene's time, as the walk itself: a frozen scene turned its walkers on while they stood still.
    float t = FrameDelta() * rate;
    if (t > 1.0f)
        t = 1.0f;
    if (t < 0.0f)
        t = 0.0f;
    Quaternion turned;
    current.Slerp(mTargetRot, t, turned);
    mpAbsoluteNodeValue->mValue = Transform(turned, p);
}

float PathMover::GetDistanceRemaining() const {
    return mpPath ? mpPath->GetLength() - mDistanceAlongPath : 0.0f;
}

const Transform& PathMover::GetAbsoluteNodeValue() const {
    return mpAbsoluteNodeValue->mValue;
}

void PathMover::SetScale(float scale) {
    // Like 0, a scale that is not a finite number is ignored: a NaN distance (an infinite scale gives one on
    // a frame of 0 s) is never at the path's end, so the walk would never end.
    if (scale != 0.0f && std::isfinite(scale))
        mScale = scale;
}

Transform EvaluateTransformValue(AnimationValueInterfaceBase* value, const Transform& base,
                                 PlaybackController* controller) {
    if (!value || !controller || !controller->IsActive())
        return base;
    ComputedValue<Transform> result;
    result.mTranslationContribution = 0.0f;
    result.mRotationContribution = 0.0f;
    result.mPassThrough = 1.0f;
    value->ComputeValue(&result, controller, controller->GetTime(), GetAllOnesBoneWeights());
    const float c = controller->GetContribution();
    const Vector3 position =
        base.mTrans + (result.mValue.mTrans - base.mTrans) * (result.mTranslationContribution * c);
    Quaternion rotation;
    base.mRot.Slerp(result.mValue.mRot, result.mRotationContribution * c, rotation);
    const Quaternion rot = result.mAdditiveValue.mRot * rotation;
    Vector3 added;
    Quaternion::RotateVector(added, result.mAdditiveValue.mTrans, rotation);
    return Transform(rot, position + added);
}

namespace {
struct PathMoverFunctions {
    static void* New() { return new PathMover; }
    static void Delete(void* p) { delete static_cast<PathMover*>(p); }
    static void Construct(void* p) {
        if (p)
            ::new (p) PathMover();
    }
    static void Destroy(void* p) {
        if (p)
            static_cast<PathMover*>(p)->~PathMover();
    }
    static constexpr MetaObjectFunctionTable kTable{New, Delete, Construct, nullptr, Destroy, nullptr};
};
} // namespace

template <> struct MetaTypeTable<PathMover> {
    static constexpr const char* kName = "PathMover";
    static constexpr const MetaObjectFunctionTable* kFunctions = &PathMoverFunctions::kTable;
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<PathMover, Animation>("Baseclass_Animation"),
        MetaMember<&PathMover::mbRun>("mbRun"),
        MetaMember<&PathMover::mScale>("mScale"),
        MetaMember<&PathMover::mSpeed>("mSpeed"),
        MetaMember<&PathMover::mDistanceAlongPath>("mDistanceAlongPath"),
        MetaMember<&PathMover::mMaxDistanceToTravel>("mMaxDistanceToTravel"),
    };
};

template <> MetaClassDescription* GetMetaClassDescription<PathMover>() {
    return MetaClassDescriptionFromTable<PathMover>();
}
