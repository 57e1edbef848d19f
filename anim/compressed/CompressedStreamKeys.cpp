// The compressed vector, rotation and transform key streams: reading both streams, locating the keys
// around a time, the three channels' interpolation and their type descriptions.
#include "anim/compressed/CompressedStreamKeys.h"

#include "anim/compressed/CompressedStreamBlock.h"
#include "anim/compressed/CompressedStreamValueTable.h"
#include "anim/compressed/KeyQuantization.h"
#include "anim/compressed/PackedKeyEncoder.h"
#include "anim/compressed/StreamSplines.h"
#include "anim/mixers/AnimationMixerBase.h"
#include "anim/values/KeyInterpolation.h"
#include "anim/values/KeyframedValue.h"
#include "anim/values/ValueObjectFunctions.h"
#include "object/MetaClassTable.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaOperation.h"
#include "object/MetaStream.h"

namespace {

Vector3 AsVector3(const float* k) {
    return {k[0], k[1], k[2]};
}
Quaternion AsRotation(const float* k) {
    return {k[0], k[1], k[2], k[3]};
}
Vector3 AsTranslation(const float* k) {
    // Translation follows the four rotation floats, so this is valid only for keys of seven
    // values.
    return {k[4], k[5], k[6]};
}

// The rotation spline through four rotations, normalised once more.
Quaternion RotationSegment(const Quaternion& p0, const Quaternion& p1, const Quaternion& p2,
                           const Quaternion& p3, float u) {
    TransformSpline spline;
    spline.SetRotations(p0, p1, p2, p3);
    Quaternion q = spline.EvaluateRotation(u);
    return q.Normalize();
}

// The outer control rotations of a segment from P1 to P2: flat the opposite key, smooth the real
// neighbour, otherwise the far key mirrored through the near one.
Quaternion OuterRotation(int32_t mode, const Quaternion& opposite, const Quaternion& neighbour,
                         const Quaternion& near) {
    // With the opposite key as outer control, the controls on both sides of the near key are
    // equal, so the curve has no slope there.
    if (mode == eTangentFlat)
        return opposite;
    if (mode == eTangentSmooth)
        return neighbour;
    // Parameter 2 carries on past `near` as far as `opposite` lies before it: about one axis, 10
    // and 30 degrees give 50. This needs a Slerp that extrapolates.
    Quaternion mirrored;
    return Slerp(mirrored, opposite, near, 2.0f);
}
Vector3 OuterPoint(int32_t mode, const Vector3& opposite, const Vector3& neighbour, const Vector3& near) {
    if (mode == eTangentFlat)
        return opposite;
    if (mode == eTangentSmooth)
        return neighbour;
    // The same mirroring for points: opposite 1 and near 3 give 5. The Catmull-Rom slope at the
    // near key is then that of the straight line between the two keys.
    return near * 2.0f - opposite;
}

} // namespace

// ---- the shared stream value ----

template <int N>
CompressedStreamValue<N>::CompressedStreamValue(const CompressedStreamValue& other)
    : AnimationValueInterfaceBase(other), mDecoder(other.mDecoder.GetLayout()) {
    // The bytes stay in the buffer the source reads from, so that buffer has to outlive the copy
    // as well.
    mDecoder.AttachSame(other.mDecoder);
    // The bit reader counts its size in bits while AttachBytes takes bytes: 80 bits are 10 bytes.
    mTimes.AttachBytes(other.mTimes.mBits.GetData(), other.mTimes.mBits.GetSize() / 8);
}

template <int N> int CompressedStreamValue<N>::Serialize(AnimationSerializeContext& context, int) {
    MetaStream* const stream = context.mpStream;
    if (!stream)
        return eMetaOp_Fail;
    const uint8_t* valueBytes = nullptr;
    uint32_t valueCount = 0;
    const uint8_t* timeBytes = nullptr;
    uint32_t timeCount = 0;
    // The order is the stored order, values before times. If the first block fails, the second is
    // not touched.
    const bool read = SerializeCompressedStreamBlock(context, valueBytes, valueCount) &&
                      SerializeCompressedStreamBlock(context, timeBytes, timeCount);
    // Writing has to leave before the attach below: both pointers are still null, and attaching
    // them would drop the keys of the value being saved.
    if (stream->IsWrite())
        return read ? eMetaOp_Succeed : eMetaOp_Fail;
    // The streams are checked whole once here, so that playback never meets a field past their bytes.
    if (!read || !mDecoder.Attach(valueBytes, valueCount)) {
        // Both streams are cleared together, so the key count is 0 and ComputeValue takes its
        // empty branch.
        mDecoder.Attach(nullptr, 0);
        mTimes.AttachBytes(nullptr, 0);
        stream->SetError();
        return eMetaOp_Fail;
    }
    mTimes.AttachBytes(timeBytes, timeCount);
    // The number of times expected comes from the value stream, so the decoder has to be attached
    // first. When the times fail, the decoder is emptied too, as its keys could not be located
    // without them.
    if (!mTimes.Validate(mDecoder.GetKeyCount())) {
        mDecoder.Attach(nullptr, 0);
        mTimes.AttachBytes(nullptr, 0);
        stream->SetError();
        return eMetaOp_Fail;
    }
    return eMetaOp_Succeed;
}

template <int N> bool CompressedStreamValue<N>::BeginSample() {
    // Each ComputeValue calls this before looking at the key count, so a pending sort is served
    // even by a value without keys.
    if (HasFlags(eValueNeedsSort))
        SortMixerValues(this);
    return HasFlags(eValueAdditive);
}

template <int N> int32_t CompressedStreamValue<N>::Locate(float time, float& u) {
    const int32_t count = mDecoder.GetKeyCount();
    float lo = 0.0f;
    float hi = 0.0f;
    // Picks the segment and fills in the times of its two ends, keys c and c + 1.
    const int32_t c = mTimes.Seek(time, count, lo, hi);
    // The spline reaches one key beyond the segment, so decoding goes to c + 2. This must happen
    // before a caller's GetKey; the callers read c - 1 to c + 2 without range checks and leave
    // both ends of the stream to the decoder.
    mDecoder.DecodeThrough(c + 2);
    u = time - lo;
    // A time before the segment holds its first key.
    if (u < 0.0f)
        u = 0.0f;
    // From 2 to 4, time 2.5 gives u = 0.25. Ends at the same time, as with a single key, would
    // divide by zero, so there the raw distance is only capped at 1.
    if (hi != lo)
        u = u / (hi - lo);
    else if (u > 1.0f)
        u = 1.0f;
    return c;
}

// The template's bodies live in this source file and the header declares these instantiations
// extern, so another key width needs a line in both places.
template class CompressedStreamValue<3>;
template class CompressedStreamValue<4>;
template class CompressedStreamValue<7>;

// ---- vectors ----

CompressedVector3Keys2::CompressedVector3Keys2() : CompressedStreamValue<3>(kVector3KeysLayout) {}

void CompressedVector3Keys2::ComputeValue(void* result, PlaybackController*, float time,
                                          const float* contribution) {
    // The cast is unchecked: the caller has to supply a record of the type GetValueDescription
    // names.
    auto& record = *static_cast<ComputedValue<Vector3>*>(result);
    const bool additive = BeginSample();
    // Leaves before Locate, which needs a key to stand on, and without reading `contribution`.
    if (GetKeyCount() == 0) {
        StoreEmptyValue(record, additive);
        return;
    }
    float u = 0.0f;
    const int32_t c = Locate(time, u);
    const int32_t m0 = mDecoder.GetMode(c);
    const int32_t m1 = mDecoder.GetMode(c + 1);
    const Vector3 p1 = AsVector3(mDecoder.GetKey(c));
    const Vector3 p2 = AsVector3(mDecoder.GetKey(c + 1));
    Vector3 v;
    // The lower key's mode rules the segment's start and the upper key's its end. Only two knots
    // make it linear; a knot beside a flat or smooth key goes through the spline below.
    if (m0 == eTangentKnot && m1 == eTangentKnot) {
        v = p1 + (p2 - p1) * u;
    } else if (m0 == eTangentStepped) {
        // Held for the whole segment, whatever u and the upper key's mode are.
        v = p1;
    } else {
        // For example, a knot at 0 followed by a flat key at 1 gives outer points -1 and 0: the
        // curve leaves at the linear slope, arrives level and passes 0.625 at u = 0.5.
        const Vector3 p0 = OuterPoint(m0, p2, AsVector3(mDecoder.GetKey(c - 1)), p1);
        // A stepped upper key holds only the segment after it. On arrival it counts as a knot, so
        // p3 is mirrored: p1 = 1 and p2 = 3 give 5.
        const Vector3 p3 =
            OuterPoint(m1 == eTangentStepped ? eTangentKnot : m1, p1, AsVector3(mDecoder.GetKey(c + 2)), p2);
        v = Vector3Spline(p0, p1, p2, p3).Evaluate(u);
    }
    // A single channel has one weight, so only the first contribution is read; it must not be null
    // once there are keys.
    StoreSampledValue(record, v, additive, *contribution);
}

MetaClassDescription* CompressedVector3Keys2::GetValueDescription() const {
    return ::GetMetaClassDescription<Vector3>();
}
MetaClassDescription* CompressedVector3Keys2::GetMetaClassDescription() const {
    return ::GetMetaClassDescription<CompressedVector3Keys2>();
}

// ---- rotations ----

CompressedQuaternionKeys2::CompressedQuaternionKeys2() : CompressedStreamValue<4>(kQuaternionKeysLayout) {}

void CompressedQuaternionKeys2::ComputeValue(void* result, PlaybackController*, float time,
                                             const float* contribution) {
    auto& record = *static_cast<ComputedValue<Quaternion>*>(result);
    const bool additive = BeginSample();
    if (GetKeyCount() == 0) {
        // The weight is a literal 0, so the identity is stored without reading `contribution`.
        StoreSampledValue(record, Quaternion::Identity, additive, 0.0f);
        return;
    }
    float u = 0.0f;
    const int32_t c = Locate(time, u);
    const int32_t m0 = mDecoder.GetMode(c);
    const int32_t m1 = mDecoder.GetMode(c + 1);
    const Quaternion p1 = AsRotation(mDecoder.GetKey(c));
    const Quaternion p2 = AsRotation(mDecoder.GetKey(c + 1));
    Quaternion v;
    if (m0 == eTangentKnot && m1 == eTangentKnot) {
        // Turns at an even rate: keys 90 degrees apart stand at 22.5 degrees for u = 0.25.
        Slerp(v, p1, p2, u);
    } else if (m0 == eTangentStepped) {
        v = p1;
    } else {
        // Key c - 1 is fetched for every mode, though OuterRotation uses it only for a smooth key.
        const Quaternion p0 = OuterRotation(m0, p2, AsRotation(mDecoder.GetKey(c - 1)), p1);
        const Quaternion p3 = OuterRotation(m1 == eTangentStepped ? eTangentKnot : m1, p1,
                                            AsRotation(mDecoder.GetKey(c + 2)), p2);
        v = RotationSegment(p0, p1, p2, p3, u);
    }
    StoreSampledValue(record, v, additive, *contribution);
}

MetaClassDescription* CompressedQuaternionKeys2::GetValueDescription() const {
    return ::GetMetaClassDescription<Quaternion>();
}
MetaClassDescription* CompressedQuaternionKeys2::GetMetaClassDescription() const {
    return ::GetMetaClassDescription<CompressedQuaternionKeys2>();
}

// ---- transforms ----

CompressedTransformKeys::CompressedTransformKeys() : CompressedStreamValue<7>(kTransformKeysLayout) {}

void CompressedTransformKeys::ComputeValue(void* result, PlaybackController*, float time,
                                           const float* contribution) {
    auto& record = *static_cast<ComputedValue<Transform>*>(result);
    const bool additive = BeginSample();
    if (GetKeyCount() == 0) {
        StoreEmptyValue(record, additive);
        return;
    }
    float u = 0.0f;
    const int32_t c = Locate(time, u);
    const int32_t m0 = mDecoder.GetMode(c);
    const int32_t m1 = mDecoder.GetMode(c + 1);
    // These point at the decoder's own keys, so nothing may move the decoder again until the
    // result has been built.
    const float* const k1 = mDecoder.GetKey(c);
    const float* const k2 = mDecoder.GetKey(c + 1);
    Transform v;
    // One key carries one mode for all seven values, so rotation and translation change
    // interpolation together.
    if (m0 == eTangentKnot && m1 == eTangentKnot) {
        Slerp(v.mRot, AsRotation(k1), AsRotation(k2), u);
        v.mTrans = AsTranslation(k1) + (AsTranslation(k2) - AsTranslation(k1)) * u;
    } else if (m0 == eTangentStepped) {
        v = Transform(AsRotation(k1), AsTranslation(k1));
    } else {
        const float* const k0 = mDecoder.GetKey(c - 1);
        const float* const k3 = mDecoder.GetKey(c + 2);
        // Worked out once for both parts: a stepped upper key ends this segment as a knot, for
        // rotation and translation alike.
        const int32_t far = m1 == eTangentStepped ? eTangentKnot : m1;
        const Quaternion r0 = OuterRotation(m0, AsRotation(k2), AsRotation(k0), AsRotation(k1));
        const Quaternion r3 = OuterRotation(far, AsRotation(k1), AsRotation(k3), AsRotation(k2));
        const Vector3 t0 = OuterPoint(m0, AsTranslation(k2), AsTranslation(k0), AsTranslation(k1));
        const Vector3 t3 = OuterPoint(far, AsTranslation(k1), AsTranslation(k3), AsTranslation(k2));
        // Both splines run on the same u, which keeps turning and moving in step although their
        // outer controls are built separately.
        v.mRot = RotationSegment(r0, AsRotation(k1), AsRotation(k2), r3, u);
        v.mTrans = Vector3Spline(t0, AsTranslation(k1), AsTranslation(k2), t3).Evaluate(u);
    }
    StoreSampledValue(record, v, additive, *contribution);
}

MetaClassDescription* CompressedTransformKeys::GetValueDescription() const {
    return ::GetMetaClassDescription<Transform>();
}
MetaClassDescription* CompressedTransformKeys::GetMetaClassDescription() const {
    return ::GetMetaClassDescription<CompressedTransformKeys>();
}

// ---- descriptions ----

template <>
struct MetaTypeTable<CompressedVector3Keys2> : CompressedStreamValueTable<CompressedVector3Keys2> {
    // The three tables differ only in name and take the rest from CompressedStreamValueTable.
    static constexpr const char* kName = "CompressedVector3Keys2";
};
template <>
struct MetaTypeTable<CompressedQuaternionKeys2> : CompressedStreamValueTable<CompressedQuaternionKeys2> {
    static constexpr const char* kName = "CompressedQuaternionKeys2";
};
template <>
struct MetaTypeTable<CompressedTransformKeys> : CompressedStreamValueTable<CompressedTransformKeys> {
    static constexpr const char* kName = "CompressedTransformKeys";
};

// These definitions stay below the tables: an explicit specialisation has to be declared before
// the first use that would instantiate it.
template <> MetaClassDescription* GetMetaClassDescription<CompressedVector3Keys2>() {
    return MetaClassDescriptionFromTable<CompressedVector3Keys2>();
}
template <> MetaClassDescription* GetMetaClassDescription<CompressedQuaternionKeys2>() {
    return MetaClassDescriptionFromTable<CompressedQuaternionKeys2>();
}
template <> MetaClassDescription* GetMetaClassDescription<CompressedTransformKeys>() {
    return MetaClassDescriptionFromTable<CompressedTransformKeys>();
}
