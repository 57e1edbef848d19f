// The navigation camera module's object: its values, the global list, set-up and binding to an agent's
// keys, the key setters that need more than a store, its animation or chore, and the module file.
#include "scene/nav/NavCam.h"

#include "anim/AnimationManager.h"
#include "anim/PlaybackController.h"
#include "anim/values/SingleContributionValue.h"
#include "anim/values/SingleValue.h"
#include "chore/Chore.h"
#include "chore/ChoreAgent.h"
#include "chore/ChoreInst.h"
#include "chore/ChoreResource.h"
#include "chore/Mover.h"
#include "foundation/Callbacks.h"
#include "foundation/Console.h"
#include "foundation/PoolElementSizes.h"
#include "foundation/SizeClassPool.h"
#include "foundation/WeakPointer.h"
#include "object/MetaClassTable.h"
#include "object/MetaContainers.h"
#include "object/MetaFoundationTypes.h"
#include "object/ModulePropertyFile.h"
#include "object/PropertySet.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Camera.h"
#include "scene/Node.h"

// Puts a navigation camera on an agent's node and keeps it in step with the agent's property keys.
// Set-up gives the new object to the node and only then binds it: binding makes a controller,
// registers the setters of kKeys, runs them once and applies the object to the agent as an
// animation. Most setters just store; choosing an animation also finds its tracks, sets the
// controller's length and may start a chore row. That start can delete the object in mid-call, so
// weak pointers to the agent guard what follows. Destruction undoes the animation, then the
// binding, then the list entry.
static_assert(sizeof(NavCam) <= kNavCamPoolElementBytes, "a navigation camera fits the elements of its pool");

namespace {

constexpr const char* kPoolName = "NavCam";
constexpr const char* kTransformValueName = "absoluteNode";
constexpr const char* kFieldOfViewValueName = "Field of View";
constexpr const char* kDefaultChoreAgent = "default";
// The controller's length until SetAnimation finds an animation and puts that one's length in its
// place; until then SetAnimationTime holds times to 0..1.
constexpr float kControllerLength = 1.0f;
// The "Field of View" value drives a transient property of the agent.
constexpr uint32_t kFieldOfViewValueFlags = eValueTransientTarget;

// A function-local static, made at first use, so the list exists whenever the first camera is
// constructed.
NavCam::NavCamList& AllNavCams() {
    static NavCam::NavCamList list;
    return list;
}

// The lookup runs once and its result is kept, null included, so the pool must be registered
// before the first navigation camera is allocated.
SizeClassPool* Pool() {
    static SizeClassPool* const pool = SizeClassPool::FindByName(kPoolName);
    return pool;
}

// One key of the module: its name and the NavCam's setter, in the order the NavCam binds them.
struct NavCamKey {
    const char* mpName;
    FunctionBase* (*mpBind)(NavCam* navCam);
};
// Each setter gets its own plain function of one signature, so setters with different argument
// types fit into one table.
template <auto Method> FunctionBase* Bind(NavCam* navCam) {
    return NewCallback(navCam, Method);
}

// A key missing here may stand in the module file, but its changes reach no setter: a new key
// needs a line both here and in FillModuleDefaults.
const NavCamKey kKeys[] = {
    {NavCam::kKeyMode, &Bind<&NavCam::SetNavMode>},
    {NavCam::kKeyHomePosition, &Bind<&NavCam::SetHomePosition>},
    {NavCam::kKeyTriggerHorizontal, &Bind<&NavCam::SetHorizontalTriggerPercentage>},
    {NavCam::kKeyTriggerVertical, &Bind<&NavCam::SetVerticalTriggerPercentage>},
    {NavCam::kKeyTargetAgent, &Bind<&NavCam::SetTargetAgent>},
    {NavCam::kKeyTargetAgentNode, &Bind<&NavCam::SetTargetAgentNode>},
    {NavCam::kKeyTargetOffset, &Bind<&NavCam::SetTargetOffset>},
    {NavCam::kKeyAnimation, &Bind<&NavCam::SetAnimation>},
    {NavCam::kKeyAnimationTime, &Bind<&NavCam::SetAnimationTime>},
    {NavCam::kKeyAnimationMinTime, &Bind<&NavCam::SetAnimationMinTime>},
    {NavCam::kKeyAnimationMaxTime, &Bind<&NavCam::SetAnimationMaxTime>},
    {NavCam::kKeyDampen, &Bind<&NavCam::SetDampen>},
    {NavCam::kKeyLocked, &Bind<&NavCam::SetLocked>},
    {NavCam::kKeyInterestingAgents, &Bind<&NavCam::SetInterestingAgents>},
    {NavCam::kKeyResetOnActivate, &Bind<&NavCam::SetResetOnActivate>},
    {NavCam::kKeyOrbitRelative, &Bind<&NavCam::SetOrbitRelative>},
    {NavCam::kKeyConversationReference, &Bind<&NavCam::SetDynamicConversationReferenceAgent>},
    {NavCam::kKeyConversationDistance, &Bind<&NavCam::SetDynamicConversationDistance>},
    {NavCam::kKeyAlwaysActive, &Bind<&NavCam::SetAlwaysActive>},
    {NavCam::kKeyOrbitOffset, &Bind<&NavCam::SetOrbitOffset>},
    {NavCam::kKeyOrbitMin, &Bind<&NavCam::SetOrbitMin>},
    {NavCam::kKeyOrbitMax, &Bind<&NavCam::SetOrbitMax>},
};

// Raised to the minimum when below it, then lowered to the maximum when at or above it.
float ClampComponent(float value, float minimum, float maximum) {
    // Crossed limits end at the maximum because this test runs first: value 0 with minimum 2 and
    // maximum 1 becomes 2, then 1. A value that is not a number fails both tests and comes back
    // unchanged.
    if (value < minimum)
        value = minimum;
    if (value >= maximum)
        value = maximum;
    return value;
}

// Tells animations from a chore row's other resources by file extension alone, in upper or lower
// case; nothing is loaded for the test.
bool IsAnimationName(const String& name) {
    return name.GetExtension().EqualsIgnoreCase(Animation::kExtension);
}

} // namespace

// Being noexcept, a null return makes the new expression give null without running the
// constructor, which is why SetupAgentModule tests its result.
void* NavCam::operator new(size_t bytes) noexcept {
    SizeClassPool* const pool = Pool();
    return pool ? pool->Alloc(static_cast<int>(bytes), kPoolName) : nullptr;
}

void NavCam::operator delete(void* p) {
    if (p)
        Pool()->Free(p);
}

NavCam::NavCam() {
    AddValues();
    AllNavCams().PushTail(this);
}

// The bases are default-made instead of copied, so the copy does not take over the other's list
// links or value objects; AddValues then makes values for the contents to be copied into.
NavCam::NavCam(const NavCam& other)
    : Animation(), ListNode<NavCam, 0>(), ObjOwner(), mpAgent(other.mpAgent), mMode(other.mMode),
      mHomePos(other.mHomePos), mpTarget(other.mpTarget), mTargetOffset(other.mTargetOffset),
      mbMoving(other.mbMoving), mhNavCamAnim(other.mhNavCamAnim), mAnimationTime(other.mAnimationTime),
      mAnimationMinTime(other.mAnimationMinTime), mAnimationMaxTime(other.mAnimationMaxTime),
      mHorizontalTriggerPercentage(other.mHorizontalTriggerPercentage),
      mVerticalTriggerPercentage(other.mVerticalTriggerPercentage), mDampenValue(other.mDampenValue),
      mMinMoveAmount(other.mMinMoveAmount), mMinRotateAmount(other.mMinRotateAmount),
      mOrbitPos(other.mOrbitPos), mOrbitMax(other.mOrbitMax), mOrbitMin(other.mOrbitMin),
      mbOrbitRelative(other.mbOrbitRelative), mTargetAgentName(other.mTargetAgentName),
      mTargetNodeName(other.mTargetNodeName), mbTargetResolved(other.mbTargetResolved),
      mpCamera(other.mpCamera), mpController(other.mpController),
      mInterestingAgents(other.mInterestingAgents), mbAlwaysActive(other.mbAlwaysActive),
      mbResetOnActivate(other.mbResetOnActivate), mbResetPending(other.mbResetPending),
      mbLocked(other.mbLocked), mpAnimationInUse(other.mpAnimationInUse),
      mChoreAgentName(other.mChoreAgentName), mpCameraTrack(other.mpCameraTrack),
      mpFieldOfViewTrack(other.mpFieldOfViewTrack), mConversationReference(other.mConversationReference),
      mConversationDistance(other.mConversationDistance), mOrbitFlags(other.mOrbitFlags),
      mPendingOrbitOffset(other.mPendingOrbitOffset) {
    AddValues();
    *mpTransformValue = *other.mpTransformValue;
    *mpFieldOfViewValue = *other.mpFieldOfViewValue;
    AllNavCams().PushTail(this);
}

NavCam::~NavCam() {
    mpTarget = nullptr;
    // Must come before the unbinding: removing the chore row's instance needs mpController, which
    // BindPropertyCallbacks lets go.
    SetAnimation(AnimOrChore());
    // The callbacks hold a plain pointer to this object, so they have to leave the agent's
    // property set before the object is gone.
    BindPropertyCallbacks(nullptr);
    AllNavCams().Remove(this);
}

// Runs once per constructor. The names given here are the ones SetAnimation looks for among an
// animation's tracks, so value and track stay matched.
void NavCam::AddValues() {
    mpTransformValue = new SingleValue<Transform>();
    mpTransformValue->mName = Symbol(kTransformValueName);
    mpTransformValue->SetFlagsTopByte(eValueKind_AbsoluteNode);
    mpTransformValue->mValue = Transform();
    AddValue(mpTransformValue);
    mpFieldOfViewValue = new SingleContributionValue<float>();
    mpFieldOfViewValue->mName = Symbol(kFieldOfViewValueName);
    // Or-ed in, so that flags the value already carries stay; the kind goes separately into the
    // top byte.
    mpFieldOfViewValue->mFlags |= kFieldOfViewValueFlags;
    mpFieldOfViewValue->SetFlagsTopByte(eValueKind_AgentProperty);
    AddValue(mpFieldOfViewValue);
}

const NavCam::NavCamList& NavCam::GetList() {
    return AllNavCams();
}

// The false asks only for an existing object: a search never makes a navigation camera.
NavCam* NavCam::FindForAgent(const Agent* agent) {
    Node* const node = agent ? agent->GetNode() : nullptr;
    return node ? node->GetObjData<NavCam>(Symbol(), false) : nullptr;
}

void NavCam::SetupAgentModule(Agent& agent, const Handle<PropertySet>& module) {
    Node* const node = agent.GetNode();
    if (!node || !AgentModules::AgentCarries(agent, module) ||
        !AgentModules::AgentCarries(agent, AgentModules::GetModuleProps(AgentModules::eSlot_Camera)))
        return;
    // The mover and the animation manager are made before the camera, since binding applies the
    // camera through that manager.
    Mover::Get(agent, true);
    AnimationManager::Get(agent, true);
    NavCam* const navCam = new NavCam;
    if (!navCam)
        return;
    // From here the node owns the camera. When the node refuses it, it is still unbound, and the
    // delete only takes it out of the list again.
    if (!node->AddObjData<NavCam>(navCam, Symbol())) {
        delete navCam;
        return;
    }
    // Last on purpose: the callbacks run by the binding may delete the camera with its node, so
    // navCam must not be used after this call.
    navCam->BindPropertyCallbacks(&agent);
}

void NavCam::BindPropertyCallbacks(Agent* agent) {
    // Limits from an earlier agent no longer count: an offset waits as pending until both limits
    // of the new one have arrived.
    mOrbitFlags = 0;
    if (mpController) {
        // The local reference keeps the controller in being through Kill, while the member is
        // already null for any code that Kill runs.
        const Ptr<PlaybackController> controller = mpController;
        mpController = nullptr;
        controller->Kill();
    }
    if (mpAgent)
        if (PropertySet* const props = mpAgent->GetAgentProps().GetObject())
            props->RemoveCallbacksOf(this);
    mpAgent = agent;
    mpCamera = nullptr;
    if (!agent)
        return;
    Node* const node = agent->GetNode();
    mpCamera = node ? node->GetObjData<Camera>(Symbol(), false) : nullptr;
    mpController = new PlaybackController();
    if (mpController) {
        // An agent "cam_nav" gets the controller "cam_nav - Internal NavCam controller".
        mpController->SetName(Symbol(agent->GetName() + String(kControllerSuffix)));
        mpController->SetPriority(kControllerPriority);
        mpController->SetLength(kControllerLength);
        mpController->SetFlags(PlaybackController::eCtrl_Looping);
        mpController->Stop();
    }
    // The value starts where the camera stands instead of at the default transform from AddValues,
    // so applying the animation does not move the camera there.
    if (node)
        mpTransformValue->mValue = node->GetGlobalTransform();
    // Matters only when binding again with an animation already chosen; on a first binding the
    // track is still null here and SetAnimation fills the value during the callbacks.
    if (mpFieldOfViewTrack && mpCamera)
        mpFieldOfViewValue->mValue = ScaledFieldOfView(mpCamera);
    PropertySet* const props = agent->GetAgentProps().GetObject();
    if (props) {
        // A chore named for the animation starts at once, and the camera change of its layer may end the
        // agent with its node and this navigation camera (a script's "SceneDeleteAgent").
        const WeakPtr<Agent> alive(agent);
        // All setters are registered before the first one runs, so a key changed by one of those
        // calls already has its callback.
        for (const NavCamKey& key : kKeys)
            props->AddKeyCallback(Symbol(key.mpName), key.mpBind(this));
        props->CallAllCallbacks(this);
        // No member may be touched on this path, as this object may be deleted; the weak pointer
        // is a local and can still be read.
        if (!alive)
            return;
    }
    // Comes after the callbacks, so the animation is applied with the agent's own key values in
    // place.
    if (AnimationManager* const manager = AnimationManager::Get(*agent, true)) {
        manager->mpAgent = agent;
        manager->ApplyAnimation(mpController.get(), this);
    }
}

float NavCam::ScaledFieldOfView(const Camera* camera) {
    return camera ? camera->GetFOV() * camera->GetFOVScale() : 0.0f;
}

// Only the name changes. mpTarget keeps the former agent, which GetTarget goes on returning, until
// the cleared flag has the target looked up again.
void NavCam::SetTargetAgent(const String& name) {
    mTargetAgentName = name;
    mbTargetResolved = false;
}

void NavCam::SetTargetAgentNode(const String& name) {
    mTargetNodeName = name;
    mbTargetResolved = false;
}

// With the module's default limits a radius of 0 becomes 0.0001, so the orbit keeps some distance.
Polar NavCam::ClampOrbit(const Polar& offset) const {
    return Polar(ClampComponent(offset.mR, mOrbitMin.mR, mOrbitMax.mR),
                 ClampComponent(offset.mTheta, mOrbitMin.mTheta, mOrbitMax.mTheta),
                 ClampComponent(offset.mPhi, mOrbitMin.mPhi, mOrbitMax.mPhi));
}

void NavCam::SetOrbitOffset(const Polar& offset) {
    // Both bits are needed: with only the minimum set the test compares 0x1 with 0x3, and the
    // offset goes to mPendingOrbitOffset, leaving mOrbitPos alone.
    if ((mOrbitFlags & (eOrbitMinSet | eOrbitMaxSet)) == (eOrbitMinSet | eOrbitMaxSet)) {
        mOrbitPos = ClampOrbit(offset);
        mOrbitFlags |= eOrbitPosSet;
    } else {
        mPendingOrbitOffset = offset;
    }
}

// Does not clamp an mOrbitPos already stored; the new limit applies to offsets that are set
// afterwards.
void NavCam::SetOrbitMin(const Polar& limit) {
    mOrbitMin = limit;
    mOrbitFlags |= eOrbitMinSet;
}

void NavCam::SetOrbitMax(const Polar& limit) {
    mOrbitMax = limit;
    mOrbitFlags |= eOrbitMaxSet;
}

void NavCam::SetResetOnActivate(bool reset) {
    mbResetOnActivate = reset;
    // Setting false therefore also withdraws a reset that was still waiting.
    mbResetPending = reset;
}

void NavCam::SetAnimationTime(float time) {
    // Written as a negated test so that a value that is not a number becomes 0 too; a plain "time
    // < 0" would let it through.
    if (!(time >= 0.0f))
        time = 0.0f;
    // With a length of 4, a time of 6 becomes 4. The limit is the length at this moment, so a time
    // set before a longer animation is chosen stays held to the old length. Without a controller
    // there is no upper limit.
    if (mpController && time - mpController->GetLength() >= 0.0f)
        time = mpController->GetLength();
    mAnimationTime = time;
    if (mpController)
        mpController->SetTime(time);
}

// Drops everything taken from the old animation first, then takes the new one. An empty value
// stops after the dropping, which is how the destructor uses it.
void NavCam::SetAnimation(const AnimOrChore& animation) {
    mpAnimationInUse = nullptr;
    // Both tracks are plain pointers into the animation just released and must not outlive it.
    mpCameraTrack = nullptr;
    mpFieldOfViewTrack = nullptr;
    // The row's instance ends before Clear below gives up the old value's hold on the chore.
    RemoveChoreAgentInstance();
    // Takes the field of view out of the mix; it returns only if the new animation has a track for
    // it.
    mpFieldOfViewValue->mContribution = 0.0f;
    if (mhNavCamAnim.IsValid())
        mhNavCamAnim.Clear();
    mhNavCamAnim = animation;
    if (mhNavCamAnim.IsEmpty())
        return;
    // Done on the stored copy, as the lock belongs to mhNavCamAnim and is given up when that value
    // changes.
    mhNavCamAnim.Lock();
    if (Animation* const own = mhNavCamAnim.mhAnim.GetObject()) {
        mpAnimationInUse = own;
    } else if (Chore* const chore = mhNavCamAnim.mhChore.GetObject()) {
        // The row named like the camera agent, else "default", else the first one.
        int32_t row = mpAgent ? chore->FindAgent(mpAgent->GetName()) : -1;
        // For agent "cam_nav" and rows "door", "default", the first search gives -1 and this one
        // gives row 1. An unbound camera also starts from -1.
        if (row < 0)
            row = chore->FindAgent(String(kDefaultChoreAgent));
        if (row < 0 && chore->GetNumAgents() > 0)
            row = 0;
        if (ChoreAgent* const choreAgent = chore->GetAgent(row)) {
            mChoreAgentName = choreAgent->mAgentName;
            // The row's other resources play on the camera agent too, on the internal controller, which
            // then owns them: they end with it or when the animation changes.
            if (mpController) {
                auto* const inst = new ChoreInst;
                inst->SetController(mpController.get());
                inst->SetChore(chore);
                // The controller takes ownership before the row starts, so if the agent ends
                // during the start, the instance goes with its owner; a refused instance is
                // deleted below.
                if (mpController->AddObjData<ChoreInst>(inst, Symbol())) {
                    // The row pushes the agent's camera on the chore's layer: the camera-change callbacks
                    // that runs may end the agent, and this navigation camera with its node.
                    const bool bound = mpAgent != nullptr;
                    // Null from the start when no agent is bound, so "bound" is needed to tell
                    // that case from an agent that ended during the call.
                    const WeakPtr<Agent> alive(mpAgent);
                    inst->CreateAgentInstance(choreAgent, mpAgent,
                                              mpAgent ? mpAgent->GetName() : mChoreAgentName);
                    if (bound && !alive)
                        return;
                } else {
                    delete inst;
                }
            }
            // The row's first animation resource is the camera's track. The value keeps only the chore,
            // whose lock it holds: the track is held by the row playing it, and a handle to it in the value
            // would be unlocked when the value changes without ever having been locked.
            for (int32_t i = 0; i < choreAgent->GetNumResources() && !mpAnimationInUse; ++i) {
                const ChoreResource* const resource = chore->GetResource(choreAgent->GetResource(i));
                if (!resource || !IsAnimationName(resource->mResName))
                    continue;
                // If the animation cannot be had, mpAnimationInUse stays null and the loop tries
                // the row's next animation resource.
                mpAnimationInUse = Handle<Animation>(resource->mResName).GetObject();
            }
        }
    }
    if (Animation* const inUse = mpAnimationInUse.get()) {
        // Gives SetAnimationTime its upper limit.
        if (mpController)
            mpController->SetLength(inUse->mLength);
        mpCameraTrack =
            inUse->FindAnimatedValue(Symbol(kTransformValueName), GetMetaClassDescription<Transform>(), 0);
        mpFieldOfViewTrack =
            inUse->FindAnimatedValue(Symbol(kFieldOfViewValueName), GetMetaClassDescription<float>(), 0);
        // Only reported: the animation stays in use with a null camera track, so code that samples
        // the track has to allow for that.
        if (!mpCameraTrack)
            ConsoleLine(eConsoleNotice, "NavCam") << mhNavCamAnim.GetName().c_str();
        if (mpFieldOfViewTrack) {
            // Starts from the camera's present field of view, so switching the contribution on
            // causes no jump before the track is sampled.
            mpFieldOfViewValue->mValue = ScaledFieldOfView(mpCamera);
            mpFieldOfViewValue->mContribution = 1.0f;
        }
    }
    // Also reached when a name was given but neither animation nor chore could be had; an empty
    // value returned earlier and leaves the flag as it was.
    mbMoving = true;
}

// The name is cleared even without a controller. The instance is found under the same empty Symbol
// it was added with, and deleting it ends the row's resources on the agent.
void NavCam::RemoveChoreAgentInstance() {
    mChoreAgentName = String();
    if (mpController && ChoreInst::Find(mpController.get()))
        mpController->DeleteObjData<ChoreInst>(Symbol());
}

bool NavCam::CreateModuleProps() {
    PropertySet defaults;
    FillModuleDefaults(defaults);
    return WriteModulePropertyFile(kModulePropsName, defaults);
}

// These, not the member initialisers, are what a bound camera normally works with: the trigger
// percentages are 0.4 here but 0.25 in an unbound object.
void NavCam::FillModuleDefaults(PropertySet& defaults) {
    EnumMode mode;
    mode.mVal = EnumMode::eLookAt;
    defaults.SetKeyValue(Symbol(kKeyMode), mode);
    defaults.SetKeyValue(Symbol(kKeyHomePosition), Vector3(0.0f, 0.0f, 0.0f));
    defaults.SetKeyValue(Symbol(kKeyTriggerHorizontal), 0.4f);
    defaults.SetKeyValue(Symbol(kKeyTriggerVertical), 0.4f);
    defaults.SetKeyValue(Symbol(kKeyTargetAgent), String());
    defaults.SetKeyValue(Symbol(kKeyTargetAgentNode), String("LookHere"));
    defaults.SetKeyValue(Symbol(kKeyTargetOffset), Vector3(0.0f, 0.0f, 0.5f));
    defaults.SetKeyValue(Symbol(kKeyOrbitOffset), Polar(1.0f, 0.0f, 0.0f));
    defaults.SetKeyValue(Symbol(kKeyOrbitMin), Polar(0.0001f, -99999.0f, -99999.0f));
    defaults.SetKeyValue(Symbol(kKeyOrbitMax), Polar(9999.0f, 99999.0f, 99999.0f));
    defaults.SetKeyValue(Symbol(kKeyAnimation), AnimOrChore());
    defaults.SetKeyValue(Symbol(kKeyAnimationTime), 0.0f);
    defaults.SetKeyValue(Symbol(kKeyAnimationMinTime), 0.0f);
    defaults.SetKeyValue(Symbol(kKeyAnimationMaxTime), 1000.0f);
    defaults.SetKeyValue(Symbol(kKeyDampen), 5.0f);
    defaults.SetKeyValue(Symbol(kKeyLocked), false);
    defaults.SetKeyValue(Symbol(kKeyInterestingAgents), DCArray<String>());
    // Through SetResetOnActivate this also leaves a reset pending as soon as the camera is bound.
    defaults.SetKeyValue(Symbol(kKeyResetOnActivate), true);
    defaults.SetKeyValue(Symbol(kKeyOrbitRelative), false);
    defaults.SetKeyValue(Symbol(kKeyConversationReference), String("cam_nav"));
    defaults.SetKeyValue(Symbol(kKeyConversationDistance), 2.0f);
    defaults.SetKeyValue(Symbol(kKeyAlwaysActive), false);
}

// The target is held weakly, so this gives null once that agent has ended.
Agent* NavCam::GetTarget() const {
    return mpTarget.get();
}
