// Skeleton: the ".skl" resource, the ordered bones of an agent with their rest pose, translation scales,
// resource-group weights and rotation constraints.
#pragma once
#include <cstdint>

#include "anim/SklBoneShape.h"
#include "foundation/DCArray.h"
#include "foundation/Map.h"
#include "foundation/Quaternion.h"
#include "foundation/SArray.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "foundation/TRange.h"
#include "foundation/Transform.h"
#include "foundation/Vector.h"
#include "object/MetaClassGetter.h"
#include "object/MetaCoreTypes.h"

class MetaStream;

// A bone's rotation limits: a hinge about one axis or a ball joint, each axis limited to a range.
struct BoneContraints {
    enum BoneType : int32_t { eBoneType_Hinge = 0, eBoneType_Ball = 1 };
    static constexpr int kAxisCount = 3;

    // Any stored 32-bit value is kept as read, not only the two named ones.
    int32_t mBoneType = eBoneType_Ball;
    Vector3 mHingeAxis{0.0f, 1.0f, 0.0f};
    SArray<TRange<float>, kAxisCount> mAxisRange = FullTurnRanges();

    static SArray<TRange<float>, kAxisCount> FullTurnRanges();
};

class Skeleton {
public:
    static constexpr const char* kExtension = "skl";
    // The most bones a skeleton may have: poses share one all-ones weight table of this many floats.
    static constexpr int kMaxBones = 512;

    struct Entry {
        Symbol mJointName;
        Symbol mParentName;
        // -1 for a root; otherwise an earlier entry (checked when the skeleton is read).
        int32_t mParentIndex = -1;
        // Never stored: the skeleton instance measures it when it prepares the skeleton.
        float mBoneLength = 1.0f;
        // Working position and rotation of the skeleton instance, not stored.
        Vector3 mPosition{0.0f, 0.0f, 0.0f};
        Quaternion mRotation;
        Vector3 mLocalPos{0.0f, 0.0f, 0.0f};
        Quaternion mLocalQuat;
        Transform mRestXform;
        Vector3 mGlobalTranslationScale{1.0f, 1.0f, 1.0f};
        Vector3 mLocalTranslationScale{1.0f, 1.0f, 1.0f};
        Vector3 mAnimTranslationScale{1.0f, 1.0f, 1.0f};
        Map<String, float> mResourceGroupMembership;
        BoneContraints mConstraints;
        Flags mFlags;
        // Not stored: filled when the skeleton is prepared (PrepareRuntimeData).
        Vector3 mBoneDirection{0.0f, 0.0f, 0.0f};
        // Turns the unit-length animation space of a bone onto its rest direction.
        Quaternion mHomogeneousRotation;
    };

    // Every skeleton object, copies included, takes a serial number never used before in this run:
    // per-skeleton caches key on it rather than on an address the heap may hand out again.
    Skeleton();
    Skeleton(const Skeleton& other);
    // Takes the entries and a new serial number (the bones may now be others).
    Skeleton& operator=(const Skeleton& other);
    uint32_t GetSerial() const { return mSerial; }

    // The index of the entry with that joint name; -1 when none has it.
    int FindEntryIndex(const Symbol& jointName) const;
    int GetEntryCount() const { return mEntries.GetSize(); }
    const Entry& GetEntry(int index) const { return mEntries[index]; }
    Entry& GetEntry(int index) { return mEntries[index]; }

    // Once per skeleton: every entry's rest transform (the bone's world transform at rest), bone length
    // and direction (its local position) and homogeneous rotation (from its rest direction to that
    // direction with the animation translation scale divided out). A bone at its parent's position, or a
    // zero scale component, turns nothing (no division by zero).
    void PrepareRuntimeData();
    // Whether the skeleton instance has prepared the entries (rest transforms and bone lengths).
    bool IsPrepared() const { return mbPrepared; }
    void SetPrepared(bool prepared) { mbPrepared = prepared; }

    // Every parent index is -1 or names an earlier entry, and there are at most kMaxBones entries; else
    // one console error naming the stream's file, and false.
    bool CheckEntries(const MetaStream& stream) const;

    // The bone shapes its instances share (neither stored nor copied).
    SklBoneShapeTables& GetBoneShapeTables() const { return mBoneShapeTables; }

    DCArray<Entry> mEntries;

private:
    bool mbPrepared = false; // never stored
    mutable SklBoneShapeTables mBoneShapeTables;
    uint32_t mSerial;
};

template <> MetaClassDescription* GetMetaClassDescription<BoneContraints>();
template <> MetaClassDescription* GetMetaClassDescription<Skeleton::Entry>();
// "mEntries"; reading refuses skeletons whose entries fail CheckEntries.
template <> MetaClassDescription* GetMetaClassDescription<Skeleton>();
