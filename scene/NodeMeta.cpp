// The type description of Node: its name, flag word and two transforms, as skeleton files store a node.
#include "object/MetaClassTable.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaIntrinsics.h"
#include "scene/Node.h"

// Nodes come from their pool and live by their counts, never through reflection: it makes, copies and
// ends none. The links, listeners and count are the running hierarchy's and are not described.
template <> struct MetaTypeTable<Node> {
    static constexpr const char* kName = "class Node";
    static constexpr const MetaObjectFunctionTable* kFunctions = &kMetaNotCreatableFunctions;
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&Node::mName>("mName"),
        MetaMember<&Node::mFlags, ULong32>("mFlags"),
        MetaMember<&Node::mLocalXform>("mLocalXform"),
        MetaMember<&Node::mGlobalXform>("mGlobalXform"),
    };
};

template <> MetaClassDescription* GetMetaClassDescription<Node>() {
    return MetaClassDescriptionFromTable<Node>();
}
