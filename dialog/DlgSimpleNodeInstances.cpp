// The updates of the exit, idle, jump, logic, notes, script, start, text, wait and marker node instances,
// and their makers.
#include "dialog/DlgSimpleNodeInstances.h"

#include "anim/behave/IdleManager.h"
#include "dialog/Dlg.h"
#include "dialog/DlgClassInfo.h"
#include "dialog/DlgCommandList.h"
#include "dialog/DlgInstance.h"
#include "dialog/DlgLinearNodes.h"
#include "foundation/Console.h"
#include "object/MetaHandle.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"

namespace {

// The type ids of the ten kinds.
constexpr int32_t kTypeExit = 5;
constexpr int32_t kTypeIdle = 6;
constexpr int32_t kTypeJump = 7;
constexpr int32_t kTypeLogic = 8;
constexpr int32_t kTypeScript = 9;
constexpr int32_t kTypeStart = 11;
constexpr int32_t kTypeText = 12;
constexpr int32_t kTypeWait = 13;
constexpr int32_t kTypeNotes = 14;
constexpr int32_t kTypeMarker = 17;

// The style an idle plays with when the node does not override it, and the time that means "the idle
// instance's own default".
constexpr int32_t kIdleDefaultStyle = 1;
constexpr float kIdleDefaultTime = -1.0f;

// Evaluation is left out, so merely asking what a dialog would do next leaves the execution counts
// alone. The plain kinds and the jump both decide by this test.
bool CountsInMode(int32_t mode) {
    return mode == eDlgMode_Run || mode == eDlgMode_Text;
}

// Answers null both for a missing node and for a node of another kind, so every caller must test
// the result before using it.
template <class Kind> Kind* NodeAs(DlgNode* node) {
    return dynamic_cast<Kind*>(node);
}

// Fits the constructor of one instance class to the signature that the maker table expects, so
// that each kind needs no maker function of its own.
template <class I>
void MakeInstance(DlgNode& node, Ptr<DlgNodeInstance>& out, const Ptr<DlgContext>& parent,
                  const Handle<Dlg>& dlg) {
    DlgMakeNodeInstance<I>(out, parent, dlg, &node);
}

} // namespace

// ---- notes, start, text, marker ----

int32_t DlgNodeInstancePlain::Update() {
    // The answer is not looked at: a plain node has nothing to wait for and goes on to finish in
    // each mode.
    StartUpdate(false);
    if (CountsInMode(GetMode()))
        DlgCountFirstExecution(*this);
    SetState(eDlgNodeState_Finished);
    return eDlgNodeState_Finished;
}

// The visitor is dereferenced untested, so it must not be null. The overload called here fixes the
// concrete type, which saves the visitor a cast.
void DlgNodeInstanceNotes::AcceptVisitor(const Ptr<DlgContextVisitor>& visitor) {
    visitor->VisitNotes(Ptr<DlgNodeInstanceNotes>(this));
}
void DlgNodeInstanceStart::AcceptVisitor(const Ptr<DlgContextVisitor>& visitor) {
    visitor->VisitStart(Ptr<DlgNodeInstanceStart>(this));
}
void DlgNodeInstanceText::AcceptVisitor(const Ptr<DlgContextVisitor>& visitor) {
    visitor->VisitText(Ptr<DlgNodeInstanceText>(this));
}
void DlgNodeInstanceMarker::AcceptVisitor(const Ptr<DlgContextVisitor>& visitor) {
    visitor->VisitMarker(Ptr<DlgNodeInstanceMarker>(this));
}

// ---- exit ----

void DlgNodeInstanceExit::AcceptVisitor(const Ptr<DlgContextVisitor>& visitor) {
    visitor->VisitExit(Ptr<DlgNodeInstanceExit>(this));
}

// Only play gets as far as the command list. The evaluating and text modes leave through the
// switch, so neither of them adds an exit command here.
int32_t DlgNodeInstanceExit::Update() {
    StartUpdate(false);
    switch (GetMode()) {
    case eDlgMode_Evaluate:
        // An evaluation stops at the exit: the node reports waiting, with nothing counted and no
        // command added.
        SetState(eDlgNodeState_Waiting);
        return GetState();
    case eDlgMode_Text:
        return DlgFinishLookAhead(*this);
    default:
        break;
    }
    // Later updates stop here. Without this test each update spent waiting would add another exit
    // command.
    if (GetState() != eDlgNodeState_Created)
        return GetState();
    DlgCountFirstExecution(*this);
    if (DlgCommandList* const commands = GetCommandList())
        commands->Insert(eDlgCmd_EndNode, kDlgCmdPriority_Exit);
    // Nothing in this method finishes the node after this point; it stays waiting until the run is
    // ended from outside.
    SetState(eDlgNodeState_Waiting);
    return GetState();
}

// ---- idle ----

void DlgNodeInstanceIdle::AcceptVisitor(const Ptr<DlgContextVisitor>& visitor) {
    visitor->VisitIdle(Ptr<DlgNodeInstanceIdle>(this));
}

DlgNodeIdle* DlgNodeInstanceIdle::GetIdleNode() const {
    return NodeAs<DlgNodeIdle>(GetNode());
}

// Style and time are decided separately, so a node may override just one. With the style
// overridden to 3 and the time left alone, the result is style 3 and time -1.0.
void DlgNodeInstanceIdle::GetTransition(const DlgNodeIdle& node, int32_t& style, float& time) {
    style = node.mOverrideOptionStyle == eDlgOverride ? node.mTransitionStyleOverride : kIdleDefaultStyle;
    time = node.mOverrideOptionTime == eDlgOverride ? node.mTransitionTimeOverride : kIdleDefaultTime;
}

int32_t DlgNodeInstanceIdle::Update() {
    // A false result means the helper has already settled this update and put the state to return
    // into answer; the code below runs only when it gives true.
    if (int32_t answer = 0; !DlgOpenGuardedPlay(*this, answer))
        return answer;
    if (GetState() == eDlgNodeState_Created) {
        DlgCountFirstExecution(*this);
        if (DlgNodeIdle* const node = GetIdleNode()) {
            IdleGroup* const group = IdleManager::Get().GetGroup(GetIdleOwnerName(), true);
            // A missing group is reported but does not hold the dialog up, since the node finishes
            // below all the same. A group without an instance for the slot is passed over
            // silently.
            if (!group) {
                ConsoleLine(eConsoleError, kDlgChannel)
                    << "Dlg idle node: no idle group for dialog " << GetID();
            } else if (IdleInstance* const idle = group->GetInstance(node->mIdleSlot)) {
                int32_t style = kIdleDefaultStyle;
                float time = kIdleDefaultTime;
                GetTransition(*node, style, time);
                idle->SetIdle(node->mhIdle, style, time);
            }
        }
    }
    // The node does not wait for the idle: it finishes in the same update that set it, and the
    // idle plays on in its group.
    SetState(eDlgNodeState_Finished);
    return eDlgNodeState_Finished;
}

// ---- logic ----

void DlgNodeInstanceLogic::AcceptVisitor(const Ptr<DlgContextVisitor>& visitor) {
    visitor->VisitLogic(Ptr<DlgNodeInstanceLogic>(this));
}

DlgNodeLogic* DlgNodeInstanceLogic::GetLogicNode() const {
    return NodeAs<DlgNodeLogic>(GetNode());
}

int32_t DlgNodeInstanceLogic::Update() {
    if (int32_t answer = 0; !DlgOpenGuardedPlay(*this, answer))
        return answer;
    if (GetState() != eDlgNodeState_Created)
        return GetState();
    DlgCountFirstExecution(*this);
    // The state is set before the rule runs, so actions that look at this node find it finished,
    // and an update arriving from within them stops at the state test above instead of running the
    // rule twice.
    SetState(eDlgNodeState_Finished);
    if (DlgNodeLogic* const node = GetLogicNode()) {
        if (node->mRule.TestConditions())
            node->mRule.PerformActions();
        else
            node->mRule.PerformElse();
    }
    return eDlgNodeState_Finished;
}

// ---- script ----

DlgNodeInstanceScript::DlgNodeInstanceScript(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg,
                                             DlgNode* node)
    : DlgNodeInstance(parent, dlg, node) {}

// Defined here and not in the header, where ScriptObject is only forward declared: releasing
// mpThread needs the full type.
DlgNodeInstanceScript::~DlgNodeInstanceScript() = default;

void DlgNodeInstanceScript::AcceptVisitor(const Ptr<DlgContextVisitor>& visitor) {
    visitor->VisitScript(Ptr<DlgNodeInstanceScript>(this));
}

DlgNodeScript* DlgNodeInstanceScript::GetScriptNode() const {
    return NodeAs<DlgNodeScript>(GetNode());
}

// A borrowed pointer, null before the script starts, after a blocking wait has ended, and whenever
// the text was queued, empty or could not be run.
ScriptObject* DlgNodeInstanceScript::GetThread() const {
    return mpThread.get();
}

// The two state tests follow each other on purpose: a node that begins to wait in the first is
// checked by the second in the same update, so a wait with nothing to wait for costs no extra
// update.
int32_t DlgNodeInstanceScript::Update() {
    if (int32_t answer = 0; !DlgOpenGuardedPlay(*this, answer))
        return answer;
    if (GetState() == eDlgNodeState_Created) {
        DlgCountFirstExecution(*this);
        DlgNodeScript* const node = GetScriptNode();
        // A node that is gone has nothing to run and no blocking flag to wait by: it finishes.
        if (!node) {
            SetState(eDlgNodeState_Finished);
            return GetState();
        }
        if (!mpThread && !node->mScriptText.empty()) {
            // Queued text gives no thread, so even a blocking node finishes in this update; its
            // script runs later, at the end of the dialog.
            if (node->mbExecuteOnInstanceRetire) {
                AddPostExitScriptCall(node->mScriptText);
            } else if (!ScriptManager::GetState()) {
                ConsoleLine(eConsoleError, kDlgChannel)
                    << "Dlg script node of dialog " << GetID() << " not run: no script host";
            } else {
                // Dialog data by design: the node's text is the script it runs.
                mpThread = ScriptManager::RunStringAsThread(node->mScriptText);
            }
        }
        // A node that does not block finishes while its thread may still be running, and keeps its
        // reference in mpThread.
        SetState(node->mbBlocking ? eDlgNodeState_Waiting : eDlgNodeState_Finished);
    }
    if (GetState() == eDlgNodeState_Waiting) {
        // No thread counts as done. That covers empty text, queued text and a missing script host,
        // any of which would otherwise leave a blocking node waiting for ever.
        if (!mpThread || mpThread->IsThreadState(ScriptObject::eThread_Dead)) {
            mpThread = nullptr;
            SetState(eDlgNodeState_Finished);
        }
    }
    return GetState();
}

// ---- wait ----

DlgNodeInstanceWait::DlgNodeInstanceWait(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, DlgNode* node)
    : DlgNodeInstance(parent, dlg, node), mConditions(dynamic_cast<DlgNodeWait*>(node)) {}

void DlgNodeInstanceWait::AcceptVisitor(const Ptr<DlgContextVisitor>& visitor) {
    visitor->VisitWait(Ptr<DlgNodeInstanceWait>(this));
}

// Conditions that already hold let the node pass from created through waiting to finished in a
// single update. Once it is finished they are not evaluated again.
int32_t DlgNodeInstanceWait::Update() {
    if (int32_t answer = 0; !DlgOpenGuardedPlay(*this, answer))
        return answer;
    if (GetState() == eDlgNodeState_Created) {
        DlgCountFirstExecution(*this);
        SetState(eDlgNodeState_Waiting);
    }
    if (GetState() == eDlgNodeState_Waiting && mConditions.Evaluate(this))
        SetState(eDlgNodeState_Finished);
    return GetState();
}

// ---- jump ----

DlgNodeInstanceJump::DlgNodeInstanceJump(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, DlgNode* node)
    : DlgNodeInstance(parent, dlg, node) {
    // Set at construction, so the flag is in place before the first update can run a target on
    // this executor.
    GetExecutor().SetFlags(kDlgExecutorFlags_JumpNode);
}

void DlgNodeInstanceJump::AcceptVisitor(const Ptr<DlgContextVisitor>& visitor) {
    visitor->VisitJump(Ptr<DlgNodeInstanceJump>(this));
}

DlgNodeJump* DlgNodeInstanceJump::GetJumpNode() const {
    return NodeAs<DlgNodeJump>(GetNode());
}

Ptr<DlgNodeInstance> DlgNodeInstanceJump::GetLeafInstance() {
    return GetNestedLeafInstance();
}

// What runs on the nested executor is stopped first, then the node that owns it.
void DlgNodeInstanceJump::StopWithChildren() {
    GetExecutor().StopAll();
    Stop();
}

// A target resource that is named but cannot be loaded falls back to the run's own dialog, so a
// jump by name then looks for that name there.
Handle<Dlg> DlgNodeInstanceJump::GetTargetDlg() const {
    if (DlgNodeJump* const node = GetJumpNode())
        if (!node->mhJumpToDlg.IsEmpty() && node->mhJumpToDlg.GetObject())
            return node->mhJumpToDlg;
    return GetDlg();
}

// The null id stands for every failure: node gone, no name given, name not found, no owner, or a
// target class other than these two. Callers need to test only for that.
DlgObjID DlgNodeInstanceJump::GetTargetID() const {
    DlgNodeJump* const node = GetJumpNode();
    if (!node)
        return DlgObjID::Null();
    // The parent is looked up in the dialog this node runs in, because both the chain and its
    // owner belong to that resource.
    if (node->mJumpTargetClass == DlgNodeJump::eToParent) {
        const Dlg* const dlg = GetDlgObject();
        if (!dlg)
            return DlgObjID::Null();
        // Back along the chain past its first node to the head that starts it; damaged links that
        // come round in a circle end the walk.
        DlgObjIDSet passed;
        // For a chain A, B, C with the jump at C, head moves to B and then to A, whose previous id
        // is null, and the owner of A is the answer. If A and B point at each other, the walk from
        // A goes to B and back to A, then stops because B is already in the set.
        DlgObjID head = node->mDlgObjID;
        for (DlgObjID prev = dlg->GetNodePrevID(head); !prev.IsNull() && passed.insert(prev).second;
             prev = dlg->GetNodePrevID(head))
            head = prev;
        const DlgObjID owner = dlg->GetOwnerNodeID(head);
        if (owner.IsNull())
            ConsoleLine(eConsoleError, kDlgChannel)
                << "Dlg jump node of dialog " << GetID() << ": its chain has no owning node";
        return owner;
    }
    if (node->mJumpTargetClass == DlgNodeJump::eToName) {
        if (node->mJumpToName.IsEmpty()) {
            ConsoleLine(eConsoleError, kDlgChannel) << "Dlg jump node without a target name";
            return DlgObjID::Null();
        }
        // The name is searched for in the target resource, which may be another dialog. A name
        // that is not found drops through to the null id below.
        const Handle<Dlg> target = GetTargetDlg();
        if (const Dlg* const dlg = target.GetObject())
            if (const DlgNode* const found = dlg->FindNodeByName(node->mJumpToName))
                return found->mDlgObjID;
    }
    return DlgObjID::Null();
}

// Without a parent the answer is false even when visibility is ignored. Callers pass the jump
// instance itself, which becomes the parent of the probe.
bool DlgNodeInstanceJump::CanEnterTarget(const Handle<Dlg>& dlg, const DlgObjID& target,
                                         const Ptr<DlgNodeInstance>& parent, bool obeyVisibility) {
    const Dlg* const resource = dlg.GetObject();
    DlgNode* const node = resource && parent ? resource->FindNode(target) : nullptr;
    if (!node)
        return false;
    if (!obeyVisibility)
        return true;
    // Visibility is asked of an instance, so one is made just for the question and its reference
    // is dropped on return. If none can be made, the target counts as not enterable.
    Ptr<DlgNodeInstance> probe;
    node->CreateInstance(probe, parent, dlg);
    return probe && probe->IsVisible(node, probe.get());
}

// Gives the target as the start of the chain to run, with the dialog it belongs to when the caller
// asks for that. A jump has no elements, so outElement is cleared, and the mode makes no
// difference because nothing is used up.
DlgObjID DlgNodeInstanceJump::GetNextChildID(DlgObjID& outStart, int32_t, DlgObjID& outElement, bool, bool,
                                             Handle<Dlg>* outDlg) {
    outElement = DlgObjID::Null();
    if (outDlg)
        *outDlg = GetTargetDlg();
    outStart = GetTargetID();
    return outStart;
}

// Visibility is tested only before the target starts. A target that becomes invisible while it
// runs is therefore not cut short by this test.
int32_t DlgNodeInstanceJump::UpdateSubroutine(DlgNodeJump& node) {
    if (GetState() == eDlgNodeState_Created) {
        const DlgObjID target = GetTargetID();
        if (!target.IsNull() && node.mVisibilityBehavior == DlgNodeJump::eObeyVisibility &&
            !CanEnterTarget(GetTargetDlg(), target, Ptr<DlgNodeInstance>(this), true)) {
            SetState(eDlgNodeState_Finished);
            return GetState();
        }
    }
    return Advance(*this);
}

// Handles the jumps that hand control to the run's command list. The first update adds the
// command; later ones matter only to a return, which watches for its command to reach the front.
int32_t DlgNodeInstanceJump::UpdateJumpOrReturn(DlgNodeJump& node) {
    const bool returns = node.mJumpBehavior == DlgNodeJump::eReturn;
    if (GetState() == eDlgNodeState_Created) {
        // A look-ahead leaves the counts alone, as with every other kind.
        if (CountsInMode(GetMode()))
            DlgCountFirstExecution(*this);
        // Narrower than the count above: text mode counts the execution, but only a real run marks
        // the node visited.
        if (IsRunMode())
            MarkVisited(&node, this);
        DlgCommandList* const commands = GetCommandList();
        if (returns) {
            if (commands)
                commands->Insert(eDlgCmd_Return, kDlgCmdPriority_Return);
            // Without a command list there is no return command to wait for, so the node finishes
            // at once.
            SetState(commands ? eDlgNodeState_Waiting : eDlgNodeState_Finished);
            return GetState();
        }
        // Any behaviour other than jump and execute gets the null id here and so ends in the
        // finishing branch below.
        const DlgObjID target =
            node.mJumpBehavior == DlgNodeJump::eJumpAndExecute ? GetTargetID() : DlgObjID::Null();
        const Handle<Dlg> targetDlg = GetTargetDlg();
        // A jump with nowhere to go, or of a behaviour this runtime does not know, finishes: waiting for a
        // command that never comes would hold the dialog for ever.
        if (target.IsNull() || !commands ||
            !CanEnterTarget(targetDlg, target, Ptr<DlgNodeInstance>(this),
                            node.mVisibilityBehavior == DlgNodeJump::eObeyVisibility)) {
            if (target.IsNull())
                ConsoleLine(eConsoleError, kDlgChannel)
                    << "Dlg jump node of dialog " << GetID() << " has no target to jump to";
            SetState(eDlgNodeState_Finished);
            return GetState();
        }
        DlgCommand& jump = commands->Insert(eDlgCmd_Jump, kDlgCmdPriority_Jump);
        // The id travels together with its dialog, since the target may lie in a different
        // resource from the one now running.
        jump.mArgs.SetKeyValue(Symbol(kDlgCmdArg_JumpToNodeID), target);
        jump.mArgs.SetKeyValue(Symbol(kDlgCmdArg_JumpToNodeDlg), targetDlg);
        // A jump has no finishing step after this; it stays waiting while the command is carried
        // out elsewhere.
        SetState(eDlgNodeState_Waiting);
        return GetState();
    }
    if (returns && GetState() == eDlgNodeState_Waiting) {
        DlgCommandList* const commands = GetCommandList();
        const DlgCommand* const first = commands ? commands->GetFirst() : nullptr;
        // The node finishes only when a return is first in the list, and takes that command off as
        // it does so. While another type of command stands in front, it keeps waiting.
        if (first && first->mType == eDlgCmd_Return) {
            commands->RemoveFirst();
            SetState(eDlgNodeState_Finished);
        }
    }
    return GetState();
}

int32_t DlgNodeInstanceJump::Update() {
    if (!StartUpdate(true))
        return eDlgNodeState_Retired;
    DlgNodeJump* const node = GetJumpNode();
    if (!node) {
        SetState(eDlgNodeState_Finished);
        return GetState();
    }
    // Only this behaviour comes back by itself, so it alone uses the nested executor; the others
    // go through the command list.
    if (node->mJumpBehavior == DlgNodeJump::eJumpExecuteAndReturn)
        return UpdateSubroutine(*node);
    return UpdateJumpOrReturn(*node);
}

// Installing and removing share one list of kinds, so a kind added here is also taken out again.
// Removing sets each maker to null.
void InstallDlgSimpleNodeRuntimes(bool install) {
    SetDlgNodeInstanceMaker(kTypeExit, install ? &MakeInstance<DlgNodeInstanceExit> : nullptr);
    SetDlgNodeInstanceMaker(kTypeIdle, install ? &MakeInstance<DlgNodeInstanceIdle> : nullptr);
    SetDlgNodeInstanceMaker(kTypeJump, install ? &MakeInstance<DlgNodeInstanceJump> : nullptr);
    SetDlgNodeInstanceMaker(kTypeLogic, install ? &MakeInstance<DlgNodeInstanceLogic> : nullptr);
    SetDlgNodeInstanceMaker(kTypeScript, install ? &MakeInstance<DlgNodeInstanceScript> : nullptr);
    SetDlgNodeInstanceMaker(kTypeStart, install ? &MakeInstance<DlgNodeInstanceStart> : nullptr);
    SetDlgNodeInstanceMaker(kTypeText, install ? &MakeInstance<DlgNodeInstanceText> : nullptr);
    SetDlgNodeInstanceMaker(kTypeWait, install ? &MakeInstance<DlgNodeInstanceWait> : nullptr);
    SetDlgNodeInstanceMaker(kTypeNotes, install ? &MakeInstance<DlgNodeInstanceNotes> : nullptr);
    SetDlgNodeInstanceMaker(kTypeMarker, install ? &MakeInstance<DlgNodeInstanceMarker> : nullptr);
}
