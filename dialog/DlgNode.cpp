// The abstract Dlg node and child: chain-context types, child sets and their searches, the downstream ids
// and forgetting runtime state.
#include "dialog/DlgNode.h"

#include "dialog/DlgChildSet.h"
#include "dialog/DlgClassInfo.h"
#include "dialog/DlgNodeInstance.h"
#include "dialog/DlgSystemSettings.h"
#include "foundation/Set.h"
#include "object/MetaContainers.h"
#include "object/PropertySet.h"

// Implements the behaviour shared by node and child kinds. Construction leaves links without
// targets; the factory then calls OnCreated, which settles the chain-context type and rebuilds the
// property parents. Searches and id collection run over mChildSets, the map that kinds fill with
// their own member sets, whereas GetDownstreamIDs asks the virtual CollectChildSets. Runtime
// instances come from makers looked up by type id. Forgetting an object removes its keys and its
// execution count from the dialog's state set, which nodes and children do through the same
// helper.
DlgNode::DlgNode(int32_t chainContextType)
    : mPrev(DlgObjID::Null(), chainContextType), mNext(DlgObjID::Null(), chainContextType),
      mChainContextTypeID(chainContextType) {}

// mChildSets is left out because its pointers would lead to the source node's member sets. Since
// every base and field is spelled out, a new field must be added here too, or copies will silently
// get its default value.
DlgNode::DlgNode(const DlgNode& other)
    : WeakPointerID(other), DlgObjIDOwner(other), DlgObjectPropsOwner(other),
      DlgVisibilityConditionsOwner(other), DlgStatePropKeyOwner(other), TaskOwner(other), mPrev(other.mPrev),
      mNext(other.mNext), mName(other.mName), mFlags(other.mFlags),
      mChainContextTypeID(other.mChainContextTypeID) {}

DlgNode::~DlgNode() = default;

// The leading :: is needed: inside the class, the member of the same name hides the free template.
MetaClassDescription* DlgNode::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DlgNode>();
}

void DlgNode::OnCreated() {
    // A type given to the constructor wins over the class flags. Action is tested before data, so
    // a kind with both flags becomes an action node, and one with neither stays unspecified.
    // GetClassFlags is pure virtual in this class, which is why this cannot be done in the
    // constructor.
    if (mChainContextTypeID == eDlgCC_Unspecified) {
        const uint32_t flags = GetClassFlags();
        if (flags & eDlgClassFlag_Action)
            SetChainContextType(eDlgCC_Action);
        else if (flags & eDlgClassFlag_Data)
            SetChainContextType(eDlgCC_Data);
    }
    mDlgObjectProps.RebuildParents(*this);
}

// Adds to out without clearing it. If the system settings are not available, or have no map for
// the kind, nothing is added.
void DlgNode::CollectParentProps(uint32_t kind, Set<Handle<PropertySet>>& out) {
    DlgSystemSettings* const settings = GetDlgSystemSettings().GetObject();
    if (const DlgObjectPropsMap* const map = settings ? settings->GetPropsMap(kind) : nullptr)
        map->CollectForNode(*this, out);
}

int DlgNode::CollectLangResIDs(Set<uint32_t>&) {
    return 0;
}

void DlgNode::CreateInstance(Ptr<DlgNodeInstance>& out, const Ptr<DlgContext>& parent,
                             const Handle<Dlg>& dlg) {
    // Clearing the output in the other branch matters when the caller reuses one pointer for
    // several nodes: otherwise it would still hold the previous node's instance.
    if (const DlgNodeInstanceMaker maker = GetDlgNodeInstanceMaker(GetTypeID()))
        maker(*this, out, parent, dlg);
    else
        out = nullptr;
}

// The answer is the size of the whole array, not the number added: an array that already holds 3
// sets gives 3 here, though this base adds none.
int DlgNode::CollectChildSets(DCArray<Ptr<DlgChildSet>>& out) {
    return out.GetSize();
}

// mPrev has two meanings. Within a chain it names the preceding node, which is not a head, so the
// null id is returned instead.
DlgObjID DlgNode::GetPrevChainHeadID() const {
    return IsChainStart() ? mPrev.GetTarget() : DlgObjID::Null();
}

// The type is kept in three places, the node and the two links, and they must agree. Assigning
// mChainContextTypeID alone would leave the links requiring the old type.
void DlgNode::SetChainContextType(int32_t type) {
    mChainContextTypeID = type;
    mPrev.mRequiredCCType = type;
    mNext.mRequiredCCType = type;
}

// On an unspecified node, asking for data sets it and answers true. Asking for action afterwards
// answers false and leaves it as data.
bool DlgNode::TrySetChainContextType(int32_t type) {
    if (mChainContextTypeID == eDlgCC_Unspecified) {
        SetChainContextType(type);
        return true;
    }
    return mChainContextTypeID == type;
}

void DlgNode::AddChildSet(const Symbol& key, DlgChildSet* set) {
    mChildSets.insert({key, Ptr<DlgChildSet>(set)});
}

// Null means either an unknown key or a key registered with a null set, which is why the loops
// below test each entry.
DlgChildSet* DlgNode::GetChildSet(const Symbol& key) const {
    const auto hit = mChildSets.find(key);
    return hit == mChildSets.end() ? nullptr : hit->second.get();
}

void DlgNode::RemoveChildSet(const Symbol& key) {
    mChildSets.erase(key);
}

DlgChild* DlgNode::FindChild(const DlgObjID& id, Symbol* outKey, int* outIndex) const {
    for (const auto& [key, set] : mChildSets) {
        int index = -1;
        if (DlgChild* const child = set ? set->FindChild(id, &index) : nullptr) {
            if (outKey)
                *outKey = key;
            if (outIndex)
                *outIndex = index;
            return child;
        }
    }
    if (outKey)
        *outKey = Symbol();
    if (outIndex)
        *outIndex = -1;
    return nullptr;
}

// Names need not be unique; the first match wins, by set key and then by position in the set.
DlgChild* DlgNode::FindChildByName(const Symbol& name) const {
    for (const auto& entry : mChildSets)
        if (entry.second)
            for (const Ptr<DlgChild>& child : entry.second->mChildren)
                if (child && child->mName == name)
                    return child.get();
    return nullptr;
}

// The count is a difference of sizes, so earlier contents are not counted: with 4 ids in the
// array, the node's own id and 3 children bring it to 8 and the answer is 4.
int DlgNode::CollectChildIDs(DCArray<DlgObjID>& out, bool includeSelf) const {
    const int before = out.GetSize();
    if (includeSelf)
        out.PushBack(mDlgObjID);
    for (const auto& entry : mChildSets)
        if (entry.second)
            entry.second->CollectChildIDs(out);
    return out.GetSize() - before;
}

// The answer can exceed the growth of out: one set registered under two keys counts twice but is
// inserted once. Null sets are counted and inserted as well.
int DlgNode::GatherChildSets(Set<Ptr<DlgChildSet>>& out) const {
    for (const auto& entry : mChildSets)
        out.insert(entry.second);
    return int(mChildSets.size());
}

bool DlgNode::CollectChildren(Set<Ptr<DlgChild>>& out) const {
    bool any = false;
    for (const auto& entry : mChildSets) {
        if (!entry.second)
            continue;
        for (const Ptr<DlgChild>& child : entry.second->mChildren)
            out.insert(child);
        // There is no early exit, since every set must still be collected. The answer depends on
        // the sets' contents, not on whether out grew.
        any = any || entry.second->GetNumChildren() > 0;
    }
    return any;
}

// A kind that registers sets but does not override CollectChildSets contributes only its
// successor. Links without a target are skipped and repeated targets are kept: children leading to
// A, nothing and B, followed by successor C, append A, B, C and answer 3.
int DlgNode::GetDownstreamIDs(DCArray<DlgObjID>& out) {
    const int before = out.GetSize();
    DCArray<Ptr<DlgChildSet>> sets;
    CollectChildSets(sets);
    for (const Ptr<DlgChildSet>& set : sets) {
        if (!set)
            continue;
        for (const Ptr<DlgChild>& child : set->mChildren)
            if (child && child->mLink.HasTarget())
                out.PushBack(child->mLink.GetTarget());
    }
    if (mNext.HasTarget())
        out.PushBack(mNext.GetTarget());
    return out.GetSize() - before;
}

// The link is built from the id the node has now, so this has to run again if the id changes.
void DlgNode::SetChildSetParents() {
    for (const auto& entry : mChildSets)
        if (entry.second)
            entry.second->mParent = DlgNodeLink(mDlgObjID, eDlgCC_Unspecified);
}

// Compares description pointers for identity, so a set whose child class merely derives from
// childClass does not match.
DlgChildSet* DlgNode::FindChildSetByChildClass(MetaClassDescription* childClass) const {
    for (const auto& entry : mChildSets)
        if (entry.second && entry.second->GetChildMetaClassDescription() == childClass)
            return entry.second.get();
    return nullptr;
}

void DlgNode::ForgetState(PropertySet& state) const {
    DlgForgetState(state, *this, mDlgObjID);
}

DlgChild::DlgChild() : DlgChainHead(false) {}

MetaClassDescription* DlgChild::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DlgChild>();
}

void DlgChild::CreateInstance(Ptr<DlgChildInstance>& out, const Ptr<DlgContext>& parent,
                              const Handle<Dlg>& dlg, DlgNode* ownerNode, const DlgObjID& childID) {
    if (const DlgChildInstanceMaker maker = GetDlgChildInstanceMaker(GetTypeID()))
        maker(*this, out, parent, dlg, ownerNode, childID);
    else
        out = nullptr;
}

void DlgChild::OnCreated(bool newID) {
    // Without newID the present id stays, so links that already name this child still reach it.
    if (newID)
        DlgObjID::Generate(mDlgObjID);
    mDlgObjectProps.RebuildParents(*this);
}

void DlgChild::CollectParentProps(uint32_t kind, Set<Handle<PropertySet>>& out) {
    DlgSystemSettings* const settings = GetDlgSystemSettings().GetObject();
    if (const DlgObjectPropsMap* const map = settings ? settings->GetPropsMap(kind) : nullptr)
        map->CollectForChild(*this, out);
}

void DlgChild::ForgetState(PropertySet& state) const {
    DlgForgetState(state, *this, mDlgObjID);
}

// The keys to remove are the values of the state-key map, not its own keys. Because the counts are
// fetched with the find-or-add helper, forgetting an object in a state set that has no counts
// leaves an empty map behind.
void DlgForgetState(PropertySet& state, const DlgStatePropKeyOwner& keys, const DlgObjID& id) {
    for (const auto& entry : keys.GetStateKeys())
        state.RemoveKey(entry.second);
    if (DlgExecutionCountMap* const counts = DlgFindOrAddExecutionCounts(state))
        counts->erase(id);
}

DlgExecutionCountMap* DlgFindOrAddExecutionCounts(PropertySet& state) {
    const Symbol key(kDlgExecutionCountMapKey);
    DlgExecutionCountMap* counts = state.GetKeyValuePtr<DlgExecutionCountMap>(key, false);
    if (!counts) {
        state.SetKeyValue(key, DlgExecutionCountMap());
        // Looked up a second time because the map passed above is a temporary; the caller must get
        // the stored one to change it. If the set did not take the key, this is null, so callers
        // have to test the result.
        counts = state.GetKeyValuePtr<DlgExecutionCountMap>(key, false);
    }
    return counts;
}
