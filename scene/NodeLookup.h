// The object data that answers a node name for an agent before its node tree is searched: a skeleton
// instance knows its bone and extra nodes by name. The library that owns such a type installs it here.
#pragma once
#include "object/MetaClassGetter.h"

class MetaClassDescription;
class Node;
class ObjOwner;
class Symbol;

class NodeLookupObjData {
public:
    // The node of that name among those the object keeps; null when it keeps none of that name.
    virtual Node* FindBoneOrExtraNode(const Symbol& name) = 0;

protected:
    ~NodeLookupObjData() = default;
};

// The attached type asked, and how its objects are seen as the interface. None by default.
struct NodeLookupSeam {
    MetaClassDescription* mpType = nullptr;
    NodeLookupObjData* (*mpAsLookup)(void* object) = nullptr;
};

extern NodeLookupSeam gNodeLookupSeam;

// Makes T (derived from NodeLookupObjData) the type asked; attached under the empty Symbol.
template <class T> void InstallNodeLookup() {
    gNodeLookupSeam.mpType = GetMetaClassDescription<T>();
    gNodeLookupSeam.mpAsLookup = [](void* object) -> NodeLookupObjData* { return static_cast<T*>(object); };
}

// The node the owner's installed object data gives for the name; null when it has none or no such node.
Node* FindNodeInObjData(ObjOwner& owner, const Symbol& name);
