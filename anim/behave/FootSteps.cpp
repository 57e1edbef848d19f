// The footstep module: its keys and set-up, the per-frame step detection of each foot, and the sounds
// played in order, each on a controller of its own.
#include "anim/behave/FootSteps.h"

#include <new>

#include "anim/PlaybackController.h"
#include "anim/behave/WalkAnimator.h"
#include "audio/Sound.h"
#include "audio/SoundData.h"
#include "foundation/Callbacks.h"
#include "foundation/EngineFunctions.h"
#include "foundation/Transform.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassTable.h"
#include "object/MetaContainers.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaHandle.h"
#include "object/ModulePropertyFile.h"
#include "object/PropertySet.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace {

using FS = FootSteps;

// Wraps one setter as a callback on the module. The setters take different parameter types; as a
// template argument each gives a function of the same signature, which is what lets one key table
// hold them all.
template <auto Method> FunctionBase* BindStep(FootSteps* module) {
    return NewCallback(module, Method);
}

// The seven keys in the order the module binds them.
struct FootStepKey {
    const char* mpName;
    FunctionBase* (*mpBind)(FootSteps* module);
};
// CreateModuleProps writes the same names, so a key renamed here must be renamed there too, and
// each value there has the type its setter takes.
const FootStepKey kFootStepKeys[] = {
    {"Footsteps - Sound files", &BindStep<&FS::SetSoundFiles>},
    {"Footsteps - Volume Adjust", &BindStep<&FS::SetVolumeAdjust>},
    {"Footsteps - Min Height", &BindStep<&FS::SetMinHeight>},
    {"Footsteps - Max Height", &BindStep<&FS::SetMaxHeight>},
    {"Footsteps - Use Walk Animator", &BindStep<&FS::SetUseWalkAnimator>},
    {"Footsteps - Preload", &BindStep<&FS::SetPreload>},
    {"Footsteps - Foot Nodes", &BindStep<&FS::SetFootNodes>},
};

// Where the foot is in the agent's own frame.
Vector3 LocalPosition(Node& foot, Agent& agent) {
    // Taking off the agent's position and then undoing its rotation makes y the height above the
    // agent's origin along its own up axis. An upright agent at y = 10 with a foot at y = 10.05
    // gives 0.05, wherever it stands or faces. Without a body node the result is the zero vector.
    Node* const body = agent.GetNode();
    if (!body)
        return Vector3();
    const Transform& bodyWorld = body->GetGlobalTransform();
    const Vector3 footWorld = foot.GetGlobalTransform().mTrans;
    return bodyWorld.mRot.Conjugate().Rotate(footWorld - bodyWorld.mTrans);
}

} // namespace

// The monitors are copied with their up or down state, so the copy goes on in mid-step. Key
// callbacks stay bound to the source alone: later property changes do not reach the copy.
FootSteps::FootSteps(const FootSteps& other)
    : Periodic(), mpAgent(other.mpAgent), mbUseWalkAnimator(other.mbUseWalkAnimator),
      mbPreload(other.mbPreload), mNextSound(other.mNextSound), mVolumeAdjust(other.mVolumeAdjust),
      mMinHeight(other.mMinHeight), mMaxHeight(other.mMaxHeight), mSoundOrder(other.mSoundOrder),
      mFootNodes(other.mFootNodes), mSounds(other.mSounds), mMonitors(other.mMonitors) {}

FootSteps::~FootSteps() {
    // The callbacks hold a pointer to this module, so a key changed after its end would call into
    // freed memory. The agent must still exist here.
    if (mpAgent)
        if (PropertySet* const props = mpAgent->GetAgentProps().GetObject())
            props->RemoveCallbacksOf(this);
    // Only sounds already loaded: going must not load anything.
    for (int32_t i = 0; i < mSounds.GetSize(); ++i)
        if (const HandleObjectInfo* const record = mSounds[i].GetHandleObjectInfo())
            if (record->mpObject)
                static_cast<SoundData*>(record->mpObject)->ReleaseImpl();
}

void FootSteps::SetupAgentModule(Agent& agent, const Handle<PropertySet>& module) {
    Node* const node = agent.GetNode();
    if (!node || !AgentModules::AgentCarries(agent, module))
        return;
    FootSteps* const steps = new FootSteps;
    steps->BindPropertyCallbacks(&agent);
    // A module the node does not take is deleted here; its destructor also removes the callbacks
    // bound just above.
    if (!node->AddObjData<FootSteps>(steps, Symbol()))
        delete steps;
}

void FootSteps::BindPropertyCallbacks(Agent* agent) {
    mpAgent = agent;
    if (!agent)
        return;
    PropertySet* const props = agent->GetAgentProps().GetObject();
    if (!props)
        return;
    for (const FootStepKey& key : kFootStepKeys)
        props->AddKeyCallback(Symbol(key.mpName), key.mpBind(this));
    // Applies the values the agent has now, not just later changes. The setters give the same
    // result in either order: heights reach existing monitors and new monitors take the current
    // heights, and likewise for the sounds and the preload flag.
    props->CallAllCallbacks(this);
}

bool FootSteps::CreateModuleProps() {
    PropertySet set;
    set.SetKeyValue(Symbol("Footsteps - Sound files"), DCArray<Handle<SoundData>>());
    set.SetKeyValue(Symbol("Footsteps - Volume Adjust"), 0.9f);
    set.SetKeyValue(Symbol("Footsteps - Min Height"), 0.05f);
    set.SetKeyValue(Symbol("Footsteps - Max Height"), 0.075f);
    set.SetKeyValue(Symbol("Footsteps - Use Walk Animator"), true);
    set.SetKeyValue(Symbol("Footsteps - Preload"), false);
    set.SetKeyValue(Symbol("Footsteps - Foot Nodes"), DCArray<String>());
    return WriteModulePropertyFile(kModulePropsName, set);
}

void FootSteps::SetMinHeight(float height) {
    mMinHeight = height;
    // Each monitor keeps its own copy of the height, so a change has to be passed on to those
    // already made.
    for (int32_t i = 0; i < mMonitors.GetSize(); ++i)
        mMonitors[i].mMinHeight = height;
}

void FootSteps::SetMaxHeight(float height) {
    mMaxHeight = height;
    for (int32_t i = 0; i < mMonitors.GetSize(); ++i)
        mMonitors[i].mMaxHeight = height;
}

void FootSteps::SetPreload(bool preload) {
    mbPreload = preload;
    // Turning preloading off only clears the flag; sounds already prepared stay so until the
    // destructor.
    if (!preload)
        return;
    for (int32_t i = 0; i < mSounds.GetSize(); ++i) {
        SoundData* const data = mSounds[i].GetObject();
        if (!data)
            continue;
        // Whole, as a sample: a footstep is short and heard often.
        data->SetFlags(SoundData::eSoundData_LoadWhole);
        data->ClearFlags(SoundData::eSoundData_Stream);
        // Comes after the flag changes so that it sees them.
        data->EnsureImpl();
    }
}

void FootSteps::SetSoundFiles(const DCArray<Handle<SoundData>>& sounds) {
    mSounds = sounds;
    // Run again with the unchanged flag, so that a new list is prepared at once when preloading is
    // already on.
    SetPreload(mbPreload);
    ResetSoundOrder();
}

void FootSteps::ResetSoundOrder() {
    mSoundOrder.Clear();
    mNextSound = 0;
    for (int32_t i = 0; i < mSounds.GetSize(); ++i)
        mSoundOrder.PushBack(i);
}

void FootSteps::SetFootNodes(const DCArray<String>& names) {
    mMonitors.Clear();
    mFootNodes = names;
    if (!mpAgent)
        return;
    // A name without a node is skipped, so there can be fewer monitors than names and their
    // indices need not match.
    for (int32_t i = 0; i < names.GetSize(); ++i) {
        const Ptr<Node> node = mpAgent->FindNode(Symbol(names[i]));
        if (!node)
            continue;
        // The reference is used only before the next push, which may move the array's elements.
        FootStepMonitor& monitor = mMonitors.PushBackDefault();
        monitor.SetNode(node.get(), *mpAgent);
        monitor.mMinHeight = mMinHeight;
        monitor.mMaxHeight = mMaxHeight;
    }
}

void FootSteps::FootStepMonitor::SetNode(Node* node, Agent& agent) {
    mpNode = node;
    mLocalPos = node ? LocalPosition(*node, agent) : Vector3();
    mbDown = true;
}

bool FootSteps::FootStepMonitor::Update(FootSteps& module) {
    Agent* const agent = module.mpAgent;
    if (!agent || !mpNode)
        return false;
    Scene* const scene = agent->GetScene();
    const float dt = GetFrameTime() * (scene ? scene->GetTimeScale() : 1.0f);
    // A scene time scale of 0 gives dt = 0 and stops here, leaving the foot's state as it was.
    if (dt < kMinFrameTime)
        return false;
    if (module.mbUseWalkAnimator)
        if (WalkAnimator* const walk = WalkAnimator::Find(*agent)) {
            PlaybackController* const forward = walk->GetForwardController();
            if (!forward || forward->GetContribution() < kMinWalkContribution)
                return false;
        }
    const Vector3 p = LocalPosition(*mpNode, *agent);
    bool step = false;
    // The two heights keep a foot that hovers near one of them from stepping repeatedly. With 0.05
    // and 0.075, heights of 0.02, 0.08, 0.06 and 0.04 lift the foot at 0.08, change nothing at
    // 0.06 and give one step at 0.04.
    if (mbDown && p.y > mMaxHeight) {
        mbDown = false;
    } else if (!mbDown && p.y < mMinHeight) {
        mbDown = true;
        step = true;
    }
    mLocalPos = p;
    return step;
}

void FootSteps::Update() {
    if (mMonitors.IsEmpty())
        return;
    bool step = false;
    // The monitor is updated before the || is evaluated; the other way round, one foot's step
    // would skip the feet after it. Two feet landing in one frame play one sound.
    for (int32_t i = 0; i < mMonitors.GetSize(); ++i)
        step = mMonitors[i].Update(*this) || step;
    if (step)
        PlayNextSound();
}

void FootSteps::PlayNextSound() {
    const int32_t count = mSoundOrder.GetSize();
    if (count == 0)
        return;
    // The first step turns preloading on for good, even when the key said false.
    if (!mbPreload)
        SetPreload(true);
    Handle<SoundData> sound;
    SoundData* data = nullptr;
    // Walks the order until a sound loads, wrapping at the end. With three sounds, mNextSound at 1
    // and sound 1 not loading, it plays sound 2 and leaves mNextSound at 3, so the next call
    // starts again at 0. The limit on tries ends the loop when none loads.
    for (int32_t tried = 0;;) {
        data = sound.GetObject();
        if (data || tried > count)
            break;
        if (mNextSound >= count)
            ResetSoundOrder();
        const int32_t index = mSoundOrder[mNextSound];
        sound = index >= 0 && index < mSounds.GetSize() ? mSounds[index] : Handle<SoundData>();
        ++mNextSound;
        ++tried;
    }
    if (!data || !mpAgent)
        return;
    PlaybackController* const controller = new PlaybackController;
    if (!controller)
        return;
    controller->SetLength(data->GetLength());
    controller->SetName(Symbol(sound.GetObjectName()));
    if (!Sound::StartAnonymous(sound, controller)) {
        // Nothing holds the controller: the frame step lets it go.
        return;
    }
    controller->SetContribution(mVolumeAdjust);
    controller->SetScene(mpAgent->GetScene());
    controller->Play();
}

namespace {
struct FootStepsFunctions {
    static void* New() { return new FootSteps; }
    static void Delete(void* p) { delete static_cast<FootSteps*>(p); }
    static void Construct(void* storage) { new (storage) FootSteps; }
    static void CopyConstruct(void* storage, const void* source) {
        new (storage) FootSteps(*static_cast<const FootSteps*>(source));
    }
    // Ends the object but leaves its storage to the caller, the counterpart of Construct. Unlike
    // delete, an explicit destructor call does not accept null, hence the check.
    static void Destroy(void* p) {
        if (p)
            static_cast<FootSteps*>(p)->~FootSteps();
    }
    static constexpr MetaObjectFunctionTable kTable{New, Delete, Construct, CopyConstruct, Destroy, nullptr};
};
} // namespace

template <> struct MetaTypeTable<FootSteps> {
    static constexpr const char* kName = "FootSteps";
    static constexpr const MetaObjectFunctionTable* kFunctions = &FootStepsFunctions::kTable;
};

template <> MetaClassDescription* GetMetaClassDescription<FootSteps>() {
    return MetaClassDescriptionFromTable<FootSteps>();
}
