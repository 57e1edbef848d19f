// PackedKeyDecoder<N>: the value decoder shared by the compressed vector, rotation and transform key
// streams: a stream header, blocks of quantised deltas, a ring of the last four keys with their tangent
// modes, decoded forward and rewound to key 0 when playback needs an earlier key.
#pragma once
#include <cstdint>

#include "anim/compressed/KeyQuantization.h"
#include "foundation/BitBuffer.h"

// Header (bit order of the packed streams): 0-13 the key count; N fields of 3 bits, the width of each
// component's width field in the block headers; 4 bits, the bits of the quantised block range; 4 bits,
// the range's index into the stream's range table (15: each block carries a raw float); 3 bits, the width
// of the block-length field minus 1; 2 bits, the default mode (TangentMode - 1); 1 bit, blocks carry
// their own mode. Blocks follow: 1 bit relative (the block's fields change the delta rather than give
// it), N component widths, the block length, the block range when a width is not 0, a 2-bit mode when
// blocks carry one; then N fields per key.
//
// Components 0-3 of a key are a rotation when the layout says so: starting as the identity and
// renormalised after every key (a near-zero sum becomes the identity).
struct PackedKeyLayout {
    const float* mpRanges;  // the stream's range table, 15 entries
    bool mbRotationFirst;   // components 0-3 are a rotation (x, y, z, w)
    bool mbReciprocalMasks; // fields decode as q (2 range) / (2^n - 1) - range, the mask's reciprocal kept
};

// The layouts of the vector, rotation and transform streams.
inline constexpr PackedKeyLayout kVector3KeysLayout{kVectorRanges, false, false};
inline constexpr PackedKeyLayout kQuaternionKeysLayout{kRotationRanges, true, false};
inline constexpr PackedKeyLayout kTransformKeysLayout{kTransformRanges, true, true};

// Components 0-3 of a key renormalised as a rotation; a near-zero sum becomes the identity.
void NormaliseKeyRotation(float* key);

template <int N> class PackedKeyDecoder {
public:
    static constexpr uint32_t kHeaderBits = 14 + 3 * N + 14;
    static constexpr int kRingSize = 4;

    explicit PackedKeyDecoder(const PackedKeyLayout& layout);

    // Attaches the stream's bytes (kept alive by the caller) and rewinds. An empty stream holds no keys.
    // False, with no keys, when the header, the blocks or the keys do not decode inside the bytes with
    // field widths that exist.
    bool Attach(const uint8_t* bytes, uint32_t n);
    // Refers to the bytes another decoder decodes, from key 0.
    void AttachSame(const PackedKeyDecoder& other);

    const PackedKeyLayout& GetLayout() const { return mLayout; }
    uint16_t GetKeyCount() const { return mKeyCount; }
    const uint8_t* GetBytes() const { return mBits.GetData(); }
    uint32_t GetByteCount() const { return mBits.GetSize() / 8; }
    int32_t GetLastDecoded() const { return mLastDecoded; }

    // Back before key 0: the ring holds the stream's starting key, the mode history the default mode.
    void Rewind();
    // Decodes keys until the newest decoded is `key`, rewinding first when the ring has passed it. Keys
    // past the last are copies of it.
    void DecodeThrough(int32_t key);
    // Key k of the ring's window (the newest decoded and the three before it), and its TangentMode.
    const float* GetKey(int32_t k) const;
    int32_t GetMode(int32_t k) const;

private:
    void ReadHeader();
    void ReadBlockHeader();
    void DecodeNext();
    uint32_t Field(uint32_t n);

    PackedKeyLayout mLayout;
    BitBuffer mBits;
    uint16_t mKeyCount = 0;
    float mRing[kRingSize][N] = {};
    float mDelta[N] = {};
    uint32_t mModeHistory = 0;
    float mBlockRange = 0.0f;
    float mReciprocalMasks[N] = {};
    int16_t mLastDecoded = -1;
    uint8_t mWidthFieldWidths[N] = {};
    uint8_t mLengthWidth = 1;
    uint8_t mRangeBits = 0;
    uint8_t mRangeIndex = 0;
    uint8_t mDefaultMode = 0;
    uint8_t mbPerBlockMode = 0;
    uint8_t mbBlockRelative = 0;
    uint8_t mWidths[N] = {};
    uint8_t mBlockLength = 1;
    uint8_t mBlockMode = 0;
    uint8_t mKeysInBlock = 0;
    uint8_t mRingHead = 0;
    // A field passed the bytes or named a width no field has.
    bool mbDamaged = false;
};

extern template class PackedKeyDecoder<3>;
extern template class PackedKeyDecoder<4>;
extern template class PackedKeyDecoder<7>;
