// Cache hints for a skeleton instance's bone records and skinning rows, paced over another pose.
#include "anim/SkeletonPosePrefetch.h"

#include <algorithm>

#include "anim/SkeletonInstance.h"
#include "foundation/Prefetch.h"

namespace {
// Skinning rows asked for as one item: four bones' rows are three lines, a bone record's one.
constexpr int32_t kSkinningRowsPerItem = 4;
} // namespace

SkeletonPosePrefetch::SkeletonPosePrefetch(const SkeletonInstance* instance) {
    if (!instance)
        return;
    mpBones = instance->mNodes.GetData();
    mBoneCount = instance->mNodes.GetSize();
    // Before the instance's first pose its rows are not made yet.
    mpSkinning = instance->mSkinningMatrices.GetData();
    mSkinningCount = instance->mSkinningMatrices.GetSize() == mBoneCount ? mBoneCount : 0;
    mpPoseMixer = instance->mpPoseMixer;
    // Before the instance's first pose its bones' parents are not learned yet.
    mpParentBones =
        instance->mParentBones.GetSize() == mBoneCount ? instance->mParentBones.GetData() : nullptr;
    mItemCount = mBoneCount + (mSkinningCount + kSkinningRowsPerItem - 1) / kSkinningRowsPerItem;
}

void SkeletonPosePrefetch::Begin(int32_t steps) {
    if (mItemCount == 0)
        return;
    PrefetchBytesForRead(mpBones, sizeof(Ptr<SklNodeData>) * size_t(mBoneCount));
    if (mpParentBones)
        PrefetchBytesForRead(mpParentBones, sizeof(int32_t) * size_t(mBoneCount));
    PrefetchForRead(mpPoseMixer);
    mSteps = steps;
    mStep = 0;
}

void SkeletonPosePrefetch::Step() {
    if (mNextItem >= mItemCount || mStep >= mSteps)
        return;
    ++mStep;
    AskUpTo(int32_t(int64_t(mItemCount) * mStep / mSteps));
}

void SkeletonPosePrefetch::Finish() {
    AskUpTo(mItemCount);
}

void SkeletonPosePrefetch::AskUpTo(int32_t item) {
    const int32_t rowItems = mItemCount - mBoneCount;
    for (; mNextItem < item; ++mNextItem) {
        if (mNextItem < rowItems) {
            const int32_t first = mNextItem * kSkinningRowsPerItem;
            const int32_t rows = std::min(kSkinningRowsPerItem, mSkinningCount - first);
            PrefetchBytesForWrite(mpSkinning + first, sizeof(SkinningMatrix) * size_t(rows));
        } else {
            mpBones[mNextItem - rowItems]->PrefetchTransforms(sizeof(SklNodeData));
        }
    }
}
