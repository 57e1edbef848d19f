// The seventeen node kinds and six child kinds handed to the registry, and their descriptions built.
#include "dialog/DlgNodeKinds.h"

#include "chore/Chore.h"
#include "dialog/DlgContainerNodes.h"
#include "dialog/DlgLinearNodes.h"
#include "dialog/DlgLine.h"
#include "dialog/DlgNodeChoices.h"
#include "dialog/DlgNodeExchange.h"
#include "object/MetaContainers.h"
#include "object/MetaHandle.h"

namespace {

// One factory and one prototype per kind, made on first use and kept for the process.
template <class Kind> void InstallNodeKind() {
    // Each instantiation has its own pair of statics, so calling again for the same kind hands
    // over the same addresses and builds nothing new. The prototype is only default-constructed;
    // OnCreated runs on the nodes the factory makes, not on it.
    static DlgNodeFactoryOf<Kind> sFactory;
    static Kind sPrototype;
    // The id is asked of the prototype itself, so it comes from the kind's own type and cannot
    // drift from a second list.
    SetDlgNodeKind(sPrototype.GetTypeID(), &sFactory, &sPrototype);
}

// Child kinds pass no factory, only the prototype.
template <class Kind> void InstallChildKind() {
    static Kind sPrototype;
    SetDlgChildKind(sPrototype.GetTypeID(), &sPrototype);
}

// The comma fold requests the descriptions from left to right and drops the returned pointers; the
// calls matter only for the building they cause.
template <class... Kinds> void Describe() {
    (GetMetaClassDescription<Kinds>(), ...);
}

} // namespace

void RegisterDlgNodeKindDescriptions() {
    Describe<DlgLine, DlgLineCollection, Map<int32_t, DlgLine>, DlgNodeExchange::Entry,
             DCArray<DlgNodeExchange::Entry>, Handle<Chore>>();
    Describe<DlgNodeCancelChoices, DlgNodeChore, DlgNodeExchange, DlgNodeExit, DlgNodeIdle, DlgNodeJump,
             DlgNodeLogic, DlgNodeNotes, DlgNodeScript, DlgNodeStart, DlgNodeText, DlgNodeWait,
             DlgNodeMarker>();
    // Each container lists its child kind, the set holding it, then the node. The two
    // DlgChildSetElement classes are distinct nested types, so both are named.
    Describe<DlgConditionalCase, DlgChildSetConditionalCase, DlgNodeConditional, DlgNodeSequence::Element,
             DlgNodeSequence::DlgChildSetElement, DlgNodeSequence, DlgNodeParallel::PElement,
             DlgNodeParallel::DlgChildSetElement, DlgNodeParallel>();
    Describe<DlgChoice, DlgChoicesChildPre, DlgChoicesChildPost, DlgChildSetChoice,
             DlgChildSetChoicesChildPre, DlgChildSetChoicesChildPost, DlgNodeChoices>();
}

// Must run before RegisterDlgClasses, which copies what is handed over here. A new kind needs a
// line here and its description in the function above.
void InstallDlgNodeKinds() {
    InstallNodeKind<DlgNodeCancelChoices>();
    InstallNodeKind<DlgNodeChoices>();
    InstallNodeKind<DlgNodeConditional>();
    InstallNodeKind<DlgNodeChore>();
    InstallNodeKind<DlgNodeExchange>();
    InstallNodeKind<DlgNodeExit>();
    InstallNodeKind<DlgNodeIdle>();
    InstallNodeKind<DlgNodeJump>();
    InstallNodeKind<DlgNodeLogic>();
    InstallNodeKind<DlgNodeNotes>();
    InstallNodeKind<DlgNodeMarker>();
    InstallNodeKind<DlgNodeScript>();
    InstallNodeKind<DlgNodeSequence>();
    InstallNodeKind<DlgNodeParallel>();
    InstallNodeKind<DlgNodeStart>();
    InstallNodeKind<DlgNodeText>();
    InstallNodeKind<DlgNodeWait>();
    InstallChildKind<DlgChoice>();
    InstallChildKind<DlgChoicesChildPre>();
    InstallChildKind<DlgChoicesChildPost>();
    InstallChildKind<DlgConditionalCase>();
    InstallChildKind<DlgNodeSequence::Element>();
    InstallChildKind<DlgNodeParallel::PElement>();
}
