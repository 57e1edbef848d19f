// The compressed key streams of vectors, rotations and transforms: animated values that play one channel
// from a packed value stream and a packed time stream kept in their animation's value buffer.
#pragma once
#include <cstdint>

#include "anim/compressed/CompressedKeyTimeStream.h"
#include "anim/compressed/PackedKeyDecoder.h"
#include "anim/values/AnimationValueInterfaceBase.h"

// Stored form: the value stream, then the time stream, each a length-prefixed block placed in the
// animation's value buffer. Reading fails the stream when a block passes the bytes left or the buffer's
// room, or when a stream's keys do not decode inside its bytes (the value keeps no keys). Writing is not
// supported: a length 0 for each stream.
template <int N> class CompressedStreamValue : public AnimationValueInterfaceBase {
public:
    int Serialize(AnimationSerializeContext& context, int unused) override;
    uint16_t GetKeyCount() const { return mDecoder.GetKeyCount(); }

protected:
    explicit CompressedStreamValue(const PackedKeyLayout& layout) : mDecoder(layout) {}
    // A copy reads the same bytes as its source, as a view that owns nothing, from key 0.
    CompressedStreamValue(const CompressedStreamValue& other);
    CompressedStreamValue& operator=(const CompressedStreamValue&) = delete;

    // Serves a pending sort; answers whether the value is additive.
    bool BeginSample();
    // Stands the decoder on the keys around `time`: answers the lower key c (keys c - 1 to c + 2 in the
    // ring) and the segment parameter u.
    int32_t Locate(float time, float& u);

    CompressedKeyTimeStream mTimes;
    PackedKeyDecoder<N> mDecoder;
};

extern template class CompressedStreamValue<3>;
extern template class CompressedStreamValue<4>;
extern template class CompressedStreamValue<7>;

// A Vector3 channel: keys interpolate linearly between knots, hold after a stepped key, otherwise follow a
// Catmull-Rom segment whose outer points come from the key modes.
class CompressedVector3Keys2 final : public CompressedStreamValue<3> {
public:
    CompressedVector3Keys2();
    CompressedVector3Keys2(const CompressedVector3Keys2& other) = default;
    MetaClassDescription* GetValueDescription() const override;
    void ComputeValue(void* result, PlaybackController* controller, float time,
                      const float* contribution) override;
    MetaClassDescription* GetMetaClassDescription() const override;
};

// A rotation channel: keys renormalised as they decode, slerp between knots, otherwise the rotation
// spline; with no keys the identity.
class CompressedQuaternionKeys2 final : public CompressedStreamValue<4> {
public:
    CompressedQuaternionKeys2();
    CompressedQuaternionKeys2(const CompressedQuaternionKeys2& other) = default;
    MetaClassDescription* GetValueDescription() const override;
    void ComputeValue(void* result, PlaybackController* controller, float time,
                      const float* contribution) override;
    MetaClassDescription* GetMetaClassDescription() const override;
};

// A whole transform (rotation x, y, z, w, then translation x, y, z) from one stream with one range per
// block; only the rotation is renormalised. Both contribution fields of the result carry the same value.
class CompressedTransformKeys final : public CompressedStreamValue<7> {
public:
    CompressedTransformKeys();
    CompressedTransformKeys(const CompressedTransformKeys& other) = default;
    MetaClassDescription* GetValueDescription() const override;
    void ComputeValue(void* result, PlaybackController* controller, float time,
                      const float* contribution) override;
    MetaClassDescription* GetMetaClassDescription() const override;
};

// "CompressedVector3Keys2", "CompressedQuaternionKeys2", "CompressedTransformKeys": the base-class member
// "Baseclass_AnimationValueInterfaceBase" only (the streams move through the value's own Serialize).
template <> MetaClassDescription* GetMetaClassDescription<CompressedVector3Keys2>();
template <> MetaClassDescription* GetMetaClassDescription<CompressedQuaternionKeys2>();
template <> MetaClassDescription* GetMetaClassDescription<CompressedTransformKeys>();
