// The value decoder of the compressed vector, rotation and transform key streams.
#include "anim/compressed/PackedKeyDecoder.h"

#include <bit>
#include <cstring>

#include "anim/compressed/CompressedKeyTimeStream.h"
#include "anim/compressed/KeyQuantization.h"
#include "anim/values/KeyframedValue.h"
#include "foundation/Quaternion.h"

namespace {

// Together with the one-bit mode flag, the header widths add up to kHeaderBits in the class.
// Rewind jumps to that position, so a change here has to be made there too.
constexpr uint32_t kValueKeyCountBits = 14;
constexpr uint32_t kWidthFieldBits = 3;
constexpr uint32_t kValueRangeBitsBits = 4;
constexpr uint32_t kValueRangeIndexBits = 4;
constexpr uint32_t kValueLengthWidthBits = 3;
constexpr uint32_t kTangentModeBits = 2;
constexpr uint32_t kTangentModeMask = 0x3;
// The widest quantised field a block may name.
constexpr uint32_t kMaxFieldBits = 31;
// Components 0-3 of a rotation key.
constexpr int kRotationComponents = 4;

} // namespace

void NormaliseKeyRotation(float* key) {
    Quaternion r(key[0], key[1], key[2], key[3]);
    r.Normalize();
    key[0] = r.x;
    key[1] = r.y;
    key[2] = r.z;
    key[3] = r.w;
}

template <int N> PackedKeyDecoder<N>::PackedKeyDecoder(const PackedKeyLayout& layout) : mLayout(layout) {
    Rewind();
}

// Damage is only noted, and decoding runs on; Attach looks at the mark once at the end instead of
// after each field.
template <int N> uint32_t PackedKeyDecoder<N>::Field(uint32_t n) {
    bool valid = true;
    const uint32_t v = CompressedKeyBitReader(mBits, n, valid);
    if (!valid || mBits.HasOverrun())
        mbDamaged = true;
    return v;
}

template <int N> void PackedKeyDecoder<N>::ReadHeader() {
    mBits.SetPosition(0);
    mKeyCount = uint16_t(Field(kValueKeyCountBits));
    for (int i = 0; i < N; ++i)
        mWidthFieldWidths[i] = uint8_t(Field(kWidthFieldBits));
    mRangeBits = uint8_t(Field(kValueRangeBitsBits));
    mRangeIndex = uint8_t(Field(kValueRangeIndexBits));
    // The 3 stored bits give widths 1 to 8, so a block length always fits the uint8_t that holds
    // it.
    mLengthWidth = uint8_t(Field(kValueLengthWidthBits) + 1);
    mDefaultMode = uint8_t(Field(kTangentModeBits));
    mbPerBlockMode = uint8_t(Field(1));
}

template <int N> bool PackedKeyDecoder<N>::Attach(const uint8_t* bytes, uint32_t n) {
    mBits.Attach(bytes, n);
    mbDamaged = false;
    mKeyCount = 0;
    if (n != 0) {
        // The header has to be read before Rewind, which takes the block mode and the mode history
        // from mDefaultMode.
        ReadHeader();
        // Every key decodes inside the bytes once, at load: playback then never meets a damaged field.
        Rewind();
        if (!mbDamaged)
            DecodeThrough(int32_t(mKeyCount) - 1);
    }
    if (mbDamaged) {
        mBits.Attach(nullptr, 0);
        mKeyCount = 0;
    }
    const bool sound = !mbDamaged;
    mbDamaged = false;
    Rewind();
    return sound;
}

// Copies the header fields instead of reading and checking the bytes again. The layout is not
// copied, so both decoders have to be built with the same one.
template <int N> void PackedKeyDecoder<N>::AttachSame(const PackedKeyDecoder& other) {
    mBits.Attach(other.mBits.GetData(), other.mBits.GetSize() / 8);
    mKeyCount = other.mKeyCount;
    std::memcpy(mWidthFieldWidths, other.mWidthFieldWidths, sizeof mWidthFieldWidths);
    mLengthWidth = other.mLengthWidth;
    mRangeBits = other.mRangeBits;
    mRangeIndex = other.mRangeIndex;
    mDefaultMode = other.mDefaultMode;
    mbPerBlockMode = other.mbPerBlockMode;
    Rewind();
}

// Returns to the first block header, at bit 37 for N = 3. The ring starts as zeros, or as the
// identity for a rotation, and key 0 is decoded as a delta from that.
template <int N> void PackedKeyDecoder<N>::Rewind() {
    mBlockMode = mDefaultMode;
    mLastDecoded = -1;
    mBits.SetPosition(kHeaderBits);
    for (int s = 0; s < kRingSize; ++s)
        for (int i = 0; i < N; ++i)
            mRing[s][i] = mLayout.mbRotationFirst && i == kRotationComponents - 1 ? 1.0f : 0.0f;
    for (int i = 0; i < N; ++i)
        mDelta[i] = 0.0f;
    for (int k = 0; k < kRingSize; ++k)
        mModeHistory = (mModeHistory << kTangentModeBits) | mBlockMode;
    // These two values make the first DecodeNext count 1 key against a length of 1, so it reads a
    // block header before key 0.
    mBlockLength = 1;
    mKeysInBlock = 0;
    mRingHead = 0;
}

template <int N> void PackedKeyDecoder<N>::ReadBlockHeader() {
    mbBlockRelative = uint8_t(Field(1));
    bool anyWidth = false;
    for (int i = 0; i < N; ++i) {
        const uint32_t w = Field(mWidthFieldWidths[i]);
        // A damaged block reads its fields as 0 bits wide.
        if (w > kMaxFieldBits)
            mbDamaged = true;
        // A width field of up to 7 bits can name widths up to 127, so the limit has to be tested
        // here.
        mWidths[i] = uint8_t(w > kMaxFieldBits ? 0 : w);
        anyWidth = anyWidth || mWidths[i] != 0;
        mReciprocalMasks[i] = mWidths[i] == 0 ? 0.0f : 1.0f / float(QuantizedFieldMask(mWidths[i]));
    }
    mBlockLength = uint8_t(Field(mLengthWidth));
    if (mBlockLength == 0)
        mbDamaged = true;
    // With all widths 0 the stream holds no range, and reading one would shift every later field.
    if (!anyWidth)
        mBlockRange = 0.0f;
    else if (mRangeIndex >= kValueRangeRaw)
        mBlockRange = std::bit_cast<float>(Field(32));
    else
        mBlockRange = DequantizeToRange(Field(mRangeBits), mRangeBits, mLayout.mpRanges[mRangeIndex]);
    if (mbPerBlockMode)
        mBlockMode = uint8_t(Field(kTangentModeBits));
    mKeysInBlock = 0;
}

template <int N> void PackedKeyDecoder<N>::DecodeNext() {
    const uint8_t previous = mRingHead;
    mRingHead = uint8_t((mRingHead + 1) % kRingSize);
    float* const key = mRing[mRingHead];
    // The new key starts as a copy of the one before, to which the deltas are added.
    std::memcpy(key, mRing[previous], sizeof(float) * N);
    ++mLastDecoded;
    mModeHistory <<= kTangentModeBits;
    ++mKeysInBlock;
    // Past the last key no bits are read: the copy stands as the key, with the current block's
    // mode.
    if (mLastDecoded >= int32_t(mKeyCount)) {
        mModeHistory |= mBlockMode;
        return;
    }
    // A block of length 3 that starts at key 0 covers keys 0, 1 and 2, and the next header is read
    // at key 3.
    if (mKeysInBlock >= mBlockLength)
        ReadBlockHeader();
    float d[N];
    for (int i = 0; i < N; ++i) {
        const uint32_t n = mWidths[i];
        const uint32_t q = Field(n);
        if (n == 0)
            d[i] = 0.0f;
        else if (mLayout.mbReciprocalMasks)
            d[i] = float(q) * (2.0f * mBlockRange) * mReciprocalMasks[i] - mBlockRange;
        else
            d[i] = -mBlockRange +
                   2.0f * mBlockRange * float(q & QuantizedFieldMask(n)) / float(QuantizedFieldMask(n));
    }
    for (int i = 0; i < N; ++i) {
        // mDelta carries over between keys and blocks. From a key of 2.0 with mDelta 0.5, a field
        // of 0.1 gives 2.6 in a relative block and 2.1 otherwise.
        mDelta[i] = mbBlockRelative ? mDelta[i] + d[i] : d[i];
        key[i] += mDelta[i];
    }
    if constexpr (N >= kRotationComponents)
        if (mLayout.mbRotationFirst)
            NormaliseKeyRotation(key);
    mModeHistory |= mBlockMode;
    // Key 0 and its mode fill the whole window, so asking for keys -1 to -3 gives key 0.
    if (mLastDecoded == 0) {
        for (int s = 0; s < kRingSize; ++s)
            if (s != mRingHead)
                std::memcpy(mRing[s], key, sizeof(float) * N);
        for (int k = 0; k < kRingSize; ++k)
            mModeHistory = (mModeHistory << kTangentModeBits) | mBlockMode;
    }
}

// An earlier key rewinds even if the ring still holds it, so the newest key is exactly the one
// asked for. Going back therefore costs decoding from key 0.
template <int N> void PackedKeyDecoder<N>::DecodeThrough(int32_t key) {
    if (key < mLastDecoded)
        Rewind();
    while (mLastDecoded < key)
        DecodeNext();
}

template <int N> const float* PackedKeyDecoder<N>::GetKey(int32_t k) const {
    const int32_t back = mLastDecoded - k;
    // The second modulo brings negative slots back into the ring: with key 5 in slot 2, key 2 lies
    // 3 back, and -1 becomes slot 3.
    const int32_t slot = ((int32_t(mRingHead) - back) % kRingSize + kRingSize) % kRingSize;
    return mRing[slot];
}

// The newest mode sits in the lowest two bits, so a key 2 back is shifted down by 4. k must not
// lie past the newest decoded key, as the shift would be negative.
template <int N> int32_t PackedKeyDecoder<N>::GetMode(int32_t k) const {
    const int32_t back = mLastDecoded - k;
    return int32_t((mModeHistory >> (kTangentModeBits * uint32_t(back))) & kTangentModeMask) +
           eTangentStepped;
}

// Only these sizes can be linked, since the member bodies are in this unit.
template class PackedKeyDecoder<3>;
template class PackedKeyDecoder<4>;
template class PackedKeyDecoder<7>;
