// The chain's cyclic coordinate descent and the shortest-arc rotation it turns each link by.
#include "anim/ik/IKChainCCD.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "anim/ik/IKKinematics.h"
#include "foundation/ScratchBuffer.h"

namespace {

// Squared lengths below this have no direction.
constexpr float kNoDirection2 = 1e-20f;
// Directions this close to opposite turn half way round.
constexpr float kOppositeCosine = -0.999999f;
// A first half-turn axis shorter than this (squared) is taken as none.
constexpr float kNoAxis2 = 0.000001f;
// The end effector counts as there this far beyond what the chain reaches.
constexpr float kReachTolerance = 0.01f;
// Larger than any squared distance a sweep is compared with at first.
constexpr float kFirstBest = 10000.0f;
// Sweeps in a row without improvement after which the solve gives up.
constexpr int32_t kMaxFailures = 1000;

Vector3 Direction(const Vector3& v) {
    const float length2 = v.LengthSquared();
    return length2 >= kNoDirection2 ? v * (1.0f / std::sqrt(length2)) : v;
}

// The link's world transform from its parent's.
void UpdateGlobal(IKChainLink& link, const Transform& parent) {
    link.mGlobal = ComposeIKTransforms(parent, link.mLocal);
}

} // namespace

Quaternion RotationArc(const Vector3& a, const Vector3& b) {
    const float c = a.Dot(b);
    if (c >= 1.0f)
        return Quaternion();
    Quaternion q;
    if (c < kOppositeCosine) {
        Vector3 axis = a.Cross(Vector3(1.0f, 0.0f, 0.0f));
        if (axis.LengthSquared() < kNoAxis2)
            axis = Vector3(0.0f, 1.0f, 0.0f);
        axis = Direction(axis);
        // A half turn: sin and cos of a quarter turn.
        q = Quaternion(axis.x, axis.y, axis.z, 0.0f);
    } else {
        const float s = std::sqrt(2.0f * (1.0f + c));
        const Vector3 v = a.Cross(b) * (1.0f / s);
        q = Quaternion(v.x, v.y, v.z, 0.5f * s);
    }
    return q.Normalize();
}

void SolveChainCCD(IKChainLink* links, int32_t count, const Vector3& target) {
    if (!links || count < 1)
        return;
    const int mark = FastTempBuffer::GetMark();
    const int bytes = int(sizeof(IKChainLink)) * (count + 1);
    auto* const work = static_cast<IKChainLink*>(FastTempBuffer::Alloc(bytes, alignof(IKChainLink)));
    if (!work)
        return;
    std::memcpy(static_cast<void*>(work), links, size_t(bytes));
    float reach = 0.0f;
    for (int32_t k = 0; k + 1 < count; ++k)
        reach += work[k].mLocal.mTrans.Length();
    const float slack =
        std::max(0.0f, (work[count - 1].mGlobal.mTrans - target).Length() - reach) + kReachTolerance;
    const float tolerance2 = slack * slack;
    float best = kFirstBest;
    int32_t failures = 0;
    bool done = (work[0].mGlobal.mTrans - target).LengthSquared() < tolerance2 || count < 2;
    for (int32_t sweep = 0; !done && sweep < kMaxCCDSweeps; ++sweep) {
        for (int32_t k = 1; k < count; ++k) {
            const Vector3 from = work[k].mGlobal.mTrans;
            const Vector3 e = Direction(work[0].mGlobal.mTrans - from);
            const Vector3 t = Direction(target - from);
            // The turn is one in the world; in the link's own frame it is conj(G) · dq · G.
            const Quaternion& g = work[k].mGlobal.mRot;
            const Quaternion dq = RotationArc(e, t);
            work[k].mLocal.mRot = work[k].mLocal.mRot * (g.Conjugate() * dq * g);
            // Many sweeps of products would let the rotation drift off unit length and stretch the links.
            work[k].mLocal.mRot.Normalize();
            UpdateGlobal(work[k], work[k + 1].mGlobal);
            for (int32_t j = k - 1; j >= 0; --j)
                UpdateGlobal(work[j], work[j + 1].mGlobal);
        }
        const float d2 = (work[0].mGlobal.mTrans - target).LengthSquared();
        if (d2 < best) {
            std::memcpy(static_cast<void*>(links), work, size_t(bytes));
            best = d2;
            failures = 0;
            done = d2 < tolerance2;
        } else {
            done = ++failures > kMaxFailures;
        }
    }
    FastTempBuffer::Release(mark);
}
