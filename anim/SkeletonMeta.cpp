// The type descriptions of the ".skl" resource: "Skeleton", its entries and the bone constraints.
#include "anim/Skeleton.h"
#include "object/MetaClassTable.h"
#include "object/MetaContainers.h"
#include "object/MetaCoreTypes.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"

namespace {

using Entry = Skeleton::Entry;

constexpr MetaValueEntry kBoneTypes[] = {
    {"eBoneType_Hinge", BoneContraints::eBoneType_Hinge},
    {"eBoneType_Ball", BoneContraints::eBoneType_Ball},
};

// The members in order; a skeleton read whose parents do not come before their children, or with too
// many bones, is refused: later walks from parent to child rely on that order and on the weight table.
// Reading replaces the entries a skeleton held rather than appending to them.
int SkeletonSerialize(void* obj, MetaClassDescription* desc, MetaMemberDescription* member, void* ud) {
    MetaStream& stream = *static_cast<MetaStream*>(ud);
    if (stream.IsRead())
        static_cast<Skeleton*>(obj)->mEntries.Clear();
    if (DefaultMetaOperation_Serialize(obj, desc, member, ud) == eMetaOp_Fail)
        return eMetaOp_Fail;
    if (stream.IsRead() && !static_cast<const Skeleton*>(obj)->CheckEntries(stream)) {
        stream.SetError();
        return eMetaOp_Fail;
    }
    return eMetaOp_Succeed;
}

} // namespace

template <> struct MetaTypeTable<BoneContraints> {
    static constexpr const char* kName = "struct BoneContraints";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&BoneContraints::mBoneType>("mBoneType").EnumValues(kBoneTypes),
        MetaMember<&BoneContraints::mHingeAxis>("mHingeAxis"),
        MetaMember<&BoneContraints::mAxisRange>("mAxisRange"),
    };
};

template <> struct MetaTypeTable<Entry> {
    static constexpr const char* kName = "struct Skeleton::Entry";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&Entry::mJointName>("mJointName"),
        MetaMember<&Entry::mParentName>("mParentName"),
        MetaMember<&Entry::mParentIndex>("mParentIndex"),
        MetaMember<&Entry::mBoneLength>("mBoneLength").With(eMemberFlag_NotSerialized),
        MetaMember<&Entry::mLocalPos>("mLocalPos"),
        MetaMember<&Entry::mLocalQuat>("mLocalQuat"),
        MetaMember<&Entry::mRestXform>("mRestXform"),
        MetaMember<&Entry::mGlobalTranslationScale>("mGlobalTranslationScale"),
        MetaMember<&Entry::mLocalTranslationScale>("mLocalTranslationScale"),
        MetaMember<&Entry::mAnimTranslationScale>("mAnimTranslationScale"),
        MetaMember<&Entry::mResourceGroupMembership>("mResourceGroupMembership"),
        MetaMember<&Entry::mConstraints>("mConstraints"),
        MetaMember<&Entry::mFlags>("mFlags"),
    };
};

template <> struct MetaTypeTable<Skeleton> {
    static constexpr const char* kName = "class Skeleton";
    static constexpr const char* kExtension = Skeleton::kExtension;
    static constexpr MetaOperationEntry kOperations[] = {{eMetaOp_Serialize, SkeletonSerialize}};
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&Skeleton::mEntries>("mEntries"),
    };
};

template <> MetaClassDescription* GetMetaClassDescription<BoneContraints>() {
    return MetaClassDescriptionFromTable<BoneContraints>();
}
template <> MetaClassDescription* GetMetaClassDescription<Entry>() {
    return MetaClassDescriptionFromTable<Entry>();
}
template <> MetaClassDescription* GetMetaClassDescription<Skeleton>() {
    return MetaClassDescriptionFromTable<Skeleton>();
}
