// Chore instances: a chore started on a controller (the remap of its rows, the scene agent, the
// controller's name, priority, length and end pause), the per-frame update of every playing instance,
// and the end that unbinds everything.
#include "chore/ChoreInst.h"

#include <cmath>
#include <limits>

#include "anim/PlaybackController.h"
#include "app/GameEngine.h"
#include "chore/Chore.h"
#include "chore/ChoreAgentInst.h"
#include "chore/ChorePlaybackHooks.h"
#include "foundation/Callbacks.h"
#include "foundation/Console.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassTable.h"
#include "object/MetaObjectFunctions.h"
#include "scene/Agent.h"
#include "scene/Scene.h"

namespace {

using FinishCallback = MethodOptimizedImpl<ChoreInst, void(PlaybackController*)>;

LinkedList<ChoreInst>& AllChoreInsts() {
    static LinkedList<ChoreInst> sInsts;
    return sInsts;
}

// A row whose remapped name is exactly this is left out.
constexpr const char* kSkipRow = "__skip";
// A row whose name contains this may stand for the bottom scene's scene agent.
constexpr const char* kSceneRowMark = ".scene";

struct ChoreInstFunctions {
    using Made = MetaClassObjectFunctions<ChoreInst>;
    static constexpr MetaObjectFunctionTable kTable{Made::New, Made::Delete,  Made::Construct,
                                                    nullptr,   Made::Destroy, nullptr};
};

// The agent a row plays on: the agent of that name; a name containing ".scene" stands for the bottom
// scene's scene agent when no agent has the name or that agent comes from a referenced scene.
Agent* FindRowAgent(const String& name) {
    Agent* const agent = Agent::FindAgent(Symbol(name));
    if (name.View().find(kSceneRowMark) == std::string_view::npos || (agent && !agent->IsReferenced()))
        return agent;
    Scene* const bottom = Scene::GetBottomScene();
    return bottom ? bottom->GetSceneAgent() : nullptr;
}

} // namespace

template <> struct MetaTypeTable<ChoreInst> {
    static constexpr const char* kName = "class ChoreInst";
    static constexpr const MetaObjectFunctionTable* kFunctions = &ChoreInstFunctions::kTable;
};

template <> MetaClassDescription* GetMetaClassDescription<ChoreInst>() {
    return MetaClassDescriptionFromTable<ChoreInst>();
}

ChoreInst::ChoreInst() {
    AllChoreInsts().PushTail(this);
}

ChoreInst::~ChoreInst() {
    // Rows end newest first, as they were stacked on the agents.
    while (!mAgentInsts.empty()) {
        mAgentInsts.back()->Stop();
        mAgentInsts.pop_back();
    }
    if (mpController) {
        FinishCallback like(this, &ChoreInst::OnControllerFinished);
        mpController->GetFinishCallbacks().Remove(&like);
    }
    ReleaseChoreLock();
    AllChoreInsts().Remove(this);
}

void ChoreInst::LockChore() {
    ReleaseChoreLock();
    HandleObjectInfo* const record = mhChore.GetHandleObjectInfo();
    if (!mpController || !record)
        return;
    mpController->AddResourceLock(record);
    mpLockedOn = mpController;
    mpLockedRecord = record;
}

void ChoreInst::ReleaseChoreLock() {
    if (mpLockedOn)
        mpLockedOn->RemoveResourceLock(mpLockedRecord);
    mpLockedOn = nullptr;
    mpLockedRecord = nullptr;
}

void ChoreInst::SetChore(Chore* chore) {
    mpChore = chore;
    mhChore = chore ? chore->GetOwnHandle() : Handle<Chore>();
    // A chore the cache loaded knows no handle of its own: the record it was loaded into is locked
    // instead, so that the cache cannot unload it while it plays.
    if (chore && mhChore.IsEmpty())
        mhChore.SetObject(chore->GetHandleObjectInfo());
    LockChore();
}

void ChoreInst::SetController(PlaybackController* controller) {
    if (controller == mpController)
        return;
    FinishCallback like(this, &ChoreInst::OnControllerFinished);
    if (mpController)
        mpController->GetFinishCallbacks().Remove(&like);
    mpController = controller;
    LockChore();
    if (!controller)
        return;
    controller->GetFinishCallbacks().Add(new FinishCallback(this, &ChoreInst::OnControllerFinished));
}

ChoreAgentInst* ChoreInst::CreateAgentInstance(ChoreAgent* row, Agent* agent, const String& agentName) {
    if (!row)
        return nullptr;
    const bool wasStarting = BeginStart();
    const WeakPtr<ChoreInst> alive(this);
    mAgentInsts.push_back(std::make_unique<ChoreAgentInst>(*this, row, agent, agentName));
    ChoreAgentInst* const created = mAgentInsts.back().get();
    created->Start();
    if (!alive)
        return nullptr;
    return EndStart(wasStarting) ? nullptr : created;
}

bool ChoreInst::BeginStart() {
    const bool wasStarting = mbStarting;
    mbStarting = true;
    return wasStarting;
}

bool ChoreInst::EndStart(bool wasStarting) {
    mbStarting = wasStarting;
    if (wasStarting || !mbEndRequested || !mpController)
        return false;
    mpController->DeleteObjData<ChoreInst>(Symbol());
    return true;
}

ChoreAgentInst* ChoreInst::FindAgentInstance(const Agent* agent) const {
    if (!agent)
        return nullptr;
    for (const auto& inst : mAgentInsts)
        if (inst->GetAgent() == agent)
            return inst.get();
    return nullptr;
}

ChoreAgentInst* ChoreInst::FindAgentInstanceByName(const String& agentName) const {
    for (const auto& inst : mAgentInsts)
        if (inst->GetAgentName().EqualsIgnoreCase(agentName))
            return inst.get();
    return nullptr;
}

void ChoreInst::Update() {
    if (!mpController)
        return;
    const float time = mpController->GetEffectiveTime();
    for (const auto& inst : mAgentInsts)
        inst->Update(time);
}

void ChoreInst::UpdateAll() {
    // An update may end instances (a callback finishing a controller): the next one is taken first.
    // Finishing deletes instances too, perhaps the next one: the spent controllers finish after the walk.
    std::vector<Ptr<PlaybackController>> spent;
    for (ChoreInst* inst = AllChoreInsts().GetHead(); inst;) {
        ChoreInst* const next = LinkedList<ChoreInst>::GetNext(inst);
        if (inst->mpController && inst->mpController->IsActive()) {
            inst->Update();
            if (inst->HoldsNothing())
                spent.emplace_back(inst->mpController);
        }
        inst = next;
    }
    // Two instances on one controller name it twice; finished, it is no longer active.
    for (const Ptr<PlaybackController>& controller : spent)
        if (controller->IsActive())
            controller->Finish();
}

bool ChoreInst::HoldsNothing() const {
    using C = PlaybackController;
    if (!mpController || !mpController->HasFlags(C::eCtrl_Held) || !mpController->HasFlags(C::eCtrl_Finished))
        return false;
    bool hadAgent = false;
    for (const auto& inst : mAgentInsts) {
        if (inst->GetAgent())
            return false;
        hadAgent = hadAgent || inst->HadAgent();
    }
    return hadAgent;
}

int32_t ChoreInst::GetCount() {
    return AllChoreInsts().GetCount();
}

ChoreInst* ChoreInst::Find(PlaybackController* controller) {
    return controller ? controller->GetObjData<ChoreInst>(Symbol(), false) : nullptr;
}

bool ChoreInst::IsAttachmentHeldElsewhere(const ChoreAgentInst& row, const Agent* agent, const Node* parent) {
    for (const ChoreInst* inst = AllChoreInsts().GetHead(); inst; inst = LinkedList<ChoreInst>::GetNext(inst))
        for (const std::unique_ptr<ChoreAgentInst>& other : inst->mAgentInsts)
            if (other.get() != &row && other->HoldsAttachment(agent, parent))
                return true;
    return false;
}

void ChoreInst::OnControllerFinished(PlaybackController* controller) {
    if (controller != mpController)
        return;
    // A callback of what a row starts (a line's subtitle heard by a script) ended the chore: the rows
    // being started go when the start is through.
    if (mbStarting) {
        mbEndRequested = true;
        return;
    }
    // Deleting the object data deletes this instance, whose destructor takes this callback off the list
    // (the list's walk skips it).
    controller->DeleteObjData<ChoreInst>(Symbol());
}

ChoreInst* Chore::CreateInstance(int32_t priority, const Map<String, String>* remap,
                                 PlaybackController* controller) {
    if (!controller)
        return nullptr;
    auto* const inst = new ChoreInst;
    inst->SetController(controller);
    inst->SetChore(this);
    if (!controller->AddObjData<ChoreInst>(inst, Symbol())) {
        delete inst;
        return nullptr;
    }
    // The controller is set up before the rows: each resource controller takes its priority from it.
    controller->SetName(Symbol(mName));
    controller->SetPriority(priority);
    controller->SetLength(mLength);
    if (mFlags & eEndPause)
        controller->SetFlags(PlaybackController::eCtrl_PauseAtEnd);
    else
        controller->ClearFlags(PlaybackController::eCtrl_PauseAtEnd);
    const Map<String, String>& names = remap && !remap->empty() ? *remap : GetAgentRemap();
    const bool wasStarting = inst->BeginStart();
    const WeakPtr<ChoreInst> alive(inst);
    // The rows as the chore starts: a callback of a row's start (a script hearing of a line) may take rows
    // out of the chore or add some, which would shift or move the chore's own array under this walk.
    const DCArray<Ptr<ChoreAgent>> rows = mAgents;
    for (const Ptr<ChoreAgent>& row : rows) {
        if (!alive || inst->IsEndRequested())
            break;
        if (!row)
            continue;
        String name = row->mAgentName;
        // Remap keys match exactly, letter case included.
        const auto found = names.find(name);
        if (found != names.end()) {
            ConsoleLine(eConsoleNotice, "Chore") << "chore " << mName.c_str() << ": row " << name.c_str()
                                                 << " plays on " << found->second.c_str();
            name = found->second;
        }
        if (name == kSkipRow)
            continue;
        inst->CreateAgentInstance(row.get(), FindRowAgent(name), name);
    }
    if (!alive)
        return nullptr;
    // Each resource takes its time and contribution at once: until the first frame's update it would
    // otherwise contribute fully at time 0 (a sound outside its blocks heard, a pose shown).
    if (!inst->IsEndRequested())
        inst->Update();
    if (inst->EndStart(wasStarting))
        return nullptr;
    if ((mFlags & eResetNavCameras) && gChorePlaybackHooks.ResetNavCameras)
        gChorePlaybackHooks.ResetNavCameras();
    // The render delay counts whole frames; a chore's fraction of one still asks for a frame. A delay no
    // frame count can hold (not a number, or past the range) comes from a damaged file and is passed over.
    const double frames = std::ceil(double(mRenderDelay));
    if (!(frames >= double(std::numeric_limits<int>::min()) &&
          frames <= double(std::numeric_limits<int>::max()))) {
        ConsoleLine(eConsoleError, "Chore")
            << "chore " << mName.c_str() << ": render delay " << mRenderDelay << " passed over";
    } else if (int(frames) > GameEngine::GetRenderDelay()) {
        GameEngine::SetRenderDelay(int(frames));
    }
    return inst;
}

ChoreAgentInst* Chore::CreateAgentInstance(ChoreAgent* row, Agent* agent, PlaybackController* controller) {
    ChoreInst* const inst = ChoreInst::Find(controller);
    if (!inst || inst->GetChore() != this || !row)
        return nullptr;
    return inst->CreateAgentInstance(row, agent, agent ? agent->GetName() : row->mAgentName);
}
