// SkeletonPose: the record every whole-skeleton value computes into: bone transforms four bones to a
// block, per-bone contributions and pass-through, and how much of the skeleton the pose covers.
#pragma once
#include <cstdint>

#include "anim/compressed/SkeletonPoseBlock.h"
#include "foundation/Transform.h"
#include "object/MetaClassGetter.h"

class Skeleton;
class SkeletonPosePrefetch;

// How much of a per-bone array is set: nothing, every bone, or some.
enum SkeletonPoseCoverage : int32_t { eCoverageNone = 0, eCoverageFull = 1, eCoveragePartial = 2 };

// One float of 1.0 per bone for the largest skeleton: the weights of a value added without its own.
const float* GetAllOnesBoneWeights();

// Full when the n elements sum to at least n - 1e-6, partial above 1e-6, else none.
SkeletonPoseCoverage ClassifyCoverage(const float* values, int32_t n);

// The pose code's scratch arrays (lane blocks, bone weights, poses) start on this boundary.
inline constexpr int kPoseArrayAlignment = 16;

// The arrays live in the frame's scratch buffer (FastTempBuffer): a pose is valid until the mark taken
// before its Reset is released. Copies share the arrays.
struct SkeletonPose {
    // No arrays, the all-ones weights, coverage none, pass-through coverage full; the bone count is the
    // skeleton's rounded up to a multiple of four (0 without a skeleton).
    explicit SkeletonPose(const Skeleton* skeleton = nullptr);

    // Zeroed bone blocks and contributions from the scratch buffer; no additive data. False (arrays
    // null) when the buffer cannot supply them.
    bool Reset();
    // The same, then additive blocks of identity transforms and pass-through floats of 1.0.
    bool ResetWithAdditive();

    // A value that wrote contributions summing to `sum`: full coverage at the bone count (less 1e-6),
    // partial above 1e-6, else the coverage stays as it was.
    void CoverFromSum(float sum);

    int32_t GetBlockCount() const { return mBoneCount / SkeletonPoseBlock::kLanes; }

    // Inline: the pose mixer and the pose update read and write every bone through them every frame.
    static Transform GetBoneTransform(const SkeletonPoseLanes* blocks, int32_t bone) {
        const SkeletonPoseLanes& block = blocks[bone / SkeletonPoseBlock::kLanes];
        const int l = bone % SkeletonPoseBlock::kLanes;
        using R = SkeletonPoseLanes;
        return Transform(Quaternion(block.mRows[R::eRx][l], block.mRows[R::eRy][l], block.mRows[R::eRz][l],
                                    block.mRows[R::eRw][l]),
                         Vector3(block.mRows[R::eTx][l], block.mRows[R::eTy][l], block.mRows[R::eTz][l]));
    }
    static void SetBoneTransform(SkeletonPoseLanes* blocks, int32_t bone, const Transform& transform) {
        SkeletonPoseLanes& block = blocks[bone / SkeletonPoseBlock::kLanes];
        const int l = bone % SkeletonPoseBlock::kLanes;
        using R = SkeletonPoseLanes;
        block.mRows[R::eTx][l] = transform.mTrans.x;
        block.mRows[R::eTy][l] = transform.mTrans.y;
        block.mRows[R::eTz][l] = transform.mTrans.z;
        block.mRows[R::eRx][l] = transform.mRot.x;
        block.mRows[R::eRy][l] = transform.mRot.y;
        block.mRows[R::eRz][l] = transform.mRot.z;
        block.mRows[R::eRw][l] = transform.mRot.w;
    }

    SkeletonPoseLanes* mpValue = nullptr;
    SkeletonPoseLanes* mpAdditiveValue = nullptr;
    const float* mpBoneWeights = nullptr;
    float* mpContribution = nullptr;
    float* mpPassThrough = nullptr;
    int32_t mBoneCount = 0;
    int32_t mCoverage = eCoverageNone;
    int32_t mPassThroughCoverage = eCoverageFull;
    const Skeleton* mpSkeleton = nullptr;
    // Asks for another instance's pose memory while this pose is computed, a step each four bones
    // sampled (SkeletonInstance::UpdatePose); null: nothing.
    SkeletonPosePrefetch* mpAhead = nullptr;
};

// "SkeletonPose": no members; operation 7 makes its mixer (RegisterSkeletonPoseOperations).
template <> MetaClassDescription* GetMetaClassDescription<SkeletonPose>();
