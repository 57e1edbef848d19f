// The visitors a Dlg evaluation attaches to learn what it passes: the node finder by criteria (which nodes
// pass a filter, optionally ending the walk at the first) and the object-property collector (which
// properties of a kind lie on the way), each made through its process-wide factory.
#pragma once
#include <cstdint>

#include "dialog/DlgContextVisitor.h"
#include "dialog/DlgNodeCriteria.h"
#include "dialog/DlgObjID.h"
#include "foundation/DCArray.h"
#include "object/Handle.h"
#include "object/PropertySet.h"

class DlgNode;
class DlgObjectPropsOwner;

class DlgVisitorNodeFinderCrit final : public DlgContextVisitor {
public:
    // Every node that passes is recorded with the resource of the instance; with stop-at-first the
    // instance is asked to retire and the walk gets a stop command.
    void VisitNodeInstance(const Ptr<DlgNodeInstance>& instance) override;

    DlgNodeCriteria mCriteria;
    DCArray<DlgObjIDAndDlg> mResults;
    bool mbStopAtFirst = true;
};

class DlgVisitorPropCollector final : public DlgContextVisitor {
public:
    DlgVisitorPropCollector();
    void VisitNodeInstance(const Ptr<DlgNodeInstance>& instance) override;
    void VisitChildInstance(const Ptr<DlgChildInstance>& instance) override;

    PropertySet mCollectedProps;
    // Keys given here restrict what is collected to those keys; without own keys everything is.
    PropertySet mTemplateProps;
    Handle<PropertySet> mhTemplateProps;
    // The kind of object property set collected (DlgObjectProps::Kind); its creator sets it.
    int32_t mPropsKind = 0;

private:
    void Collect(DlgObjectPropsOwner& owner);
};

class DlgVisitorNodeFinderCritFactory final : public DlgContextVisitorFactory {
public:
    Ptr<DlgContextVisitor> Create() override;
};

class DlgVisitorPropCollectorFactory final : public DlgContextVisitorFactory {
public:
    Ptr<DlgContextVisitor> Create() override;
};

// The process-wide factories.
DlgVisitorNodeFinderCritFactory& GetDlgVisitorNodeFinderCritFactory();
DlgVisitorPropCollectorFactory& GetDlgVisitorPropCollectorFactory();
