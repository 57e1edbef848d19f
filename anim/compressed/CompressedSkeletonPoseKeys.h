// CompressedSkeletonPoseKeys: an animated value that drives a whole skeleton from one block of compressed
// pose keys kept in its animation's value buffer; each controller keeps its own decode state per skeleton.
#pragma once
#include <cstdint>

#include "anim/compressed/SkeletonPoseBlock.h"
#include "anim/values/AnimationValueInterfaceBase.h"

class CompressedSkeletonPoseContext;
struct SkeletonPose;

class CompressedSkeletonPoseKeys final : public AnimationValueInterfaceBase {
public:
    // Every value takes an id never used before in this run; decode states are filed under it.
    CompressedSkeletonPoseKeys();
    CompressedSkeletonPoseKeys(const CompressedSkeletonPoseKeys& other);
    CompressedSkeletonPoseKeys& operator=(const CompressedSkeletonPoseKeys&) = delete;

    // Reading: the block's size (4 bytes), then the block, placed in the animation's value buffer and
    // checked against its header (a damaged block leaves the value without keys, with one console line;
    // a block the buffer has no room for, or cut short, fails the stream; size 0 is no keys and needs no
    // buffer). Writing: the size and the block's bytes (size 0 for a value without a block).
    int Serialize(AnimationSerializeContext& context, int unused) override;
    // Points the value at a block the caller keeps alive; false (and no keys) when the block is damaged.
    bool SetBlock(const uint8_t* data, uint32_t size);
    // What reading a block of `blockSize` bytes takes from the animation's value buffer: whole 32-byte
    // granules.
    static uint64_t GetSampleBufferBytes(uint32_t blockSize);

    MetaClassDescription* GetValueDescription() const override;
    // `result` is a SkeletonPose; `contribution` one weight per skeleton bone. The controller's decode state
    // for this value and the pose's skeleton maps block bones to skeleton bones once, on first use. Plain:
    // mapped bones take the sampled transforms and their contributions, and the coverage follows their
    // sum; additive: mapped bones take the transforms scaled by their contributions as additive
    // transforms, and the coverage becomes none. Nothing without keys, controller, mapped bones or
    // scratch memory.
    void ComputeValue(void* result, PlaybackController* controller, float time,
                      const float* contribution) override;
    float GetFirstKeyTime() const override;
    float GetLastKeyTime() const override;
    MetaClassDescription* GetMetaClassDescription() const override;

    const SkeletonPoseBlock& GetBlock() const { return mBlock; }
    uint32_t GetBlockSize() const { return mBlockSize; }
    uint32_t GetId() const { return mId; }

private:
    template <class> friend struct MetaTypeTable;
    // The decoded lanes (one SkeletonPoseLanes per decoded group) into the pose.
    void ApplyToPose(const CompressedSkeletonPoseContext& context, SkeletonPose& pose,
                     const SkeletonPoseLanes* lanes, const float* contribution);

    const uint8_t* mpData = nullptr;
    uint32_t mBlockSize = 0;
    SkeletonPoseBlock mBlock;
    uint32_t mId;
};

// "CompressedSkeletonPoseKeys": the base-class member "Baseclass_AnimationValueInterfaceBase" and the
// block's size as "mDataSize" (the value reads and writes itself, never member-wise).
template <> MetaClassDescription* GetMetaClassDescription<CompressedSkeletonPoseKeys>();
