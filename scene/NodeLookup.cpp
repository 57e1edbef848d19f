// The node lookup of object data: asks the installed type's object attached under the empty Symbol.
#include "scene/NodeLookup.h"

#include "foundation/Symbol.h"
#include "scene/ObjOwner.h"

NodeLookupSeam gNodeLookupSeam;

Node* FindNodeInObjData(ObjOwner& owner, const Symbol& name) {
    if (!gNodeLookupSeam.mpType || !gNodeLookupSeam.mpAsLookup)
        return nullptr;
    void* const object = owner.GetObjData(gNodeLookupSeam.mpType, Symbol(), false);
    return object ? gNodeLookupSeam.mpAsLookup(object)->FindBoneOrExtraNode(name) : nullptr;
}
