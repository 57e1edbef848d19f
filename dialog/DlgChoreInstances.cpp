// The chore player's controller handling and crossfade, and the updates of the chore and exchange nodes.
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
#include "dialog/DlgNodeExchange.h"
#include "foundation/Console.h"
#include "foundation/Map.h"
#include "foundation/ScalarMath.h"

namespace {

// Runs a dialog node's chore on a PlaybackController and turns the playback into node states. The
// first play-mode update of each kind marks the node Finished, finds its chore, starts it through
// StartController and moves to Waiting only once playback is under way, so every early return
// leaves the node done. Later updates go through UpdatePlaying, which finishes the node when the
// controller has finished or the crossfade time is reached. The installed makers tie both instance
// kinds to their node type ids.
constexpr int32_t kTypeChore = 3;
constexpr int32_t kTypeExchange = 4;
// The priority a generated exchange chore plays at.
constexpr int32_t kGeneratedChorePriority = 9900;
// The length a generated chore is given before it is recomputed from its (absent) resources.
constexpr float kGeneratedChoreStartLength = 100.0f;
constexpr float kRecomputeLength = -1.0f;
// Controller bits the exchange sets: on a controller that plays a generated chore, and on one a dialog
// stops before it finished.
constexpr uint32_t kCtrlExchangeGenerated = 0x400000;
constexpr uint32_t kCtrlStoppedByDialog = 0x100000;
// A chore whose fade flag is set fades in over this long.
constexpr float kChoreFadeInSeconds = 0.25f;
constexpr const char* kCrossfadeTrack = "Chore Crossfade";
constexpr const char* kSceneAgentSuffix = ".scene";
constexpr int32_t kNoPlayingInstance = -1;

void MakeChore(DlgNode& node, Ptr<DlgNodeInstance>& out, const Ptr<DlgContext>& parent,
               const Handle<Dlg>& dlg) {
    DlgMakeNodeInstance<DlgNodeInstanceChore>(out, parent, dlg, &node);
}

void MakeExchange(DlgNode& node, Ptr<DlgNodeInstance>& out, const Ptr<DlgContext>& parent,
                  const Handle<Dlg>& dlg) {
    DlgMakeNodeInstance<DlgNodeInstanceExchange>(out, parent, dlg, &node);
}

// The controller keeps the generated chore as its object data, so the chore lives as long as it does.
void KeepGeneratedChore(PlaybackController& controller, Chore& chore) {
    controller.SetFlags(kCtrlExchangeGenerated);
    // The name is the key under which DlgNodeInstanceExchange::Stop looks the chore up again, so
    // both places have to use kGeneratedChoreName.
    controller.AddObjData<Chore>(&chore, Symbol(DlgNodeInstanceExchange::kGeneratedChoreName));
}

// Without a Dlg manager this does nothing, and the chore still starts.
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
    // Only a controller with the held bit is played, so a resume leaves one without it as it is.
    if (mpController && mpController->HasFlags(PlaybackController::eCtrl_Held))
        mpController->Play();
}

void DlgNodeInstanceChorePlayer::Stop() {
    if (!mpController)
        return;
    // A finished controller is only let go. After a crossfade the controller is still held here
    // while it fades, so a stop at that point cuts the fade short.
    if (!mpController->HasFlags(PlaybackController::eCtrl_Finished)) {
        mpController->Stop();
        mpController->Kill();
    }
    ReleaseController();
}

PlaybackController*
DlgNodeInstanceChorePlayer::StartController(Chore& chore, int32_t priority, const Map<String, String>* remap,
                                            void (*prepare)(PlaybackController&, Chore&)) {
    // What the chore starts (its lines) tells by this id which dialog instance it plays for.
    SetPlayingInstance(GetID());
    // The assignment drops the reference to an earlier controller without stopping it.
    mpController = new PlaybackController();
    if (mpController) {
        // This has to come before CreateInstance: the chore can start, and even end, inside that
        // call, and by then the controller must already carry its flags and object data.
        if (prepare)
            prepare(*mpController, chore);
        chore.CreateInstance(priority, remap, mpController.get());
    }
    // The id is valid only during the start. Left set, lines started later by something else would
    // be credited to this instance.
    SetPlayingInstance(kNoPlayingInstance);
    return mpController.get();
}

bool DlgNodeInstanceChorePlayer::EndedWhileStarting() {
    if (!mpController || !mpController->HasFlags(PlaybackController::eCtrl_Finished))
        return false;
    // The finished bit is set, so this neither stops nor kills, it only lets go. The call is
    // virtual: for an exchange it also clears the generated chore's own handle.
    Stop();
    return true;
}

void DlgNodeInstanceChorePlayer::ReadCrossfadeTime() {
    const Handle<Chore> handle = GetChore();
    const Chore* const chore = handle.GetObject();
    // An exchange that plays a generated chore ends here, since GetChore answers the node's own
    // chore handle; mCrossfadeTime then keeps its negative start value and no crossfade happens.
    if (!chore)
        return;
    const Symbol track(kCrossfadeTrack);
    for (int32_t i = 0; i < chore->GetNumAgents(); ++i) {
        const ChoreAgent* const agent = chore->GetAgent(i);
        if (!agent || !agent->mAgentName.EndsWith(kSceneAgentSuffix))
            continue;
        // Only the first resource listed for the agent is searched for the track.
        const std::vector<int32_t> indices = chore->GetResourceIndices(agent->mAgentName);
        if (indices.empty())
            continue;
        const ChoreResource* const resource = chore->GetResource(indices.front());
        // The cast gives null both for a missing track and for one that does not hold bool keys;
        // either way the agent is skipped.
        const auto* const keys =
            resource ? dynamic_cast<const KeyframedValue<bool>*>(resource->FindControlValue(track)) : nullptr;
        if (!keys)
            continue;
        // Each sample overwrites the one before, so the last one stays: keys at 1.5 and 4.0 leave
        // 4.0. The key's bool value is not looked at, a track without samples changes nothing, and
        // a later scene agent with keys overrides an earlier one.
        for (const auto& sample : keys->mSamples)
            mCrossfadeTime = sample.mTime;
    }
}

bool DlgNodeInstanceChorePlayer::OpenUpdate(int32_t& answer) {
    if (!StartUpdate(true)) {
        answer = eDlgNodeState_Retired;
        return false;
    }
    if (IsRunMode()) {
        // Only a node still in Created is counted, so the updates made while it waits do not count
        // it again. This happens before the chore is looked up, so a node whose chore is missing
        // counts too.
        if (GetState() == eDlgNodeState_Created)
            if (DlgNode* const node = GetNode())
                IncrementExecutionCount(node->mDlgObjID);
        return true;
    }
    // Look-aheads play nothing; the text mode counts the node.
    if (GetMode() == eDlgMode_Text && GetState() == eDlgNodeState_Created)
        if (DlgNode* const node = GetNode())
            IncrementExecutionCount(node->mDlgObjID);
    SetState(eDlgNodeState_Finished);
    answer = GetState();
    return false;
}

void DlgNodeInstanceChorePlayer::UpdatePlaying() {
    // The crossfade goes first and may finish the node while the controller still plays. The
    // controller is then kept, and as the callers come here only in Waiting, nothing stops it on
    // the next update.
    CheckCrossfade();
    PlaybackController* const controller = GetController();
    if (controller && controller->HasFlags(PlaybackController::eCtrl_Finished)) {
        Stop();
        SetState(eDlgNodeState_Finished);
    }
}

void DlgNodeInstanceChorePlayer::CheckCrossfade() {
    // Zero or less means no crossfade, so a last key at time 0 never triggers one.
    if (!mpController || mCrossfadeTime <= 0.0f || mCrossfadeTime > mpController->GetTime())
        return;
    // Cleared so that the fade is started only once.
    mCrossfadeTime = 0.0f;
    SetState(eDlgNodeState_Finished);
    // A node stored at the largest priority keeps it.
    mpController->SetPriority(DlgCountOneMore(mpController->GetPriority()));
    // The fade takes exactly what is left of the chore: with a crossfade time of 4.0, a length of
    // 5.0 and an update at 4.2, it lasts 0.8.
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
    if (int32_t answer = 0; !OpenUpdate(answer))
        return answer;
    if (GetState() == eDlgNodeState_Created) {
        DlgNodeChore* const node = GetChoreNode();
        SetState(eDlgNodeState_Finished);
        const Handle<Chore> handle = GetChore();
        Chore* const chore = handle.GetObject();
        if (!node || !chore)
            return GetState();
        const float fadeIn = (chore->mFlags & Chore::eFade) ? kChoreFadeInSeconds : 0.0f;
        PlaybackController* const controller = StartController(*chore, node->mPriority, nullptr);
        // The controller pointer is borrowed from mpController. When EndedWhileStarting answers
        // true that reference is gone, so the pointer must not be used after it.
        if (!controller || EndedWhileStarting())
            return GetState();
        // The node decides in both directions, so a looping bit already on the controller does not
        // survive when the node does not loop.
        if (node->mLooping)
            controller->SetFlags(PlaybackController::eCtrl_Looping);
        else
            controller->ClearFlags(PlaybackController::eCtrl_Looping);
        if (fadeIn > 0.0f)
            controller->FadeIn(fadeIn, PlaybackController::eFadeCurve_Linear);
        else
            controller->Play();
        // Read once per run, after the start; CheckCrossfade uses the value on the following
        // updates.
        ReadCrossfadeTime();
        SetState(eDlgNodeState_Waiting);
        return GetState();
    }
    // OpenUpdate also lets a finished node through in play mode; such a node falls past both
    // checks and just answers its state again.
    if (GetState() == eDlgNodeState_Waiting)
        UpdatePlaying();
    return GetState();
}

// ---- exchange node ----

void DlgNodeInstanceExchange::AcceptVisitor(const Ptr<DlgContextVisitor>& visitor) {
    visitor->VisitExchange(Ptr<DlgNodeInstanceExchange>(this));
}

DlgNodeExchange* DlgNodeInstanceExchange::GetExchangeNode() const {
    return dynamic_cast<DlgNodeExchange*>(GetNode());
}

Handle<Chore> DlgNodeInstanceExchange::GetChore() {
    const DlgNodeExchange* const node = GetExchangeNode();
    return node ? node->mhChore : Handle<Chore>();
}

Handle<Chore> DlgNodeInstanceExchange::BuildExchangeChore() {
    const DlgNodeExchange* const node = GetExchangeNode();
    if (!node)
        return Handle<Chore>();
    // The ids themselves are not used: the lines only decide whether there is anything to play a
    // chore for.
    DCArray<int32_t> lines;
    if (node->GetEntryIDsOfType(DlgNodeExchange::Entry::eLine, lines) == 0)
        return Handle<Chore>();
    auto* const chore = new Chore;
    chore->SetLength(kGeneratedChoreStartLength);
    chore->SetLength(kRecomputeLength);
    const Handle<Chore> handle =
        Handle<Chore>::CreateForObject(String(), ::GetMetaClassDescription<Chore>(), chore);
    // The chore now holds a handle to itself, which Stop has to take back before the controller is
    // let go.
    chore->SetOwnHandle(handle);
    return handle;
}

int32_t DlgNodeInstanceExchange::Update() {
    if (int32_t answer = 0; !OpenUpdate(answer))
        return answer;
    if (GetState() == eDlgNodeState_Created) {
        SetState(eDlgNodeState_Finished);
        DlgNodeExchange* const node = GetExchangeNode();
        if (!node)
            return GetState();
        // The node's own chore wins; one is generated only when that handle gives no object.
        if (Chore* const own = node->mhChore.GetObject()) {
            // The stored priority comes from the file: one past the integer range truncates as the
            // processor does, to the most negative priority, instead of being undefined.
            StartController(*own, TruncateToInt32(node->mPriority), &GetExchangeChoreAgentRemap());
        } else {
            const Handle<Chore> generated = BuildExchangeChore();
            if (Chore* const chore = generated.GetObject()) {
                if (!StartController(*chore, kGeneratedChorePriority, nullptr, &KeepGeneratedChore))
                    delete chore; // no controller to keep it
                else
                    ConsoleLine(eConsoleInfo, kDlgChannel)
                        << "Dlg exchange of " << GetDlg().GetObjectName().c_str()
                        << " plays a generated chore for node " << node->mDlgObjID.GetValue();
            }
        }
        // An exchange with neither a chore nor line entries started nothing, so it has no
        // controller here and is done at once.
        PlaybackController* const controller = GetController();
        if (!controller || EndedWhileStarting())
            return GetState();
        // The exchange waits for the controller to finish, which a looping one would put off.
        controller->ClearFlags(PlaybackController::eCtrl_Looping);
        controller->Play();
        ReadCrossfadeTime();
        SetState(eDlgNodeState_Waiting);
        return GetState();
    }
    if (GetState() == eDlgNodeState_Waiting)
        UpdatePlaying();
    return GetState();
}

void DlgNodeInstanceExchange::Stop() {
    PlaybackController* const controller = GetController();
    if (!controller)
        return;
    if (!controller->HasFlags(PlaybackController::eCtrl_Finished)) {
        // Set before Stop and Kill, so the bit is already on the controller while they run.
        controller->SetFlags(kCtrlStoppedByDialog);
        controller->Stop();
        controller->Kill();
    }
    if (Chore* const generated = controller->GetObjData<Chore>(Symbol(kGeneratedChoreName), false))
        generated->SetOwnHandle(Handle<Chore>());
    // This comes last because the local pointer is borrowed and the generated chore lives only as
    // long as its controller.
    ReleaseController();
}

void InstallDlgChoreRuntime(bool install) {
    // The two ids have to match the Chore and Exchange rows of the kind table, because makers are
    // stored and looked up by type id.
    SetDlgNodeInstanceMaker(kTypeChore, install ? &MakeChore : nullptr);
    SetDlgNodeInstanceMaker(kTypeExchange, install ? &MakeExchange : nullptr);
}
