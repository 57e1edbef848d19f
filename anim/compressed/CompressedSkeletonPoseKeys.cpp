// Compressed skeleton pose keys as an animated value: reading the block, the per-controller decode state
// and writing the sampled bones into a pose.
#include "anim/compressed/CompressedSkeletonPoseKeys.h"

#include <atomic>

#include "anim/Skeleton.h"
#include "anim/SkeletonPose.h"
#include "anim/compressed/CompressedSkeletonPoseContext.h"
#include "anim/mixers/AnimationMixerBase.h"
#include "anim/PlaybackController.h"
#include "foundation/ScratchBuffer.h"
#include "object/MetaClassTable.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaOperation.h"
#include "object/MetaStream.h"

namespace {

constexpr uint32_t kBufferGranule = 32; // the value buffer hands out whole granules
constexpr int kLaneAlignment = 16;
// Ids fill the high half of a context's key, the skeleton's serial the low half.
constexpr int kIdShift = 32;

// Relaxed order is enough: the atomic add alone keeps two threads from drawing the same id, and no
// other data is published through the counter.
uint32_t NextValueId() {
    static std::atomic<uint32_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

// The name a controller files this value's decode state for one skeleton under.
Symbol ContextKey(uint32_t valueId, const Skeleton& skeleton) {
    // The id is widened before the shift, as shifting a 32-bit value by 32 is undefined. Id 3 and
    // serial 5 give 0x0000000300000005; the serial has to fit the low 32 bits or it would run into
    // the id.
    return Symbol((uint64_t(valueId) << kIdShift) | uint64_t(skeleton.GetSerial()));
}

} // namespace

CompressedSkeletonPoseKeys::CompressedSkeletonPoseKeys() : mId(NextValueId()) {}

// The copy shares the source's block bytes, which must outlive both, but draws its own id. A
// controller playing both therefore keeps two contexts, and sampling one does not move the other's
// decoder.
CompressedSkeletonPoseKeys::CompressedSkeletonPoseKeys(const CompressedSkeletonPoseKeys& other)
    : AnimationValueInterfaceBase(other), mpData(other.mpData), mBlockSize(other.mBlockSize),
      mBlock(other.mBlock), mId(NextValueId()) {}

uint64_t CompressedSkeletonPoseKeys::GetSampleBufferBytes(uint32_t blockSize) {
    // Rounds up: 33 bytes take 64, 32 take 32 and 0 takes none. The sum is made in 64 bits so that
    // sizes near the 32-bit limit do not wrap before Serialize compares the result with
    // UINT32_MAX.
    return (uint64_t(blockSize) + kBufferGranule - 1) / kBufferGranule * kBufferGranule;
}

bool CompressedSkeletonPoseKeys::SetBlock(const uint8_t* data, uint32_t size) {
    // The old block is dropped before the new one is tried, so each failing path leaves the value
    // closed, with a null pointer and size 0.
    mBlock = SkeletonPoseBlock();
    mpData = nullptr;
    mBlockSize = 0;
    if (!data || !mBlock.Open(data, size, "compressed skeleton pose keys"))
        return false;
    mpData = data;
    mBlockSize = size;
    return true;
}

int CompressedSkeletonPoseKeys::Serialize(AnimationSerializeContext& context, int) {
    MetaStream* const stream = context.mpStream;
    if (!stream)
        return eMetaOp_Fail;
    // A local copy, because reading overwrites it; mBlockSize itself changes only through
    // SetBlock, once the bytes have been accepted.
    uint32_t size = mBlockSize;
    stream->Serialize(size);
    // Size 0 is tested first, so a value without a block never hands its null pointer to
    // WriteData.
    if (stream->IsWrite())
        return size == 0 || stream->WriteData(mpData, size) == size ? eMetaOp_Succeed : eMetaOp_Fail;
    // An empty block holds no keys and takes nothing of the value buffer: the form a value without a
    // block is saved in.
    if (!stream->HasError() && size == 0) {
        // Drops the block of an earlier read; null data returns before Open is called.
        SetBlock(nullptr, 0);
        return eMetaOp_Succeed;
    }
    // A block that cannot be placed or read leaves the stream inside it: the stream fails, so that
    // nothing after it is read from the block's bytes.
    const uint64_t room = GetSampleBufferBytes(size);
    // The limit is checked before narrowing: a size of 0xFFFFFFF0 rounds up to 0x100000000, which
    // would be cut to a request for 0 bytes.
    auto* const block =
        room <= UINT32_MAX ? static_cast<uint8_t*>(context.AllocateFromBuffer(uint32_t(room))) : nullptr;
    if (stream->HasError() || !block || stream->ReadData(block, size) != size) {
        stream->SetError();
        return eMetaOp_Fail;
    }
    // Here the block's bytes have all been read, so the stream already stands behind them. A block
    // that does not open fails this value without marking the stream failed.
    return SetBlock(block, size) ? eMetaOp_Succeed : eMetaOp_Fail;
}

MetaClassDescription* CompressedSkeletonPoseKeys::GetValueDescription() const {
    // Has to name the type that ComputeValue casts `result` to.
    return ::GetMetaClassDescription<SkeletonPose>();
}

float CompressedSkeletonPoseKeys::GetFirstKeyTime() const {
    // Key 0 is asked for only when there is one; a closed or empty block leaves the answer to the
    // base class. GetLastKeyTime follows the same rule.
    return mBlock.IsOpen() && mBlock.GetKeyCount() > 0 ? mBlock.GetKeyTime(0)
                                                       : AnimationValueInterfaceBase::GetFirstKeyTime();
}

float CompressedSkeletonPoseKeys::GetLastKeyTime() const {
    return mBlock.IsOpen() && mBlock.GetKeyCount() > 0 ? mBlock.GetKeyTime(mBlock.GetKeyCount() - 1)
                                                       : AnimationValueInterfaceBase::GetLastKeyTime();
}

void CompressedSkeletonPoseKeys::ComputeValue(void* result, PlaybackController* controller, float time,
                                              const float* contribution) {
    auto& pose = *static_cast<SkeletonPose*>(result);
    // Each early return leaves the pose as it was, coverage included.
    if (!mBlock.IsOpen() || mBlock.GetKeyCount() == 0 || !controller || !pose.mpSkeleton || !contribution)
        return;
    CompressedSkeletonPoseContext* const context =
        CompressedSkeletonPoseContext::FindOrCreate(*controller, ContextKey(mId, *pose.mpSkeleton));
    if (!context)
        return;
    // Runs on first use only, so the weights of that moment decide which groups are decoded from
    // then on. Later weight changes act through `contribution` alone.
    if (!context->IsBuilt())
        context->Build(mBlock, *pose.mpSkeleton,
                       pose.mpBoneWeights ? pose.mpBoneWeights : GetAllOnesBoneWeights());
    const int laneCount = context->GetLaneCount();
    if (laneCount == 0)
        return;
    // The mark is taken before the allocation and released whether or not it succeeded. `lanes` is
    // dead after the release, so the pose has to be written before it.
    const int mark = FastTempBuffer::GetMark();
    // Build adds lanes four at a time, so the division is exact: 8 lanes need 2 SkeletonPoseLanes.
    auto* const lanes = static_cast<SkeletonPoseLanes*>(FastTempBuffer::Alloc(
        int(sizeof(SkeletonPoseLanes)) * (laneCount / SkeletonPoseBlock::kLanes), kLaneAlignment));
    // Without scratch memory the value contributes nothing this frame.
    if (lanes) {
        context->GetDecoder().Sample(mBlock, time, lanes);
        ApplyToPose(*context, pose, lanes, contribution);
    }
    FastTempBuffer::Release(mark);
}

void CompressedSkeletonPoseKeys::ApplyToPose(const CompressedSkeletonPoseContext& context, SkeletonPose& pose,
                                             const SkeletonPoseLanes* lanes, const float* contribution) {
    SortMixerValues(this);
    const bool additive = HasFlags(eValueAdditive);
    // Additive output needs only its own array, plain output both the transforms and the
    // contributions. If one is missing the pose stays untouched.
    if (additive && !pose.mpAdditiveValue)
        return;
    if (!additive && (!pose.mpValue || !pose.mpContribution))
        return;
    using R = SkeletonPoseLanes;
    float sum = 0.0f;
    const std::vector<int16_t>& bones = context.GetLaneBones();
    for (int i = 0; i < int(bones.size()); ++i) {
        const int32_t b = bones[size_t(i)];
        // Besides unmapped lanes this skips bones past the pose's own count, which the mapping was
        // not built against.
        if (b < 0 || b >= pose.mBoneCount)
            continue;
        // Each row holds one component for four bones, so a bone is gathered down a column: entry
        // 6 is lane 2 of decoded group 1.
        const R& group = lanes[i / SkeletonPoseBlock::kLanes];
        const int l = i % SkeletonPoseBlock::kLanes;
        Transform value(Quaternion(group.mRows[R::eRx][l], group.mRows[R::eRy][l], group.mRows[R::eRz][l],
                                   group.mRows[R::eRw][l]),
                        Vector3(group.mRows[R::eTx][l], group.mRows[R::eTy][l], group.mRows[R::eTz][l]));
        const float c = contribution[b];
        if (additive) {
            Quaternion scaled;
            // A rotation cannot be weighted by multiplying its components, so the weight becomes
            // the slerp parameter: a 90 degree turn at 0.5 adds 45 degrees. The translation is
            // simply multiplied.
            Slerp(scaled, Quaternion(), value.mRot, c);
            SkeletonPose::SetBoneTransform(pose.mpAdditiveValue, b, Transform(scaled, value.mTrans * c));
            continue;
        }
        // The transform is stored at full strength with its weight beside it, not multiplied in as
        // in the additive case.
        SkeletonPose::SetBoneTransform(pose.mpValue, b, value);
        pose.mpContribution[b] = c;
        // Counts only the bones written here: weights 1 and 0.5 hand 1.5 to CoverFromSum.
        sum += c;
    }
    if (additive) {
        pose.mCoverage = eCoverageNone;
        return;
    }
    pose.CoverFromSum(sum);
}

MetaClassDescription* CompressedSkeletonPoseKeys::GetMetaClassDescription() const {
    return ::GetMetaClassDescription<CompressedSkeletonPoseKeys>();
}

namespace {
// Made, copied and ended by its own constructors; found behind the value interface by its virtual slots.
struct KeysFunctions {
    using Made = MetaClassObjectFunctions<CompressedSkeletonPoseKeys>;
    // The entries are positional, so their order has to follow the fields of
    // MetaObjectFunctionTable.
    static constexpr MetaObjectFunctionTable kTable{
        Made::New,           Made::Delete,  Made::Construct,
        Made::CopyConstruct, Made::Destroy, AnimationValueInterfaceBase::CastToConcrete};
};
} // namespace

template <> struct MetaTypeTable<CompressedSkeletonPoseKeys> {
    static constexpr const char* kName = "CompressedSkeletonPoseKeys";
    static constexpr const MetaObjectFunctionTable* kFunctions = &KeysFunctions::kTable;
    // The class befriends MetaTypeTable so that this table can name the private mBlockSize, which
    // is described as a signed 32-bit member.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<CompressedSkeletonPoseKeys, AnimationValueInterfaceBase>(
            "Baseclass_AnimationValueInterfaceBase"),
        MetaMember<&CompressedSkeletonPoseKeys::mBlockSize, int32_t>("mDataSize"),
    };
};

template <> MetaClassDescription* GetMetaClassDescription<CompressedSkeletonPoseKeys>() {
    return MetaClassDescriptionFromTable<CompressedSkeletonPoseKeys>();
}
