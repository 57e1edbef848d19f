// The mixer of node transforms: translation and rotation carry their own contributions through the
// priority-group walk, rotations sum sign-aligned inside a group and blend between groups by normalised
// interpolation, and the additive transforms of the upper priorities compose into one accumulator.
#include <algorithm>
#include <new>

#include "anim/mixers/MixerWalk.h"
#include "foundation/Quaternion.h"
#include "foundation/Transform.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaOperationData.h"

namespace {

using Record = ComputedValue<Transform>;

// A group's value from its kept records: rotations summed, each weighted by its share of the group's
// rotation contribution and turned to the side of the running sum (q and -q are one rotation);
// translations summed by their share. The group reports its largest contributions.
void BlendTransformGroup(const Record* records, int32_t count, float translationSum, float rotationSum,
                         Record& group) {
    const float it = 1.0f / std::max(translationSum, kMixerMinDivisor);
    const float ir = 1.0f / std::max(rotationSum, kMixerMinDivisor);
    const Record& first = records[0];
    const float firstRotationWeight = first.mRotationContribution * ir;
    group.mValue.mRot =
        Quaternion(first.mValue.mRot.x * firstRotationWeight, first.mValue.mRot.y * firstRotationWeight,
                   first.mValue.mRot.z * firstRotationWeight, first.mValue.mRot.w * firstRotationWeight);
    group.mValue.mTrans = first.mValue.mTrans * (first.mTranslationContribution * it);
    group.mTranslationContribution = first.mTranslationContribution;
    group.mRotationContribution = first.mRotationContribution;
    for (int32_t i = 1; i < count; ++i) {
        const Record& k = records[i];
        const float rw = k.mRotationContribution * ir;
        Quaternion r(k.mValue.mRot.x * rw, k.mValue.mRot.y * rw, k.mValue.mRot.z * rw, k.mValue.mRot.w * rw);
        if (r.Dot(group.mValue.mRot) < 0.0f)
            r = -r;
        Quaternion& q = group.mValue.mRot;
        q = Quaternion(q.x + r.x, q.y + r.y, q.z + r.z, q.w + r.w);
        group.mValue.mTrans += k.mValue.mTrans * (k.mTranslationContribution * it);
        group.mTranslationContribution = std::max(group.mTranslationContribution, k.mTranslationContribution);
        group.mRotationContribution = std::max(group.mRotationContribution, k.mRotationContribution);
    }
    group.mAdditiveValue = Transform();
    group.mPassThrough = 1.0f;
}

// From the lowest group up, each moves the result toward its own by its share of the largest
// contributions; the rotation is normalised after every step (a zero sum becomes the identity).
void MergeTransformGroups(Record& out, const Record* groups, int32_t count, float largestTranslation,
                          float largestRotation) {
    out.mValue = groups[count - 1].mValue;
    if (count == 1) {
        out.mValue.mRot.Normalize();
        return;
    }
    for (int32_t i = count - 2; i >= 0; --i) {
        const Record& h = groups[i];
        const float ft = h.mTranslationContribution / std::max(largestTranslation, kMixerMinDivisor);
        out.mValue.mTrans += (h.mValue.mTrans - out.mValue.mTrans) * ft;
        const float fr = h.mRotationContribution / std::max(largestRotation, kMixerMinDivisor);
        const Quaternion& o = out.mValue.mRot;
        const float u = h.mValue.mRot.Dot(o) >= 0.0f ? 1.0f : -1.0f;
        Quaternion r(u * o.x + (h.mValue.mRot.x - u * o.x) * fr, u * o.y + (h.mValue.mRot.y - u * o.y) * fr,
                     u * o.z + (h.mValue.mRot.z - u * o.z) * fr, u * o.w + (h.mValue.mRot.w - u * o.w) * fr);
        out.mValue.mRot = r.Normalize();
    }
}

// An additive transform weighted by the pass product and composed onto the accumulator: its rotation
// moved that far from the identity (on the side of its own w) and normalised, its translation scaled,
// then applied after the accumulator's own rotation.
void ComposeAdditive(Transform& accumulator, const Transform& additive, float passProduct) {
    const Quaternion& a = additive.mRot;
    const float s = a.w >= 0.0f ? 1.0f : -1.0f;
    Quaternion r(a.x * passProduct, a.y * passProduct, a.z * passProduct, s + (a.w - s) * passProduct);
    r.Normalize();
    const Vector3 t = additive.mTrans * passProduct;
    accumulator.mTrans += accumulator.mRot.Rotate(t);
    accumulator.mRot = accumulator.mRot * r;
}

// The walk over the active entries into the scratch records.
class TransformWalk {
public:
    TransformWalk(Record* groups, Record* kept) : mpGroups(groups), mpKept(kept) {}

    void Run(const AnimationMixerBase& mixer, float incoming, Record& out) {
        const MixerEntryList& active = mixer.GetActiveEntries();
        const int32_t minAdditive = mixer.GetMinAdditivePriority();
        const bool skipHeld = mixer.HasFlags(eMixerSkipFlaggedControllers);
        int32_t current = active.GetHead()->mpController->GetPriority();
        bool upper = current >= minAdditive;
        bool stopped = false;
        for (AnimationMixerValueInfo* entry = active.GetHead(); entry;
             entry = MixerEntryList::GetNext(entry)) {
            PlaybackController& controller = *entry->mpController;
            const int32_t priority = controller.GetPriority();
            if (priority != current) {
                if (upper) {
                    mPassProduct *= mGroupPass;
                    mGroupPass = 1.0f;
                }
                if (mKept > 0)
                    CloseGroup();
                const bool full =
                    mLargestTranslation > kMixerFullContribution && mLargestRotation > kMixerFullContribution;
                if (full && (!upper || mPassProduct < kMixerBlockedPassThrough)) {
                    stopped = true;
                    break;
                }
                mTranslationSum = 0.0f;
                mRotationSum = 0.0f;
                current = priority;
                if (upper && priority < minAdditive)
                    upper = false;
            }
            const float w = *entry->mpWeight * controller.GetAppliedContribution() * incoming;
            if (skipHeld && mixer_walk::IsTreeHeld(controller))
                continue;
            Record& record = *::new (static_cast<void*>(&mpKept[mKept])) Record();
            entry->mpValue->ComputeValue(&record, &controller, controller.GetEffectiveTime(), &w);
            const float tc = record.mTranslationContribution;
            const float rc = record.mRotationContribution;
            if (!upper || tc > kMixerCountedContribution || rc > kMixerCountedContribution) {
                mTranslationSum += tc;
                mRotationSum += rc;
                ++mKept;
            }
            if (upper) {
                mGroupPass = std::min(mGroupPass,
                                      (record.mPassThrough * controller.GetAdditiveMix() - 1.0f) * w + 1.0f);
                if (mPassProduct > kMixerBlockedPassThrough)
                    ComposeAdditive(mAccumulator, record.mAdditiveValue, mPassProduct);
            }
        }
        if (!stopped && mKept > 0)
            CloseGroup();
        if (mGroups > 0)
            MergeTransformGroups(out, mpGroups, mGroups, mLargestTranslation, mLargestRotation);
        out.mTranslationContribution = mLargestTranslation;
        out.mRotationContribution = mLargestRotation;
        out.mPassThrough = mGroupPass * mPassProduct;
        out.mAdditiveValue = mAccumulator;
    }

private:
    void CloseGroup() {
        Record& group = *::new (static_cast<void*>(&mpGroups[mGroups])) Record();
        BlendTransformGroup(mpKept, mKept, mTranslationSum, mRotationSum, group);
        ++mGroups;
        mLargestTranslation = std::max(mLargestTranslation, group.mTranslationContribution);
        mLargestRotation = std::max(mLargestRotation, group.mRotationContribution);
        mKept = 0;
    }

    Record* mpGroups;
    Record* mpKept;
    int32_t mGroups = 0;
    int32_t mKept = 0;
    float mTranslationSum = 0.0f;
    float mRotationSum = 0.0f;
    float mLargestTranslation = 0.0f;
    float mLargestRotation = 0.0f;
    float mGroupPass = 1.0f;   // the smallest pass of the current group's entries (upper phase)
    float mPassProduct = 1.0f; // of the closed groups of the upper phase
    Transform mAccumulator;    // the composed additive transforms
};

} // namespace

template <>
void AnimationMixer<Transform>::ComputeValue(void* result, PlaybackController*, float,
                                             const float* contribution) {
    Record& out = *static_cast<Record*>(result);
    SortMixerValues(this);
    const int32_t count = GetActiveEntries().GetCount();
    if (count == 0) {
        out.mTranslationContribution = 0.0f;
        out.mRotationContribution = 0.0f;
        return;
    }
    constexpr int kRecordAlignment = 16;
    const int mark = FastTempBuffer::GetMark();
    const int bytes = count * int(sizeof(Record));
    auto* const groups = static_cast<Record*>(FastTempBuffer::Alloc(bytes, kRecordAlignment));
    auto* const kept =
        groups ? static_cast<Record*>(FastTempBuffer::Alloc(bytes, kRecordAlignment)) : nullptr;
    if (kept) {
        TransformWalk(groups, kept).Run(*this, contribution ? *contribution : 1.0f, out);
    } else {
        out.mTranslationContribution = 0.0f;
        out.mRotationContribution = 0.0f;
    }
    FastTempBuffer::Release(mark);
}

template class AnimationMixer<Transform>;

void RegisterTransformMixerOperation() {
    AddStaticMetaOperation(GetMetaClassDescription<Transform>(), eMetaOp_CreateAnimMixer,
                           AnimationMixer<Transform>::CreateAnimMixer);
}
