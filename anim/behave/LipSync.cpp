// The first-generation lip-sync module: its keys and set-up, switching phoneme tables, starting phonemes
// from the pool of each table, and the per-frame envelope.
#include "anim/behave/LipSync.h"

#include <new>

#include "anim/Animation.h"
#include "anim/AnimationManager.h"
#include "anim/PlaybackController.h"
#include "anim/SkeletonPoseCompoundValue.h"
#include "anim/mixers/AnimationMixer.h"
#include "anim/mixers/AnimationMixerBase.h"
#include "chore/Chore.h"
#include "chore/ChoreInst.h"
#include "foundation/Callbacks.h"
#include "foundation/EngineFunctions.h"
#include "foundation/WeakPointer.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassTable.h"
#include "object/MetaHandle.h"
#include "object/MetaOperationData.h"
#include "object/ModulePropertyFile.h"
#include "object/PropertySet.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Node.h"

namespace {

const Symbol kPhonemeKey("Phoneme");
const Symbol kPhonemeOverrideKey("Phoneme Override");
const Symbol kPhonemeEnableKey("Phoneme Enable");
const Symbol kMumbleMouthKey("Mumble Mouth Animation");
const Symbol kPhonemeBaseKey("Phoneme Base Animation");
const Symbol kSkeletonPoseName("SkeletonPose");

// Every phoneme value counts whole; the envelope weighs it through its controller's contribution.
const float kFullWeight = 1.0f;
constexpr float kBaseLength = 1.0f;

// A mixer of the value's type, named and flagged like it (without the mixer-owned bit); null when the
// type has none.
AnimationMixerBase* NewMixerLike(const AnimationValueInterfaceBase& value) {
    MetaCreateAnimMixer request;
    RunMetaOperation(nullptr, value.GetValueDescription(), nullptr, eMetaOp_CreateAnimMixer, &request);
    AnimationMixerBase* const mixer = request.mpResult ? request.mpResult->AsMixer() : nullptr;
    if (!mixer) {
        delete request.mpResult;
        return nullptr;
    }
    mixer->mName = value.mName;
    mixer->mFlags = value.mFlags & ~uint32_t(eValueOwnedByMixer);
    return mixer;
}

// The mixer of the value's name, type and kind in the table's mixer animation, made when missing. A
// value whose type has no mixer is left out.
AnimationMixerBase* MixerFor(Animation& mixers, const AnimationValueInterfaceBase& value) {
    if (AnimationValueInterfaceBase* const found =
            mixers.FindAnimatedValue(value.mName, value.GetValueDescription(), value.GetKind()))
        if (AnimationMixerBase* const mixer = found->AsMixer())
            return mixer;
    AnimationMixerBase* const mixer = NewMixerLike(value);
    if (mixer)
        mixers.AddValue(mixer);
    return mixer;
}

// The phoneme's animation under the controller, which locks its record for as long as it lives.
Animation* PhonemeAnimation(const PhonemeTable& table, const Symbol& phoneme,
                            PlaybackController& controller) {
    const auto entry = table.mAnimations.find(phoneme);
    if (entry == table.mAnimations.end())
        return nullptr;
    Animation* const animation = entry->second.mAnimation.mhAnim.GetObject();
    if (!animation)
        return nullptr;
    if (HandleObjectInfo* const record = entry->second.mAnimation.mhAnim.GetHandleObjectInfo())
        controller.AddResourceLock(record);
    return animation;
}

// A chore shows the phoneme through its row of the agent (else its row "default"), played on the agent
// under the phoneme's controller; false when the entry holds no chore that resolves or no such row, or
// when the row's start ended the chore.
bool PlayPhonemeChore(const PhonemeTable& table, const Symbol& phoneme, PlaybackController& controller,
                      Agent& agent) {
    const auto entry = table.mAnimations.find(phoneme);
    Chore* const chore =
        entry == table.mAnimations.end() ? nullptr : entry->second.mAnimation.mhChore.GetObject();
    if (!chore)
        return false;
    int32_t row = chore->FindAgent(agent.GetName());
    if (row < 0)
        row = chore->FindAgent(String(PhonemeTable::kDefaultRow));
    if (row < 0)
        return false;
    auto* const instance = new ChoreInst;
    instance->SetController(&controller);
    instance->SetChore(chore);
    if (!controller.AddObjData<ChoreInst>(instance, Symbol())) {
        delete instance;
        return false;
    }
    instance->CreateAgentInstance(chore->GetAgent(row), &agent, agent.GetName());
    // A chore that a callback of its row's start ended (a script hearing of the camera the row shows on a
    // speaker that is a camera) shows nothing: pooled, its controller would play again with nothing on
    // it whenever a key asks for the phoneme.
    return !controller.HasFlags(PlaybackController::eCtrl_Finished);
}

void KillAndRelease(Ptr<PlaybackController>& controller) {
    if (controller && !controller->HasFlags(PlaybackController::eCtrl_Frozen))
        controller->Kill();
    controller = nullptr;
}

} // namespace

float LipSync::EnvelopeWeight(float a, float i, float h, float o, float m) {
    float t = 0.0f;
    float p0 = 0.0f, p1 = 0.0f, p2 = 0.0f, p3 = 0.0f;
    if (a < i) {
        t = a / i;
        p2 = p3 = m;
    } else if (a < i + h) {
        t = (a - i) / h;
        p1 = p2 = m;
    } else {
        t = (a - i - h) / o;
        p0 = p1 = m;
    }
    t = t <= 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    const float c3 = -0.5f * p0 + 1.5f * p1 - 1.5f * p2 + 0.5f * p3;
    const float c2 = p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3;
    const float c1 = -0.5f * p0 + 0.5f * p2;
    const float c0 = p1;
    return ((c3 * t + c2) * t + c1) * t + c0;
}

// ---- table entries ----

LipSync::TableEntry::TableEntry(const Handle<PhonemeTable>& table, bool enabled)
    : mhTable(table), mpMixers(std::make_unique<Animation>()), mpBase(new PlaybackController) {
    HandleBase::ModifyLockCount(mhTable.GetHandleObjectInfo(), 1);
    if (mpBase) {
        mpBase->SetName(Symbol(mhTable.GetObjectName()));
        mpBase->SetLength(kBaseLength);
        mpBase->SetContribution(enabled ? 1.0f : 0.0f);
        mpBase->SetFlags(PlaybackController::eCtrl_Looping);
        mpBase->SetPriority(kBasePriority);
    }
}

LipSync::TableEntry::~TableEntry() {
    KillAndRelease(mpBase);
    const auto free = [](PhonemeInstance* instance) {
        KillAndRelease(instance->mpController);
        delete instance;
    };
    while (PhonemeInstance* const instance = mActive.GetHead()) {
        mActive.Remove(instance);
        free(instance);
    }
    for (auto& [phoneme, instance] : mPool)
        free(instance);
    mPool.clear();
    mpMixers.reset();
    HandleBase::ModifyLockCount(mhTable.GetHandleObjectInfo(), -1);
}

void LipSync::TableEntry::Attach(Agent& agent) {
    AnimationManager* const manager = AnimationManager::Get(agent, true);
    if (!manager || !mpBase)
        return;
    manager->mpAgent = &agent;
    manager->ApplyAnimation(mpBase.get(), mpMixers.get());
    mpBase->Play();
}

LipSync::PhonemeInstance* LipSync::TableEntry::CreatePhonemeInstance(const Symbol& phoneme, Agent* agent) {
    const PhonemeTable* const table = mhTable.GetObject();
    if (!table || !agent || !mpBase || table->GetEntryName(phoneme).empty())
        return nullptr;
    const Ptr<PlaybackController> controller(new PlaybackController);
    if (!controller)
        return nullptr;
    controller->SetName(Symbol(table->GetEntryName(phoneme)));
    controller->SetParent(mpBase.get());
    controller->SetFlags(PlaybackController::eCtrl_Looping);
    controller->SetContribution(0.0f);
    controller->SetLength(table->GetEntryLength(phoneme));
    controller->SetPriority(mpBase->GetPriority());
    Animation* const animation = PhonemeAnimation(*table, phoneme, *controller);
    // A chore's row starts at once: an agent that is a camera has the chore's layer pushed, whose
    // camera-change callbacks may delete it with its module (and this entry, once the module holds it).
    const WeakPtr<Agent> alive(agent);
    const bool chore = !animation && PlayPhonemeChore(*table, phoneme, *controller, *agent);
    if (!alive)
        return nullptr;
    if (!animation && !chore) {
        controller->DetachFromParent(mpBase.get());
        return nullptr;
    }
    PhonemeInstance* const instance = new PhonemeInstance;
    instance->mPhoneme = phoneme;
    instance->mpController = controller;
    if (!animation)
        return instance;
    // Bone values gather into one whole-pose value of this instance, mixed after the others.
    SkeletonPoseCompoundValue* pose = nullptr;
    for (int32_t v = 0; v < animation->GetValueCount(); ++v) {
        AnimationValueInterfaceBase* const value = animation->GetValue(v);
        if (!value)
            continue;
        if (value->GetKind() == eValueKind_SkeletonNode) {
            if (!pose && (pose = new SkeletonPoseCompoundValue) != nullptr) {
                pose->mName = kSkeletonPoseName;
                pose->SetFlagsTopByte(eValueKind_SkeletonPose);
                pose->mFlags |= eValueOwnedByMixer;
            }
            if (pose)
                pose->AddEntry(value, kFullWeight);
            continue;
        }
        if (AnimationMixerBase* const mixer = MixerFor(*mpMixers, *value))
            mixer->AddValue(controller.get(), value, &kFullWeight, 0);
    }
    if (pose) {
        AnimationMixerBase* const mixer = MixerFor(*mpMixers, *pose);
        if (!mixer || !mixer->AddEntry(controller.get(), pose, &kFullWeight))
            delete pose;
    }
    return instance;
}

LipSync::PhonemeInstance* LipSync::TableEntry::StartPhoneme(const PhonemeKey& key, Agent* agent) {
    PhonemeInstance* instance = nullptr;
    if (const auto idle = mPool.find(key.mPhoneme); idle != mPool.end()) {
        instance = idle->second;
        mPool.erase(idle);
    } else {
        instance = CreatePhonemeInstance(key.mPhoneme, agent);
    }
    if (!instance)
        return nullptr;
    instance->mpController->Play();
    mActive.PushTail(instance);
    return instance;
}

void LipSync::TableEntry::Update(float frameTime) {
    for (PhonemeInstance* instance = mActive.GetHead(); instance;) {
        PhonemeInstance* const next = LinkedList<PhonemeInstance>::GetNext(instance);
        const float total = (instance->mFadeIn + instance->mFadeOut) + instance->mHold;
        if (instance->mElapsed < total) {
            instance->mpController->SetContribution(EnvelopeWeight(instance->mElapsed, instance->mFadeIn,
                                                                   instance->mHold, instance->mFadeOut,
                                                                   instance->mTargetContribution));
            instance->mElapsed += frameTime;
        }
        if (instance->mElapsed >= total)
            RetirePhoneme(instance);
        instance = next;
    }
}

void LipSync::TableEntry::RetirePhoneme(PhonemeInstance* instance) {
    mActive.Remove(instance);
    instance->mpController->Stop();
    instance->mElapsed = instance->mFadeIn = instance->mHold = instance->mFadeOut = 0.0f;
    instance->mTargetContribution = 0.0f;
    instance->mpController->SetContribution(0.0f);
    instance->mpController->SetPriority(kBasePriority);
    mPool.emplace(instance->mPhoneme, instance);
}

// ---- the module ----

LipSync::LipSync(const LipSync& other)
    : Periodic(), mpAgent(other.mpAgent), mpCurrentTable(other.mpCurrentTable), mTables(other.mTables),
      mNextPriority(other.mNextPriority), mCurrentKey(other.mCurrentKey), mbEnabled(other.mbEnabled) {}

LipSync::~LipSync() {
    mpCurrentTable = nullptr;
    ClearAgent();
    mTables.clear();
    PlaybackController::FlushPending();
}

void LipSync::SetupAgentModule(Agent& agent, const Handle<PropertySet>& module) {
    Node* const node = agent.GetNode();
    if (!node || !AgentModules::AgentCarries(agent, module))
        return;
    LipSync* const lipSync = new LipSync;
    // Owned by the node before its keys run: a phoneme chore started by the table key may delete the
    // agent, and the module must go with it rather than be attached to a freed node.
    if (!node->AddObjData<LipSync>(lipSync, Symbol())) {
        delete lipSync;
        return;
    }
    lipSync->SetAgent(&agent);
}

bool LipSync::CreateModuleProps() {
    PropertySet set;
    set.SetKeyValue(kPhonemeKey, PhonemeKey());
    set.SetKeyValue(kPhonemeOverrideKey, PhonemeKey());
    set.SetKeyValue(kPhonemeTableKey, Handle<PhonemeTable>());
    set.SetKeyValue(kPhonemeEnableKey, true);
    set.SetKeyValue(kMumbleMouthKey, AnimOrChore());
    set.SetKeyValue(kPhonemeBaseKey, AnimOrChore());
    return WriteModulePropertyFile(kModulePropsName, set);
}

LipSync* LipSync::Find(Agent& agent) {
    Node* const node = agent.GetNode();
    return node ? node->GetObjData<LipSync>(Symbol(), false) : nullptr;
}

void LipSync::SetAgent(Agent* agent) {
    ClearAgent();
    mpAgent = agent;
    PropertySet* const props = agent ? agent->GetAgentProps().GetObject() : nullptr;
    if (!props)
        return;
    props->AddKeyCallback(kPhonemeKey, NewCallback(this, &LipSync::SetPhonemeKey));
    props->AddKeyCallback(kPhonemeOverrideKey, NewCallback(this, &LipSync::SetPhonemeKey));
    props->AddKeyCallback(kPhonemeTableKey, NewCallback(this, &LipSync::SetPhonemeTable));
    props->AddKeyCallback(kPhonemeEnableKey, NewCallback(this, &LipSync::SetEnabled));
    props->CallAllCallbacks(this);
}

void LipSync::ClearAgent() {
    if (!mpAgent)
        return;
    if (PropertySet* const props = mpAgent->GetAgentProps().GetObject())
        props->RemoveCallbacksOf(this);
    mpAgent = nullptr;
}

void LipSync::SetPhonemeKey(const PhonemeKey& key) {
    mCurrentKey = key;
    if (!mpCurrentTable || !IsPlayablePhonemeKey(key))
        return;
    PhonemeInstance* const instance = mpCurrentTable->StartPhoneme(key, mpAgent);
    if (!instance)
        return;
    instance->mTargetContribution = key.mTargetContribution;
    instance->mFadeIn = key.mFadeInTime;
    instance->mHold = key.mHoldTime;
    instance->mFadeOut = key.mFadeOutTime;
    instance->mElapsed = 0.0f;
    instance->mpController->SetPriority(mNextPriority);
    mNextPriority += kPhonemePriorityStep;
}

void LipSync::SetPhonemeTable(const Handle<PhonemeTable>& table) {
    if (mpCurrentTable && mpCurrentTable->GetTable().GetObjectName() == table.GetObjectName())
        return;
    if (!table.GetObject()) {
        mpCurrentTable = nullptr;
        return;
    }
    const String& name = table.GetObjectName();
    if (const auto found = mTables.find(name); found != mTables.end()) {
        mpCurrentTable = found->second.get();
        return;
    }
    std::shared_ptr<TableEntry> entry = CreateTableEntry(table);
    if (!entry)
        return;
    mpCurrentTable = entry.get();
    mTables[name] = std::move(entry);
    if (mpAgent)
        mpCurrentTable->Attach(*mpAgent);
}

std::shared_ptr<LipSync::TableEntry> LipSync::CreateTableEntry(const Handle<PhonemeTable>& table) const {
    const PhonemeTable* const loaded = table.GetObject();
    if (!loaded)
        return nullptr;
    auto entry = std::make_shared<TableEntry>(table, mbEnabled);
    Set<Symbol> valid;
    loaded->CollectValidPhonemes(valid);
    Agent* const agent = mpAgent;
    const WeakPtr<Agent> alive(agent);
    for (const Symbol& phoneme : valid) {
        PhonemeInstance* const instance = entry->CreatePhonemeInstance(phoneme, agent);
        // A phoneme chore that ended the agent ended this module too: nothing of it is touched again.
        if (agent && !alive)
            return nullptr;
        if (instance)
            entry->AddToPool(instance);
    }
    return entry;
}

void LipSync::SetEnabled(bool on) {
    if (on == mbEnabled)
        return;
    mbEnabled = on;
    for (auto& [name, entry] : mTables)
        if (PlaybackController* const base = entry->GetBaseController())
            base->SetContribution(on ? 1.0f : 0.0f);
}

LipSync::TableEntry* LipSync::FindTable(const String& name) const {
    const auto found = mTables.find(name);
    return found == mTables.end() ? nullptr : found->second.get();
}

void LipSync::Update() {
    const float frameTime = GetFrameTime();
    for (auto& [name, entry] : mTables)
        entry->Update(frameTime);
    int32_t active = 0;
    for (auto it = mTables.begin(); it != mTables.end();) {
        const int32_t count = it->second->GetActive().GetCount();
        active += count;
        if (it->second.get() == mpCurrentTable || count != 0) {
            ++it;
            continue;
        }
        // Out of the map before it goes: killing a phoneme chore ends its row, which takes the camera
        // layer it pushed on an agent that is a camera, and the camera change may delete the agent with
        // this module. Nothing of the module is touched after that.
        const WeakPtr<Agent> alive(mpAgent);
        const bool bound = bool(alive);
        std::shared_ptr<TableEntry> gone = std::move(it->second);
        it = mTables.erase(it);
        gone.reset();
        if (bound && !alive)
            return;
    }
    if (active == 0)
        mNextPriority = kFirstPhonemePriority;
}

namespace {
struct LipSyncFunctions {
    static void* New() { return new LipSync; }
    static void Delete(void* p) { delete static_cast<LipSync*>(p); }
    static void Construct(void* storage) { new (storage) LipSync; }
    static void CopyConstruct(void* storage, const void* source) {
        new (storage) LipSync(*static_cast<const LipSync*>(source));
    }
    static void Destroy(void* p) {
        if (p)
            static_cast<LipSync*>(p)->~LipSync();
    }
    static constexpr MetaObjectFunctionTable kTable{New, Delete, Construct, CopyConstruct, Destroy, nullptr};
};
} // namespace

template <> struct MetaTypeTable<LipSync> {
    static constexpr const char* kName = "LipSync";
    static constexpr const MetaObjectFunctionTable* kFunctions = &LipSyncFunctions::kTable;
};

template <> MetaClassDescription* GetMetaClassDescription<LipSync>() {
    return MetaClassDescriptionFromTable<LipSync>();
}
