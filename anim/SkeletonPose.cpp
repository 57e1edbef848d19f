// The pose record's scratch arrays, bone access and the coverage classification.
#include "anim/SkeletonPose.h"

#include <cstring>

#include "anim/Skeleton.h"
#include "foundation/ScratchBuffer.h"
#include "object/MetaClassTable.h"

namespace {
constexpr double kCoverageEpsilon = 1e-6;

// Integer division then multiplication rounds up to whole blocks: 5 bones give (5 + 3) / 4 * 4 =
// 8, and 0 stays 0.
int32_t RoundUpToLanes(int32_t count) {
    return (count + SkeletonPoseBlock::kLanes - 1) / SkeletonPoseBlock::kLanes * SkeletonPoseBlock::kLanes;
}

// Room for the blocks of n bones followed by n floats, 16-byte aligned; null when there is none.
uint8_t* AllocArea(int32_t bones, int& bytes) {
    // `bones` must already be a multiple of the lane count, as the constructor makes it; the
    // division would otherwise drop the last, partly filled block and the floats would overlap it.
    bytes = int(sizeof(SkeletonPoseLanes)) * (bones / SkeletonPoseBlock::kLanes) + int(sizeof(float)) * bones;
    bytes = (bytes + kPoseArrayAlignment - 1) / kPoseArrayAlignment * kPoseArrayAlignment;
    return static_cast<uint8_t*>(FastTempBuffer::Alloc(bytes, kPoseArrayAlignment));
}
} // namespace

const float* GetAllOnesBoneWeights() {
    // Built on the first call and kept until the program ends, so a pose may hold the pointer for
    // as long as it likes.
    static const struct Table {
        float mValues[Skeleton::kMaxBones];
        Table() {
            for (float& v : mValues)
                v = 1.0f;
        }
    } table;
    return table.mValues;
}

// Just the sum decides: eight values of which one is 0.5 and the rest 1.0 give 7.5, which is
// partial. With n = 0 the sum of 0 passes the first test, so an empty array counts as full.
SkeletonPoseCoverage ClassifyCoverage(const float* values, int32_t n) {
    float sum = 0.0f;
    for (int32_t i = 0; i < n; ++i)
        sum += values[i];
    if (double(sum) >= double(uint32_t(n)) - kCoverageEpsilon)
        return eCoverageFull;
    return double(sum) > kCoverageEpsilon ? eCoveragePartial : eCoverageNone;
}

SkeletonPose::SkeletonPose(const Skeleton* skeleton)
    : mpBoneWeights(GetAllOnesBoneWeights()), mpSkeleton(skeleton) {
    // A skeleton of 21 entries gives 24, so loops over the bone count also run over three padding
    // lanes that stand for no bone.
    mBoneCount = skeleton ? RoundUpToLanes(skeleton->GetEntryCount()) : 0;
}

bool SkeletonPose::Reset() {
    // Cleared before allocating, so a failed call cannot leave pointers into scratch memory that
    // was released earlier. The coverage fields are not touched here.
    mpValue = nullptr;
    mpContribution = nullptr;
    int bytes = 0;
    uint8_t* const area = AllocArea(mBoneCount, bytes);
    if (!area)
        return false;
    std::memset(area, 0, size_t(bytes));
    mpValue = reinterpret_cast<SkeletonPoseLanes*>(area);
    mpContribution = reinterpret_cast<float*>(mpValue + GetBlockCount());
    return true;
}

bool SkeletonPose::ResetWithAdditive() {
    mpAdditiveValue = nullptr;
    mpPassThrough = nullptr;
    if (!Reset())
        return false;
    int bytes = 0;
    uint8_t* const area = AllocArea(mBoneCount, bytes);
    // The first area was obtained but the second was not: the plain arrays are dropped too, so a
    // caller sees either a complete pose or one without arrays.
    if (!area) {
        mpValue = nullptr;
        mpContribution = nullptr;
        return false;
    }
    mpAdditiveValue = reinterpret_cast<SkeletonPoseLanes*>(area);
    for (int32_t g = 0; g < GetBlockCount(); ++g) {
        SkeletonPoseLanes& block = mpAdditiveValue[g];
        std::memset(&block, 0, sizeof(block));
        // With the other rows zeroed, w = 1 makes the rotation (0, 0, 0, 1), the identity.
        for (float& w : block.mRows[SkeletonPoseLanes::eRw])
            w = 1.0f;
    }
    mpPassThrough = reinterpret_cast<float*>(mpAdditiveValue + GetBlockCount());
    for (int32_t b = 0; b < mBoneCount; ++b)
        mpPassThrough[b] = 1.0f;
    return true;
}

void SkeletonPose::CoverFromSum(float sum) {
    if (sum >= float(mBoneCount) - float(kCoverageEpsilon))
        mCoverage = eCoverageFull;
    else if (sum > float(kCoverageEpsilon))
        mCoverage = eCoveragePartial;
}

template <> struct MetaTypeTable<SkeletonPose> { static constexpr const char* kName = "SkeletonPose"; };

template <> MetaClassDescription* GetMetaClassDescription<SkeletonPose>() {
    return MetaClassDescriptionFromTable<SkeletonPose>();
}
