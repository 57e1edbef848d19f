// DlgChildSet: the ordered children of a container node or folder, owned by the set, with their own
// stored form (a count, then each child's class tag and the child).
#pragma once
#include <cstdint>

#include "dialog/DlgNodeLink.h"
#include "foundation/ContainersFwd.h"
#include "foundation/DCArray.h"
#include "foundation/Ptr.h"

class DlgChild;

class DlgChildSet {
public:
    DlgChildSet() = default;
    // A copy holds copies of the children, made through each child's own description, never the same
    // objects: each set deletes what it holds.
    DlgChildSet(const DlgChildSet& other);
    DlgChildSet& operator=(const DlgChildSet& other);
    // Deletes every child in index order.
    virtual ~DlgChildSet();

    // The description of the child kind the set holds.
    virtual MetaClassDescription* GetChildMetaClassDescription() = 0;
    virtual MetaClassDescription* GetMetaClassDescription();
    virtual void* GetObject() { return this; }
    // Reflection's name for the whole object (MetaOwnerMadeFunctions).
    void* GetMetaObject() { return GetObject(); }

    int GetNumChildren() const { return mChildren.GetSize(); }
    // Null for an index outside the children.
    DlgChild* GetChild(int index) const;
    // The first child with the id and its index; null and -1 when none.
    DlgChild* FindChild(const DlgObjID& id, int* outIndex = nullptr) const;
    void CollectChildIDs(DCArray<DlgObjID>& out) const;
    void CollectChildIDs(Set<DlgObjID, DlgObjIDLess>& out) const;
    // The set takes ownership of the child.
    void AddChild(DlgChild* child);
    // Deletes every child.
    void ClearChildren();

    DCArray<Ptr<DlgChild>> mChildren;
    // The node that holds the set; never stored.
    DlgNodeLink mParent;
};

// A copy of a Dlg object made through its most-derived description (its whole object copied, then its
// part of the wanted base found); null, with one console error, when the kind cannot be copied.
void* DlgCloneObject(DlgObjIDOwner& source, MetaClassDescription* wantedBase);

// "class DlgChildSet": "mChildren", "mParent" (flag 0x20); its own operations 20, 28, 31 and 15.
template <> MetaClassDescription* GetMetaClassDescription<DlgChildSet>();
