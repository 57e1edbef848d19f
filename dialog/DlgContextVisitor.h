// The watchers of a Dlg run or evaluation: the visitor base that every instance hands itself to when it
// begins, and the factory base through which contexts make visitors.
#pragma once
#include "foundation/Ptr.h"

class DlgChildInstance;
class DlgInstance;
class DlgNodeInstance;

// Shared through Ptr; deleted when the last holder lets go. A concrete visitor overrides the operations
// of the instances it wants to see; the node-instance operation sees every node kind.
class DlgContextVisitor : public PtrCountedOwning {
public:
    virtual void VisitInstance(const Ptr<DlgInstance>&) {}
    virtual void VisitChildInstance(const Ptr<DlgChildInstance>&) {}
    virtual void VisitNodeInstance(const Ptr<DlgNodeInstance>&) {}
};

class DlgContextVisitorFactory {
public:
    virtual ~DlgContextVisitorFactory() = default;
    // A new visitor of the factory's kind.
    virtual Ptr<DlgContextVisitor> Create() = 0;
};
