// The mixers of the values blended by number (float, Vector3, Color, Polar, int, Quaternion), and
// operation 7 on every value type that has a mixer.
#include <cmath>
#include <cstdint>

#include "anim/mixers/MixerWalk.h"
#include "foundation/Quaternion.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaOperationData.h"

namespace {

// Float types blended component by component, from their first float on.
template <class T, int kLanes> struct LaneTraits {
    static_assert(sizeof(T) == kLanes * sizeof(float), "a lane type is its floats only");
    static constexpr bool kFoldsUncounted = true;

    static float* Lanes(T& v) { return reinterpret_cast<float*>(&v); }
    static const float* Lanes(const T& v) { return reinterpret_cast<const float*>(&v); }

    static void Prepare(ComputedValue<T>&) {}
    static void Reset(ComputedValue<T>* place, const ComputedValue<T>&) { ::new (place) ComputedValue<T>(); }

    // The sum of the values weighted by their share of the group's contribution.
    static void Reduce(const ComputedValue<T>* records, int32_t count, float inv, T& group) {
        float* const g = Lanes(group);
        for (int l = 0; l < kLanes; ++l)
            g[l] = 0.0f;
        for (int32_t i = 0; i < count; ++i) {
            const float t = records[i].mContribution * inv;
            const float* const v = Lanes(records[i].mValue);
            for (int l = 0; l < kLanes; ++l)
                g[l] += v[l] * t;
        }
    }

    // From the lowest group up, each moves the value toward its own by its share of the largest group.
    static bool Blend(ComputedValue<T>& out, const ComputedValue<T>* groups, int32_t count,
                      float invLargest) {
        out.mValue = groups[count - 1].mValue;
        float* const o = Lanes(out.mValue);
        for (int32_t i = count - 2; i >= 0; --i) {
            const float t = groups[i].mContribution * invLargest;
            const float* const g = Lanes(groups[i].mValue);
            for (int l = 0; l < kLanes; ++l)
                o[l] = o[l] + (g[l] - o[l]) * t;
        }
        return true;
    }

    static void Fold(T& accumulated, const ComputedValue<T>& record, float passProduct) {
        float* const a = Lanes(accumulated);
        const float* const v = Lanes(record.mAdditiveValue);
        for (int l = 0; l < kLanes; ++l)
            a[l] += v[l] * passProduct;
    }
};

// Types without an additive part: their result's additive value stays the reset one.
template <class T> struct NoAdditiveTraits {
    static constexpr bool kFoldsAdditive = false;
    static constexpr bool kFoldsUncounted = false;
    static void Prepare(ComputedValue<T>&) {}
    static void Reset(ComputedValue<T>* place, const ComputedValue<T>&) { ::new (place) ComputedValue<T>(); }
    static void Fold(T&, const ComputedValue<T>&, float) {}
};

} // namespace

// Sums of additive parts: float and Vector3. Color and Polar have no additive part (their result's
// additive value stays the reset one).
template <> struct MixerTraits<float> : LaneTraits<float, 1> { static constexpr bool kFoldsAdditive = true; };
template <> struct MixerTraits<Vector3> : LaneTraits<Vector3, 3> {
    static constexpr bool kFoldsAdditive = true;
};
template <> struct MixerTraits<Color> : LaneTraits<Color, 4> {
    static constexpr bool kFoldsAdditive = false;
};
template <> struct MixerTraits<Polar> : LaneTraits<Polar, 3> {
    static constexpr bool kFoldsAdditive = false;
};

// Whole numbers: every weighted term and every blend step is truncated toward zero.
template <> struct MixerTraits<int32_t> : NoAdditiveTraits<int32_t> {
    static void Reduce(const ComputedValue<int32_t>* records, int32_t count, float inv, int32_t& group) {
        group = 0;
        for (int32_t i = 0; i < count; ++i)
            group =
                computed_value::StepInt(group, float(records[i].mValue) * (records[i].mContribution * inv));
    }
    static bool Blend(ComputedValue<int32_t>& out, const ComputedValue<int32_t>* groups, int32_t count,
                      float invLargest) {
        out.mValue = groups[count - 1].mValue;
        for (int32_t i = count - 2; i >= 0; --i) {
            const float t = groups[i].mContribution * invLargest;
            out.mValue = computed_value::StepInt(out.mValue,
                                                 float(int64_t(groups[i].mValue) - int64_t(out.mValue)) * t);
        }
        return true;
    }
};

// Rotations: a group sums its weighted rotations, each turned to the side of the running sum so that q
// and -q (one rotation) add up instead of cancelling; groups slerp upward and the result is normalised;
// additive rotations compose in walk order, each scaled by the pass product.
template <> struct MixerTraits<Quaternion> {
    static constexpr bool kFoldsAdditive = true;
    static constexpr bool kFoldsUncounted = true;
    static void Prepare(ComputedValue<Quaternion>&) {}
    static void Reset(ComputedValue<Quaternion>* place, const ComputedValue<Quaternion>&) {
        ::new (place) ComputedValue<Quaternion>();
    }
    static void Reduce(const ComputedValue<Quaternion>* records, int32_t count, float inv,
                       Quaternion& group) {
        group = Quaternion(0.0f, 0.0f, 0.0f, 0.0f);
        for (int32_t i = 0; i < count; ++i) {
            const float t = records[i].mContribution * inv;
            const Quaternion& v = records[i].mValue;
            Quaternion q(v.x * t, v.y * t, v.z * t, v.w * t);
            if (q.Dot(group) < 0.0f)
                q = -q;
            group = Quaternion(group.x + q.x, group.y + q.y, group.z + q.z, group.w + q.w);
        }
    }
    static bool Blend(ComputedValue<Quaternion>& out, const ComputedValue<Quaternion>* groups, int32_t count,
                      float invLargest) {
        out.mValue = groups[count - 1].mValue;
        for (int32_t i = count - 2; i >= 0; --i) {
            const Quaternion from = out.mValue;
            from.Slerp(groups[i].mValue, groups[i].mContribution * invLargest, out.mValue);
        }
        out.mValue.Normalize();
        return true;
    }
    static void Fold(Quaternion& accumulated, const ComputedValue<Quaternion>& record, float passProduct) {
        Quaternion part = record.mAdditiveValue;
        if (passProduct < kMixerFullContribution)
            Slerp(part, Quaternion::Identity, record.mAdditiveValue, passProduct);
        accumulated = accumulated * part;
    }
};

template class AnimationMixer<float>;
template class AnimationMixer<int32_t>;
template class AnimationMixer<Vector3>;
template class AnimationMixer<Quaternion>;
template class AnimationMixer<Color>;
template class AnimationMixer<Polar>;

namespace {

template <class T> void RegisterMixer() {
    AddStaticMetaOperation(GetMetaClassDescription<T>(), eMetaOp_CreateAnimMixer,
                           AnimationMixer<T>::CreateAnimMixer);
}

// The id the three number types carry beside their mixers.
constexpr int32_t kOperation14 = 14;

} // namespace

void RegisterAnimMixerOperations() {
    RegisterMixer<Vector3>();
    RegisterMixer<Quaternion>();
    RegisterMixer<float>();
    RegisterMixer<int32_t>();
    RegisterMixer<Color>();
    RegisterMixer<Polar>();
    RegisterVertexMixerOperations();
    RegisterDiscreteMixerOperations();
    RegisterTransformMixerOperation();
}

void RegisterOperation14Types() {
    AddStaticMetaOperation(GetMetaClassDescription<int32_t>(), kOperation14, MetaOperationAnswerDone);
    AddStaticMetaOperation(GetMetaClassDescription<float>(), kOperation14, MetaOperationAnswerDone);
    AddStaticMetaOperation(GetMetaClassDescription<bool>(), kOperation14, MetaOperationAnswerDone);
}
