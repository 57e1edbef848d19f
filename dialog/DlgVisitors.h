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

class Dlg;
class DlgNode;
class DlgNodeInstance;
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

// The node an instance plays (null when gone); and the end of a walk at that instance: its retire
// request set, a stop command (type 4, priority 2000) in its run's command list.
DlgNode* DlgVisitedNode(const Ptr<DlgNodeInstance>& instance);
void DlgEndWalkAt(const Ptr<DlgNodeInstance>& instance);
Handle<Dlg> DlgVisitedDlg(const Ptr<DlgNodeInstance>& instance);

// Finds the first node of kind T a walk reaches, with its resource, and ends the walk there.
template <class T> class DlgVisitorNodeFinder final : public DlgContextVisitor {
public:
    void VisitNodeInstance(const Ptr<DlgNodeInstance>& instance) override {
        T* const node = dynamic_cast<T*>(DlgVisitedNode(instance));
        if (!node)
            return;
        mpFound = node;
        mhDlg = DlgVisitedDlg(instance);
        DlgEndWalkAt(instance);
    }

    T* mpFound = nullptr; // read right after the walk: the resource keeps it
    Handle<Dlg> mhDlg;
};

template <class T> class DlgVisitorNodeFinderFactory final : public DlgContextVisitorFactory {
public:
    Ptr<DlgContextVisitor> Create() override { return Ptr<DlgContextVisitor>(new DlgVisitorNodeFinder<T>); }
};

// One process-wide factory per kind.
template <class T> DlgVisitorNodeFinderFactory<T>& GetDlgVisitorNodeFinderFactory() {
    static DlgVisitorNodeFinderFactory<T> sFactory;
    return sFactory;
}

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
