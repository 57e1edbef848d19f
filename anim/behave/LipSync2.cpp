// The second-generation lip sync: the preference switch, the module's set-up and table key, lines started
// by voice playback, the phoneme chores generated from a line's phoneme track, and the cross-fade of a
// table switch.
#include "anim/behave/LipSync2.h"

#include <cmath>
#include <new>

#include "anim/Animation.h"
#include "anim/PlaybackController.h"
#include "anim/values/DiscreteValueTypes.h"
#include "anim/values/KeyframedValue.h"
#include "app/GameEngine.h"
#include "chore/Chore.h"
#include "chore/ChoreAgent.h"
#include "chore/ChoreInst.h"
#include "chore/ChoreResource.h"
#include "foundation/Callbacks.h"
#include "foundation/Console.h"
#include "foundation/EngineFunctions.h"
#include "foundation/WeakPointer.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassTable.h"
#include "object/MetaOperation.h"
#include "object/ModulePropertyFile.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Node.h"

namespace {

constexpr const char* kPreferencesFolder = "Properties\\Preferences\\";
constexpr const char* kChoreSuffix = ".chore";
const Symbol kPhonemeValueName("Phoneme");
const Symbol kContributionName("contribution");
const Symbol kDefaultPhoneme(PhonemeTable::kDefaultPhoneme);
// Eased fades in and out of a table's chore.
constexpr int32_t kEasedCurve = PlaybackController::eFadeCurve_Smooth;

bool gEnabled = false;

using VoiceEndCallback = MethodOptimizedImpl<LipSync2::PhonemeAnimationData, void(PlaybackController*)>;

// The rows of the generated chore by the agent names they play on.
struct RowMap {
    ChoreAgent* Row(Chore& chore, const String& name) {
        if (const auto found = mRows.find(name); found != mRows.end())
            return found->second;
        const int32_t index = chore.FindAgent(name);
        ChoreAgent* const row = chore.GetAgent(index >= 0 ? index : chore.AddAgent(name));
        mRows[name] = row;
        return row;
    }
    std::map<String, ChoreAgent*> mRows;
};

// Contribution keys of one phoneme: up over the fade-in, held, down over the fade-out.
void AddEnvelopeKeys(ChoreResource& resource, float t, const PhonemeKey& key, float scale, float& holdEnd) {
    KeyframedValue<float>* const contribution =
        resource.FindControlValue<KeyframedValue<float>>(kContributionName);
    if (!contribution)
        return;
    const float t1 = t + scale * key.mFadeInTime;
    const float t2 = t1 + scale * key.mHoldTime;
    contribution->AddSample(t, 0.0f, eTangentFlat);
    contribution->AddSample(t1, key.mTargetContribution, eTangentSmooth);
    contribution->AddSample(t2, key.mTargetContribution, eTangentSmooth);
    contribution->AddSample(t2 + scale * key.mFadeOutTime, 0.0f, eTangentFlat);
    holdEnd = t2;
}

// The share of a key's fade-in, hold and fade-out (of some length) that fits before the line's end; a
// key at the end fits nothing.
float FitScale(float t, const PhonemeKey& key, float length) {
    const float d = key.mFadeInTime + key.mHoldTime + key.mFadeOutTime;
    if (t >= length)
        return 0.0f;
    return t + d > length ? (length - t) / d : 1.0f;
}

} // namespace

// ---- the switch ----

bool LipSync2::IsEnabled() {
    return gEnabled;
}

void LipSync2::SetEnabled(bool on) {
    gEnabled = on;
}

void LipSync2::BindPreferenceCallback() {
    const Handle<PropertySet>* const prefs = GameEngine::GetPrefsHandle();
    if (PropertySet* const set = prefs ? prefs->GetObject() : nullptr)
        set->AddKeyCallback(Symbol(kEnableKey), NewCallback(&LipSync2::SetEnabled));
}

bool LipSync2::CreatePreferences() {
    PropertySet set;
    set.SetKeyValue(Symbol(kEnableKey), false);
    return WriteDefaultPropertyFile(kPreferencesFolder, kPreferencesName, set);
}

String LipSync2::PhonemeChoreName(const String& animation, const String& table) {
    return animation + table + kChoreSuffix;
}

// ---- one line ----

LipSync2::PhonemeAnimationData::~PhonemeAnimationData() {
    OnVoiceEnd(nullptr);
}

void LipSync2::PhonemeAnimationData::Init(Agent* agent, PlaybackController* voice,
                                          const Handle<Animation>& animation) {
    mpVoice = voice;
    if (voice) {
        const VoiceEndCallback like(this, &PhonemeAnimationData::OnVoiceEnd);
        if (!voice->GetEndCallbacks().Contains(&like))
            voice->GetEndCallbacks().Add(new VoiceEndCallback(this, &PhonemeAnimationData::OnVoiceEnd));
    }
    if (!mpAgent) {
        mpAgent = agent;
        mhAnimation = animation;
    }
}

bool LipSync2::PhonemeAnimationData::SwitchTable(const Handle<PhonemeTable>& from,
                                                 const Handle<PhonemeTable>& to) {
    if (!mpVoice)
        return true;
    if (PlaybackController* const old = FindTableController(from.GetObjectName()))
        old->FadeTo(kTableFadeTime, old->GetEffectiveContribution(), 0.0f, true, kEasedCurve);
    PlaybackController* next = FindTableController(to.GetObjectName());
    if (!next) {
        const WeakPtr<Agent> alive(mpAgent);
        const bool speaking = bool(alive);
        next = CreateTableController(to);
        if (speaking && !alive)
            return false;
    }
    if (next)
        next->FadeTo(kTableFadeTime, next->GetEffectiveContribution(), 1.0f, true, kEasedCurve);
    return true;
}

PlaybackController* LipSync2::PhonemeAnimationData::FindTableController(const String& tableName) const {
    const auto found = mTableControllers.find(tableName);
    return found == mTableControllers.end() ? nullptr : found->second.get();
}

PlaybackController* LipSync2::PhonemeAnimationData::CreateTableController(const Handle<PhonemeTable>& table) {
    if (!table.GetObject() || !mpVoice || !mpAgent)
        return nullptr;
    Map<String, String> remap;
    const Handle<Chore> handle = CreatePhonemeChore(table, remap);
    Chore* const chore = handle.GetObject();
    if (!chore)
        return nullptr;
    if (remap.empty())
        remap[String(PhonemeTable::kDefaultRow)] = mpAgent->GetName();
    const Ptr<PlaybackController> controller(new PlaybackController);
    if (!controller)
        return nullptr;
    controller->SetParent(mpVoice.get());
    controller->SyncTimeToParent();
    const String tableName = table.GetObjectName();
    const WeakPtr<Agent> alive(mpAgent);
    chore->CreateInstance(kChorePriority, &remap, controller.get());
    // A chore that a callback of its own start ended (a script hearing of the camera its row shows on a
    // speaker that is a camera) is not kept: faded in, it would run the line with nothing on it, and a
    // later switch back to this table would find it instead of playing the table afresh.
    if (!alive || controller->HasFlags(PlaybackController::eCtrl_Finished))
        return nullptr;
    mTableControllers[tableName] = controller;
    return controller.get();
}

Handle<Chore> LipSync2::PhonemeAnimationData::CreatePhonemeChore(const Handle<PhonemeTable>& table,
                                                                 Map<String, String>& remap) {
    PhonemeTable* const phonemes = table.GetObject();
    ObjCacheManager* const cache = ObjCacheManager::Get();
    Animation* const animation = mhAnimation.GetObject();
    if (!phonemes || !cache || !animation || !mpAgent || !mpVoice)
        return Handle<Chore>();
    const String name = PhonemeChoreName(mhAnimation.GetObjectName(), table.GetObjectName());
    if (cache->ExistObject(name))
        return Handle<Chore>(name);
    const AnimationValueInterfaceBase* const track =
        animation->FindAnimatedValue(kPhonemeValueName, GetMetaClassDescription<PhonemeKey>(), 0);
    if (!track || track->GetValueDescription() != GetMetaClassDescription<PhonemeKey>())
        return Handle<Chore>();
    DCArray<float> times;
    DCArray<PhonemeKey> keys;
    const int32_t n = track->GetKeys(&times, nullptr, &keys);
    if (n <= 0 || times.GetSize() != n || keys.GetSize() != n)
        return Handle<Chore>();
    MetaClassDescription* const tableType = GetMetaClassDescription<PhonemeTable>();
    if (RunMetaOperation(phonemes, tableType, nullptr, eMetaOp_LoadDependentResources, nullptr) ==
        eMetaOp_Fail)
        ConsoleLine(eConsoleError, "LipSync")
            << "\"" << table.GetObjectName() << "\": Failed to load all dependant resources.";

    auto chore = std::make_unique<Chore>();
    chore->mName = name;
    const float length = mpVoice->GetLength();
    const String speaker = mpAgent->GetName();
    RowMap rows;
    int32_t priority = 1;
    float latest = 0.0f;
    float holdEnd = 0.0f;
    for (int32_t k = 0; k < n; ++k) {
        const PhonemeKey& key = keys[k];
        // A damaged track's key at no finite time, or with no finite durations, would put its curve (and
        // the base's end) at times no clock reaches.
        if (key.mPhoneme == kDefaultPhoneme || !std::isfinite(times[k]) || !IsPlayablePhonemeKey(key))
            continue;
        // A later key rises one priority; keys at one time share theirs.
        const float t = times[k] < length ? times[k] : length;
        if (t > latest) {
            ++priority;
            latest = t;
        }
        const AnimOrChore& shown = phonemes->mAnimations[key.mPhoneme].mAnimation;
        const int32_t index = chore->AddResource(shown.GetName(), Chore::eAddResourceAddAgents);
        ChoreResource* const resource = chore->GetResource(index);
        if (Chore* const phonemeChore = shown.mhAnim.IsEmpty() ? shown.mhChore.GetObject() : nullptr) {
            for (int32_t r = 0; r < phonemeChore->GetNumAgents(); ++r)
                if (ChoreAgent* const row = rows.Row(*chore, phonemeChore->GetAgent(r)->mAgentName))
                    row->AddResource(index);
        } else {
            if (!rows.mRows.count(speaker)) {
                rows.mRows[speaker] = chore->GetAgent(chore->AddAgent(String(PhonemeTable::kDefaultRow)));
                remap[String(PhonemeTable::kDefaultRow)] = speaker;
            }
            rows.mRows[speaker]->AddResource(index);
        }
        resource->SetPriority(priority);
        // Every key gets its curve, one without times too (its four samples share its time): a resource
        // without contribution keys would play at full weight for the whole line.
        AddEnvelopeKeys(*resource, t, key, FitScale(t, key, length), holdEnd);
    }
    chore->SetLength(length);
    const int32_t base = chore->AddResource(phonemes->mAnimations[kDefaultPhoneme].mAnimation.GetName(), 0);
    ChoreResource* const baseResource = chore->GetResource(base);
    baseResource->SetPriority(0);
    if (KeyframedValue<float>* const contribution =
            baseResource->FindControlValue<KeyframedValue<float>>(kContributionName)) {
        contribution->AddSample(0.0f, 0.0f, eTangentFlat);
        contribution->AddSample(kBaseRampTime, 1.0f, eTangentFlat);
        contribution->AddSample(holdEnd - kBaseRampTime, 1.0f, eTangentFlat);
        contribution->AddSample(holdEnd, 0.0f, eTangentFlat);
    }
    for (auto& [rowName, row] : rows.mRows)
        row->AddResource(base);
    HandleObjectInfo* const record = cache->AddObject(name, chore.get(), GetMetaClassDescription<Chore>());
    if (!record || !record->mpObject)
        return Handle<Chore>();
    chore.release();
    return Handle<Chore>(name);
}

void LipSync2::PhonemeAnimationData::Update(float frameTime) {
    for (auto& [table, controller] : mTableControllers)
        if (controller && controller->HasFlags(PlaybackController::eCtrl_Fading))
            controller->UpdateFade(frameTime);
}

void LipSync2::PhonemeAnimationData::OnVoiceEnd(PlaybackController*) {
    // The line lets go of everything before the chores end: an ending chore takes the camera layer its
    // row pushed on a speaker that is a camera, and the camera change may delete the speaker with its
    // module and this line. The chores end from what the line held, touching nothing of it.
    std::map<String, Ptr<PlaybackController>> tables;
    tables.swap(mTableControllers);
    const Ptr<PlaybackController> voice = mpVoice;
    mpVoice = nullptr;
    if (voice) {
        const VoiceEndCallback like(this, &PhonemeAnimationData::OnVoiceEnd);
        voice->GetEndCallbacks().Remove(&like);
    }
    for (auto& [table, controller] : tables)
        if (controller)
            controller->DeleteObjData<ChoreInst>(Symbol());
}

// ---- the module ----

LipSync2::LipSync2(const LipSync2& other)
    : Periodic(), mpAgent(other.mpAgent), mhPhonemeTable(other.mhPhonemeTable) {}

LipSync2::~LipSync2() {
    ClearAgent();
    mLines.clear();
}

void LipSync2::SetupAgentModule(Agent& agent, const Handle<PropertySet>& module) {
    Node* const node = agent.GetNode();
    if (!node || !AgentModules::AgentCarries(agent, module))
        return;
    LipSync2* const lipSync = new LipSync2;
    lipSync->SetAgent(&agent);
    if (!node->AddObjData<LipSync2>(lipSync, Symbol()))
        delete lipSync;
}

LipSync2* LipSync2::Find(Agent& agent) {
    Node* const node = agent.GetNode();
    return node ? node->GetObjData<LipSync2>(Symbol(), false) : nullptr;
}

void LipSync2::SetAgent(Agent* agent) {
    ClearAgent();
    mpAgent = agent;
    PropertySet* const props = agent ? agent->GetAgentProps().GetObject() : nullptr;
    if (!props)
        return;
    props->AddKeyCallback(kPhonemeTableKey, NewCallback(this, &LipSync2::SetPhonemeTable));
    props->CallAllCallbacks(this);
}

void LipSync2::ClearAgent() {
    if (!mpAgent)
        return;
    if (PropertySet* const props = mpAgent->GetAgentProps().GetObject())
        props->RemoveCallbacksOf(this);
    mpAgent = nullptr;
}

LipSync2::PhonemeAnimationData* LipSync2::FindLine(const PlaybackController* voice) const {
    for (const auto& line : mLines)
        if (line->GetVoice() == voice)
            return line.get();
    return nullptr;
}

void LipSync2::PlayLine(const Handle<Animation>& animation, PlaybackController* voice) {
    if (!animation.GetObject() || !voice)
        return;
    PhonemeAnimationData* line = FindLine(voice);
    if (!line)
        line = mLines.emplace_back(std::make_unique<PhonemeAnimationData>()).get();
    line->Init(mpAgent, voice, animation);
    line->SwitchTable(Handle<PhonemeTable>(), mhPhonemeTable);
}

void LipSync2::SetPhonemeTable(const Handle<PhonemeTable>& table) {
    if (!table.GetObject() || table == mhPhonemeTable)
        return;
    for (const auto& line : mLines)
        if (!line->SwitchTable(mhPhonemeTable, table))
            return;
    mhPhonemeTable = table;
}

void LipSync2::Update() {
    std::erase_if(mLines,
                  [](const std::unique_ptr<PhonemeAnimationData>& line) { return !line->GetVoice(); });
    const float frameTime = GetFrameTime();
    for (const auto& line : mLines)
        line->Update(frameTime);
}

namespace {
struct LipSync2Functions {
    static void* New() { return new LipSync2; }
    static void Delete(void* p) { delete static_cast<LipSync2*>(p); }
    static void Construct(void* storage) { new (storage) LipSync2; }
    static void CopyConstruct(void* storage, const void* source) {
        new (storage) LipSync2(*static_cast<const LipSync2*>(source));
    }
    static void Destroy(void* p) {
        if (p)
            static_cast<LipSync2*>(p)->~LipSync2();
    }
    static constexpr MetaObjectFunctionTable kTable{New, Delete, Construct, CopyConstruct, Destroy, nullptr};
};
} // namespace

template <> struct MetaTypeTable<LipSync2> {
    static constexpr const char* kName = "LipSync2";
    static constexpr const MetaObjectFunctionTable* kFunctions = &LipSync2Functions::kTable;
};

template <> MetaClassDescription* GetMetaClassDescription<LipSync2>() {
    return MetaClassDescriptionFromTable<LipSync2>();
}
