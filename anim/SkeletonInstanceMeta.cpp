// The type descriptions of a skeleton instance ("mpAgent", "mhSkeleton", "mNodes") and of its bone
// records (the bone's node as "mNode").
#include "anim/SkeletonInstance.h"
#include "object/MetaClassTable.h"
#include "object/MetaContainers.h"
#include "object/MetaHandle.h"
#include "object/MetaOpaqueTypes.h"

namespace {
// Instances are made by Create only; their node's object data ends them.
struct InstanceFunctions {
    static void Delete(void* p) { delete static_cast<SkeletonInstance*>(p); }
    static void Destroy(void* p) {
        if (p)
            static_cast<SkeletonInstance*>(p)->~SkeletonInstance();
    }
    static constexpr MetaObjectFunctionTable kTable{nullptr, Delete, nullptr, nullptr, Destroy, nullptr};
};
// Bone records are counted nodes their instance makes: reflection neither makes nor ends one.
constexpr MetaObjectFunctionTable kNoRecordFunctions{};
} // namespace

template <> struct MetaTypeTable<SklNodeData> {
    static constexpr const char* kName = "SklNodeData";
    static constexpr const MetaObjectFunctionTable* kFunctions = &kNoRecordFunctions;
    // The node the record begins with is a member of its own, not a base class.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMemberEntry{"mNode", &meta_table::BaseOffset<SklNodeData, Node>, 0, &GetMetaClassDescription<Node>,
                        nullptr, 0, &meta_table::kHost<SklNodeData>},
    };
};

// The instance holds its bones through counted pointers (a bone held elsewhere outlives it).
template <> struct MetaTypeTable<Ptr<SklNodeData>> {
    static constexpr const char* kName = "class Ptr<SklNodeData>";
    static constexpr uint32_t kFlags = eMetaFlag_NotSerialized;
};

template <> struct MetaTypeTable<SkeletonInstance> {
    static constexpr const char* kName = "SkeletonInstance";
    static constexpr const MetaObjectFunctionTable* kFunctions = &InstanceFunctions::kTable;
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&SkeletonInstance::mpAgent, Ptr<PtrBase>>("mpAgent"),
        MetaMember<&SkeletonInstance::mhSkeleton>("mhSkeleton"),
        MetaMember<&SkeletonInstance::mNodes>("mNodes"),
    };
};

template <> MetaClassDescription* GetMetaClassDescription<SkeletonInstance>() {
    return MetaClassDescriptionFromTable<SkeletonInstance>();
}
template <> MetaClassDescription* GetMetaClassDescription<SklNodeData>() {
    return MetaClassDescriptionFromTable<SklNodeData>();
}
template <> MetaClassDescription* GetMetaClassDescription<Ptr<SklNodeData>>() {
    return MetaClassDescriptionFromTable<Ptr<SklNodeData>>();
}
