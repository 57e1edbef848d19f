// Gathering bone values into a compound, resolving them to a skeleton's bones and evaluating them into a
// whole pose.
#include "anim/SkeletonPoseCompoundValue.h"

#include <algorithm>

#include "anim/Skeleton.h"
#include "anim/SkeletonPose.h"
#include "anim/SkeletonPosePrefetch.h"
#include "anim/mixers/AnimationMixerBase.h"
#include "anim/mixers/ComputedValue.h"
#include "foundation/SizeClassPool.h"
#include "object/MetaClassTable.h"

namespace {

constexpr const char* kCompoundValuePoolTag = "SkeletonPoseCompoundValue";
// A weight or incoming contribution must clear this to count.
constexpr float kMinWeight = 0.00001f;

// A mixer is detached from its parent whether or not it is deleted: one that lives on elsewhere
// must not keep a parent that is going away.
void ReleaseEntryValue(AnimationValueInterfaceBase* value) {
    if (!value)
        return;
    if (AnimationMixerBase* const mixer = value->AsMixer())
        mixer->SetParentMixer(nullptr);
    if (value->HasFlags(eValueOwnedByMixer))
        delete value;
}

// One entry into its bone of `pose`; answers the contribution written (0 when skipped). Inline in the
// loops over the entries: it runs once a bone each frame.
[[gnu::always_inline]] inline float EvaluateEntry(const SkeletonPoseCompoundValue::Entry& entry,
                                                  SkeletonPose& pose, PlaybackController* controller,
                                                  float time, const float* contribution, bool additive) {
    const int32_t b = entry.mBoneIndex;
    // Index -1 marks an entry whose name the skeleton lacks; the upper bound keeps the writes
    // inside the pose's arrays.
    if (b < 0 || b >= pose.mBoneCount || !entry.mpValue)
        return 0.0f;
    const float c = contribution[b];
    // Written as a negated comparison so that a NaN contribution is skipped as well.
    if (!(c > kMinWeight))
        return 0.0f;
    ComputedValue<Transform> record;
    // The entry's own weight scales what the caller asks of this bone: weight 0.5 under a
    // contribution of 0.8 passes 0.4 on to the value.
    const float incoming = entry.mWeight * c;
    entry.mpValue->ComputeValue(&record, controller, time, &incoming);
    // A value may supply just a translation or just a rotation. The larger of the two counts for
    // the bone, so 0.4 and 0 give 0.4.
    const float k = std::max(record.mTranslationContribution, record.mRotationContribution);
    if (additive && pose.mpAdditiveValue)
        SkeletonPose::SetBoneTransform(pose.mpAdditiveValue, b, record.mAdditiveValue);
    SkeletonPose::SetBoneTransform(pose.mpValue, b, record.mValue);
    pose.mpContribution[b] = k;
    return k;
}

} // namespace

// Being noexcept, a null result makes the new expression yield null without running the
// constructor. Code that creates compounds with new therefore has to test the pointer, as
// SkeletonPoseMixer::AddPoseValue does.
void* SkeletonPoseCompoundValue::operator new(std::size_t bytes) noexcept {
    SizeClassPool* const pool = SizeClassPool::FindForSize(static_cast<int>(bytes));
    return pool ? pool->Alloc(static_cast<int>(bytes), kCompoundValuePoolTag) : nullptr;
}

// The pool is found again from the class size. That matches the pool used by operator new because
// the class is final, so no larger derived object can arrive here.
void SkeletonPoseCompoundValue::operator delete(void* p) {
    if (p)
        SizeClassPool::FindForSize(static_cast<int>(sizeof(SkeletonPoseCompoundValue)))->Free(p);
}

SkeletonPoseCompoundValue::SkeletonPoseCompoundValue(const SkeletonPoseCompoundValue& other)
    : AnimationValueInterfaceBase(other), mBoneEntries(other.mBoneEntries),
      mAdditiveEntries(other.mAdditiveEntries), mpResolvedSkeleton(other.mpResolvedSkeleton),
      mResolvedSerial(other.mResolvedSerial), mbSharesValues(true) {}

SkeletonPoseCompoundValue::~SkeletonPoseCompoundValue() {
    // A copy leaves before the loops, so it neither deletes the shared values nor detaches shared
    // mixers from their parent.
    if (mbSharesValues)
        return;
    for (const Entry& entry : mBoneEntries)
        ReleaseEntryValue(entry.mpValue);
    for (const Entry& entry : mAdditiveEntries)
        ReleaseEntryValue(entry.mpValue);
}

bool SkeletonPoseCompoundValue::AddEntry(AnimationValueInterfaceBase* value, float weight) {
    if (!value || !value->HasFlags(eValueNameNotCollected))
        return false;
    // Taken before the weight and name tests, so a compound whose first value is dropped for a
    // tiny weight still carries the bit.
    if (mBoneEntries.IsEmpty() && mAdditiveEntries.IsEmpty())
        mFlags |= eValueNameNotCollected;
    // The name is looked up among both kinds of entry, so a plain value for a bone keeps out a
    // later additive one of the same name. The first one added stays.
    if (!(weight > kMinWeight) || FindEntry(value->mName))
        return true;
    SortMixerValues(value);
    Entry entry;
    entry.mpValue = value;
    entry.mWeight = weight;
    if (value->HasFlags(eValueAdditive)) {
        mAdditiveEntries.PushBack(entry);
        mFlags |= eValueAdditive;
    } else {
        mBoneEntries.PushBack(entry);
    }
    // The new entry still has bone index -1. Forgetting the skeleton forces the next
    // ResolveBoneIndices to run; otherwise it would return early and EvaluateEntry would keep
    // skipping this entry.
    mpResolvedSkeleton = nullptr;
    return true;
}

const SkeletonPoseCompoundValue::Entry* SkeletonPoseCompoundValue::FindEntry(const Symbol& name) const {
    for (const DCArray<Entry>* entries : {&mBoneEntries, &mAdditiveEntries})
        for (const Entry& entry : *entries)
            if (entry.mpValue && entry.mpValue->mName == name)
                return &entry;
    return nullptr;
}

void SkeletonPoseCompoundValue::ResolveBoneIndices(const Skeleton& skeleton) {
    // The serial tells a skeleton made where another ended from the one the indices were taken from.
    if (mpResolvedSkeleton == &skeleton && mResolvedSerial == skeleton.GetSerial())
        return;
    // Indices are looked up once per skeleton and then reused by each evaluation, which spares a
    // search by name per bone and frame.
    for (DCArray<Entry>* entries : {&mBoneEntries, &mAdditiveEntries})
        for (Entry& entry : *entries)
            entry.mBoneIndex = entry.mpValue ? skeleton.FindEntryIndex(entry.mpValue->mName) : -1;
    mpResolvedSkeleton = &skeleton;
    mResolvedSerial = skeleton.GetSerial();
}

void SkeletonPoseCompoundValue::CollectNames(Set<Symbol>& names) const {
    for (const Entry& entry : mBoneEntries)
        if (entry.mpValue)
            entry.mpValue->CollectNames(names);
    for (const Entry& entry : mAdditiveEntries)
        if (entry.mpValue)
            entry.mpValue->CollectNames(names);
}

// Answering with the pose type instead of Transform is what makes SkeletonPoseMixer::AddPoseValue
// take a compound as a whole-pose value and not gather it into another compound.
MetaClassDescription* SkeletonPoseCompoundValue::GetValueDescription() const {
    return ::GetMetaClassDescription<SkeletonPose>();
}

// Bones without an entry that counts keep what the pose held before, which after a Reset is zero
// in both transform and contribution.
void SkeletonPoseCompoundValue::ComputeValue(void* result, PlaybackController* controller, float time,
                                             const float* contribution) {
    auto& pose = *static_cast<SkeletonPose*>(result);
    if (!pose.mpSkeleton || !pose.mpValue || !pose.mpContribution || !contribution)
        return;
    // Must come before the loops, which use the stored bone indices and do no lookup of their own.
    ResolveBoneIndices(*pose.mpSkeleton);
    float sum = 0.0f;
    constexpr int32_t kBonesPerStep = SkeletonPoseBlock::kLanes;
    for (int32_t i = 0; i < mBoneEntries.GetSize(); ++i) {
        // One step before entries 0, 4, 8 and so on: nine plain entries make three steps. The
        // additive entries below make none.
        if (pose.mpAhead && i % kBonesPerStep == 0)
            pose.mpAhead->Step();
        sum += EvaluateEntry(mBoneEntries[i], pose, controller, time, contribution, false);
    }
    for (const Entry& entry : mAdditiveEntries)
        sum += EvaluateEntry(entry, pose, controller, time, contribution, true);
    // The sum is held against the rounded bone count: 21 bones that each wrote 1.0 give 21 against
    // 24, so the pose is reported as partial.
    pose.CoverFromSum(sum);
}

MetaClassDescription* SkeletonPoseCompoundValue::GetMetaClassDescription() const {
    return ::GetMetaClassDescription<SkeletonPoseCompoundValue>();
}

namespace {
// Compounds live in their pool; reflection may also construct, copy or end one in place.
struct CompoundFunctions {
    // Goes through the class's own operator new, so the object comes from the pool, and Delete
    // hands it back there.
    static void* New() { return new SkeletonPoseCompoundValue; }
    static void Delete(void* p) { delete static_cast<SkeletonPoseCompoundValue*>(p); }
    static void Construct(void* p) {
        // The global form is required: the class declares its own operator new, which hides the
        // placement version.
        if (p)
            ::new (p) SkeletonPoseCompoundValue();
    }
    static void CopyConstruct(void* p, const void* s) {
        // The copy shares the source's values and does not own them, so the source must outlive
        // the use of an in-place copy whose values it would delete.
        if (p && s)
            ::new (p) SkeletonPoseCompoundValue(*static_cast<const SkeletonPoseCompoundValue*>(s));
    }
    static void Destroy(void* p) {
        // Runs the destructor and leaves the memory alone, since the storage belongs to whoever
        // supplied it to Construct or CopyConstruct.
        if (p)
            static_cast<SkeletonPoseCompoundValue*>(p)->~SkeletonPoseCompoundValue();
    }
    static constexpr MetaObjectFunctionTable kTable{
        New, Delete, Construct, CopyConstruct, Destroy, AnimationValueInterfaceBase::CastToConcrete};
};
} // namespace

template <> struct MetaTypeTable<SkeletonPoseCompoundValue> {
    static constexpr const char* kName = "SkeletonPoseCompoundValue";
    static constexpr const MetaObjectFunctionTable* kFunctions = &CompoundFunctions::kTable;
    // The entries are not described, so reflection that goes by members sees just the base class
    // and none of the gathered values.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<SkeletonPoseCompoundValue, AnimationValueInterfaceBase>(
            "Baseclass_AnimationValueInterfaceBase"),
    };
};

template <> MetaClassDescription* GetMetaClassDescription<SkeletonPoseCompoundValue>() {
    return MetaClassDescriptionFromTable<SkeletonPoseCompoundValue>();
}
