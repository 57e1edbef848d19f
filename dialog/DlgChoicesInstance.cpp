// The choices node's run (which choices are visible, which lead somewhere, what they show, and their
// publication), the offered choice instance, the cancel-choices node's run and the makers of the kinds.
#include "dialog/DlgChoicesInstance.h"

#include "dialog/Dlg.h"
#include "dialog/DlgChoiceLists.h"
#include "dialog/DlgChoicePresentation.h"
#include "dialog/DlgClassInfo.h"
#include "dialog/DlgContextVisitor.h"
#include "dialog/DlgLine.h"
#include "dialog/DlgLinearNodes.h"
#include "dialog/DlgManager.h"
#include "dialog/DlgNodeChoices.h"
#include "dialog/DlgNodeCriteria.h"
#include "dialog/DlgNodeExchange.h"
#include "dialog/DlgVisitors.h"
#include "object/MetaClassTable.h"
#include "object/MetaContainers.h"

namespace {

constexpr int32_t kTypeChoices = 1;
constexpr int32_t kTypeJumpNode = 7;
constexpr int32_t kTypeCancelChoices = 15;
constexpr int32_t kTypeChoice = 100;
constexpr int32_t kTypePreChoice = 101;
constexpr int32_t kTypePostChoice = 102;
// The class flag of the kinds that act (choices, chore, exchange, exit, idle, logic, script, wait,
// cancel choices, marker): a choice whose chain reaches none of them leads nowhere.
constexpr uint32_t kActionClassFlag = 0x01;
// The kind of object property set the presentation walk collects: the user properties.
constexpr int32_t kUserPropsKind = 1;

// The child sets a child id is looked up in, in this order.
constexpr const char* kChildSetKeys[] = {"choices", "pre-choices", "post-choices"};

// Does the choice lead somewhere: the first action node its chain reaches.
DlgNodeCriteria ReachabilityCriteria() {
    DlgNodeCriteria criteria = DlgRequiredAnyCriteria(DlgNodeCriteria::EnumDefaultResultT::eDefaultToNotPass);
    criteria.mClassFlags.mFlags = kActionClassFlag;
    return criteria;
}

// The presentation walk ends at the first jump node that is not transparent to choices.
DlgNodeCriteria PresentationCriteria() {
    DlgNodeCriteria criteria =
        DlgRequiredAnyCriteria(DlgNodeCriteria::EnumDefaultResultT::eDefaultToNotPassUnlessTransparent);
    criteria.AddClassID(kTypeJumpNode);
    return criteria;
}

// A copy of the context for a look-ahead: same run, sets, resource and visitors, in mode 2.
Ptr<DlgContext> EvaluationCopy(DlgContext& context) {
    const Ptr<DlgContext> copy(new DlgContext(context));
    copy->SetMode(eDlgMode_Evaluate);
    return copy;
}

DlgChoice* FindChoice(DlgNode* choicesNode, const DlgObjID& choiceID) {
    DlgNodeChoices* const node = dynamic_cast<DlgNodeChoices*>(choicesNode);
    return node ? dynamic_cast<DlgChoice*>(node->mChoices.FindChild(choiceID)) : nullptr;
}

void MakeChoices(DlgNode& node, Ptr<DlgNodeInstance>& out, const Ptr<DlgContext>& parent,
                 const Handle<Dlg>& dlg) {
    DlgMakeNodeInstance<DlgNodeInstanceChoices>(out, parent, dlg, &node);
}

void MakeCancelChoices(DlgNode& node, Ptr<DlgNodeInstance>& out, const Ptr<DlgContext>& parent,
                       const Handle<Dlg>& dlg) {
    DlgMakeNodeInstance<DlgNodeInstanceCancelChoices>(out, parent, dlg, &node);
}

void MakeChoice(DlgChild&, Ptr<DlgChildInstance>& out, const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg,
                DlgNode* ownerNode, const DlgObjID& childID) {
    DlgMakeChildInstance<DlgChoiceInstance>(out, parent, dlg, ownerNode, childID);
}

// Pre- and post-choice children: the plain child instance.
void MakePlainChild(DlgChild&, Ptr<DlgChildInstance>& out, const Ptr<DlgContext>& parent,
                    const Handle<Dlg>& dlg, DlgNode* ownerNode, const DlgObjID& childID) {
    DlgMakeChildInstance<DlgChildInstance>(out, parent, dlg, ownerNode, childID);
}

} // namespace

// ---- choices node ----

DlgNodeInstanceChoices::~DlgNodeInstanceChoices() = default;

void DlgNodeInstanceChoices::AcceptVisitor(const Ptr<DlgContextVisitor>& visitor) {
    visitor->VisitChoices(Ptr<DlgNodeInstanceChoices>(this));
}

DlgNodeChoices* DlgNodeInstanceChoices::GetChoicesNode() const {
    return dynamic_cast<DlgNodeChoices*>(GetNode());
}

int32_t DlgNodeInstanceChoices::Update() {
    if (int32_t answer = 0; !DlgOpenGuardedPlay(*this, answer))
        return answer;
    if (GetState() != eDlgNodeState_Created)
        return GetState();
    DlgCountFirstExecution(*this);
    if (DlgNode* const node = GetNode()) {
        // Running again withdraws what the node offered before; other nodes' offers stay.
        ClearNodeChoiceLists(*this, node->mDlgObjID, Symbol(kDlgActiveChoicesKey));
        ClearNodeChoiceLists(*this, node->mDlgObjID, Symbol(kDlgPendingChoicesKey));
    }
    DCArray<DlgObjID> visible;
    CollectVisibleChoices(visible);
    OfferChoices(visible);
    // The offer outlives the node: the dialog instance goes on at once.
    SetState(eDlgNodeState_Finished);
    return GetState();
}

Ptr<DlgChildInstance> DlgNodeInstanceChoices::CreateChildInstance(const DlgObjID& childID) {
    DlgNodeChoices* const node = GetChoicesNode();
    if (!node)
        return nullptr;
    for (const char* const key : kChildSetKeys) {
        const DlgChildSet* const set = node->GetChildSet(Symbol(key));
        DlgChild* const child = set ? set->FindChild(childID) : nullptr;
        if (!child)
            continue;
        Ptr<DlgChildInstance> out;
        child->CreateInstance(out, Ptr<DlgContext>(this), GetDlg(), node, childID);
        return out;
    }
    return nullptr;
}

void DlgNodeInstanceChoices::CollectVisibleChoices(DCArray<DlgObjID>& out) {
    out.Clear();
    DlgNodeChoices* const node = GetChoicesNode();
    if (!node)
        return;
    for (int i = 0; i < node->mChoices.GetNumChildren(); ++i) {
        DlgChoice* const choice = dynamic_cast<DlgChoice*>(node->mChoices.GetChild(i));
        if (!choice)
            continue;
        const Ptr<DlgChildInstance> probe = CreateChildInstance(choice->mDlgObjID);
        if (probe && probe->IsVisible(choice, probe.get()))
            out.PushBack(choice->mDlgObjID);
    }
}

void DlgNodeInstanceChoices::OfferChoices(const DCArray<DlgObjID>& ids) {
    DlgNodeChoices* const node = GetChoicesNode();
    if (!node)
        return;
    int waitingForInput = 0;
    for (const DlgObjID& id : ids) {
        DlgChoice* const choice = dynamic_cast<DlgChoice*>(node->mChoices.FindChild(id));
        if (!choice)
            continue;

        DlgEvaluationResult reached;
        mExecutor.EvaluateToNode(reached, EvaluationCopy(*this), Handle<Dlg>(), ReachabilityCriteria(),
                                 choice->mLink.GetTarget(), DlgObjID::Null(), false);

        const Ptr<DlgContext> presentation = EvaluationCopy(*this);
        const Ptr<DlgContextVisitor> visitor = presentation->AddVisitor(GetDlgVisitorPropCollectorFactory());
        DlgVisitorPropCollector* const collector = static_cast<DlgVisitorPropCollector*>(visitor.get());
        collector->mPropsKind = kUserPropsKind;
        if (PropertySet* const keys = GetChoicePresentationProps().GetObject())
            collector->mTemplateProps.ImportKeys(*keys, true, false, Handle<PropertySet>());
        DlgEvaluationResult presented;
        mExecutor.EvaluateToNode(presented, presentation, Handle<Dlg>(), PresentationCriteria(), id,
                                 node->mDlgObjID, false);

        if (!reached.mpNode.get())
            continue;
        const Ptr<DlgChildInstance> made = CreateChildInstance(id);
        DlgChoiceInstance* const offered = dynamic_cast<DlgChoiceInstance*>(made.get());
        if (!offered)
            continue;
        offered->SetDisplayProps(&collector->mCollectedProps);
        AddChoiceToList(*offered, Symbol(kDlgActiveChoicesKey));
        int32_t input = -1;
        if (offered->GetInputID(input))
            ++waitingForInput;
    }
    if (waitingForInput > 0) {
        const int32_t runID = GetID();
        GetDlgChoicesAvailableCallbacks().Call(&runID);
    }
}

// ---- offered choice ----

DlgChoiceInstance::DlgChoiceInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg,
                                     DlgNode* choicesNode, const DlgObjID& choiceID)
    : DlgChildInstance(parent, dlg, choicesNode, choiceID),
      DlgConditionSetInstance(FindChoice(choicesNode, choiceID)),
      mChoicesNodeID(choicesNode ? choicesNode->mDlgObjID : DlgObjID::Null()), mChoiceID(choiceID),
      mpOwner(dynamic_cast<DlgNodeInstanceChoices*>(parent.get())) {}

DlgChoiceInstance::~DlgChoiceInstance() = default;

DlgNodeChoices* DlgChoiceInstance::GetChoicesNode() const {
    const Dlg* const dlg = mpOwner ? mpOwner->GetDlgObject() : nullptr;
    return dlg ? dynamic_cast<DlgNodeChoices*>(dlg->FindNode(mChoicesNodeID)) : nullptr;
}

DlgChoice* DlgChoiceInstance::GetChoice() const {
    return FindChoice(GetChoicesNode(), mChoiceID);
}

String DlgChoiceInstance::GetDisplayText() const {
    const DlgChoice* const choice = GetChoice();
    if (!choice)
        return String();
    const Handle<Dlg> dlg = mpOwner->GetDlg();
    if (!dlg.GetObject())
        return String();
    DlgManager* const manager = DlgManager::GetInstance();
    const Ptr<DlgContext> context(new DlgContext(dlg, eDlgMode_Run, manager));
    // Without the manager (shutdown, tests of the bare runtime) a throw-away executor does the walk.
    DlgExecutor local;
    DlgExecutor& executor = manager ? static_cast<DlgExecutor&>(*manager) : local;
    // The walk starts at the chain the choice leads to, not at the choice inside its node: its visibility
    // was decided when it was offered, and one that has turned false since must not blank its text.
    Handle<Dlg> found;
    DlgNodeExchange* const exchange =
        executor.FindExchangeNode(found, context, dlg, choice->mLink.GetTarget(), DlgObjID(), false);
    if (!exchange)
        return String();
    DCArray<int32_t> lines;
    if (exchange->GetEntryIDsOfType(DlgNodeExchange::Entry::eLine, lines) == 0)
        return String();
    const DlgLine* const line = exchange->GetLine(lines[0]);
    return line ? line->mLangResProxy.GetCurrentText() : String();
}

void DlgChoiceInstance::SetDisplayProps(PropertySet* source) {
    mDisplayProps.Clear();
    if (source)
        mDisplayProps.ImportKeys(*source, false, true, Handle<PropertySet>());
}

// ---- cancel choices ----

void DlgNodeInstanceCancelChoices::AcceptVisitor(const Ptr<DlgContextVisitor>& visitor) {
    visitor->VisitCancelChoices(Ptr<DlgNodeInstanceCancelChoices>(this));
}

DlgNodeCancelChoices* DlgNodeInstanceCancelChoices::GetCancelChoicesNode() const {
    return dynamic_cast<DlgNodeCancelChoices*>(GetNode());
}

int32_t DlgNodeInstanceCancelChoices::Update() {
    if (int32_t answer = 0; !DlgOpenGuardedPlay(*this, answer))
        return answer;
    if (GetState() != eDlgNodeState_Created)
        return GetState();
    DlgCountFirstExecution(*this);
    if (GetCancelChoicesNode())
        CancelInstanceChoices(*this);
    SetState(eDlgNodeState_Finished);
    return GetState();
}

void InstallDlgChoicesRuntime(bool install) {
    SetDlgNodeInstanceMaker(kTypeChoices, install ? &MakeChoices : nullptr);
    SetDlgNodeInstanceMaker(kTypeCancelChoices, install ? &MakeCancelChoices : nullptr);
    SetDlgChildInstanceMaker(kTypeChoice, install ? &MakeChoice : nullptr);
    SetDlgChildInstanceMaker(kTypePreChoice, install ? &MakePlainChild : nullptr);
    SetDlgChildInstanceMaker(kTypePostChoice, install ? &MakePlainChild : nullptr);
}

template <> struct MetaTypeTable<Ptr<DlgChoiceInstance>> {
    static constexpr const char* kName = "class Ptr<class DlgChoiceInstance>";
    static constexpr uint32_t kFlags = eMetaFlag_NotSerialized;
};
template <> MetaClassDescription* GetMetaClassDescription<Ptr<DlgChoiceInstance>>() {
    return MetaClassDescriptionFromTable<Ptr<DlgChoiceInstance>>();
}
