// The run-time instances of the Dlg node kinds that play nothing lasting of their own: exit, idle, jump,
// logic, notes, script, start, text, wait and marker. Most finish in their first update; a blocking script
// waits for its thread, a wait node for its conditions, an exit or jump hands control on through the run's
// command list, and a jump that returns runs its target as a nested instance.
#pragma once
#include <cstdint>

#include "dialog/DlgConditionInstances.h"
#include "dialog/DlgInstance.h"
#include "dialog/DlgNode.h"
#include "dialog/DlgNodeInstance.h"
#include "dialog/DlgNodeInstanceOrganizer.h"

class DlgNodeIdle;
class DlgNodeJump;
class DlgNodeLogic;
class DlgNodeScript;
class ScriptObject;

// Priorities of the commands these kinds add.
inline constexpr int32_t kDlgCmdPriority_Jump = 500;
inline constexpr int32_t kDlgCmdPriority_Return = 500;
inline constexpr int32_t kDlgCmdPriority_Exit = 1000;

// Notes, start, text and marker: count the execution (play and text modes) and finish.
class DlgNodeInstancePlain : public DlgNodeInstance {
public:
    using DlgNodeInstance::DlgNodeInstance;
    int32_t Update() override;
};

class DlgNodeInstanceNotes final : public DlgNodeInstancePlain {
public:
    using DlgNodeInstancePlain::DlgNodeInstancePlain;
    void AcceptVisitor(const Ptr<DlgContextVisitor>& visitor) override;
};

class DlgNodeInstanceStart final : public DlgNodeInstancePlain {
public:
    using DlgNodeInstancePlain::DlgNodeInstancePlain;
    void AcceptVisitor(const Ptr<DlgContextVisitor>& visitor) override;
};

class DlgNodeInstanceText final : public DlgNodeInstancePlain {
public:
    using DlgNodeInstancePlain::DlgNodeInstancePlain;
    void AcceptVisitor(const Ptr<DlgContextVisitor>& visitor) override;
};

class DlgNodeInstanceMarker final : public DlgNodeInstancePlain {
public:
    using DlgNodeInstancePlain::DlgNodeInstancePlain;
    void AcceptVisitor(const Ptr<DlgContextVisitor>& visitor) override;
};

// In play mode adds one exit command and waits until the dialog instance ends on it.
class DlgNodeInstanceExit final : public DlgNodeInstance {
public:
    using DlgNodeInstance::DlgNodeInstance;
    void AcceptVisitor(const Ptr<DlgContextVisitor>& visitor) override;
    int32_t Update() override;
};

// Plays the node's idle in its slot of the run's idle group; the idle outlives the node.
class DlgNodeInstanceIdle final : public DlgNodeInstance {
public:
    using DlgNodeInstance::DlgNodeInstance;
    void AcceptVisitor(const Ptr<DlgContextVisitor>& visitor) override;
    int32_t Update() override;
    DlgNodeIdle* GetIdleNode() const;
    // The style and time the node plays its idle with: its overrides where it asks for them, else style 1
    // and -1.0 (the idle instance's defaults).
    static void GetTransition(const DlgNodeIdle& node, int32_t& style, float& time);
};

// Tests the node's rule and performs its actions or its else branch.
class DlgNodeInstanceLogic final : public DlgNodeInstance {
public:
    using DlgNodeInstance::DlgNodeInstance;
    void AcceptVisitor(const Ptr<DlgContextVisitor>& visitor) override;
    int32_t Update() override;
    DlgNodeLogic* GetLogicNode() const;
};

// Starts the node's text as a script thread (or queues it for the end of the dialog); a blocking node
// waits until the thread is dead.
class DlgNodeInstanceScript final : public DlgNodeInstance {
public:
    DlgNodeInstanceScript(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, DlgNode* node);
    ~DlgNodeInstanceScript() override;
    void AcceptVisitor(const Ptr<DlgContextVisitor>& visitor) override;
    int32_t Update() override;
    DlgNodeScript* GetScriptNode() const;
    ScriptObject* GetThread() const;

private:
    Ptr<ScriptObject> mpThread;
};

// Waits until its conditions hold; they are activated (time conditions start counting) when the instance
// is made, and stop counting while the dialog is paused.
class DlgNodeInstanceWait final : public DlgNodeInstance {
public:
    DlgNodeInstanceWait(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, DlgNode* node);
    void AcceptVisitor(const Ptr<DlgContextVisitor>& visitor) override;
    int32_t Update() override;
    void Pause() override { mConditions.PauseAll(); }
    void Resume() override { mConditions.ResumeAll(); }
    DlgConditionSetInstance& GetConditions() { return mConditions; }

private:
    DlgConditionSetInstance mConditions;
};

// Jumps to a node by name or to the owner of its own chain, returns, or runs the target as a subroutine
// on its own executor (which carries out jumps and returns itself).
class DlgNodeInstanceJump final : public DlgNodeInstance, public DlgNodeInstanceOrganizer {
public:
    DlgNodeInstanceJump(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, DlgNode* node);
    void AcceptVisitor(const Ptr<DlgContextVisitor>& visitor) override;
    int32_t Update() override;
    Ptr<DlgNodeInstance> GetLeafInstance() override;
    Ptr<DlgInstance> GetNestedInstance() override { return DlgNodeInstanceOrganizer::GetNestedInstance(); }
    void StopWithChildren() override;

    DlgNodeJump* GetJumpNode() const;
    // The node's target resource when it loads, else the run's own.
    Handle<Dlg> GetTargetDlg() const;
    // The node the jump leads to; the null id when it cannot be resolved.
    DlgObjID GetTargetID() const;
    // Whether the resource holds the target and, when visibility is obeyed, the target is visible now.
    static bool CanEnterTarget(const Handle<Dlg>& dlg, const DlgObjID& target,
                               const Ptr<DlgNodeInstance>& parent, bool obeyVisibility);
    DlgObjID GetNextChildID(DlgObjID& outStart, int32_t mode, DlgObjID& outElement, bool notifyVisitors,
                            bool runBeginCallbacks, Handle<Dlg>* outDlg) override;

private:
    int32_t UpdateSubroutine(DlgNodeJump& node);
    int32_t UpdateJumpOrReturn(DlgNodeJump& node);
};

// Installs the instance makers of the ten kinds (null removes them).
void InstallDlgSimpleNodeRuntimes(bool install);
