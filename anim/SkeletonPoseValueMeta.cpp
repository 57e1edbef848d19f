// The type descriptions of the skeleton pose value and its two records.
#include "anim/SkeletonPoseValue.h"
#include "anim/values/ValueObjectFunctions.h"
#include "object/MetaClassTable.h"
#include "object/MetaContainers.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaIntrinsics.h"

// Describes the skeleton pose value and its two records to the reflection system. Each table names
// a type and lists the members that reflection sees, and each getter at the end turns one table
// into a description. The value's own table lists arrays of the two records, so reading or writing
// a value goes through all three tables.
template <> struct MetaTypeTable<SkeletonPoseValue::BoneEntry> {
    using BoneEntry = SkeletonPoseValue::BoneEntry;
    static constexpr const char* kName = "struct SkeletonPoseValue::BoneEntry";
    // mSkeletonIndex has no entry, so it is not stored: after reading it must be worked out again
    // from mName.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&BoneEntry::mName>("mName"),
        MetaMember<&BoneEntry::mFlags, ULong32>("mFlags"),
    };
};

template <> struct MetaTypeTable<SkeletonPoseValue::Sample> {
    using Sample = SkeletonPoseValue::Sample;
    static constexpr const char* kName = "struct SkeletonPoseValue::Sample";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&Sample::mTime>("mTime"),
        MetaMember<&Sample::mRecipTimeToNextSample>("mRecipTimeToNextSample"),
        MetaMember<&Sample::mValues>("mValues"),
        MetaMember<&Sample::mTangents>("mTangents"),
    };
};

template <> struct MetaTypeTable<SkeletonPoseValue> {
    static constexpr const char* kName = "class SkeletonPoseValue";
    static constexpr const MetaObjectFunctionTable* kFunctions =
        &AnimatedValueObjectFunctions<SkeletonPoseValue>::kTable;
    // The cached skeleton's address and serial are left out, since they mean something only while
    // that skeleton is in memory. The base class is listed as a member, ahead of the value's own.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<SkeletonPoseValue, AnimationValueInterfaceBase>(
            "Baseclass_AnimationValueInterfaceBase"),
        MetaMember<&SkeletonPoseValue::mBones>("mBones"),
        MetaMember<&SkeletonPoseValue::mSamples>("mSamples"),
    };
};

template <> MetaClassDescription* GetMetaClassDescription<SkeletonPoseValue::BoneEntry>() {
    return MetaClassDescriptionFromTable<SkeletonPoseValue::BoneEntry>();
}
template <> MetaClassDescription* GetMetaClassDescription<SkeletonPoseValue::Sample>() {
    return MetaClassDescriptionFromTable<SkeletonPoseValue::Sample>();
}
template <> MetaClassDescription* GetMetaClassDescription<SkeletonPoseValue>() {
    return MetaClassDescriptionFromTable<SkeletonPoseValue>();
}
