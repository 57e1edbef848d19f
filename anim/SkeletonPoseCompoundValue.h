// SkeletonPoseCompoundValue: one animation's bone values (one Transform value per bone) gathered into a
// single whole-pose value, which evaluates each into the matching bone of a SkeletonPose.
#pragma once
#include <cstddef>
#include <cstdint>

#include "anim/values/AnimationValueInterfaceBase.h"
#include "foundation/DCArray.h"

class Skeleton;

// Only homogeneous bone values are gathered (eValueNameNotCollected set): the first accepted entry gives
// the compound that bit. The compound holds its values uncounted; a value flagged eValueOwnedByMixer is
// deleted with the compound. Compounds come from the size-class pool that fits them.
class SkeletonPoseCompoundValue final : public AnimationValueInterfaceBase {
public:
    struct Entry {
        AnimationValueInterfaceBase* mpValue = nullptr;
        float mWeight = 0.0f;
        int32_t mBoneIndex = -1; // -1 until resolved, or when the skeleton has no bone of that name
    };

    SkeletonPoseCompoundValue() = default;
    // Shares the values (they are not copied) and keeps the resolution. The copy deletes none of them:
    // the original still owns those flagged eValueOwnedByMixer.
    SkeletonPoseCompoundValue(const SkeletonPoseCompoundValue& other);
    SkeletonPoseCompoundValue& operator=(const SkeletonPoseCompoundValue&) = delete;
    ~SkeletonPoseCompoundValue() override;

    static void* operator new(std::size_t bytes) noexcept;
    static void operator delete(void* p);

    // False for a value without eValueNameNotCollected (non-homogeneous data). True, adding nothing, for a
    // weight not above 1e-5 or a name present already. Otherwise the value goes to the additive entries
    // (eValueAdditive, which the compound then takes too) or the plain ones, unresolved.
    bool AddEntry(AnimationValueInterfaceBase* value, float weight);
    // The entry whose value has that name, plain entries first; null when none.
    const Entry* FindEntry(const Symbol& name) const;
    // Every entry's bone index by name in `skeleton`; nothing when already resolved for it.
    void ResolveBoneIndices(const Skeleton& skeleton);

    // Forwards to every entry's value, plain entries first.
    void CollectNames(Set<Symbol>& names) const override;
    MetaClassDescription* GetValueDescription() const override;
    // `result` is a SkeletonPose whose arrays are set; `contribution` holds one weight per bone. Each entry
    // with a bone and an incoming weight above 1e-5 writes its bone's transform (an additive entry also
    // its additive transform) and contribution; the coverage becomes full or partial by the sum of the
    // written contributions, and stays as it was when they sum to nothing.
    void ComputeValue(void* result, PlaybackController* controller, float time,
                      const float* contribution) override;
    MetaClassDescription* GetMetaClassDescription() const override;

    const DCArray<Entry>& GetBoneEntries() const { return mBoneEntries; }
    const DCArray<Entry>& GetAdditiveEntries() const { return mAdditiveEntries; }

private:
    DCArray<Entry> mBoneEntries;
    DCArray<Entry> mAdditiveEntries;
    const Skeleton* mpResolvedSkeleton = nullptr;
    uint32_t mResolvedSerial = 0;
    bool mbSharesValues = false; // a copy: its values belong to the original
};

// "SkeletonPoseCompoundValue": the one base-class member "Baseclass_AnimationValueInterfaceBase".
template <> MetaClassDescription* GetMetaClassDescription<SkeletonPoseCompoundValue>();
