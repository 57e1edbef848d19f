// The run-time instance of a parallel node: the chains of all its elements visible when it begins start
// together, each as a nested dialog instance on an executor of its own, are stepped together every
// frame, and the node finishes once none of them runs. It keeps nothing between visits.
#pragma once
#include <cstdint>

#include "dialog/DlgContainerNodes.h"
#include "dialog/DlgElemInstanceData.h"
#include "dialog/DlgExecutor.h"
#include "dialog/DlgInstance.h"
#include "dialog/DlgNodeInstance.h"

class DlgNodeInstanceParallel final : public DlgNodeInstance {
public:
    class ElemInstance final : public DlgChildInstance {
    public:
        using DlgChildInstance::DlgChildInstance;
        // The element in the parallel node; null when gone or of another kind.
        DlgNodeParallel::PElement* GetElement() const;
        const DlgObjID& GetElemID() const { return GetChildID(); }
    };
    using ElemInstanceData = DlgParallelElemInstanceData;

    using DlgNodeInstance::DlgNodeInstance;
    ~DlgNodeInstanceParallel() override;

    void AcceptVisitor(const Ptr<DlgContextVisitor>& visitor) override;
    // The visible elements, each with an executor of its own.
    void Initialise() override;
    // First update: every element's chain starts (state 2, also when they all ended at once); later
    // updates step every executor and finish (3) once none holds a dialog instance.
    int32_t Update() override;
    Ptr<DlgChildInstance> CreateChildInstance(const DlgObjID& elemID) override;
    void StopWithChildren() override;
    // The first element's nested instance, when it runs exactly one.
    Ptr<DlgInstance> GetNestedInstance() override;
    // Visible when any element's chain (each within one shared budget), else the chain after the node,
    // holds a node of the kinds the node's downstream conditions name.
    bool IsDownstreamVisible() override;

    DlgNodeParallel* GetParallelNode() const;
    const DCArray<Ptr<ElemInstance>>& GetElemInstances() const { return mElemInstances; }
    int GetNumExecutors() const { return mExecutors.GetSize(); }

private:
    void ReleaseExecutors();

    DCArray<Ptr<ElemInstance>> mElemInstances;
    DCArray<DlgExecutor*> mExecutors; // owned; index i runs element i
};

// Installs the makers of the parallel node and its element (false removes them).
void InstallDlgParallelRuntime(bool install);
