// DlgManager: creation and destruction at start-up and shutdown, the frame step with its queued stops,
// the begin and end work of played dialogs, and the services kept beside it.
#include "dialog/DlgManager.h"

#include <algorithm>

#include "anim/behave/IdleManager.h"
#include "chore/CurrentDialogIds.h"
#include "dialog/DialogSystemChoice.h"
#include "dialog/DlgClassInfo.h"
#include "dialog/DlgInstance.h"
#include "dialog/DlgNodeCallbacks.h"
#include "dialog/DlgNodeChainContext.h"
#include "dialog/DlgNodeExchange.h"
#include "dialog/DlgChoicesInstance.h"
#include "dialog/DlgChoreInstances.h"
#include "dialog/DlgConditionalInstance.h"
#include "dialog/DlgParallelInstance.h"
#include "dialog/DlgSequenceInstance.h"
#include "dialog/DlgSimpleNodeInstances.h"
#include "foundation/BracketedText.h"
#include "foundation/Console.h"
#include "game/logic/DlgServices.h"
#include "object/MetaClassGetter.h"
#include "object/PropertySet.h"
#include "script/ScriptManager.h"
#include "script/ScriptThreads.h"

namespace {

DlgManager* sManager = nullptr;

// Node kinds 1 to 17: entry i holds bit i.
constexpr int32_t kNumNodeKinds = 17;
int32_t sNodeClassBits[kNumNodeKinds] = {};

// The stop queue grows by its size, at least this many at a time.
constexpr int kMinStopQueueGrowth = 4;

PropertySet* sConflictAnswerProps = nullptr;
Handle<PropertySet> sConflictAnswerHandle;

} // namespace

DlgManager::DlgManager() {
    SetFlags(kDlgExecutorFlags_Manager);
    GetCurrentDialogIds().mDlgPlayingId = CurrentDialogIds::kNone;
}

DlgManager::~DlgManager() {
    RemoveAll();
}

DlgManager* DlgManager::GetInstance() {
    return sManager;
}

void DlgManager::StopInstance(int32_t id, bool removeNow, bool runEndCallbacks) {
    if (!mbUpdating) {
        DlgExecutor::StopInstance(id, removeNow, runEndCallbacks);
        return;
    }
    if (mStopCommands.GetSize() == mStopCommands.GetCapacity())
        mStopCommands.Reserve(mStopCommands.GetSize() +
                              std::max(mStopCommands.GetSize(), kMinStopQueueGrowth));
    StopCommand command;
    command.mInstanceID = id;
    command.mbRemoveNow = removeNow;
    command.mbRunEndCallbacks = runEndCallbacks;
    mStopCommands.PushBack(command);
    // Until the stop is carried out the run plays on no further: a script that stops its dialog from a
    // node must not have the nodes after it run (their scripts, rules and lines) in the same step.
    if (const Ptr<DlgInstance> instance = FindInstance(id))
        instance->RequestStop();
}

void DlgManager::OnInstanceStarted(const Ptr<DlgInstance>& instance) {
    if (!instance || !instance->IsRunMode())
        return;
    const int32_t id = instance->GetID();
    GetDlgDialogBeginCallbacks().Call(&id);
}

void DlgManager::OnInstanceRetired(const Ptr<DlgInstance>& instance) {
    if (!instance || !instance->IsRunMode())
        return;
    ClearChoicesOnRetire(instance);
    // The idles the run's idle nodes started end with their own style and default time.
    if (IdleGroup* const group = IdleManager::Get().FindGroup(instance->GetIdleOwnerName()))
        group->UpdateAll(1, -1.0f);
    const int32_t id = instance->GetID();
    GetDlgDialogEndCallbacks().Call(&id);
    DCArray<String> calls;
    instance->GetPostExitScriptCalls(calls);
    for (const String& call : calls) {
        if (call.empty())
            continue;
        if (!ScriptManager::GetState()) {
            ConsoleLine(eConsoleError, kDlgChannel)
                << "Post-exit script call of dialog " << id << " skipped: no script host";
            continue;
        }
        // Dialog data by design: the text is the script it runs.
        ScriptManager::RunString(call);
    }
}

void DlgManager::Update() {
    mbUpdating = true;
    // Stops asked for meanwhile are queued; the walk is over a copy, since a choice's begin callback
    // may start or look ahead (add and remove instances).
    DCArray<Ptr<DlgInstance>> running;
    CopyRunning(running);
    for (const Ptr<DlgInstance>& instance : running)
        RefreshChoices(instance);
    DlgExecutor::Update();
    mbUpdating = false;
    ExecuteStopCommands();
}

void DlgManager::ExecuteStopCommands() {
    // A stop's end callbacks may ask for more stops: those join the queue being carried out.
    for (int i = 0; i < mStopCommands.GetSize(); ++i) {
        const StopCommand command = mStopCommands[i];
        StopInstance(command.mInstanceID, command.mbRemoveNow, command.mbRunEndCallbacks);
    }
    mStopCommands.Clear();
}

void DlgManager::ClearRuntimeState() {
    const Handle<PropertySet> state = gDlgServiceSlots.GetDlgStateProps();
    if (PropertySet* const props = state.GetObject())
        props->Clear();
}

int32_t DlgManager::GetPlayingInstanceID() const {
    return GetCurrentDialogIds().mDlgPlayingId;
}

void DlgManager::SetPlayingInstanceID(int32_t id) {
    GetCurrentDialogIds().mDlgPlayingId = id;
}

void CreateDlgManager() {
    if (!IsDlg20SystemEnabled() || sManager)
        return;
    sManager = new DlgManager;
    DlgNodeChainContext::RegisterAll();
    for (int32_t i = 0; i < kNumNodeKinds; ++i)
        sNodeClassBits[i] = 1 << i;
    InstallDlgSimpleNodeRuntimes(true);
    InstallDlgConditionalRuntime(true);
    InstallDlgChoreRuntime(true);
    InstallDlgChoicesRuntime(true);
    InstallDlgSequenceRuntime(true);
    InstallDlgParallelRuntime(true);
    RegisterDlgClasses();
    sManager->mbInitialised = true;
}

void DestroyDlgManager() {
    if (!sManager || !sManager->mbInitialised)
        return;
    ClearDlgCallbacks();
    sManager->RemoveAll();
    ClearDlgClassRegistry();
    InstallDlgSimpleNodeRuntimes(false);
    InstallDlgConditionalRuntime(false);
    InstallDlgChoreRuntime(false);
    InstallDlgChoicesRuntime(false);
    InstallDlgSequenceRuntime(false);
    InstallDlgParallelRuntime(false);
    sManager->mbInitialised = false;
    delete sManager;
    sManager = nullptr;
}

void ResetDlgRuntime() {
    // The runs go without their end callbacks; the threads waiting for them go on at the next pass.
    if (sManager) {
        for (const Ptr<DlgInstance>& instance : sManager->GetRunning())
            ScriptWakeDialogWaiters(-1, instance->GetID());
        sManager->StopAll();
    }
    ClearExchangeChoreAgentRemap();
}

CallbackList& GetDlgChoicesAvailableCallbacks() {
    static CallbackList sList;
    return sList;
}

CallbackList& GetDlgChoicesChangedCallbacks() {
    static CallbackList sList;
    return sList;
}

CallbackList& GetDlgDialogBeginCallbacks() {
    static CallbackList sList;
    return sList;
}

CallbackList& GetDlgDialogEndCallbacks() {
    static CallbackList sList;
    return sList;
}

void ClearDlgCallbacks() {
    GetDlgChoicesAvailableCallbacks().Clear();
    GetDlgChoicesChangedCallbacks().Clear();
    GetDlgDialogBeginCallbacks().Clear();
    GetDlgDialogEndCallbacks().Clear();
    ClearNodeCallbacks();
}

int32_t GetDlgNodeClassBit(int32_t typeID) {
    return typeID >= 1 && typeID <= kNumNodeKinds ? sNodeClassBits[typeID - 1] : 0;
}

void DlgStripBracketedText(String& text) {
    StripBracketedText(text);
}

void DlgExtractDelimitedText(const String& text, DCArray<String>& out, const char* open, const char* close,
                             DCArray<Range>* ranges) {
    ExtractDelimitedText(text, out, open, close, ranges);
}

Handle<PropertySet> GetConflictAnswerProps() {
    if (!sConflictAnswerProps) {
        sConflictAnswerProps = new PropertySet;
        sConflictAnswerHandle = Handle<PropertySet>::CreateForObject(
            String(), GetMetaClassDescription<PropertySet>(), sConflictAnswerProps);
    }
    return sConflictAnswerHandle;
}

void DeleteDlgSystemProperties() {
    sConflictAnswerHandle.Clear();
    delete sConflictAnswerProps;
    sConflictAnswerProps = nullptr;
}
