// The chore player's controller handling and crossfade, and the chore node's update.
#include "dialog/DlgChoreInstances.h"

#include "anim/PlaybackController.h"
#include "anim/values/KeyframedValue.h"
#include "chore/Chore.h"
#include "chore/ChoreAgent.h"
#include "chore/ChoreResource.h"
#include "dialog/DlgClassInfo.h"
#include "dialog/DlgContextVisitor.h"
#include "dialog/DlgLinearNodes.h"
#include "dialog/DlgManager.h"
#include "foundation/Map.h"

namespace {

constexpr int32_t kTypeChore = 3;
// A chore whose fade flag is set fades in over this long.
constexpr float kChoreFadeInSeconds = 0.25f;
constexpr const char* kCrossfadeTrack = "Chore Crossfade";
constexpr const char* kSceneAgentSuffix = ".scene";
constexpr int32_t kNoPlayingInstance = -1;

void MakeChore(DlgNode& node, Ptr<DlgNodeInstance>& out, const Ptr<DlgContext>& parent,
               const Handle<Dlg>& dlg) {
    DlgMakeNodeInstance<DlgNodeInstanceChore>(out, parent, dlg, &node);
}

void SetPlayingInstance(int32_t id) {
    if (DlgManager* const manager = DlgManager::GetInstance())
        manager->SetPlayingInstanceID(id);
}

} // namespace

DlgNodeInstanceChorePlayer::DlgNodeInstanceChorePlayer(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg,
                                                       DlgNode* node)
    : DlgNodeInstance(parent, dlg, node) {}

DlgNodeInstanceChorePlayer::~DlgNodeInstanceChorePlayer() = default;

void DlgNodeInstanceChorePlayer::ReleaseController() {
    mpController = nullptr;
}

void DlgNodeInstanceChorePlayer::Pause() {
    if (mpController)
        mpController->Pause();
}

void DlgNodeInstanceChorePlayer::Resume() {
    if (mpController && mpController->HasFlags(PlaybackController::eCtrl_Held))
        mpController->Play();
}

void DlgNodeInstanceChorePlayer::Stop() {
    if (!mpController)
        return;
    if (!mpController->HasFlags(PlaybackController::eCtrl_Finished)) {
        mpController->Stop();
        mpController->Kill();
    }
    ReleaseController();
}

PlaybackController* DlgNodeInstanceChorePlayer::StartController(Chore& chore, int32_t priority,
                                                                const Map<String, String>* remap) {
    // What the chore starts (its lines) tells by this id which dialog instance it plays for.
    SetPlayingInstance(GetID());
    mpController = new PlaybackController();
    if (mpController)
        chore.CreateInstance(priority, remap, mpController.get());
    SetPlayingInstance(kNoPlayingInstance);
    return mpController.get();
}

void DlgNodeInstanceChorePlayer::ReadCrossfadeTime() {
    const Handle<Chore> handle = GetChore();
    const Chore* const chore = handle.GetObject();
    if (!chore)
        return;
    const Symbol track(kCrossfadeTrack);
    for (int32_t i = 0; i < chore->GetNumAgents(); ++i) {
        const ChoreAgent* const agent = chore->GetAgent(i);
        if (!agent || !agent->mAgentName.EndsWith(kSceneAgentSuffix))
            continue;
        const std::vector<int32_t> indices = chore->GetResourceIndices(agent->mAgentName);
        if (indices.empty())
            continue;
        const ChoreResource* const resource = chore->GetResource(indices.front());
        const auto* const keys =
            resource ? dynamic_cast<const KeyframedValue<bool>*>(resource->FindControlValue(track)) : nullptr;
        if (!keys)
            continue;
        for (const auto& sample : keys->mSamples)
            mCrossfadeTime = sample.mTime;
    }
}

void DlgNodeInstanceChorePlayer::CheckCrossfade() {
    if (!mpController || mCrossfadeTime <= 0.0f || mCrossfadeTime > mpController->GetTime())
        return;
    mCrossfadeTime = 0.0f;
    SetState(eDlgNodeState_Finished);
    mpController->SetPriority(mpController->GetPriority() + 1);
    mpController->FadeOut(mpController->GetLength() - mpController->GetTime(),
                          PlaybackController::eFadeCurve_Linear);
}

// ---- chore node ----

void DlgNodeInstanceChore::AcceptVisitor(const Ptr<DlgContextVisitor>& visitor) {
    visitor->VisitChore(Ptr<DlgNodeInstanceChore>(this));
}

DlgNodeChore* DlgNodeInstanceChore::GetChoreNode() const {
    return dynamic_cast<DlgNodeChore*>(GetNode());
}

Handle<Chore> DlgNodeInstanceChore::GetChore() {
    const DlgNodeChore* const node = GetChoreNode();
    return node ? node->mChore : Handle<Chore>();
}

int32_t DlgNodeInstanceChore::Update() {
    if (!StartUpdate(true))
        return eDlgNodeState_Retired;
    switch (GetMode()) {
    case eDlgMode_Evaluate:
        SetState(eDlgNodeState_Finished);
        return GetState();
    case eDlgMode_Text:
        if (GetState() == eDlgNodeState_Created)
            if (DlgNode* const node = GetNode())
                IncrementExecutionCount(node->mDlgObjID);
        SetState(eDlgNodeState_Finished);
        return GetState();
    default:
        break;
    }
    if (GetState() == eDlgNodeState_Created) {
        DlgNodeChore* const node = GetChoreNode();
        if (DlgNode* const plain = GetNode())
            IncrementExecutionCount(plain->mDlgObjID);
        SetState(eDlgNodeState_Finished);
        const Handle<Chore> handle = GetChore();
        Chore* const chore = handle.GetObject();
        if (!node || !chore)
            return GetState();
        const float fadeIn = (chore->mFlags & Chore::eFade) ? kChoreFadeInSeconds : 0.0f;
        PlaybackController* const controller = StartController(*chore, node->mPriority, nullptr);
        if (!controller)
            return GetState();
        if (node->mLooping)
            controller->SetFlags(PlaybackController::eCtrl_Looping);
        else
            controller->ClearFlags(PlaybackController::eCtrl_Looping);
        if (fadeIn > 0.0f)
            controller->FadeIn(fadeIn, PlaybackController::eFadeCurve_Linear);
        else
            controller->Play();
        ReadCrossfadeTime();
        SetState(eDlgNodeState_Waiting);
        return GetState();
    }
    if (GetState() == eDlgNodeState_Waiting) {
        CheckCrossfade();
        PlaybackController* const controller = GetController();
        if (controller && controller->HasFlags(PlaybackController::eCtrl_Finished)) {
            Stop();
            SetState(eDlgNodeState_Finished);
        }
    }
    return GetState();
}

void InstallDlgChoreRuntime(bool install) {
    SetDlgNodeInstanceMaker(kTypeChore, install ? &MakeChore : nullptr);
}
