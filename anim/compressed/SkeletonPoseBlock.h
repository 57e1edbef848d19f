// The stored block of compressed skeleton pose keys: its header checked against its size, and the decoder
// that turns its full and delta keys, four bones at a time, into poses and samples them at a time.
#pragma once
#include <cstdint>
#include <vector>

#include "foundation/Vector.h"

// A checked view of one pose block; it keeps a pointer to the bytes, which must outlive it.
class SkeletonPoseBlock {
public:
    static constexpr uint32_t kHeaderBytes = 128;
    static constexpr int kLanes = 4;
    static constexpr uint32_t kFullKeyGroupBytes = 64;  // four rows of four words
    static constexpr uint32_t kDeltaKeyGroupBytes = 32; // two rows of four words

    // Checks the header against the size (a bone count that is a multiple of four, non-negative counts,
    // no more full keys than keys, every table inside the block, a run table whose key order uses exactly
    // the full and delta keys stored); on failure one console error naming `what`, and an empty view.
    bool Open(const uint8_t* data, uint32_t size, const char* what);
    bool IsOpen() const { return mpData != nullptr; }

    int GetBoneCount() const { return mBoneCount; }
    int GetKeyCount() const { return mKeyCount; }
    int GetFullKeyCount() const { return mFullKeyCount; }
    int GetRunCount() const { return mRunCount; }
    // The 64-bit Symbol value of block bone j.
    uint64_t GetBoneName(int j) const;
    float GetKeyTime(int key) const;
    int32_t GetRun(int index) const;

    Vector3 DeltaTranslationMin() const { return ReadVector(0); }
    Vector3 DeltaTranslationExtent() const { return ReadVector(16); }
    Vector3 DeltaRotationMin() const { return ReadVector(32); }
    Vector3 DeltaRotationExtent() const { return ReadVector(48); }
    Vector3 FullTranslationMin() const { return ReadVector(64); }
    Vector3 FullTranslationExtent() const { return ReadVector(80); }

    // The four words of row `row` of group g in full key k (rows S, U, Rl, Rh) or delta key k (T, W).
    void FullKeyRow(int key, int group, int row, uint32_t out[kLanes]) const {
        KeyRow(mFullKeysAt, kFullKeyGroupBytes, key, group, row, out);
    }
    void DeltaKeyRow(int key, int group, int row, uint32_t out[kLanes]) const {
        KeyRow(mDeltaKeysAt, kDeltaKeyGroupBytes, key, group, row, out);
    }

private:
    Vector3 ReadVector(uint32_t offset) const;
    void KeyRow(uint64_t keysAt, uint32_t groupBytes, int key, int group, int row,
                uint32_t out[kLanes]) const;
    bool CheckRuns() const;

    const uint8_t* mpData = nullptr;
    int mBoneCount = 0;
    int mKeyCount = 0;
    int mFullKeyCount = 0;
    int mRunCount = 0;
    uint64_t mFullKeysAt = 0;
    uint64_t mDeltaKeysAt = 0;
    uint64_t mTimesAt = 0;
    uint64_t mRunsAt = 0;
};

// Seven rows of four floats, one float per bone of a group: translation x, y, z, rotation x, y, z, w.
struct SkeletonPoseLanes {
    enum Row { eTx, eTy, eTz, eRx, eRy, eRz, eRw, eRowCount };
    float mRows[eRowCount][SkeletonPoseBlock::kLanes];
};

// The decode state of one playback of a block: the groups decoded, a ring of the last four decoded keys
// and where the walk through full and delta keys stands. Forward playback decodes each key once.
class SkeletonPoseDecoder {
public:
    static constexpr int kRingSize = 4;
    static constexpr int32_t kNeverDecoded = 0xFFFFFF;

    // The groups (indices into the block's groups of four bones) to decode, in increasing order.
    void SetGroups(std::vector<uint16_t> groups);
    int GetGroupCount() const { return int(mGroups.size()); }

    // The pose at `time` for every decoded group, into `out` (one SkeletonPoseLanes per group): the two
    // keys around the time blended linearly (translations) and by a sign-aligned normalised blend
    // (rotations), extrapolating outside the keys. Nothing for a block without keys.
    void Sample(const SkeletonPoseBlock& block, float time, SkeletonPoseLanes* out);

private:
    void Rewind(const SkeletonPoseBlock& block);
    void DecodeNext(const SkeletonPoseBlock& block);
    SkeletonPoseLanes* Slot(int slot) { return &mRing[size_t(slot) * mGroups.size()]; }

    std::vector<uint16_t> mGroups;
    std::vector<SkeletonPoseLanes> mRing;
    int32_t mLastDecoded = kNeverDecoded;
    int32_t mRingHead = 0;
    int32_t mRunsDone = 0;
    int32_t mDeltasLeft = 0;
    int32_t mNextFullKey = 0;
    int32_t mNextDeltaKey = 0;
};

// One lane's full key: from the rows S, U, Rl, Rh (one word each) and the block's translation range.
void DecodeFullKeyLane(uint32_t s, uint32_t u, uint32_t rl, uint32_t rh, const Vector3& minimum,
                       const Vector3& extent, float out[SkeletonPoseLanes::eRowCount]);
