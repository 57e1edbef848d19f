// The packed key times of the compressed key streams.
#include "anim/compressed/CompressedKeyTimeStream.h"

#include <bit>

#include "anim/compressed/CompressedStreamBlock.h"
#include "anim/compressed/KeyQuantization.h"
#include "anim/values/AnimationValueInterfaceBase.h"
#include "foundation/Console.h"
#include "object/MetaStream.h"

namespace {

// Field widths and positions of the stream header.
constexpr uint32_t kStepBitsWidthBits = 3;
constexpr uint32_t kTimeLengthWidthBits = 3;
constexpr uint32_t kTimeRangeBitsBits = 4;
constexpr uint32_t kTimeRangeIndexBits = 3;
constexpr uint32_t kTimeFirstBlockBit = 13;
// The widest quantised step a block may name.
constexpr uint32_t kMaxStepBits = 31;
// Before key 0 the stream stands one 30th of a second before time 0.
constexpr uint32_t kFrameStepBits = 0x3D088889u;   // 1/30
constexpr uint32_t kBeforeFirstBits = 0xBD088889u; // -1/30
// DecodeAll reports every key this much later than stored.
constexpr float kDecodedTimeBias = 1e-6f;

struct Header {
    uint32_t mStepBitsWidth;
    uint32_t mLengthWidth;
    uint32_t mRangeBits;
    uint32_t mRangeIndex;
};

Header ReadHeader(BitBuffer& bits, bool& valid) {
    bits.SetPosition(0);
    Header h{};
    h.mStepBitsWidth = CompressedKeyBitReader(bits, kStepBitsWidthBits, valid);
    h.mLengthWidth = CompressedKeyBitReader(bits, kTimeLengthWidthBits, valid) + 1;
    h.mRangeBits = CompressedKeyBitReader(bits, kTimeRangeBitsBits, valid);
    h.mRangeIndex = CompressedKeyBitReader(bits, kTimeRangeIndexBits, valid);
    return h;
}

} // namespace

uint32_t CompressedKeyBitReader(BitBuffer& bits, uint32_t n, bool& valid) {
    if (n > kMaxQuantizedBits) {
        valid = false;
        return 0;
    }
    return n == 0 ? 0u : bits.ReadBits(n);
}

void CompressedKeyTimeStream::Reset() {
    mIndex = -1;
    mStep = std::bit_cast<float>(kFrameStepBits);
    mBits.SetPosition(kTimeFirstBlockBit);
    mBlockCountdown = 1;
    mPreviousTime = std::bit_cast<float>(kBeforeFirstBits);
    mCurrentTime = mPreviousTime;
}

void CompressedKeyTimeStream::ReadBlockHeader() {
    // The header's fields are read again for each block, from the stream's first bits.
    const uint32_t blockBit = mBits.GetPosition();
    bool valid = true;
    const Header header = ReadHeader(mBits, valid);
    mBits.SetPosition(blockBit);
    mbRelative = uint8_t(CompressedKeyBitReader(mBits, 1, valid));
    const uint32_t stepBits = CompressedKeyBitReader(mBits, header.mStepBitsWidth, valid);
    const uint32_t length = CompressedKeyBitReader(mBits, header.mLengthWidth, valid);
    if (stepBits > kMaxStepBits || length == 0)
        valid = false;
    // A damaged block reads its steps as 0 bits wide.
    mStepBits = uint8_t(stepBits > kMaxStepBits ? 0 : stepBits);
    mBlockCountdown = uint8_t(length);
    if (mStepBits != 0) {
        if (header.mRangeIndex >= kTimeRangeRaw)
            mStepRange = mBits.ReadFloat();
        else
            mStepRange = DequantizeToRange(CompressedKeyBitReader(mBits, header.mRangeBits, valid),
                                           header.mRangeBits, kTimeRanges[header.mRangeIndex]);
    }
    if (!valid)
        mbDamaged = true;
}

void CompressedKeyTimeStream::Advance(int32_t count) {
    ++mIndex;
    if (mIndex >= count)
        return;
    if (mBlockCountdown-- <= 1)
        ReadBlockHeader();
    bool valid = true;
    const uint32_t q = CompressedKeyBitReader(mBits, mStepBits, valid);
    float d = DequantizeDelta(q, mStepBits, mStepRange, mbRelative != 0);
    if (mbRelative)
        d += mStep;
    mCurrentTime += d;
    mStep = d;
}

int32_t CompressedKeyTimeStream::Seek(float t, int32_t count, float& lo, float& hi) {
    if (t < mPreviousTime) {
        if (mIndex > 0)
            StandOnFirstKey();
        if (t <= mPreviousTime) {
            lo = mPreviousTime;
            hi = mCurrentTime;
            return 0;
        }
    }
    while (mIndex < count && (t < mPreviousTime || t > mCurrentTime)) {
        mPreviousTime = mCurrentTime;
        Advance(count);
    }
    lo = mPreviousTime;
    hi = mCurrentTime;
    return mIndex > 1 ? mIndex - 1 : 0;
}

void CompressedKeyTimeStream::DecodeAll(float* times, int32_t count) {
    Reset();
    Advance(count);
    mPreviousTime = mCurrentTime;
    for (int32_t i = 0; i < count; ++i) {
        times[i] = mCurrentTime + kDecodedTimeBias;
        mPreviousTime = mCurrentTime;
        Advance(count);
    }
}

void CompressedKeyTimeStream::StandOnFirstKey() {
    Reset();
    Advance(1);
    mPreviousTime = mCurrentTime;
}

void CompressedKeyTimeStream::AttachBytes(const uint8_t* bytes, uint32_t n) {
    mBits.Attach(bytes, n);
    mbDamaged = false;
    StandOnFirstKey();
}

bool CompressedKeyTimeStream::Validate(int32_t count) {
    // Attaching again clears the buffer's overrun mark.
    mBits.Attach(mBits.GetData(), mBits.GetSize() / 8);
    mbDamaged = false;
    Reset();
    for (int32_t i = 0; i < count && !IsDamaged(); ++i)
        Advance(count);
    const bool sound = !IsDamaged();
    StandOnFirstKey();
    return sound;
}

bool CompressedKeyTimeStream::Serialize(AnimationSerializeContext& context) {
    const uint8_t* bytes = nullptr;
    uint32_t n = 0;
    const bool read = SerializeCompressedStreamBlock(context, bytes, n);
    if (read && context.mpStream->IsWrite())
        return true;
    if (read) {
        AttachBytes(bytes, n);
        // Key 0 and its block header decode inside the bytes with widths that exist; the later blocks are
        // checked by the owner, which knows the key count (Validate).
        if (!IsDamaged() || n == 0)
            return true;
    }
    ConsoleLine(eConsoleError, "Animation") << "A compressed key time stream passes the end of its data";
    // Empty: no bits, before key 0.
    mBits.Attach(nullptr, 0);
    mbDamaged = false;
    Reset();
    return false;
}
