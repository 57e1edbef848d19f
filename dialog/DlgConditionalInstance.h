// The run-time instance of a conditional node: it enters the first case (in child order) whose
// visibility allows it and runs that case's chain as a nested dialog instance; with no such case it
// finishes without running anything.
#pragma once
#include <cstdint>

#include "dialog/DlgNodeInstance.h"
#include "dialog/DlgNodeInstanceOrganizer.h"
#include "dialog/DlgObjID.h"
#include "foundation/Map.h"

class DlgNodeConditional;

// A case of a conditional node in a run: the child-instance behaviour and nothing of its own.
class DlgConditionalCaseInstance final : public DlgChildInstance {
public:
    using DlgChildInstance::DlgChildInstance;
};

class DlgNodeInstanceConditional final : public DlgNodeInstance, public DlgNodeInstanceOrganizer {
public:
    DlgNodeInstanceConditional(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, DlgNode* node);
    ~DlgNodeInstanceConditional() override;

    void AcceptVisitor(const Ptr<DlgContextVisitor>& visitor) override;
    void Initialise() override;
    int32_t Update() override;
    Ptr<DlgNodeInstance> GetLeafInstance() override;
    Ptr<DlgChildInstance> CreateChildInstance(const DlgObjID& caseID) override;
    void StopWithChildren() override;
    Ptr<DlgInstance> GetNestedInstance() override { return DlgNodeInstanceOrganizer::GetNestedInstance(); }
    bool GetNextChildForEvaluation(DlgObjID& caseID) override;
    DlgObjID GetNextChildID(DlgObjID& outStart, int32_t mode, DlgObjID& outElement, bool notifyVisitors,
                            bool runBeginCallbacks, Handle<Dlg>* outDlg) override;

    DlgNodeConditional* GetConditionalNode() const;
    // One instance per case of the node, under the case's id.
    void BuildCaseInstances();
    // The first case allowed now: its chain's first node (the null id when none), the case to outCase.
    DlgObjID SelectCase(DlgObjID& outStart, int32_t mode, DlgObjID& outCase, bool notifyVisitors,
                        bool runBeginCallbacks, Handle<Dlg>* outDlg);
    // Whether the case may be entered; true when the node, the case or its instance cannot be found.
    bool IsCaseVisible(const DlgObjID& caseID);
    DlgConditionalCaseInstance* FindCaseInstance(const DlgObjID& caseID) const;

private:
    Map<DlgObjID, Ptr<DlgConditionalCaseInstance>, DlgObjIDLess> mCases;
};

// Installs the makers of the conditional node and its case (false removes them).
void InstallDlgConditionalRuntime(bool install);
