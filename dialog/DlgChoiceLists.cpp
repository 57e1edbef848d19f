// The choice lists in a run's runtime state, the dialog instance's view of its offer, and the Dlg
// manager's per-frame refresh that turns a satisfied choice into a jump.
#include "dialog/DlgChoiceLists.h"

#include <initializer_list>

#include "dialog/Dlg.h"
#include "dialog/DlgCommandList.h"
#include "dialog/DlgInstance.h"
#include "dialog/DlgManager.h"
#include "dialog/DlgNodeCallbacks.h"
#include "dialog/DlgNodeChoices.h"
#include "object/MetaContainers.h"
#include "object/MetaHandle.h"

namespace {

// Read every frame for every running instance: made once.
const Symbol& ActiveKey() {
    static const Symbol sKey(kDlgActiveChoicesKey);
    return sKey;
}
const Symbol& PendingKey() {
    static const Symbol sKey(kDlgPendingChoicesKey);
    return sKey;
}

// The node keys of a sub-set, ascending.
void CollectNodeKeys(PropertySet& set, DCArray<Symbol>& out) {
    set.ForEachKey([&out](PropertySet::KeyInfo& key) { out.PushBack(key.GetKey()); });
}

// Node by node: each array is taken out before its choices are released, so that a choice that dies
// meets consistent lists.
void ClearEveryNodeChoiceList(PropertySet& set) {
    DCArray<Symbol> nodes;
    CollectNodeKeys(set, nodes);
    for (const Symbol& node : nodes)
        ClearNodeChoiceList(set, DlgObjID(node));
}

// One satisfied choice of a snapshot, with the node it belongs to.
struct OfferedChoice {
    Symbol mNode;
    Ptr<DlgChoiceInstance> mChoice;
};

// The first child of a pre- or post-choice set when its chain leads to a node and it is visible now (a
// fresh choices node instance of the run makes the child's instance): then the visitors see it and its
// dies-off mark is left. Answers the chain's first node, else the null id.
DlgObjID TakeFramingChild(DlgNodeChoices& node, const DlgChildSet& set, const Ptr<DlgInstance>& instance,
                          const Handle<Dlg>& dlg) {
    DlgChild* const child = set.GetChild(0);
    if (!child || child->mLink.GetTarget().IsNull())
        return DlgObjID::Null();
    Ptr<DlgNodeInstance> choicesInstance;
    node.CreateInstance(choicesInstance, Ptr<DlgContext>(instance.get()), dlg);
    const Ptr<DlgChildInstance> childInstance =
        choicesInstance ? choicesInstance->CreateChildInstance(child->mDlgObjID) : nullptr;
    if (!childInstance || !childInstance->IsVisible(child, childInstance.get()))
        return DlgObjID::Null();
    childInstance->NotifyVisitors();
    childInstance->MarkVisited(child, instance.get());
    return child->mLink.GetTarget();
}

// The jump of a taken choice: its pre-choice chain (when visible), the choice's chain, then its
// post-choice chain (when visible).
void RequestChoiceJump(DlgChoiceInstance& choiceInstance, DlgChoice& choice,
                       const Ptr<DlgInstance>& instance) {
    DlgCommandList* const commands = instance->GetCommandList();
    if (!commands)
        return;
    DlgCommand& jump = commands->Insert(eDlgCmd_Jump, kDlgCmdPriority_Choice);
    const Handle<Dlg> dlg = choiceInstance.GetDlg();
    DlgObjID target = choice.mLink.GetTarget();
    DCArray<DlgObjIDAndDlg> pending;
    if (DlgNodeChoices* const node = choiceInstance.GetChoicesNode()) {
        const DlgObjID pre = TakeFramingChild(*node, node->mPreChoice, instance, dlg);
        if (!pre.IsNull()) {
            pending.PushBack(DlgObjIDAndDlg(target, dlg));
            target = pre;
        }
        const DlgObjID post = TakeFramingChild(*node, node->mPostChoice, instance, dlg);
        if (!post.IsNull())
            pending.PushBack(DlgObjIDAndDlg(post, dlg));
    }
    jump.mArgs.SetKeyValue(Symbol(kDlgCmdArg_JumpToNodeID), target);
    jump.mArgs.SetKeyValue(Symbol(kDlgCmdArg_JumpToNodeDlg), dlg);
    if (pending.GetSize() > 0)
        jump.mArgs.SetKeyValue(Symbol(kDlgCmdArg_PendingNodes), pending);
}

} // namespace

PropertySet* GetChoiceListSet(DlgContext& context, const Symbol& key) {
    PropertySet* const runtime = context.GetRuntimeProps();
    if (!runtime)
        return nullptr;
    if (PropertySet* const set = runtime->GetKeyValuePtr<PropertySet>(key, false))
        return set;
    runtime->SetKeyValue(key, PropertySet());
    return runtime->GetKeyValuePtr<PropertySet>(key, false);
}

DlgChoiceList* GetNodeChoiceList(PropertySet& set, const DlgObjID& node) {
    if (DlgChoiceList* const list = set.GetKeyValuePtr<DlgChoiceList>(node.mID, false))
        return list;
    set.SetKeyValue(node.mID, DlgChoiceList());
    return set.GetKeyValuePtr<DlgChoiceList>(node.mID, false);
}

void AddChoiceToList(DlgChoiceInstance& choice, const Symbol& key) {
    PropertySet* const set = GetChoiceListSet(choice, key);
    DlgChoiceList* const list = set ? GetNodeChoiceList(*set, choice.GetChoicesNodeID()) : nullptr;
    if (list)
        list->PushBack(Ptr<DlgChoiceInstance>(&choice));
}

void ClearNodeChoiceList(PropertySet& set, const DlgObjID& node) {
    DlgChoiceList* const list = set.GetKeyValuePtr<DlgChoiceList>(node.mID, false);
    if (!list)
        return;
    // Released before the key goes: a choice's destruction must not meet a half-removed key.
    DlgChoiceList released;
    released.Swap(*list);
    set.RemoveKey(node.mID);
}

void ClearNodeChoiceLists(DlgContext& context, const DlgObjID& node, const Symbol& key) {
    if (PropertySet* const set = GetChoiceListSet(context, key))
        ClearNodeChoiceList(*set, node);
}

void RemoveChoiceListSet(DlgContext& context, const Symbol& key) {
    PropertySet* const set = GetChoiceListSet(context, key);
    if (!set)
        return;
    ClearEveryNodeChoiceList(*set);
    if (PropertySet* const runtime = context.GetRuntimeProps())
        runtime->RemoveKey(key);
}

void CancelInstanceChoices(DlgContext& context) {
    for (const Symbol& key : {ActiveKey(), PendingKey()}) {
        PropertySet* const set = GetChoiceListSet(context, key);
        if (!set)
            continue;
        ClearEveryNodeChoiceList(*set);
        set->Clear();
    }
    const int32_t runID = context.GetID();
    GetDlgChoicesChangedCallbacks().Call(&runID);
}

void DlgInstance::GetActiveChoices(DCArray<Ptr<DlgChoiceInstance>>& out) {
    out.Clear();
    // A query: a run that never offered anything keeps its runtime state as it is.
    PropertySet* const runtime = GetRuntimeProps();
    PropertySet* const set = runtime ? runtime->GetKeyValuePtr<PropertySet>(ActiveKey(), false) : nullptr;
    if (!set)
        return;
    DCArray<Symbol> nodes;
    CollectNodeKeys(*set, nodes);
    for (const Symbol& node : nodes)
        if (const DlgChoiceList* const list = set->GetKeyValuePtr<DlgChoiceList>(node, false))
            for (const Ptr<DlgChoiceInstance>& choice : *list)
                out.PushBack(choice);
}

void DlgManager::RefreshChoices(const Ptr<DlgInstance>& instance) {
    if (!instance)
        return;
    PropertySet* const active = GetChoiceListSet(*instance, ActiveKey());
    PropertySet* const pending = GetChoiceListSet(*instance, PendingKey());
    if (!active || !pending)
        return;
    // A snapshot: the callbacks and visitors below may change the lists (a script can cancel them).
    DCArray<OfferedChoice> offered;
    DCArray<Symbol> nodes;
    CollectNodeKeys(*active, nodes);
    for (const Symbol& node : nodes)
        if (const DlgChoiceList* const list = active->GetKeyValuePtr<DlgChoiceList>(node, false))
            for (const Ptr<DlgChoiceInstance>& choice : *list)
                offered.PushBack(OfferedChoice{node, choice});

    DCArray<Symbol> taken;
    for (const OfferedChoice& entry : offered) {
        DlgChoiceInstance& choiceInstance = *entry.mChoice;
        if (!choiceInstance.Evaluate(instance.get()))
            continue;
        // Every satisfied choice asks for its jump; the instance carries them out in the order asked, so
        // a later one replaces an earlier one.
        if (DlgChoice* const choice = choiceInstance.GetChoice()) {
            CallNodeBeginCallback(kDlgCallbackType_Choice, choiceInstance.GetDlg(),
                                  choiceInstance.GetChoiceID(), 0, 0);
            choiceInstance.NotifyVisitors();
            choiceInstance.MarkVisited(choice, instance.get());
            RequestChoiceJump(choiceInstance, *choice, instance);
        }
        if (taken.Find(entry.mNode) < 0)
            taken.PushBack(entry.mNode);
    }
    // Asked again: a callback may have removed the sub-sets meanwhile.
    for (const Symbol& key : {ActiveKey(), PendingKey()})
        if (PropertySet* const set = GetChoiceListSet(*instance, key))
            for (const Symbol& node : taken)
                ClearNodeChoiceList(*set, DlgObjID(node));
}

void DlgManager::ClearChoicesOnRetire(const Ptr<DlgInstance>& instance) {
    if (!instance)
        return;
    RemoveChoiceListSet(*instance, ActiveKey());
    RemoveChoiceListSet(*instance, PendingKey());
}
