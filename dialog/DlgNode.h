// The abstract Dlg node (a link of a chain, with its predecessor and successor by id and the child sets
// of container kinds) and the abstract child (the head of a chain inside a container or folder).
#pragma once
#include <cstdint>

#include "dialog/DlgNodeLink.h"
#include "dialog/DlgObjectOwners.h"
#include "foundation/ContainersFwd.h"
#include "foundation/DCArray.h"
#include "foundation/Map.h"
#include "foundation/Ptr.h"
#include "foundation/WeakPointer.h"
#include "object/MetaCoreTypes.h"

class Dlg;
class DlgChild;
class DlgChildInstance;
class DlgChildSet;
class DlgContext;
class DlgNodeInstance;
struct DlgChildClassInfo;
struct DlgNodeClassInfo;
class PropertySet;
template <class T> class Handle;

// Bit of a node's mFlags: the node starts a chain, and its mPrev names the chain's head (a child or a
// folder child) instead of a node.
inline constexpr uint32_t kDlgNodeFlag_ChainStart = 0x4;
// The state-set key of the execution counts of a dialog's objects.
inline constexpr const char* kDlgExecutionCountMapKey = "id_execution_count_map";

using DlgObjIDSet = Set<DlgObjID, DlgObjIDLess>;
using DlgExecutionCountMap = Map<DlgObjID, int32_t, DlgObjIDLess>;

// The execution counts of a dialog's state set (kDlgExecutionCountMapKey), made empty when absent; null only
// when the set takes no such key.
DlgExecutionCountMap* DlgFindOrAddExecutionCounts(PropertySet& state);

// Kinds derive from it and register the child sets they hold as members (the map points at them and
// owns nothing). Nodes made by a factory keep the null id; real ids come from the file.
class DlgNode : public WeakPointerID,
                public DlgObjIDOwner,
                public DlgObjectPropsOwner,
                public DlgVisibilityConditionsOwner,
                public DlgStatePropKeyOwner,
                public TaskOwner {
public:
    explicit DlgNode(int32_t chainContextType = eDlgCC_Unspecified);
    // A copy has the fields, not the child sets: a kind's copy registers its own members.
    DlgNode(const DlgNode& other);
    DlgNode& operator=(const DlgNode&) = delete;
    ~DlgNode() override;

    MetaClassDescription* GetMetaClassDescription() override;
    void* GetObject() override { return this; }

    // The parent sets of a property kind: the matching groups of the Dlg system settings.
    void CollectParentProps(uint32_t kind, Set<Handle<PropertySet>>& out) override;

    // Run by every node factory right after construction: an unspecified chain-context type becomes the
    // one the kind's class flags give (action, else data); the user and production sets take their
    // parents.
    virtual void OnCreated();
    // Adds the node's language-resource ids and answers how many; none here.
    virtual int CollectLangResIDs(Set<uint32_t>& ids);
    // The runtime instance of the node for a run: built on the parent context and the resource (empty:
    // the parent's), stored in the output (releasing what it held), then initialised: by the maker the
    // runtime installed for the kind's type id (SetDlgNodeInstanceMaker). A kind without one leaves the
    // output empty, and the dialog instance passes such a node over.
    virtual void CreateInstance(Ptr<DlgNodeInstance>& out, const Ptr<DlgContext>& parent,
                                const Handle<Dlg>& dlg);
    virtual uint32_t& GetClassFlags() = 0;
    virtual int32_t GetTypeID() const = 0;
    virtual DlgNodeClassInfo* GetClassInfo() = 0;
    // Appends the child sets in the order the downstream walk visits them; answers the array's count.
    virtual int CollectChildSets(DCArray<Ptr<DlgChildSet>>& out);
    virtual DlgChildSet* GetPrimaryChildSet() { return nullptr; }
    // A jump node's choice transparency (not 0: criteria that spare transparent nodes fail it); 0 for
    // every other kind.
    virtual int32_t GetChoiceTransparency() const { return 0; }

    void SetName(const Symbol& name) { mName = name; }
    // The chain head's id when the node starts a chain, else the null id.
    DlgObjID GetPrevChainHeadID() const;
    bool IsChainStart() const { return (mFlags.mFlags & kDlgNodeFlag_ChainStart) != 0; }
    void SetChainContextType(int32_t type);
    // Sets the type only while it is unspecified; otherwise answers whether it already is that type.
    bool TrySetChainContextType(int32_t type);

    void AddChildSet(const Symbol& key, DlgChildSet* set);
    DlgChildSet* GetChildSet(const Symbol& key) const;
    void RemoveChildSet(const Symbol& key);
    const Map<Symbol, Ptr<DlgChildSet>, SymbolLess>& GetChildSets() const { return mChildSets; }
    // The first child with the id in key order, then index order; null, the empty key and -1 when none.
    DlgChild* FindChild(const DlgObjID& id, Symbol* outKey = nullptr, int* outIndex = nullptr) const;
    DlgChild* FindChildByName(const Symbol& name) const;
    // The own id first when asked, then every child's; answers how many were appended.
    int CollectChildIDs(DCArray<DlgObjID>& out, bool includeSelf) const;
    // Inserts every registered set; answers the number of registered sets.
    int GatherChildSets(Set<Ptr<DlgChildSet>>& out) const;
    // Inserts every child; answers whether any set holds one.
    bool CollectChildren(Set<Ptr<DlgChild>>& out) const;
    // The first node of each child's chain (sets in CollectChildSets order), then the successor.
    int GetDownstreamIDs(DCArray<DlgObjID>& out);
    // Every registered set's parent becomes this node, type unspecified.
    void SetChildSetParents();
    DlgChildSet* FindChildSetByChildClass(MetaClassDescription* childClass) const;
    // Removes the node's state keys and its execution count from a dialog's state set.
    void ForgetState(PropertySet& state) const;

    DlgNodeLink mPrev;
    DlgNodeLink mNext;
    Symbol mName;
    Flags mFlags;
    int32_t mChainContextTypeID = eDlgCC_Unspecified;

private:
    Map<Symbol, Ptr<DlgChildSet>, SymbolLess> mChildSets;
};

// Kinds derive from it; a child starts with the null id and gets a fresh one from OnCreated(true).
class DlgChild : public DlgChainHead,
                 public DlgObjectPropsOwner,
                 public DlgVisibilityConditionsOwner,
                 public DlgStatePropKeyOwner {
public:
    DlgChild();
    DlgChild(const DlgChild&) = default;
    DlgChild& operator=(const DlgChild&) = default;

    MetaClassDescription* GetMetaClassDescription() override;
    void* GetObject() override { return this; }
    void CollectParentProps(uint32_t kind, Set<Handle<PropertySet>>& out) override;

    // With newID the child takes a fresh id; the user and production sets take their parents.
    virtual void OnCreated(bool newID);
    virtual int32_t GetTypeID() const = 0;
    virtual DlgChildClassInfo* GetClassInfo() = 0;
    // The runtime instance of the child for a run, built like a node's (DlgNode::CreateInstance) with the
    // node that owns the child and the child's id, by the kind's maker; empty for kinds without one (folder
    // children).
    virtual void CreateInstance(Ptr<DlgChildInstance>& out, const Ptr<DlgContext>& parent,
                                const Handle<Dlg>& dlg, DlgNode* ownerNode, const DlgObjID& childID);
    // A static label of the kind ("Chain:").
    virtual const char* GetExportLabel() const = 0;

    void ForgetState(PropertySet& state) const;

    Symbol mName;
    // The node whose set holds the child.
    DlgNodeLink mParent;
};

// Removes an object's state keys and its execution count from a dialog's state set.
void DlgForgetState(PropertySet& state, const DlgStatePropKeyOwner& keys, const DlgObjID& id);

// "class DlgNode": the ids, visibility, properties, task, links, name, flags and chain-context type.
template <> MetaClassDescription* GetMetaClassDescription<DlgNode>();
// "class DlgChild": "Baseclass_DlgChainHead", "mName", visibility, properties, "mParent"; operation 36.
template <> MetaClassDescription* GetMetaClassDescription<DlgChild>();
