// CompressedKeyTimeStream: the packed key times every compressed key stream embeds, decoded key by key
// as playback moves forward (a seek back rewinds to key 0), and the bounded field reader of the packed
// streams.
#pragma once
#include <cstdint>

#include "foundation/BitBuffer.h"

struct AnimationSerializeContext;

// The n-bit field (0 to 32) at the buffer's read position, which advances by n; 0 for n = 0. A field
// past the buffer's end reads as 0 and marks the buffer overrun; a width over 32 reads nothing, gives 0
// and answers false through `valid`.
uint32_t CompressedKeyBitReader(BitBuffer& bits, uint32_t n, bool& valid);

// Packed layout (bit positions in the stream's own bits): 0-2 the width of each block's step-bits field,
// 3-5 the width of each block's length field minus 1, 6-9 the bits of each block's quantised step range,
// 10-12 the range's index into kTimeRanges (7: a raw float in each block); blocks from bit 13. A block:
// 1 bit relative flag, the step bits, the length in keys, the step range (only when the step bits are not
// 0), then one step per key. A relative block's steps change the previous step.
class CompressedKeyTimeStream {
public:
    CompressedKeyTimeStream() = default;
    CompressedKeyTimeStream(const CompressedKeyTimeStream&) = delete;
    CompressedKeyTimeStream& operator=(const CompressedKeyTimeStream&) = delete;

    // Reads the stream's length-prefixed block into the animation's value buffer and stands on key 0
    // (both times key 0's). A block that passes the bytes left, or whose first key does not decode inside
    // it, fails with one console error and leaves the stream empty (no bits, before key 0). An empty block
    // is a stream of no keys. Writing is not supported: the length 0 is written.
    bool Serialize(AnimationSerializeContext& context);
    // Refers to bytes held by someone else and stands on key 0, as a load does.
    void AttachBytes(const uint8_t* bytes, uint32_t n);
    // Whether `count` keys decode inside the bits with field widths that exist; the stream stands on key
    // 0 afterwards. Owners call it once with their key count after a load.
    bool Validate(int32_t count);

    // Before key 0: index -1, step and both times 1/30 apart from 0 (the step 1/30, the times -1/30).
    void Reset();
    // The next of `count` keys; past the last the times stay on it.
    void Advance(int32_t count);
    // The index of the lower key of the interval holding t, and the interval's two times. Before key 0:
    // 0 and key 0's time twice; after the last key: count - 1 and the last time twice. Moving backwards
    // rewinds to key 0.
    int32_t Seek(float t, int32_t count, float& lo, float& hi);
    // Every key's time, each 1e-6 later than stored; the stream stands past the last key afterwards.
    void DecodeAll(float* times, int32_t count);

    // A read passed the bits or named a width no field has since the last Reset.
    bool IsDamaged() const { return mbDamaged || mBits.HasOverrun(); }

    BitBuffer mBits;
    float mPreviousTime = 0.0f;
    float mCurrentTime = 0.0f;
    float mStep = 0.0f;
    int32_t mIndex = -1;
    float mStepRange = 0.0f;
    uint8_t mStepBits = 0;
    uint8_t mBlockCountdown = 0;
    uint8_t mbRelative = 0;

private:
    // Stands on key 0 with both times key 0's.
    void StandOnFirstKey();
    void ReadBlockHeader();

    bool mbDamaged = false;
};
