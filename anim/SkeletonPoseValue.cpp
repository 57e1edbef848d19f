// The skeleton pose value: resolving bones, sampling between two samples by tangent mode and writing
// the result into a pose.
#include "anim/SkeletonPoseValue.h"

#include <new>

#include "anim/Skeleton.h"
#include "anim/SkeletonPose.h"
#include "anim/mixers/AnimationMixerBase.h"
#include "anim/values/KeyInterpolation.h"
#include "anim/values/KeyframedValue.h"
#include "foundation/Console.h"
#include "foundation/ScratchBuffer.h"
#include "foundation/Set.h"
#include "object/MetaOperation.h"
#include "object/MetaStream.h"

namespace {

// Turns sampled bone transforms into a SkeletonPose at a given time. ComputeValue matches the
// value's bones to the pose's skeleton, finds the two samples around the time, builds one
// transform per bone in scratch memory and passes them to ApplyToPose, which writes the pose's
// arrays. Outside the sampled range the nearest end sample goes to ApplyToPose directly.
// Interpolation relies on samples in time order and on reciprocals that RecomputeSampleTimes
// derives from their times.
constexpr int kTransformAlignment = 16;
// Below this squared length a rotation is taken as the identity.
constexpr float kRotationFloor = 1e-20f;
// Gaps this small give a reciprocal of 0.
constexpr float kMinimumSampleGap = 1e-4f;

Quaternion Normalized(const Quaternion& q) {
    // A rotation near zero length has no usable direction, and dividing by its length would blow
    // up.
    if (q.LengthSquared() < kRotationFloor)
        return Quaternion::Identity;
    Quaternion n = q;
    return n.Normalize();
}

// c mirrored through a: the rotation slerped past a by as much again, the translation likewise.
Transform Reflect(const Transform& c, const Transform& a) {
    Transform r;
    // A factor of 2 runs from c through a and as far again: translations c = 10 and a = 4 give -2.
    Slerp(r.mRot, c.mRot, a.mRot, 2.0f);
    r.mTrans = c.mTrans + (a.mTrans - c.mTrans) * 2.0f;
    return r;
}

} // namespace

void SkeletonPoseValue::CollectNames(Set<Symbol>& names) const {
    for (const BoneEntry& bone : mBones)
        if ((bone.mFlags & eValueNameNotCollected) == 0)
            names.insert(bone.mName);
}

MetaClassDescription* SkeletonPoseValue::GetValueDescription() const {
    return ::GetMetaClassDescription<SkeletonPose>();
}

MetaClassDescription* SkeletonPoseValue::GetMetaClassDescription() const {
    return ::GetMetaClassDescription<SkeletonPoseValue>();
}

bool SkeletonPoseValue::SamplesAreSound() const {
    const int bones = mBones.GetSize();
    for (int i = 0; i < mSamples.GetSize(); ++i) {
        const Sample& s = mSamples[i];
        // Bones are matched to values and tangents by position, so both arrays need exactly one
        // element per bone. Equal neighbouring times are accepted.
        if (s.mValues.GetSize() != bones || s.mTangents.GetSize() != bones)
            return false;
        // Written as a negation so that a NaN time is refused too.
        if (i > 0 && !(s.mTime >= mSamples[i - 1].mTime))
            return false;
    }
    return true;
}

int SkeletonPoseValue::Serialize(AnimationSerializeContext& context, int unused) {
    const int result = AnimationValueInterfaceBase::Serialize(context, unused);
    MetaStream* const stream = context.mpStream;
    if (!stream || stream->IsWrite())
        return result;
    // The bones have just been read, so indices resolved for the old ones must not pass as
    // current.
    mpCachedSkeleton = nullptr;
    if (result != eMetaOp_Fail && SamplesAreSound())
        return result;
    ConsoleLine(eConsoleError, "Animation")
        << stream->GetFileName() << ": a skeleton pose value's samples do not match its bones";
    // Emptying both lists leaves a refused value harmless to evaluate: ComputeValue returns at
    // once without samples.
    mBones.Clear();
    mSamples.Clear();
    stream->SetError();
    return eMetaOp_Fail;
}

void SkeletonPoseValue::ResolveBones(const Skeleton* skeleton) {
    // The serial is compared as well as the address, so the same skeleton object with a new serial
    // is resolved again.
    if (skeleton == mpCachedSkeleton && (!skeleton || skeleton->GetSerial() == mCachedSerial))
        return;
    for (BoneEntry& bone : mBones)
        bone.mSkeletonIndex = skeleton ? skeleton->FindEntryIndex(bone.mName) : -1;
    mpCachedSkeleton = skeleton;
    mCachedSerial = skeleton ? skeleton->GetSerial() : 0;
}

void SkeletonPoseValue::RecomputeSampleTimes() {
    for (int i = 0; i < mBones.GetSize(); ++i)
        mBones[i].mSkeletonIndex = i;
    mpCachedSkeleton = nullptr;
    mCachedSerial = 0;
    const int n = mSamples.GetSize();
    for (int i = 0; i + 1 < n; ++i) {
        const float gap = mSamples[i + 1].mTime - mSamples[i].mTime;
        // A gap of 0.5 gives 2. A tiny or zero gap gives 0, which keeps u at 0 and so holds the
        // earlier sample instead of dividing by almost nothing.
        mSamples[i].mRecipTimeToNextSample = gap > kMinimumSampleGap ? 1.0f / gap : 0.0f;
    }
    if (n > 0)
        mSamples[n - 1].mRecipTimeToNextSample = 1.0f;
}

void SkeletonPoseValue::ComputeValue(void* result, PlaybackController*, float time,
                                     const float* contribution) {
    auto& pose = *static_cast<SkeletonPose*>(result);
    const int n = mSamples.GetSize();
    // A null contribution writes nothing here, whereas the pose mixer takes null as all 1.0.
    if (n == 0 || !contribution)
        return;
    ResolveBones(pose.mpSkeleton);
    const int bones = mBones.GetSize();
    // Loaded values are checked whole; one built by code that lacks a bone's data is not applied.
    const auto fits = [bones](const Sample& s) {
        return s.mValues.GetSize() == bones && s.mTangents.GetSize() == bones;
    };
    if (n == 1 || time < mSamples[0].mTime || time >= mSamples[n - 1].mTime) {
        const Sample& end = time >= mSamples[n - 1].mTime ? mSamples[n - 1] : mSamples[0];
        if (fits(end))
            ApplyToPose(pose, end.mValues.GetData(), contribution);
        return;
    }
    int lo = 0;
    int hi = n - 1;
    // Keeps mSamples[lo].mTime <= time < mSamples[hi].mTime. With times 0, 1, 2, 3 and time 1.5,
    // lo becomes 1, then hi becomes 2. Among samples of equal time the last one is taken as lo.
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (time >= mSamples[mid].mTime)
            lo = mid;
        else
            hi = mid;
    }
    const Sample& low = mSamples[lo];
    const Sample& high = mSamples[hi];
    const float u = (time - low.mTime) * low.mRecipTimeToNextSample;
    // The outer neighbours are checked too, because smooth tangents read them below.
    if (!fits(low) || !fits(high) || (lo > 0 && !fits(mSamples[lo - 1])) ||
        (hi + 1 < n && !fits(mSamples[hi + 1])))
        return;
    const int mark = FastTempBuffer::GetMark();
    auto* const scratch =
        static_cast<Transform*>(FastTempBuffer::Alloc(int(sizeof(Transform)) * bones, kTransformAlignment));
    // Without scratch memory the value writes nothing this frame.
    if (scratch || bones == 0) {
        for (int b = 0; b < bones; ++b) {
            const Transform& a = low.mValues[b];
            const Transform& c = high.mValues[b];
            const int32_t ml = low.mTangents[b];
            const int32_t mh = high.mTangents[b];
            Transform* const out = new (scratch + b) Transform();
            if (ml == eTangentKnot && mh == eTangentKnot) {
                Slerp(out->mRot, a.mRot, c.mRot, u);
                out->mTrans = a.mTrans + (c.mTrans - a.mTrans) * u;
                continue;
            }
            // Only the low sample's mode can hold the value; a stepped high sample is handled like
            // a knot when p3 is chosen.
            if (ml == eTangentStepped) {
                *out = a;
                continue;
            }
            // The outer control points depend on each end's own mode. For translations a = 4 and c
            // = 10, p0 is 10 when flat, the previous sample's value when smooth (a itself if there
            // is none), and otherwise the mirrored -2.
            Transform p0;
            if (ml == eTangentFlat)
                p0 = c;
            else if (ml == eTangentSmooth)
                p0 = lo > 0 ? mSamples[lo - 1].mValues[b] : a;
            else
                p0 = Reflect(c, a);
            Transform p3;
            if (mh == eTangentFlat)
                p3 = a;
            else if (mh == eTangentSmooth)
                p3 = hi + 1 < n ? mSamples[hi + 1].mValues[b] : c;
            else
                p3 = Reflect(a, c);
            *out = TransformKeySpline(p0, a, c, p3).Evaluate(u);
        }
        ApplyToPose(pose, scratch, contribution);
    }
    // Reached whether or not the allocation succeeded, so the buffer returns to its mark.
    FastTempBuffer::Release(mark);
}

void SkeletonPoseValue::ApplyToPose(SkeletonPose& pose, const Transform* transforms,
                                    const float* contribution) {
    SortMixerValues(this);
    const bool additive = HasFlags(eValueAdditive);
    // An additive value needs only the additive array; a plain one needs the values and their
    // weights together.
    if (additive ? !pose.mpAdditiveValue : (!pose.mpValue || !pose.mpContribution))
        return;
    float sum = 0.0f;
    for (int i = 0; i < mBones.GetSize(); ++i) {
        const int32_t k = mBones[i].mSkeletonIndex;
        if (k < 0 || k >= pose.mBoneCount)
            continue;
        // Weights go by skeleton index k, transforms by this value's own bone index i.
        const float w = contribution[k];
        const Quaternion q = Normalized(transforms[i].mRot);
        if (additive) {
            Transform scaled;
            // The weight is applied to the additive transform itself: at 0.5, a 90 degree turn
            // becomes 45 degrees and the translation is halved.
            Slerp(scaled.mRot, Quaternion::Identity, q, w);
            scaled.mTrans = transforms[i].mTrans * w;
            SkeletonPose::SetBoneTransform(pose.mpAdditiveValue, k, scaled);
            continue;
        }
        // A plain transform is stored unscaled with its weight beside it. Bones this value does
        // not reach keep what the arrays held.
        SkeletonPose::SetBoneTransform(pose.mpValue, k, Transform(q, transforms[i].mTrans));
        pose.mpContribution[k] = w;
        sum += w;
    }
    if (additive)
        pose.mCoverage = eCoverageNone;
    else
        pose.CoverFromSum(sum);
}
