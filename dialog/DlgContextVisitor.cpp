// The visitor base's per-kind operations: each passes the instance on as a plain node instance.
#include "dialog/DlgContextVisitor.h"

#include "dialog/DlgChoicesInstance.h"
#include "dialog/DlgChoreInstances.h"
#include "dialog/DlgConditionalInstance.h"
#include "dialog/DlgParallelInstance.h"
#include "dialog/DlgSequenceInstance.h"
#include "dialog/DlgSimpleNodeInstances.h"

// Turns each per-kind visit into a general one: unless a visitor overrides the operation for a
// kind, the body here calls its VisitNodeInstance with the same instance. Both calls are virtual,
// so a visitor can override one kind, the general operation, or both, and a kind it does override
// reaches VisitNodeInstance only if that override calls it. The bodies keep no state and need no
// order of calls. Whole-Dlg and child instances do not pass through here; their operations are
// empty defaults in the header.
void DlgContextVisitor::VisitCancelChoices(const Ptr<DlgNodeInstanceCancelChoices>& instance) {
    VisitNodeInstance(instance);
}
// Passing the instance on converts a Ptr of the kind to a Ptr of DlgNodeInstance, which needs the
// complete class to know its base; a new kind therefore needs its header included above.
void DlgContextVisitor::VisitChoices(const Ptr<DlgNodeInstanceChoices>& instance) {
    VisitNodeInstance(instance);
}
void DlgContextVisitor::VisitChore(const Ptr<DlgNodeInstanceChore>& instance) {
    VisitNodeInstance(instance);
}
void DlgContextVisitor::VisitExchange(const Ptr<DlgNodeInstanceExchange>& instance) {
    VisitNodeInstance(instance);
}
void DlgContextVisitor::VisitConditional(const Ptr<DlgNodeInstanceConditional>& instance) {
    VisitNodeInstance(instance);
}
void DlgContextVisitor::VisitExit(const Ptr<DlgNodeInstanceExit>& instance) {
    VisitNodeInstance(instance);
}
void DlgContextVisitor::VisitIdle(const Ptr<DlgNodeInstanceIdle>& instance) {
    VisitNodeInstance(instance);
}
void DlgContextVisitor::VisitJump(const Ptr<DlgNodeInstanceJump>& instance) {
    VisitNodeInstance(instance);
}
void DlgContextVisitor::VisitLogic(const Ptr<DlgNodeInstanceLogic>& instance) {
    VisitNodeInstance(instance);
}
void DlgContextVisitor::VisitNotes(const Ptr<DlgNodeInstanceNotes>& instance) {
    VisitNodeInstance(instance);
}
void DlgContextVisitor::VisitScript(const Ptr<DlgNodeInstanceScript>& instance) {
    VisitNodeInstance(instance);
}
void DlgContextVisitor::VisitSequence(const Ptr<DlgNodeInstanceSequence>& instance) {
    VisitNodeInstance(instance);
}
void DlgContextVisitor::VisitParallel(const Ptr<DlgNodeInstanceParallel>& instance) {
    VisitNodeInstance(instance);
}
void DlgContextVisitor::VisitStart(const Ptr<DlgNodeInstanceStart>& instance) {
    VisitNodeInstance(instance);
}
void DlgContextVisitor::VisitWait(const Ptr<DlgNodeInstanceWait>& instance) {
    VisitNodeInstance(instance);
}
void DlgContextVisitor::VisitText(const Ptr<DlgNodeInstanceText>& instance) {
    VisitNodeInstance(instance);
}
void DlgContextVisitor::VisitMarker(const Ptr<DlgNodeInstanceMarker>& instance) {
    VisitNodeInstance(instance);
}
