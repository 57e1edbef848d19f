// CompressedPhonemeKeys: the animated value of a lip-sync track, PhonemeKey records (mouth shape, fade-in,
// hold and fade-out times, target contribution) in a packed stream, sampled step-wise, with key times
// from a packed time stream.
#pragma once
#include <cstdint>

#include "anim/compressed/CompressedKeyTimeStream.h"
#include "anim/values/AnimationValueInterfaceBase.h"
#include "anim/values/DiscreteValueTypes.h"
#include "foundation/BitBuffer.h"

// The mouth shapes a key names by index: "AA", "EE", "I", "O", "U", "MM", "FV", "TH", "LL", "NN", "SH",
// "Default", "Neutral". Indices past the table read as "Default". The table is made once.
inline constexpr uint32_t kPhonemeIndexCount = 13;
const Symbol& GetPhonemeForIndex(uint32_t index);

// Packed keys (bit order of the packed streams), a 32-bit header: 0-13 the key count; 14-16, 17-19,
// 20-22, 23-25 the widths of each block header's fade-in, hold, fade-out and contribution width fields;
// 26-28 the width of the block-length field minus 1; 29-31 the bits of each key's phoneme index. Blocks
// from bit 32: the four widths, the block length, the block's time range as a raw float; then per key the
// phoneme index and the four fields. A width of 0 gives fade-in = range, hold 0, fade-out = range,
// contribution 1.
//
// Stored form: the key stream, then the time stream, each a length-prefixed block placed in the
// animation's value buffer. Reading fails (no keys, one console line, the stream failed) when a block
// passes the bytes or the buffer's room, or when the keys or their times do not decode inside their
// bytes with field widths that exist. Writing stores no keys: two lengths 0.
class CompressedPhonemeKeys final : public AnimationValueInterfaceBase {
public:
    CompressedPhonemeKeys();
    // Reads the same bytes as its source, as a view that owns nothing, from key 0.
    CompressedPhonemeKeys(const CompressedPhonemeKeys& other);
    CompressedPhonemeKeys& operator=(const CompressedPhonemeKeys&) = delete;

    int Serialize(AnimationSerializeContext& context, int unused) override;
    // Points the value at two packed streams the caller keeps alive; false (and no keys) when either does
    // not decode inside its bytes.
    bool SetStreams(const uint8_t* keys, uint32_t keyBytes, const uint8_t* times, uint32_t timeBytes);

    MetaClassDescription* GetValueDescription() const override;
    // `result` is a ComputedValue<PhonemeKey>: the key at or before the time (playing forward, a time
    // exactly on key k still shows key k - 1), with the incoming contribution; an additive value writes
    // the key unscaled as its additive value with contribution 0. Without keys the default key,
    // contribution 0.
    void ComputeValue(void* result, PlaybackController* controller, float time,
                      const float* contribution) override;
    // Every key's time (each 1e-6 late), mode (eTangentFlat) and PhonemeKey (`values` a
    // DCArray<PhonemeKey>), each array optional; answers the key count. Moves the sampler to the last key.
    int32_t GetKeys(DCArray<float>* times, DCArray<int32_t>* modes, void* values) const override;
    MetaClassDescription* GetMetaClassDescription() const override;

    uint32_t GetKeyCount() const { return mKeyCount; }

    // One key from its four fields of the given widths over the block's range.
    static PhonemeKey DequantizeKey(const uint32_t fields[4], const uint8_t widths[4], float range);

private:
    // Back before key 0: the next key reads a block header.
    void Rewind() const;
    void ReadBlockHeader() const;
    void DecodeNext() const;
    uint32_t Field(uint32_t n) const;
    // Decodes every key once; whether all of them lie inside the bytes with widths that exist.
    bool CheckKeys();
    void Clear();

    // The sampler's state moves when the keys are handed out, also through a const view.
    mutable CompressedKeyTimeStream mTimes;
    mutable BitBuffer mBits;
    mutable int32_t mLastDecoded = -1;
    mutable int32_t mKeysInBlock = 0;
    mutable PhonemeKey mCurrentKey;
    mutable float mBlockRange = 0.0f;
    mutable uint8_t mWidths[4] = {};
    mutable uint8_t mBlockLength = 1;
    mutable bool mbDamaged = false;
    uint32_t mKeyCount = 0;
};

// "CompressedPhonemeKeys": the base-class member "Baseclass_AnimationValueInterfaceBase" only (the streams
// move through the value's own Serialize).
template <> MetaClassDescription* GetMetaClassDescription<CompressedPhonemeKeys>();
