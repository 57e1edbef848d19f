// The watchers of a Dlg run or evaluation: the visitor base that every instance hands itself to when it
// begins, and the factory base through which contexts make visitors.
#pragma once
#include "foundation/Ptr.h"

class DlgChildInstance;
class DlgInstance;
class DlgNodeInstanceCancelChoices;
class DlgNodeInstanceChoices;
class DlgNodeInstanceChore;
class DlgNodeInstanceConditional;
class DlgNodeInstanceExchange;
class DlgNodeInstance;
class DlgNodeInstanceExit;
class DlgNodeInstanceIdle;
class DlgNodeInstanceJump;
class DlgNodeInstanceLogic;
class DlgNodeInstanceMarker;
class DlgNodeInstanceNotes;
class DlgNodeInstanceParallel;
class DlgNodeInstanceScript;
class DlgNodeInstanceSequence;
class DlgNodeInstanceStart;
class DlgNodeInstanceText;
class DlgNodeInstanceWait;

// Shared through Ptr; deleted when the last holder lets go. Each node kind hands itself to its own
// operation, which passes it on to VisitNodeInstance unless a visitor overrides it: a visitor that
// overrides only VisitNodeInstance sees every node kind.
class DlgContextVisitor : public PtrCountedOwning {
public:
    virtual void VisitInstance(const Ptr<DlgInstance>&) {}
    virtual void VisitCancelChoices(const Ptr<DlgNodeInstanceCancelChoices>& instance);
    virtual void VisitChoices(const Ptr<DlgNodeInstanceChoices>& instance);
    virtual void VisitChore(const Ptr<DlgNodeInstanceChore>& instance);
    virtual void VisitConditional(const Ptr<DlgNodeInstanceConditional>& instance);
    virtual void VisitExchange(const Ptr<DlgNodeInstanceExchange>& instance);
    virtual void VisitExit(const Ptr<DlgNodeInstanceExit>& instance);
    virtual void VisitIdle(const Ptr<DlgNodeInstanceIdle>& instance);
    virtual void VisitJump(const Ptr<DlgNodeInstanceJump>& instance);
    virtual void VisitLogic(const Ptr<DlgNodeInstanceLogic>& instance);
    virtual void VisitNotes(const Ptr<DlgNodeInstanceNotes>& instance);
    virtual void VisitScript(const Ptr<DlgNodeInstanceScript>& instance);
    virtual void VisitSequence(const Ptr<DlgNodeInstanceSequence>& instance);
    virtual void VisitParallel(const Ptr<DlgNodeInstanceParallel>& instance);
    virtual void VisitStart(const Ptr<DlgNodeInstanceStart>& instance);
    virtual void VisitWait(const Ptr<DlgNodeInstanceWait>& instance);
    virtual void VisitText(const Ptr<DlgNodeInstanceText>& instance);
    virtual void VisitMarker(const Ptr<DlgNodeInstanceMarker>& instance);
    virtual void VisitChildInstance(const Ptr<DlgChildInstance>&) {}
    virtual void VisitNodeInstance(const Ptr<DlgNodeInstance>&) {}
};

class DlgContextVisitorFactory {
public:
    virtual ~DlgContextVisitorFactory() = default;
    // A new visitor of the factory's kind.
    virtual Ptr<DlgContextVisitor> Create() = 0;
};
