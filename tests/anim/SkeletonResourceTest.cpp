// The ".skl" resource: entries written and read back, the stored bytes of an empty skeleton, the defaults
// of a new entry, damaged skeletons refused with one report, and the skeleton's handle lock.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "anim/Skeleton.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaHandle.h"
#include "object/MetaOperationData.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "scene/Scene.h"
#include "tests/anim/SkeletonBytes.h"
#include "tests/object/CacheTestSupport.h"
#include "tests/object/StreamTestSupport.h"
#include "tests/support/ConsoleErrorCount.h"

namespace cvtest {
namespace {

bool SklEntriesEqual(const Skeleton::Entry& a, const Skeleton::Entry& b) {
    return a.mJointName == b.mJointName && a.mParentName == b.mParentName &&
           a.mParentIndex == b.mParentIndex && a.mLocalPos == b.mLocalPos && a.mLocalQuat == b.mLocalQuat &&
           a.mRestXform.mRot == b.mRestXform.mRot && a.mRestXform.mTrans == b.mRestXform.mTrans &&
           a.mGlobalTranslationScale == b.mGlobalTranslationScale &&
           a.mLocalTranslationScale == b.mLocalTranslationScale &&
           a.mAnimTranslationScale == b.mAnimTranslationScale &&
           a.mResourceGroupMembership == b.mResourceGroupMembership &&
           a.mConstraints.mBoneType == b.mConstraints.mBoneType &&
           a.mConstraints.mHingeAxis == b.mConstraints.mHingeAxis &&
           a.mConstraints.mAxisRange[0].min == b.mConstraints.mAxisRange[0].min &&
           a.mConstraints.mAxisRange[1].max == b.mConstraints.mAxisRange[1].max &&
           a.mConstraints.mAxisRange[2].min == b.mConstraints.mAxisRange[2].min &&
           a.mFlags.mFlags == b.mFlags.mFlags;
}

// A skeleton read with the whole-object reader: the skeleton as it was when the read fails.
bool SklReadWhole(std::vector<uint8_t> bytes, Skeleton& skeleton) {
    MetaStream s;
    return OpenRead(s, bytes) && PerformMetaReadWhole(s, &skeleton, GetMetaClassDescription<Skeleton>());
}

// Written by our writer and read back, every stored field is equal, the bone length (never stored) is
// 1.0 again, a bone type outside the two names is kept as its number, and writing again gives the same
// bytes.
TEST(SkeletonResource, WrittenReadsBackEqual) {
    RegisterMetaClassDescriptions();
    Skeleton written = MakeChainSkeleton(4);
    Skeleton::Entry& hinge = written.GetEntry(1);
    hinge.mBoneLength = 2.5f;
    hinge.mLocalQuat = Quaternion(0.0f, 0.6f, 0.0f, 0.8f);
    hinge.mRestXform.mRot = hinge.mLocalQuat;
    hinge.mGlobalTranslationScale = Vector3(2.0f, 1.0f, 1.0f);
    hinge.mLocalTranslationScale = Vector3(1.0f, 3.0f, 1.0f);
    hinge.mAnimTranslationScale = Vector3(1.0f, 1.0f, 0.0f);
    hinge.mResourceGroupMembership[String("arms")] = 0.25f;
    written.GetEntry(3).mResourceGroupMembership[String("arms")] = 1.0f;
    hinge.mConstraints.mBoneType = BoneContraints::eBoneType_Hinge;
    hinge.mConstraints.mHingeAxis = Vector3(0.0f, 0.0f, 1.0f);
    hinge.mConstraints.mAxisRange[0] = TRange<float>{-0.5f, 1.5f};
    hinge.mFlags.mFlags = 0x11;
    written.GetEntry(2).mConstraints.mBoneType = 7;
    const std::vector<uint8_t> bytes = WriteDescribedChecked(written);

    Skeleton read;
    ASSERT_TRUE(SklReadWhole(bytes, read));
    ASSERT_EQ(read.GetEntryCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(SklEntriesEqual(read.GetEntry(i), written.GetEntry(i))) << i;
    EXPECT_EQ(read.GetEntry(1).mBoneLength, 1.0f);
    EXPECT_EQ(read.GetEntry(2).mConstraints.mBoneType, 7);
    EXPECT_EQ(read.GetEntry(3).mResourceGroupMembership.size(), 2u);
    EXPECT_FALSE(read.IsPrepared());
    EXPECT_EQ(WriteDescribedChecked(read), bytes);
}

// No entries: a size block holding the count 0, nothing else.
TEST(SkeletonResource, EmptySkeletonBytes) {
    RegisterMetaClassDescriptions();
    Skeleton empty;
    EXPECT_EQ(PlainBody(WriteDescribedChecked(empty)), (std::vector<uint8_t>{8, 0, 0, 0, 0, 0, 0, 0}));
}

// One entry's stored bytes in order: two symbols, the parent, position, rotation, the rest transform in
// its block, three scales, the membership map in its block, the constraints in theirs, the flags.
TEST(SkeletonResource, EntryByteLayout) {
    RegisterMetaClassDescriptions();
    Skeleton one;
    one.mEntries.PushBackDefault();
    const std::vector<uint8_t> body = PlainBody(WriteDescribedChecked(one));
    // block(4) count(4) + symbols 2*(8 + empty text 4) + parent 4 + pos 12 + quat 16 + xform block 4+28 +
    // scales 36 + map block 4+4 + constraints block 4 + (type 4, axis 12, ranges block 4+24) + flags 4.
    ASSERT_EQ(body.size(), 8u + 24 + 4 + 12 + 16 + 32 + 36 + 8 + 4 + 4 + 12 + 28 + 4);
    int32_t parent = 0;
    std::memcpy(&parent, &body[32], 4);
    EXPECT_EQ(parent, -1);
    float pi = 0.0f;
    // The first range's max: past the constraint block's length, type, axis, ranges' length and min.
    const size_t rangeMax = 8 + 24 + 4 + 12 + 16 + 32 + 36 + 8 + 4 + 4 + 12 + 4 + 4;
    std::memcpy(&pi, &body[rangeMax], 4);
    EXPECT_EQ(pi, 3.14159274f);
}

// A new entry's defaults.
TEST(SkeletonResource, EntryDefaults) {
    const Skeleton::Entry e;
    EXPECT_EQ(e.mBoneLength, 1.0f);
    EXPECT_EQ(e.mParentIndex, -1);
    EXPECT_EQ(e.mLocalQuat, Quaternion(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(e.mAnimTranslationScale, Vector3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(e.mConstraints.mBoneType, 1);
    EXPECT_EQ(e.mConstraints.mHingeAxis, Vector3(0.0f, 1.0f, 0.0f));
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(e.mConstraints.mAxisRange[axis].min, -3.14159274f);
        EXPECT_EQ(e.mConstraints.mAxisRange[axis].max, 3.14159274f);
    }
    EXPECT_TRUE(e.mResourceGroupMembership.empty());
    EXPECT_EQ(e.mFlags.mFlags, 0u);
}

TEST(SkeletonResource, FindEntryIndex) {
    const Skeleton skeleton = MakeChainSkeleton(3);
    EXPECT_EQ(skeleton.FindEntryIndex(Symbol("bone2")), 2);
    EXPECT_EQ(skeleton.FindEntryIndex(Symbol("BONE0")), 0);
    EXPECT_EQ(skeleton.FindEntryIndex(Symbol("tail")), -1);
}

// Damaged skeletons fail whole with exactly one console error and leave the skeleton as it was.
TEST(SkeletonResource, DamagedSkeletonsAreRefused) {
    RegisterMetaClassDescriptions();
    struct Case {
        const char* what;
        int bones;
        int entry;
        int32_t parent;
        size_t cut; // bytes cut from the end
        bool hugeCount;
    };
    const Case cases[] = {
        {"parent below -1", 3, 1, -2, 0, false},  {"parent past the end", 3, 1, 9, 0, false},
        {"forward parent", 3, 1, 2, 0, false},    {"own parent", 3, 0, 0, 0, false},
        {"truncated entry", 3, -1, 0, 7, false},  {"huge count", 3, -1, 0, 0, true},
        {"too many bones", 513, -1, 0, 0, false},
    };
    for (const Case& c : cases) {
        Skeleton written = MakeChainSkeleton(c.bones);
        if (c.entry >= 0)
            written.GetEntry(c.entry).mParentIndex = c.parent;
        std::vector<uint8_t> bytes = WriteDescribedChecked(written);
        bytes.resize(bytes.size() - c.cut);
        if (c.hugeCount) {
            // The count follows the member's size block at the start of the body.
            const size_t body = bytes.size() - PlainBody(bytes).size();
            bytes[body + 4] = 0xFF;
            bytes[body + 5] = 0xFF;
            bytes[body + 6] = 0xFF;
            bytes[body + 7] = 0x7F;
        }
        Skeleton read = MakeChainSkeleton(2);
        const ConsoleErrorCount errors;
        EXPECT_FALSE(SklReadWhole(bytes, read)) << c.what;
        EXPECT_EQ(errors.Errors(), 1) << c.what;
        EXPECT_EQ(read.GetEntryCount(), 2) << c.what;
    }
    // 512 bones is the most a skeleton may have.
    Skeleton largestWritten = MakeChainSkeleton(512);
    Skeleton largest;
    EXPECT_TRUE(SklReadWhole(WriteDescribedChecked(largestWritten), largest));
    EXPECT_EQ(largest.GetEntryCount(), 512);
}

// The skeleton's handle lock: a name locks that skeleton once and lets the old one go; a handle of another
// resource type takes the generic conversion, which refuses.
TEST(SkeletonResource, HandleLockMovesTheLock) {
    CacheWorld w;
    GetMetaClassDescription<Skeleton>();
    MetaClassDescription* const lockType = GetMetaClassDescription<HandleLock<Skeleton>>();
    const Handle<Skeleton> a(String("a.skl"));
    const Handle<Skeleton> b(String("b.skl"));
    HandleLock<Skeleton> lock;
    String name("a.skl");
    EXPECT_EQ(RunMetaOperation(&lock, lockType, nullptr, eMetaOp_FromString, &name), eMetaOp_Succeed);
    EXPECT_EQ(a.GetHandleObjectInfo()->mLockCount, 1);
    name = String("b.skl");
    EXPECT_EQ(RunMetaOperation(&lock, lockType, nullptr, eMetaOp_FromString, &name), eMetaOp_Succeed);
    EXPECT_EQ(a.GetHandleObjectInfo()->mLockCount, 0);
    EXPECT_EQ(b.GetHandleObjectInfo()->mLockCount, 1);

    const Handle<Scene> scene(String("a.scene"));
    MetaConvertFrom fromScene{&scene, GetMetaClassDescription<Handle<Scene>>()};
    EXPECT_EQ(RunMetaOperation(&lock, lockType, nullptr, eMetaOp_ConvertFrom, &fromScene), eMetaOp_Fail);
    EXPECT_EQ(lock.GetHandleObjectInfo(), b.GetHandleObjectInfo());
    EXPECT_EQ(b.GetHandleObjectInfo()->mLockCount, 1);
}

} // namespace
} // namespace cvtest
