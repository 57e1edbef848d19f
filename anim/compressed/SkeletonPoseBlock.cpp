// The pose block's header check, its bit fields and the decoder's walk through full and delta keys.
#include "anim/compressed/SkeletonPoseBlock.h"

#include <bit>
#include <cmath>

#include "foundation/ByteOrder.h"
#include "foundation/Console.h"

namespace {

// Checks a block's counts and table extents in Open, on which the later reads of keys, times and
// runs rely, and replays its keys into a ring of four poses. A key is either full and decoded on
// its own, or a delta on the pose before it, so the walk runs in order from the first key. Callers
// choose bone groups with SetGroups, then call Sample, which rewinds if needed, decodes forward
// and blends two poses of the ring. The decoder does not remember its block, so a walk must
// continue with the same one.
constexpr uint32_t kBoneCountAt = 96;
constexpr uint32_t kKeyCountAt = 100;
constexpr uint32_t kFullKeyCountAt = 104;
constexpr uint32_t kRunCountAt = 108;
constexpr uint32_t kBoneNameBytes = 8;
constexpr uint32_t kFullKeyBoneBytes = 16;
constexpr uint32_t kDeltaKeyBoneBytes = 8;
constexpr uint32_t kTableEntryBytes = 4;
constexpr uint32_t kRowBytes = 16;
constexpr int kQuaternionParts = 4;
constexpr int kFullKeyRows = 4;

using enum SkeletonPoseLanes::Row;

// The reciprocals of the field masks, as the format's writers used them: 1/(2^20-1), 1/(2^22-1),
// 2/(2^20-1), 2/(2^22-1), 1/1023 and 1/2047.
const float kFull20 = std::bit_cast<float>(0x35800008u);
const float kFull22 = std::bit_cast<float>(0x34800002u);
const float kRotation20 = std::bit_cast<float>(0x36000008u);
const float kRotation22 = std::bit_cast<float>(0x35000002u);
const float kDelta10 = std::bit_cast<float>(0x3A802008u);
const float kDelta11 = std::bit_cast<float>(0x3A001002u);

// A word packs x in bits 0 to 9, y in bits 10 to 20 and z in bits 21 to 31; 10 + 11 + 11 fills all
// 32.
constexpr uint32_t kMask10 = 0x3FF;
constexpr uint32_t kMask11 = 0x7FF;
constexpr int kShiftY = 10;
constexpr int kShiftZ = 21;

// Keys closer than this are one moment: the blend takes the earlier one.
constexpr float kMinKeySpan = 1e-6f;
// Below this squared length a blended rotation is taken as no rotation.
constexpr float kMinRotationLengthSquared = 1e-20f;

// Whether `count` items of `each` bytes starting at `at` end inside `size`; `at` moves past them.
bool TableFits(uint64_t& at, int64_t count, uint64_t each, uint32_t size) {
    // Testing `at` first keeps size - at below from wrapping around.
    if (count < 0 || at > size)
        return false;
    // Dividing avoids overflow in count * each. With size 1000, at 128 and 16 bytes each, 872 / 16
    // = 54 items fit and 55 do not.
    if (each != 0 && uint64_t(count) > (size - at) / each)
        return false;
    at += uint64_t(count) * each;
    return true;
}

// Finds the w that completes a unit quaternion, taken as non-negative: (0.6, 0, 0) gives 0.8.
// Rounded parts can have squares summing to more than one; fmax then gives 0 instead of the root
// of a negative number.
float UnitRest(float x, float y, float z) {
    return std::sqrt(std::fmax(0.0f, 1.0f - x * x - y * y - z * z));
}

void IdentityLanes(SkeletonPoseLanes& lanes) {
    for (int row = 0; row < SkeletonPoseLanes::eRowCount; ++row)
        for (int lane = 0; lane < SkeletonPoseBlock::kLanes; ++lane)
            lanes.mRows[row][lane] = row == SkeletonPoseLanes::eRw ? 1.0f : 0.0f;
}

} // namespace

// Faults are collected in one string, so the first one found skips the later stages and a single
// message is printed. The view is reset both before the checks and after a fault, so a failed Open
// never leaves an earlier block in place.
bool SkeletonPoseBlock::Open(const uint8_t* data, uint32_t size, const char* what) {
    *this = SkeletonPoseBlock();
    const char* fault = nullptr;
    int32_t bones = 0, keys = 0, fullKeys = 0, runs = 0;
    uint64_t at = kHeaderBytes;
    if (!data || size < kHeaderBytes) {
        fault = "shorter than its header";
    } else {
        // The counts are read as signed so that negative ones can be told apart and refused.
        bones = LoadLEValue<int32_t>(data + kBoneCountAt);
        keys = LoadLEValue<int32_t>(data + kKeyCountAt);
        fullKeys = LoadLEValue<int32_t>(data + kFullKeyCountAt);
        runs = LoadLEValue<int32_t>(data + kRunCountAt);
        if (bones < 0 || bones % kLanes != 0)
            fault = "a bone count that is not a multiple of four";
        else if (keys < 0 || fullKeys < 0 || fullKeys > keys || runs < 0)
            fault = "key counts out of range";
    }
    if (!fault) {
        // The tables follow one another: names, full keys, delta keys, times, runs. With 8 bones,
        // 10 keys, 2 of them full, and 2 runs, they start at 128, 192, 448, 960 and 1000, and the
        // block ends at 1008.
        mFullKeysAt = at + uint64_t(bones) * kBoneNameBytes;
        bool fits = TableFits(at, bones, kBoneNameBytes, size);
        // Widening to 64 bits before multiplying keeps the product of two 32-bit counts from
        // overflowing.
        fits = fits && TableFits(at, int64_t(fullKeys) * bones, kFullKeyBoneBytes, size);
        mDeltaKeysAt = at;
        fits = fits && TableFits(at, int64_t(keys - fullKeys) * bones, kDeltaKeyBoneBytes, size);
        mTimesAt = at;
        fits = fits && TableFits(at, keys, kTableEntryBytes, size);
        mRunsAt = at;
        fits = fits && TableFits(at, runs, kTableEntryBytes, size);
        if (!fits)
            fault = "tables that run past its end";
    }
    if (!fault) {
        // The members have to be set before CheckRuns, which reads the run table through them.
        mpData = data;
        mBoneCount = bones;
        mKeyCount = keys;
        mFullKeyCount = fullKeys;
        mRunCount = runs;
        if (!CheckRuns())
            fault = "a run table that does not match its keys";
    }
    if (fault) {
        *this = SkeletonPoseBlock();
        ConsoleLine(eConsoleError, "Animation")
            << "skeleton pose keys of " << (what ? what : "?") << ": " << fault;
        return false;
    }
    return true;
}

// The decoder's walk through the keys, counted: it must take exactly the full and delta keys stored.
bool SkeletonPoseBlock::CheckRuns() const {
    // Run 0 counts the deltas before the first full key, and run i those after the i-th full key.
    // Runs 0, 3, 2 over seven keys give one full, three deltas, one full, two deltas: two full
    // keys and five deltas.
    int64_t deltasLeft = mRunCount > 0 ? GetRun(0) : 0;
    int64_t runsDone = 0, fullUsed = 0, deltaUsed = 0;
    for (int key = 0; key < mKeyCount; ++key) {
        if (deltasLeft > 0) {
            ++deltaUsed;
            --deltasLeft;
        } else {
            ++fullUsed;
            ++runsDone;
            // Once the runs are used up, deltasLeft stays zero and the remaining keys count as
            // full.
            if (runsDone < mRunCount)
                deltasLeft = GetRun(int(runsDone));
        }
    }
    // This match is what keeps DecodeNext inside the full and delta tables, since it steps through
    // them by the same rule.
    return fullUsed == mFullKeyCount && deltaUsed == mKeyCount - mFullKeyCount;
}

// Needs an open view and j within the bone count; nothing is checked here.
uint64_t SkeletonPoseBlock::GetBoneName(int j) const {
    return LoadLE64(mpData + kHeaderBytes + uint64_t(j) * kBoneNameBytes);
}
float SkeletonPoseBlock::GetKeyTime(int key) const {
    return LoadLEValue<float>(mpData + mTimesAt + uint64_t(key) * kTableEntryBytes);
}
int32_t SkeletonPoseBlock::GetRun(int index) const {
    return LoadLEValue<int32_t>(mpData + mRunsAt + uint64_t(index) * kTableEntryBytes);
}
Vector3 SkeletonPoseBlock::ReadVector(uint32_t offset) const {
    return Vector3(LoadLEValue<float>(mpData + offset), LoadLEValue<float>(mpData + offset + 4),
                   LoadLEValue<float>(mpData + offset + 8));
}

// Keys are stored whole, one after another, each as its groups and each group as its rows. With 8
// bones there are two groups, so row 2 of group 1 in full key 3 lies (3 * 2 + 1) * 64 + 2 * 16 =
// 480 bytes into the table.
void SkeletonPoseBlock::KeyRow(uint64_t keysAt, uint32_t groupBytes, int key, int group, int row,
                               uint32_t out[kLanes]) const {
    const uint64_t groups = uint64_t(mBoneCount / kLanes);
    const uint8_t* p =
        mpData + keysAt + (uint64_t(key) * groups + uint64_t(group)) * groupBytes + uint64_t(row) * kRowBytes;
    for (int lane = 0; lane < kLanes; ++lane)
        out[lane] = LoadLE32(p + lane * kTableEntryBytes);
}

// Joins two words per vector: the first holds the low bits of the fields, the second the high
// bits, which gives 20 bits for x and 22 for y and z. Low bits 5 and high bits 3 in x make 5 + 3 *
// 1024 = 3077.
void DecodeFullKeyLane(uint32_t s, uint32_t u, uint32_t rl, uint32_t rh, const Vector3& minimum,
                       const Vector3& extent, float out[SkeletonPoseLanes::eRowCount]) {
    const uint32_t tx = (s & kMask10) | (u & kMask10) << 10;
    // Shifts bind tighter than &, so each field is moved down before it is masked.
    const uint32_t ty = (s >> kShiftY & kMask11) | (u >> kShiftY & kMask11) << 11;
    const uint32_t tz = (s >> kShiftZ & kMask11) | (u >> kShiftZ & kMask11) << 11;
    out[SkeletonPoseLanes::eTx] = float(tx) * (extent.x * kFull20) + minimum.x;
    out[SkeletonPoseLanes::eTy] = float(ty) * (extent.y * kFull22) + minimum.y;
    out[SkeletonPoseLanes::eTz] = float(tz) * (extent.z * kFull22) + minimum.z;
    const uint32_t rx = (rl & kMask10) | (rh & kMask10) << 10;
    const uint32_t ry = (rl >> kShiftY & kMask11) | (rh >> kShiftY & kMask11) << 11;
    const uint32_t rz = (rl >> kShiftZ & kMask11) | (rh >> kShiftZ & kMask11) << 11;
    // Maps the field onto -1 to 1: zero gives -1 and the full field about 1.
    const float x = float(rx) * kRotation20 - 1.0f;
    const float y = float(ry) * kRotation22 - 1.0f;
    const float z = float(rz) * kRotation22 - 1.0f;
    out[SkeletonPoseLanes::eRx] = x;
    out[SkeletonPoseLanes::eRy] = y;
    out[SkeletonPoseLanes::eRz] = z;
    // w is not stored; it follows from the other three.
    out[SkeletonPoseLanes::eRw] = UnitRest(x, y, z);
}

// Changing the groups changes the size of a ring slot, so the old poses are dropped and the next
// Sample has to rewind. The indices must lie within the block that is sampled later.
void SkeletonPoseDecoder::SetGroups(std::vector<uint16_t> groups) {
    mGroups = std::move(groups);
    mRing.assign(size_t(kRingSize) * mGroups.size(), SkeletonPoseLanes{});
    mLastDecoded = kNeverDecoded;
}

void SkeletonPoseDecoder::Rewind(const SkeletonPoseBlock& block) {
    mDeltasLeft = block.GetRunCount() > 0 ? block.GetRun(0) : 0;
    // DecodeNext increments this first, so -1 makes the next key number 0.
    mLastDecoded = -1;
    mRingHead = 0;
    mRunsDone = 0;
    mNextFullKey = 0;
    mNextDeltaKey = 0;
    // A block may open with delta keys; the identity in slot 0 is the pose that the first of them
    // builds on.
    for (size_t g = 0; g < mGroups.size(); ++g)
        IdentityLanes(Slot(0)[g]);
}

// Moves the walk on by one key into the next ring slot, overwriting the oldest pose. After a
// rewind key k lands in slot (k + 1) % 4.
void SkeletonPoseDecoder::DecodeNext(const SkeletonPoseBlock& block) {
    const int previous = mRingHead;
    mRingHead = (mRingHead + 1) % kRingSize;
    ++mLastDecoded;
    SkeletonPoseLanes* const from = Slot(previous);
    SkeletonPoseLanes* const to = Slot(mRingHead);
    const size_t groups = mGroups.size();
    // Past the last key the last pose is repeated. The ring head thus still moves in step with
    // mLastDecoded, which Sample's slot arithmetic depends on.
    if (mLastDecoded >= block.GetKeyCount()) {
        for (size_t g = 0; g < groups; ++g)
            to[g] = from[g];
    } else if (mDeltasLeft > 0) {
        const Vector3 tMin = block.DeltaTranslationMin(), tExt = block.DeltaTranslationExtent();
        const Vector3 rMin = block.DeltaRotationMin(), rExt = block.DeltaRotationExtent();
        for (size_t g = 0; g < groups; ++g) {
            uint32_t t[SkeletonPoseBlock::kLanes], w[SkeletonPoseBlock::kLanes];
            const int group = mGroups[g];
            block.DeltaKeyRow(mNextDeltaKey, group, 0, t);
            block.DeltaKeyRow(mNextDeltaKey, group, 1, w);
            const auto& p = from[g].mRows;
            auto& o = to[g].mRows;
            for (int l = 0; l < SkeletonPoseBlock::kLanes; ++l) {
                // Translation deltas are added to the previous pose, so a bone's value depends on
                // all deltas since the last full key.
                o[eTx][l] = p[eTx][l] + (float(t[l] & kMask10) * (tExt.x * kDelta10) + tMin.x);
                o[eTy][l] = p[eTy][l] + (float(t[l] >> kShiftY & kMask11) * (tExt.y * kDelta11) + tMin.y);
                o[eTz][l] = p[eTz][l] + (float(t[l] >> kShiftZ & kMask11) * (tExt.z * kDelta11) + tMin.z);
                const float dx = float(w[l] & kMask10) * (rExt.x * kDelta10) + rMin.x;
                const float dy = float(w[l] >> kShiftY & kMask11) * (rExt.y * kDelta11) + rMin.y;
                const float dz = float(w[l] >> kShiftZ & kMask11) * (rExt.z * kDelta11) + rMin.z;
                const float dw = UnitRest(dx, dy, dz);
                // The previous rotation, then the delta: the Hamilton product p d, not renormalised.
                const float px = p[eRx][l], py = p[eRy][l], pz = p[eRz][l], pw = p[eRw][l];
                o[eRx][l] = pw * dx + px * dw + py * dz - pz * dy;
                o[eRy][l] = pw * dy + py * dw + pz * dx - px * dz;
                o[eRz][l] = pw * dz + pz * dw + px * dy - py * dx;
                o[eRw][l] = pw * dw - px * dx - py * dy - pz * dz;
            }
        }
        // Advanced after the group loop, because all groups read the same key.
        ++mNextDeltaKey;
        --mDeltasLeft;
    } else {
        const Vector3 tMin = block.FullTranslationMin(), tExt = block.FullTranslationExtent();
        for (size_t g = 0; g < groups; ++g) {
            uint32_t rows[kFullKeyRows][SkeletonPoseBlock::kLanes];
            for (int row = 0; row < kFullKeyRows; ++row)
                block.FullKeyRow(mNextFullKey, mGroups[g], row, rows[row]);
            for (int l = 0; l < SkeletonPoseBlock::kLanes; ++l) {
                float lane[SkeletonPoseLanes::eRowCount];
                DecodeFullKeyLane(rows[0][l], rows[1][l], rows[2][l], rows[3][l], tMin, tExt, lane);
                for (int row = 0; row < SkeletonPoseLanes::eRowCount; ++row)
                    to[g].mRows[row][l] = lane[row];
            }
        }
        // Counted up before the lookup, so that the run fetched is the one following this full
        // key.
        ++mRunsDone;
        ++mNextFullKey;
        if (mRunsDone < block.GetRunCount())
            mDeltasLeft = block.GetRun(mRunsDone);
    }
    // Fills the other slots with key 0, so that reading the slot before it finds a valid pose. A
    // block with a single key relies on this: both sides of its blend are then key 0.
    if (mLastDecoded == 0)
        for (int slot = 0; slot < kRingSize; ++slot)
            if (slot != mRingHead)
                for (size_t g = 0; g < groups; ++g)
                    Slot(slot)[g] = to[g];
}

void SkeletonPoseDecoder::Sample(const SkeletonPoseBlock& block, float time, SkeletonPoseLanes* out) {
    const int keys = block.GetKeyCount();
    if (keys == 0 || mGroups.empty() || !block.IsOpen())
        return;
    // Narrows to two neighbouring keys. With times 0, 1, 2, 3 and time 1.5, lo moves to 1 and then
    // hi to 2. After the last key the final pair remains, w exceeds one and the pose is
    // extrapolated.
    int lo = 0, hi = keys - 1;
    do {
        const int mid = (lo + hi) / 2;
        if (time >= block.GetKeyTime(mid))
            lo = mid;
        else
            hi = mid;
    } while (hi - lo > 1);
    const float t0 = block.GetKeyTime(lo), t1 = block.GetKeyTime(hi);
    // The walk goes one key beyond hi; for the last key that is the key count, which DecodeNext
    // answers with a repeat.
    const int target = hi + 1 < keys ? hi + 1 : keys;
    // Deltas cannot be undone, so going back to an earlier segment means decoding again from key
    // 0. Staying in the same segment decodes nothing.
    if (mLastDecoded == kNeverDecoded || target < mLastDecoded)
        Rewind(block);
    while (mLastDecoded < target)
        DecodeNext(block);
    const float w = t1 - t0 >= kMinKeySpan ? (time - t0) / (t1 - t0) : 0.0f;
    // Steps back from the head to the slot of key hi; adding the ring size keeps a negative
    // remainder out. With head 1, last decoded 4 and hi 3, slotB is 0 and slotA, holding key 2, is
    // 3.
    const int slotB = ((mRingHead - (mLastDecoded - hi)) % kRingSize + kRingSize) % kRingSize;
    const int slotA = (slotB + kRingSize - 1) % kRingSize;
    for (size_t g = 0; g < mGroups.size(); ++g) {
        const auto& a = Slot(slotA)[g].mRows;
        const auto& b = Slot(slotB)[g].mRows;
        auto& o = out[g].mRows;
        for (int l = 0; l < SkeletonPoseBlock::kLanes; ++l) {
            for (int row = eTx; row <= eTz; ++row)
                o[row][l] = a[row][l] + (b[row][l] - a[row][l]) * w;
            const float dot =
                a[eRx][l] * b[eRx][l] + a[eRy][l] * b[eRy][l] + a[eRz][l] * b[eRz][l] + a[eRw][l] * b[eRw][l];
            // A quaternion and its negative are the same rotation. Flipping the weight when the
            // dot product is negative blends along the shorter way: w = 0.25 then gives 0.75a -
            // 0.25b.
            const float sw = dot >= 0.0f ? w : -w;
            float q[kQuaternionParts];
            float lengthSquared = 0.0f;
            for (int c = 0; c < kQuaternionParts; ++c) {
                q[c] = (1.0f - w) * a[eRx + c][l] + sw * b[eRx + c][l];
                lengthSquared += q[c] * q[c];
            }
            // A blend that cancels out (or overflows to something not a number) is no rotation.
            if (!(lengthSquared >= kMinRotationLengthSquared) || !std::isfinite(lengthSquared)) {
                q[0] = q[1] = q[2] = 0.0f;
                q[3] = 1.0f;
                // Set to one so that the division below leaves the identity as it is.
                lengthSquared = 1.0f;
            }
            const float length = std::sqrt(lengthSquared);
            // Normalising here also removes the length error that chained delta products build up.
            for (int c = 0; c < kQuaternionParts; ++c)
                o[eRx + c][l] = q[c] / length;
        }
    }
}
