// The pose mixer: gathering bone values into compounds, and the priority-group walk over whole poses
// (groups blended by their summed contributions, groups merged upward, additive parts composed under the
// pass-through of the groups above).
#include "anim/SkeletonPoseMixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "anim/SkeletonPoseCompoundValue.h"
#include "anim/mixers/MixerWalk.h"
#include "foundation/ScratchBuffer.h"
#include "object/MetaClassTable.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaOperation.h"
#include "object/MetaOperationData.h"

namespace {

using Row = SkeletonPoseLanes::Row;
constexpr float kMinSum = 1e-6f;                    // divisors are kept at least this large
constexpr float kMinBlendedRotationLength2 = 1e-6f; // a blended rotation is normalised by at least this

// Null when the scratch buffer cannot supply the floats. Nothing is freed one by one: the memory
// goes back when a mark taken earlier is released.
float* AllocFloats(int32_t n) {
    return static_cast<float*>(FastTempBuffer::Alloc(n * int(sizeof(float)), kPoseArrayAlignment));
}

void Fill(float* values, int32_t n, float v) {
    for (int32_t i = 0; i < n; ++i)
        values[i] = v;
}

// One lane of a block as a rotation or translation.
Quaternion LaneRotation(const SkeletonPoseLanes& block, int l) {
    return Quaternion(block.mRows[Row::eRx][l], block.mRows[Row::eRy][l], block.mRows[Row::eRz][l],
                      block.mRows[Row::eRw][l]);
}
Vector3 LaneTranslation(const SkeletonPoseLanes& block, int l) {
    return Vector3(block.mRows[Row::eTx][l], block.mRows[Row::eTy][l], block.mRows[Row::eTz][l]);
}

// Value poses 0..count-1 of one group into `group`, each weighted by its share of the group's summed
// contribution; rotations sign-aligned to the running sum and not normalised.
bool BlendPoseGroup(const SkeletonPose* values, int32_t count, const float* groupSum, SkeletonPose& group) {
    // The group's own arrays have to be taken before the mark below. Releasing that mark then
    // returns the divisors alone, and the blended result stays valid for MergePoseGroups.
    if (!group.Reset())
        return false;
    const int32_t n = group.mBoneCount;
    const int mark = FastTempBuffer::GetMark();
    float* const inv = AllocFloats(n);
    // Leaves without releasing the mark; the mark held by SkeletonPoseMixer::ComputeValue covers
    // this memory too.
    if (!inv)
        return false;
    // For a bone to which no value contributed, the floor keeps the divisor finite. The weights
    // below are then 0 times a large number, so the bone stays zero.
    for (int32_t b = 0; b < n; ++b)
        inv[b] = 1.0f / std::max(groupSum[b], kMinSum);
    bool allFull = true;
    for (int32_t k = 0; k < count; ++k) {
        const SkeletonPose& value = values[k];
        // One value with partial coverage makes the whole group partial, even when the others
        // cover every bone.
        allFull = allFull && value.mCoverage == eCoverageFull;
        for (int32_t b = 0; b < n; ++b) {
            const int g = b / SkeletonPoseBlock::kLanes;
            const int l = b % SkeletonPoseBlock::kLanes;
            // Contributions of 0.6 and 0.2 sum to 0.8, so the two values weigh 0.75 and 0.25 and
            // their weights add up to 1.
            const float w = value.mpContribution[b] * inv[b];
            const SkeletonPoseLanes& v = value.mpValue[g];
            SkeletonPoseLanes& out = group.mpValue[g];
            // The first value starts the running sum. There is nothing yet to align its rotation
            // with, so its sign is kept and sets the side for the later ones.
            if (k == 0) {
                for (int r = 0; r < SkeletonPoseLanes::eRowCount; ++r)
                    out.mRows[r][l] = v.mRows[r][l] * w;
                group.mpContribution[b] = value.mpContribution[b];
                continue;
            }
            // The group reports its strongest contribution and not the sum: 0.6 and 0.2 are
            // reported as 0.6. The merge with lower groups uses this figure.
            group.mpContribution[b] = std::max(group.mpContribution[b], value.mpContribution[b]);
            for (int r = Row::eTx; r <= Row::eTz; ++r)
                out.mRows[r][l] += v.mRows[r][l] * w;
            // q and -q are the same rotation, but adding them would cancel out. The sign of the
            // dot product with the sum so far tells whether this value has to be negated before it
            // is added.
            float dot = 0.0f;
            for (int r = Row::eRx; r <= Row::eRw; ++r)
                dot += out.mRows[r][l] * (w * v.mRows[r][l]);
            const float s = dot >= 0.0f ? 1.0f : -1.0f;
            // The length is left as it falls. MergePoseGroups normalises when it blends a higher
            // group in, while a single group is copied to the output as it is.
            for (int r = Row::eRx; r <= Row::eRw; ++r)
                out.mRows[r][l] += s * w * v.mRows[r][l];
        }
    }
    // CloseGroup is called just when at least one value pose covered something, so partial is the
    // least a group can be.
    group.mCoverage = allFull ? eCoverageFull : eCoveragePartial;
    FastTempBuffer::Release(mark);
    return true;
}

// The group poses (0 of the highest priority) into `out`: the lowest group's values, then each higher
// group moves every bone toward its own by its contribution's share of the output's. False, with the
// output's values untouched, when the scratch buffer is out.
bool MergePoseGroups(SkeletonPose& out, const SkeletonPose* groups, int32_t count) {
    const int32_t n = out.mBoneCount;
    const int mark = FastTempBuffer::GetMark();
    float* const inv = count > 1 ? AllocFloats(n) : nullptr;
    if (count > 1 && !inv)
        return false;
    // Groups are closed from the highest priority down, so the last one is the lowest and forms
    // the base for the others. The copy comes after the allocation above because the output may
    // not change when that fails.
    std::memcpy(out.mpValue, groups[count - 1].mpValue,
                sizeof(SkeletonPoseLanes) * size_t(out.GetBlockCount()));
    if (count == 1)
        return true;
    // By now CloseGroup has put the contributions of the closed groups into the output, so this
    // has to run after the last group is closed.
    for (int32_t b = 0; b < n; ++b)
        inv[b] = 1.0f / std::max(out.mpContribution[b], kMinSum);
    // Runs from the second lowest group up to the highest, so the highest priority has the last
    // word on a bone.
    for (int32_t h = count - 2; h >= 0; --h) {
        const SkeletonPose& group = groups[h];
        for (int32_t b = 0; b < n; ++b) {
            const int g = b / SkeletonPoseBlock::kLanes;
            const int l = b % SkeletonPoseBlock::kLanes;
            // With 0.5 against an output of 1.0 the bone moves half way toward this group. A group
            // whose contribution equals the output's gives 1 and replaces what the lower groups
            // left; one with 0 changes nothing but the rotation's length and sign.
            const float f = group.mpContribution[b] * inv[b];
            SkeletonPoseLanes& o = out.mpValue[g];
            const SkeletonPoseLanes& v = group.mpValue[g];
            for (int r = Row::eTx; r <= Row::eTz; ++r)
                o.mRows[r][l] += (v.mRows[r][l] - o.mRows[r][l]) * f;
            float dot = 0.0f;
            for (int r = Row::eRx; r <= Row::eRw; ++r)
                dot += o.mRows[r][l] * v.mRows[r][l];
            // Here the result so far is flipped and not the group's value, so that the
            // interpolation takes the shorter way round.
            const float u = dot >= 0.0f ? 1.0f : -1.0f;
            // The blended rotation is gathered aside because its length has to be known before the
            // rows are written.
            float rot[4];
            float length2 = 0.0f;
            for (int r = Row::eRx; r <= Row::eRw; ++r) {
                const float base = u * o.mRows[r][l];
                rot[r - Row::eRx] = base + (v.mRows[r][l] - base) * f;
                length2 += rot[r - Row::eRx] * rot[r - Row::eRx];
            }
            // The floor avoids a division by zero when the two rotations cancel or are both zero,
            // in which case the result stays near zero and does not become NaN.
            const float scale = 1.0f / std::sqrt(std::max(length2, kMinBlendedRotationLength2));
            for (int r = Row::eRx; r <= Row::eRw; ++r)
                o.mRows[r][l] = rot[r - Row::eRx] * scale;
        }
    }
    FastTempBuffer::Release(mark);
    return true;
}

// X = X composed with Y for one bone: rotation X ⊗ Y, translation X.t + X.q applied to Y.t.
void ComposeLane(SkeletonPoseLanes& x, int l, const Quaternion& yq, const Vector3& yt) {
    // Rotation and translation are both read before a row is written, since the new translation
    // needs the old rotation. Y thus acts in the space of X, and swapping the operands would give
    // another result.
    const Quaternion xq = LaneRotation(x, l);
    const Vector3 t = LaneTranslation(x, l) + xq.Rotate(yt);
    const Quaternion q = xq * yq;
    x.mRows[Row::eTx][l] = t.x;
    x.mRows[Row::eTy][l] = t.y;
    x.mRows[Row::eTz][l] = t.z;
    x.mRows[Row::eRx][l] = q.x;
    x.mRows[Row::eRy][l] = q.y;
    x.mRows[Row::eRz][l] = q.z;
    x.mRows[Row::eRw][l] = q.w;
}

// The state of one evaluation with several active entries.
class PoseWalk {
public:
    // Holds references and the raw contribution pointer, so it may live no longer than the call
    // that supplies them. `contributions` has to be non-null with one float per bone; ComputeValue
    // puts the all-ones table in place of null.
    PoseWalk(const AnimationMixerBase& mixer, SkeletonPose& out, const float* contributions)
        : mMixer(mixer), mOut(out), mContributions(contributions), mN(out.mBoneCount) {}

    // False when the scratch buffer could not supply the arrays; the output's values are then untouched,
    // but its contributions, coverage and additive transforms may be partly written.
    bool Run() {
        const MixerEntryList& active = mMixer.GetActiveEntries();
        const int32_t count = active.GetCount();
        mpGroupSum = AllocFloats(mN);
        mpValueWeights = AllocFloats(mN);
        // Room for as many groups and value poses as there are active entries, which is the worst
        // case of one group per entry or one group holding them all. The slots are raw memory:
        // Evaluate and CloseGroup construct a pose in a slot when they reach it.
        mpGroups = static_cast<SkeletonPose*>(
            FastTempBuffer::Alloc(count * int(sizeof(SkeletonPose)), kPoseArrayAlignment));
        mpValues = static_cast<SkeletonPose*>(
            FastTempBuffer::Alloc(count * int(sizeof(SkeletonPose)), kPoseArrayAlignment));
        if (!mpGroupSum || !mpValueWeights || !mpGroups || !mpValues)
            return false;
        Fill(mpGroupSum, mN, 0.0f);
        const int32_t minAdditive = mMixer.GetMinAdditivePriority();
        const bool skipHeld = mMixer.HasFlags(eMixerSkipFlaggedControllers);
        // The head exists because ComputeValue starts a walk for two or more active entries. The
        // loop needs the entries ordered by falling priority: equal ones must be adjacent, or one
        // group would be split into several.
        int32_t current = active.GetHead()->mpController->GetPriority();
        // While `upper` holds, values get additive arrays and may lower the pass-through. Below
        // the mixer's least additive priority this work is skipped, and the pass arrays are not
        // even allocated when the walk starts there.
        bool upper = current >= minAdditive;
        const bool tookUpper = upper;
        if (upper) {
            mpPassAll = AllocFloats(mN);
            mpPassGroup = AllocFloats(mN);
            if (!mpPassAll || !mpPassGroup)
                return false;
            Fill(mpPassAll, mN, 1.0f);
            Fill(mpPassGroup, mN, 1.0f);
        }
        bool stopped = false;
        for (AnimationMixerValueInfo* entry = active.GetHead(); entry && !stopped;
             entry = MixerEntryList::GetNext(entry)) {
            PlaybackController& controller = *entry->mpController;
            const int32_t priority = controller.GetPriority();
            if (priority != current) {
                // Has to come before the stop test below, which reads the accumulated state this
                // call updates.
                if (upper)
                    EndGroupPassThrough();
                if (mValueCount > 0) {
                    bool full = false;
                    if (!CloseGroup(full))
                        return false;
                    // A full group hides the lower ones, so the walk may end. In the upper phase a
                    // lower entry could still add its additive part, so there it ends just when
                    // the pass-through is down to none and such a part would be scaled away.
                    if (full && (!upper || mPassAllState == eCoverageNone)) {
                        stopped = true;
                        break;
                    }
                }
                // The value slots are reused for the next group, while the arrays of the old value
                // poses remain taken in the scratch buffer until ComputeValue releases its mark.
                Fill(mpGroupSum, mN, 0.0f);
                mValueCount = 0;
                current = priority;
                // Priorities fall along the list, so once this is cleared it stays cleared for the
                // rest of the walk.
                if (upper && priority < minAdditive)
                    upper = false;
            }
            // Tested after the group change, so a skipped entry of a new priority still closes the
            // group before it.
            if (skipHeld && mixer_walk::IsTreeHeld(controller))
                continue;
            SkeletonPose* const pose = Evaluate(*entry, upper);
            if (!pose)
                return false;
            const float mix = controller.GetAdditiveMix();
            // A plain value takes part too when its controller has an additive mix other than 1.0,
            // because the mix lowers the pass-through. The pose may be one that covered nothing:
            // its arrays stay readable until the next Evaluate takes the slot.
            if (upper && (entry->mpValue->HasFlags(eValueAdditive) || mix != 1.0f))
                ApplyAdditivePart(*pose, entry->mpWeight, controller.GetAppliedContribution(), mix);
        }
        // No later entry closes the last group, so it is done here. A walk that stopped early has
        // closed its group already, and its value count is still above zero, hence the test of
        // `stopped`.
        if (!stopped && mValueCount > 0) {
            bool full = false;
            if (!CloseGroup(full))
                return false;
        }
        // With no group at all the output keeps its values, contributions and coverage.
        if (mGroupCount > 0 && !MergePoseGroups(mOut, mpGroups, mGroupCount))
            return false;
        if (tookUpper && mOut.mpPassThrough) {
            // The last upper group may not have been folded into the accumulated array yet, so
            // both factors are needed: 0.5 from the current group under 0.8 from those above gives
            // 0.4. A group folded in with partial or no coverage was reset to 1.0, so it does not
            // count twice.
            for (int32_t b = 0; b < mN; ++b)
                mOut.mpPassThrough[b] = mpPassGroup[b] * mpPassAll[b];
            mOut.mPassThroughCoverage = ClassifyCoverage(mOut.mpPassThrough, mN);
        }
        return true;
    }

private:
    // The pass-through bookkeeping when a group of the upper phase ends.
    void EndGroupPassThrough() {
        // Three cases: a group that lets nothing through zeroes the accumulated array, a partial
        // one multiplies into it (0.5 after 0.5 leaves 0.25), and a full one needs no work. The
        // group array goes back to 1.0 in the first two, ready for the next priority.
        if (mPassGroupState == eCoverageNone) {
            Fill(mpPassGroup, mN, 1.0f);
            Fill(mpPassAll, mN, 0.0f);
            mPassAllState = eCoverageNone;
        } else if (mPassGroupState == eCoveragePartial) {
            for (int32_t b = 0; b < mN; ++b)
                mpPassAll[b] *= mpPassGroup[b];
            Fill(mpPassGroup, mN, 1.0f);
            mPassAllState = ClassifyCoverage(mpPassAll, mN);
        }
        mPassGroupState = eCoverageFull;
    }

    // The entry's value into value pose mValueCount; the pose counts (and the slot moves on) only when it
    // covers something. Null when the scratch buffer is out.
    SkeletonPose* Evaluate(AnimationMixerValueInfo& entry, bool withAdditive) {
        PlaybackController& controller = *entry.mpController;
        // Constructed over whatever the slot held. A previous pose that covered nothing is simply
        // replaced, as its arrays belong to the scratch buffer.
        SkeletonPose* const pose =
            ::new (static_cast<void*>(&mpValues[mValueCount])) SkeletonPose(mOut.mpSkeleton);
        if (!(withAdditive ? pose->ResetWithAdditive() : pose->Reset()))
            return nullptr;
        const float* const l = entry.mpWeight;
        const float c = controller.GetAppliedContribution();
        pose->mpBoneWeights = l;
        // Entry weight, incoming contribution and the controller's contribution multiply: 0.5 *
        // 1.0 * 0.8 asks the value for 0.4 on that bone. The array is refilled for each entry, so
        // a value may use it during its call but not keep it.
        for (int32_t b = 0; b < mN; ++b)
            mpValueWeights[b] = l[b] * mContributions[b] * c;
        entry.mpValue->ComputeValue(pose, &controller, controller.GetEffectiveTime(), mpValueWeights);
        // The sums take what the value reports to have written, not what was asked of it, so
        // BlendPoseGroup divides by the total of the same numbers it weighs with. A pose without
        // coverage stays out of the blend but is still returned for its additive part.
        if (pose->mCoverage != eCoverageNone) {
            for (int32_t b = 0; b < mN; ++b)
                mpGroupSum[b] += pose->mpContribution[b];
            ++mValueCount;
        }
        return pose;
    }

    // The gathered value poses become group pose mGroupCount; `full` tells whether it covers everything.
    bool CloseGroup(bool& full) {
        // Built in the next free group slot, and the count moves on after the blend has succeeded,
        // so a failed group does not reach the merge.
        SkeletonPose& group =
            *::new (static_cast<void*>(&mpGroups[mGroupCount])) SkeletonPose(mOut.mpSkeleton);
        if (!BlendPoseGroup(mpValues, mValueCount, mpGroupSum, group))
            return false;
        ++mGroupCount;
        full = group.mCoverage == eCoverageFull;
        // A full group sets the output's contributions outright. A partial one raises them bone by
        // bone: 0.3 already there and 0.7 from this group leave 0.7. MergePoseGroups later divides
        // by these figures.
        if (full) {
            mOut.mCoverage = eCoverageFull;
            std::memcpy(mOut.mpContribution, group.mpContribution, sizeof(float) * size_t(mN));
        } else {
            mOut.mCoverage = eCoveragePartial;
            for (int32_t b = 0; b < mN; ++b)
                mOut.mpContribution[b] = std::max(mOut.mpContribution[b], group.mpContribution[b]);
        }
        return true;
    }

    // Folds value pose `a`'s additive transforms into the output's, under the pass-through of the groups
    // above, and lowers the current group's pass-through by the value's.
    void ApplyAdditivePart(const SkeletonPose& a, const float* l, float c, float mix) {
        for (int32_t b = 0; b < mN; ++b) {
            // Moves from 1.0 toward pass-through times mix by the entry's weight: with 0.5, mix
            // 1.0 and weight 0.5 it gives (0.5 - 1) * 0.5 + 1 = 0.75. A weight of 0 gives 1.0, so
            // such an entry blocks nothing.
            const float q = (a.mpPassThrough[b] * mix - 1.0f) * (l[b] * c) + 1.0f;
            // Within one priority the most blocking value wins; the values are not multiplied
            // together. Multiplying happens between groups, in EndGroupPassThrough.
            mpPassGroup[b] = mbAdditiveSeen ? std::min(mpPassGroup[b], q) : q;
        }
        // The output has additive blocks just when its caller prepared them. The pass-through is
        // kept up without them, since it also decides when the walk may stop.
        if (mOut.mpAdditiveValue) {
            // The first additive part replaces the output's blocks. It needs no scaling, because
            // the accumulated pass-through can fall below full just through additive parts seen
            // earlier.
            if (!mbAdditiveSeen)
                std::memcpy(mOut.mpAdditiveValue, a.mpAdditiveValue,
                            sizeof(SkeletonPoseLanes) * size_t(mOut.GetBlockCount()));
            else
                ComposeAdditive(a);
        }
        mbAdditiveSeen = true;
        mPassGroupState = ClassifyCoverage(mpPassGroup, mN);
    }

    void ComposeAdditive(const SkeletonPose& a) {
        for (int32_t b = 0; b < mN; ++b) {
            const int g = b / SkeletonPoseBlock::kLanes;
            const int l = b % SkeletonPoseBlock::kLanes;
            Quaternion q = LaneRotation(a.mpAdditiveValue[g], l);
            Vector3 t = LaneTranslation(a.mpAdditiveValue[g], l);
            // Scales by the groups above and not by the current group's own pass-through, so
            // values of the same priority do not damp one another. At full pass-through the
            // scaling would change nothing and is skipped.
            if (mPassAllState != eCoverageFull) {
                const float f = mpPassAll[b];
                t = t * f;
                // Picks whichever of the two identity rotations, w = 1 or w = -1, lies on the side
                // of q, and moves from it toward q by f. For q.w = -0.8 and f = 0.5, w becomes -1
                // + 0.2 * 0.5 = -0.9. With f = 0 the part turns into the identity and leaves the
                // output as it was.
                const float s = q.w >= 0.0f ? 1.0f : -1.0f;
                Quaternion r(q.x * f, q.y * f, q.z * f, s + (q.w - s) * f);
                const float scale = 1.0f / std::sqrt(std::max(r.LengthSquared(), kMinBlendedRotationLength2));
                q = Quaternion(r.x * scale, r.y * scale, r.z * scale, r.w * scale);
            }
            ComposeLane(mOut.mpAdditiveValue[g], l, q, t);
        }
    }

    const AnimationMixerBase& mMixer;
    SkeletonPose& mOut;
    const float* mContributions;
    const int32_t mN;
    // Per bone, the sum of the contributions of the current priority's value poses; cleared
    // whenever the priority changes.
    float* mpGroupSum = nullptr;
    float* mpValueWeights = nullptr;
    // Per bone, what the ended groups of the upper phase let through, as a product. Both pass
    // arrays stay null when the walk starts below the additive priorities.
    float* mpPassAll = nullptr;
    float* mpPassGroup = nullptr;
    SkeletonPose* mpGroups = nullptr;
    SkeletonPose* mpValues = nullptr;
    int32_t mGroupCount = 0;
    int32_t mValueCount = 0;
    // Coverage classes of the two pass arrays, kept beside them so that the full and none cases
    // can be told without a scan. They have to be updated whenever the arrays change.
    int32_t mPassAllState = eCoverageFull;
    int32_t mPassGroupState = eCoverageFull;
    bool mbAdditiveSeen = false;
};

// One active entry computes straight into the output.
void ComputeSingle(const AnimationMixerBase& mixer, SkeletonPose& out, const float* contributions) {
    AnimationMixerValueInfo& entry = *mixer.GetActiveEntries().GetHead();
    PlaybackController& controller = *entry.mpController;
    // A held entry leaves the output untouched, coverage included.
    if (mixer.HasFlags(eMixerSkipFlaggedControllers) && mixer_walk::IsTreeHeld(controller))
        return;
    const int32_t n = out.mBoneCount;
    // Released by the mark in ComputeValue. When there is no room the entry contributes nothing.
    float* const weights = AllocFloats(n);
    if (!weights)
        return;
    const float* const l = entry.mpWeight;
    const float c = controller.GetAppliedContribution();
    const float mix = controller.GetAdditiveMix();
    for (int32_t b = 0; b < n; ++b)
        weights[b] = l[b] * c * contributions[b];
    out.mpBoneWeights = l;
    entry.mpValue->ComputeValue(&out, &controller, controller.GetEffectiveTime(), weights);
    // With full pass-through and a mix of 1.0 the formula below would give 1.0 again, so the loop
    // is skipped. Otherwise it is the one ApplyAdditivePart uses: pass-through 1.0, mix 0.5 and
    // weight 1.0 leave 0.5.
    if (out.mpPassThrough && (out.mPassThroughCoverage != eCoverageFull || mix != 1.0f)) {
        for (int32_t b = 0; b < n; ++b)
            out.mpPassThrough[b] = (out.mpPassThrough[b] * mix - 1.0f) * (l[b] * c) + 1.0f;
        out.mPassThroughCoverage = ClassifyCoverage(out.mpPassThrough, n);
    }
}

// The compound entry of `controller` whose value has the additive bit `additive`: active entries first.
// The controller's other whole-pose values (compressed keys, stored poses) are no compounds to join.
AnimationMixerValueInfo* FindCompoundEntry(const AnimationMixerBase& mixer,
                                           const PlaybackController* controller, bool additive) {
    // Comparing the type description is what makes the cast to a compound in AddPoseValue valid.
    MetaClassDescription* const compound = ::GetMetaClassDescription<SkeletonPoseCompoundValue>();
    for (const MixerEntryList* list : {&mixer.GetActiveEntries(), &mixer.GetInactiveEntries()})
        for (AnimationMixerValueInfo* entry = list->GetHead(); entry; entry = MixerEntryList::GetNext(entry))
            if (entry->mpController == controller && entry->mpValue &&
                entry->mpValue->GetMetaClassDescription() == compound &&
                entry->mpValue->HasFlags(eValueAdditive) == additive)
                return entry;
    return nullptr;
}

} // namespace

void SkeletonPoseMixer::CollectNames(Set<Symbol>& names) const {
    for (const MixerEntryList* list : {&GetActiveEntries(), &GetInactiveEntries()})
        for (AnimationMixerValueInfo* entry = list->GetHead(); entry; entry = MixerEntryList::GetNext(entry))
            if (entry->mpValue)
                entry->mpValue->CollectNames(names);
}

MetaClassDescription* SkeletonPoseMixer::GetValueDescription() const {
    return ::GetMetaClassDescription<SkeletonPose>();
}

void SkeletonPoseMixer::ComputeValue(void* result, PlaybackController*, float, const float* contribution) {
    auto& out = *static_cast<SkeletonPose*>(result);
    // Comes before the active entries are counted and walked, as both the count and the order are
    // read from the list afterwards.
    SortMixerValues(this);
    const int32_t count = GetActiveEntries().GetCount();
    if (count == 0 || !out.mpValue || !out.mpContribution || out.mBoneCount <= 0)
        return;
    const float* const contributions = contribution ? contribution : GetAllOnesBoneWeights();
    // Taken before the first allocation and released at the end, so it also gives back what the
    // failing paths in the walk and its helpers leave behind.
    const int mark = FastTempBuffer::GetMark();
    if (count == 1) {
        ComputeSingle(*this, out, contributions);
    } else {
        // A walk cut short by the scratch buffer contributes nothing: what it wrote is put back.
        const size_t contributionBytes = sizeof(float) * size_t(out.mBoneCount);
        const size_t additiveBytes =
            out.mpAdditiveValue ? sizeof(SkeletonPoseLanes) * size_t(out.GetBlockCount()) : 0;
        // One block holds the contributions and, behind them, the additive transforms. The bone
        // count is a multiple of four, so the second part starts on the 16-byte boundary as well:
        // 8 bones take 32 bytes. If even this copy finds no room, the walk is not started and the
        // output stays as it is.
        auto* const saved = static_cast<uint8_t*>(
            FastTempBuffer::Alloc(int(contributionBytes + additiveBytes), kPoseArrayAlignment));
        if (saved) {
            const int32_t coverage = out.mCoverage;
            std::memcpy(saved, out.mpContribution, contributionBytes);
            if (additiveBytes)
                std::memcpy(saved + contributionBytes, out.mpAdditiveValue, additiveBytes);
            // The bone values need no copy, because the walk writes them after its last allocation
            // has succeeded. The pass-through is written later still, when nothing can fail any
            // more.
            if (!PoseWalk(*this, out, contributions).Run()) {
                out.mCoverage = coverage;
                std::memcpy(out.mpContribution, saved, contributionBytes);
                if (additiveBytes)
                    std::memcpy(out.mpAdditiveValue, saved + contributionBytes, additiveBytes);
            }
        }
    }
    FastTempBuffer::Release(mark);
}

bool SkeletonPoseMixer::AddPoseValue(PlaybackController* controller, AnimationValueInterfaceBase* value,
                                     const float* weight) {
    if (!controller || !value)
        return false;
    // A value that yields whole poses becomes an entry of its own with a weight per bone. A
    // Transform value stands for one bone and goes on to a compound, where just the first weight
    // is used.
    if (value->GetValueDescription() != ::GetMetaClassDescription<Transform>())
        return AddEntry(controller, value, weight ? weight : GetAllOnesBoneWeights());
    const bool additive = value->HasFlags(eValueAdditive);
    const float w = weight ? weight[0] : 1.0f;
    // Plain and additive values of one controller go to separate compounds, so the additive bit is
    // the same for a compound and its entries.
    if (AnimationMixerValueInfo* const entry = FindCompoundEntry(*this, controller, additive))
        return static_cast<SkeletonPoseCompoundValue*>(entry->mpValue)->AddEntry(value, w);
    auto* const compound = new SkeletonPoseCompoundValue;
    // The compound's operator new answers null when it has no memory, so this test is needed.
    if (!compound)
        return false;
    compound->mName = mName;
    compound->SetFlagsTopByte(eValueKind_SkeletonPose);
    // The additive bit is set before the value is added, and FindCompoundEntry matches on it for
    // the controller's next value. The ownership flag marks the compound as the mixer's to delete.
    compound->mFlags |= (value->mFlags & eValueAdditive) | eValueOwnedByMixer;
    // A refused first value leaves no empty compound behind.
    if (!compound->AddEntry(value, w) || !AddEntry(controller, compound, GetAllOnesBoneWeights())) {
        delete compound;
        return false;
    }
    return true;
}

AnimationMixerBase* SkeletonPoseMixer::AddValue(PlaybackController* controller,
                                                AnimationValueInterfaceBase* value, const float* weight,
                                                int) {
    // Answers the value's own mixer side when it was accepted and is a mixer. A null result
    // therefore does not mean that adding failed; AddPoseValue tells that.
    return AddPoseValue(controller, value, weight) && value ? value->AsMixer() : nullptr;
}

MetaClassDescription* SkeletonPoseMixer::GetMetaClassDescription() const {
    return ::GetMetaClassDescription<SkeletonPoseMixer>();
}

int SkeletonPoseMixer::CreateAnimMixer(void*, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    auto* const request = static_cast<MetaCreateAnimMixer*>(userData);
    // Just input 0 gets a mixer; another input gets null. The operation reports success either
    // way, so the caller has to look at the result pointer.
    if (request)
        request->mpResult = request->mInput == 0 ? new SkeletonPoseMixer : nullptr;
    return eMetaOp_Succeed;
}

void RegisterSkeletonPoseOperations() {
    // Ties the mixer to the pose type, so code that knows just a value's type description can ask
    // for a mixer through the operation. Until this has run, the pose type has no such handler
    // from here.
    AddStaticMetaOperation(::GetMetaClassDescription<SkeletonPose>(), eMetaOp_CreateAnimMixer,
                           &SkeletonPoseMixer::CreateAnimMixer);
}

namespace {
struct PoseMixerFunctions {
    static void* New() { return new SkeletonPoseMixer; }
    static void Delete(void* p) { delete static_cast<SkeletonPoseMixer*>(p); }
    static void Construct(void* p) {
        if (p)
            ::new (p) SkeletonPoseMixer();
    }
    static void CopyConstruct(void* p, const void* s) {
        if (p && s)
            ::new (p) SkeletonPoseMixer(*static_cast<const SkeletonPoseMixer*>(s));
    }
    static void Destroy(void* p) {
        // Ends an object made by Construct or CopyConstruct without freeing its memory; one made
        // by New has to go through Delete.
        if (p)
            static_cast<SkeletonPoseMixer*>(p)->~SkeletonPoseMixer();
    }
    static constexpr MetaObjectFunctionTable kTable{
        New, Delete, Construct, CopyConstruct, Destroy, AnimationValueInterfaceBase::CastToConcrete};
};
} // namespace

template <> struct MetaTypeTable<SkeletonPoseMixer> {
    // The registered name is a string of its own and differs from the C++ class name, so a lookup
    // by name has to use this spelling.
    static constexpr const char* kName = "class AnimationMixer<SkeletonPose>";
    static constexpr const MetaObjectFunctionTable* kFunctions = &PoseMixerFunctions::kTable;
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<SkeletonPoseMixer, AnimationValueInterfaceBase>(
            "Baseclass_AnimationValueInterfaceBase"),
    };
};

template <> MetaClassDescription* GetMetaClassDescription<SkeletonPoseMixer>() {
    return MetaClassDescriptionFromTable<SkeletonPoseMixer>();
}
