// Fuzz target: a skeleton pose value read as an animation reads it, then posed.
#include <memory>

#include "anim/SkeletonPose.h"
#include "anim/SkeletonPoseValue.h"
#include "anim/values/AnimatedValueDescriptions.h"
#include "foundation/ScratchBuffer.h"
#include "foundation/Thread.h"
#include "fuzz/support/FuzzTarget.h"
#include "object/MetaOperation.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "tests/anim/SkeletonBytes.h"
#include "object/MetaSerialize.h"

namespace {

// The value written through its description, as a stored animation holds it.
std::vector<uint8_t> PoseValueFile(SkeletonPoseValue& value) {
    std::vector<uint8_t> bytes;
    MetaStream s;
    s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("pose.bin", &bytes),
                    MetaStream::eMetaStream_Write);
    PerformMetaSerialize(s, &value, GetMetaClassDescription<SkeletonPoseValue>());
    // The memory file writes into the local vector through a pointer, so the stream is closed
    // before the vector is returned.
    s.Close();
    return bytes;
}

} // namespace

// Whatever the bytes: a failed read keeps no samples; a read one poses a skeleton at several times.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    RecordMainThread();
    RegisterMetaClassDescriptions();
    RegisterAllAnimatedValueDescriptions();
    MetaStream stream;
    if (!stream.OpenOwnedFile(
            std::make_unique<MetaStreamMemoryFile>("pose.bin", std::vector<uint8_t>(data, data + size)),
            MetaStream::eMetaStream_Read))
        return 0;
    AnimationSerializeContext context;
    context.mpStream = &stream;
    SkeletonPoseValue value;
    if (value.Serialize(context, 0) != eMetaOp_Succeed) {
        if (value.mSamples.GetSize() != 0)
            FuzzFail("a failed read kept samples");
        return 0;
    }
    // Built once and shared by all inputs, since each pose only needs a pointer to it.
    static const Skeleton skeleton = cvtest::MakeChainSkeleton(6);
    // Eight weights, two more than the skeleton has bones; one is a half, so partial weighting
    // runs too.
    const float weights[8] = {1, 1, 0.5f, 1, 1, 1, 1, 1};
    for (const bool additive : {false, true}) {
        // Replaces the flags the file gave, so every value that reads is posed both plainly and
        // additively.
        value.mFlags = additive ? uint32_t(eValueAdditive) : 0u;
        for (const float time : {-1.0f, 0.0f, 0.3f, 1.0f, 4.0f, 1e6f}) {
            // Taken before the pose exists and released after its use, so scratch memory does not
            // pile up over the twelve passes (two modes, six times).
            const int mark = FastTempBuffer::GetMark();
            SkeletonPose pose(&skeleton);
            if (pose.ResetWithAdditive())
                value.ComputeValue(&pose, nullptr, time, weights);
            FastTempBuffer::Release(mark);
        }
    }
    return 0;
}

// One value with three bones and three samples, and one with neither.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    SkeletonPoseValue v;
    for (const char* name : {"bone1", "bone4", "nobody"}) {
        SkeletonPoseValue::BoneEntry bone;
        bone.mName = Symbol(name);
        v.mBones.PushBack(bone);
    }
    // Samples at 0, 0.5 and 1, each holding one transform and one tangent per bone, in the order
    // of mBones. Of the times posed above, -1 falls before them, 0.3 between two, and 4 and 1e6
    // after the last.
    for (int i = 0; i < 3; ++i) {
        SkeletonPoseValue::Sample s;
        s.mTime = 0.5f * float(i);
        for (int b = 0; b < 3; ++b) {
            s.mValues.PushBack(Transform(Quaternion(0, 0, 0.1f * float(i), 1), Vector3(float(b), 0, 0)));
            // i + b runs from 0 to 4, so the tangents cover 1 to 4 and the last wraps back to 1.
            s.mTangents.PushBack(1 + (i + b) % 4);
        }
        v.mSamples.PushBack(s);
    }
    v.RecomputeSampleTimes();
    out.push_back(PoseValueFile(v));
    SkeletonPoseValue empty;
    out.push_back(PoseValueFile(empty));
}
