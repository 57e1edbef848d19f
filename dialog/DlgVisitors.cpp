// The node finder by criteria and the object-property collector, and their factories.
#include "dialog/DlgVisitors.h"

#include "dialog/DlgCommandList.h"
#include "dialog/DlgNode.h"
#include "dialog/DlgNodeInstance.h"
#include "object/MetaClassGetter.h"

// Records what a Dlg walk passes. The criteria finder keeps the id and resource of each node that
// passes its filter and may end the walk there, while the collector merges property sets of nodes
// and children into one set. The free functions accept a null instance and also serve the finder
// template in the header. The factories are shared statics, but each Create returns a new visitor,
// so results never mix between visitors.
DlgNode* DlgVisitedNode(const Ptr<DlgNodeInstance>& instance) {
    return instance ? instance->GetNode() : nullptr;
}

Handle<Dlg> DlgVisitedDlg(const Ptr<DlgNodeInstance>& instance) {
    return instance ? instance->GetDlg() : Handle<Dlg>();
}

void DlgEndWalkAt(const Ptr<DlgNodeInstance>& instance) {
    if (!instance)
        return;
    // The retire request is set even when the instance has no command list; only the stop command
    // depends on one.
    instance->mbRetireRequest = true;
    if (DlgCommandList* const commands = instance->GetCommandList())
        commands->Insert(eDlgCmd_StopAdvance, kDlgCmdPriority_Finder);
}

void DlgVisitorNodeFinderCrit::VisitNodeInstance(const Ptr<DlgNodeInstance>& instance) {
    DlgNode* const node = DlgVisitedNode(instance);
    if (!node || !mCriteria.Test(node))
        return;
    mResults.PushBack(DlgObjIDAndDlg(node->mDlgObjID, instance->GetDlg()));
    if (mbStopAtFirst)
        DlgEndWalkAt(instance);
}

// ImportKeys takes its filter as a handle, so one is made over the member itself.
DlgVisitorPropCollector::DlgVisitorPropCollector()
    : mhTemplateProps(Handle<PropertySet>::CreateForObject(String(), GetMetaClassDescription<PropertySet>(),
                                                           &mTemplateProps)) {}

void DlgVisitorPropCollector::VisitNodeInstance(const Ptr<DlgNodeInstance>& instance) {
    if (DlgNode* const node = instance ? instance->GetNode() : nullptr)
        Collect(*node);
}

void DlgVisitorPropCollector::VisitChildInstance(const Ptr<DlgChildInstance>& instance) {
    if (DlgChild* const child = instance ? instance->GetChild() : nullptr)
        Collect(*child);
}

void DlgVisitorPropCollector::Collect(DlgObjectPropsOwner& owner) {
    const uint32_t kind = static_cast<uint32_t>(mPropsKind);
    // Tested first, so an object without a set of this kind is left before GetOrCreateProps is
    // reached.
    if (!owner.mDlgObjectProps.HasProps(kind))
        return;
    PropertySet* const props = owner.mDlgObjectProps.GetOrCreateProps(kind);
    if (!props)
        return;
    // With template keys only those keys are taken; without, every own key is.
    const Handle<PropertySet> none;
    // Counted anew for each object, so template keys may be filled in after construction, before
    // the walk starts.
    const bool filtered = mTemplateProps.GetNumKeys(false) != 0;
    mCollectedProps.ImportKeys(*props, false, true, filtered ? mhTemplateProps : none);
}

Ptr<DlgContextVisitor> DlgVisitorNodeFinderCritFactory::Create() {
    return Ptr<DlgContextVisitor>(new DlgVisitorNodeFinderCrit);
}

Ptr<DlgContextVisitor> DlgVisitorPropCollectorFactory::Create() {
    return Ptr<DlgContextVisitor>(new DlgVisitorPropCollector);
}

DlgVisitorNodeFinderCritFactory& GetDlgVisitorNodeFinderCritFactory() {
    static DlgVisitorNodeFinderCritFactory sFactory;
    return sFactory;
}

DlgVisitorPropCollectorFactory& GetDlgVisitorPropCollectorFactory() {
    static DlgVisitorPropCollectorFactory sFactory;
    return sFactory;
}
