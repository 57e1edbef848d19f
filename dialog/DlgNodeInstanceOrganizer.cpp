// DlgNodeInstanceOrganizer: starting a container's nested chain and stepping it once per container update.
#include "dialog/DlgNodeInstanceOrganizer.h"

#include "dialog/DlgInstance.h"
#include "dialog/DlgNode.h"
#include "dialog/DlgNodeInstance.h"

int32_t DlgNodeInstanceOrganizer::Advance(DlgNodeInstance& container) {
    bool started = false;
    if (container.GetState() == eDlgNodeState_Created) {
        const int32_t mode = container.GetMode();
        const bool counts = mode == eDlgMode_Run || mode == eDlgMode_Text;
        if (DlgNode* const node = container.GetNode(); node && counts)
            container.IncrementExecutionCount(node->mDlgObjID);
        Handle<Dlg> chainDlg = container.GetDlg();
        DlgObjID start;
        DlgObjID element;
        const DlgObjID next = GetNextChildID(start, mode, element, true, counts, &chainDlg);
        // A case's begin callback may have stopped the run this container belongs to.
        if (container.GetState() == eDlgNodeState_Retired)
            return eDlgNodeState_Retired;
        if (next.IsNull()) {
            container.SetState(eDlgNodeState_Finished);
        } else {
            // The chain may lie in another resource (a jump's target): the nested run is made on it.
            const Handle<Dlg> own = container.GetDlg();
            container.SetDlg(chainDlg);
            const int32_t id = mExecutor.RunDlg(Ptr<DlgContext>(&container), next, true);
            container.SetDlg(own);
            started = true;
            const Ptr<DlgInstance> nested = id == -1 ? nullptr : mExecutor.FindInstance(id);
            if (!nested || nested->GetState() == eDlgInstance_Finished)
                container.SetState(eDlgNodeState_Finished);
            // A chain that stopped after its node has queued the end-node command for the run: the
            // container waits for it (starting the next chain instead would repeat for ever).
            else if (nested->GetState() == eDlgInstance_Waiting ||
                     nested->GetState() == eDlgInstance_StoppedAfterNode)
                container.SetState(eDlgNodeState_Waiting);
        }
    }
    if (container.GetState() == eDlgNodeState_Waiting && !started) {
        if (mExecutor.GetNumRunning() > 0)
            mExecutor.Update();
        // Also when the chain was stopped from outside: a container with nothing to run is done.
        if (mExecutor.GetNumRunning() == 0)
            container.SetState(eDlgNodeState_Finished);
    }
    return container.GetState();
}

Ptr<DlgInstance> DlgNodeInstanceOrganizer::GetNestedInstance() const {
    const auto& running = mExecutor.GetRunning();
    return running.size() == 1 ? *running.begin() : nullptr;
}

Ptr<DlgNodeInstance> DlgNodeInstanceOrganizer::GetNestedLeafInstance() const {
    const Ptr<DlgInstance> nested = GetNestedInstance();
    if (!nested)
        return nullptr;
    const Ptr<DlgNodeInstance> current = nested->GetCurrentNodeInstance();
    return current ? current->GetLeafInstance() : nullptr;
}
