// Compressed phoneme keys: the mouth-shape table, the key decoder, step sampling, handing out every key
// and the type description.
#include "anim/compressed/CompressedPhonemeKeys.h"

#include "anim/compressed/CompressedStreamBlock.h"
#include "anim/compressed/CompressedStreamValueTable.h"
#include "anim/compressed/KeyQuantization.h"
#include "anim/mixers/AnimationMixerBase.h"
#include "anim/mixers/ComputedValue.h"
#include "anim/values/KeyInterpolation.h"
#include "anim/values/KeyframedValue.h"
#include "foundation/Console.h"
#include "foundation/DCArray.h"
#include "object/MetaClassTable.h"
#include "object/MetaOperation.h"
#include "object/MetaStream.h"

namespace {

// Header fields (bit widths) and where the blocks start.
constexpr uint32_t kPhonemeKeyCountBits = 14;
// Three bits hold 0 to 7, so a block's width field can be up to 7 bits wide and name a width up to
// 127. That is more than a field can have, hence the check in ReadBlockHeader.
constexpr uint32_t kPhonemeWidthFieldWidthBits = 3;
constexpr uint32_t kPhonemeLengthWidthBits = 3;
constexpr uint32_t kIndexWidthBits = 3;
// The header fields fill 14 + 4 x 3 + 3 + 3 = 32 bits, so the first block starts right behind
// them.
constexpr uint32_t kPhonemeFirstBlockBit = 32;
constexpr int kFieldCount = 4;
// The order is that of the stream, both for the four widths in a block header and for the four
// fields of a key. It also indexes mWidths and the arrays given to DequantizeKey.
enum KeyField { eFadeIn, eHold, eFadeOut, eContribution };

// The header, read again whenever a block or a key needs one of its widths.
struct PhonemeHeader {
    uint32_t mKeyCount = 0;
    uint32_t mWidthFieldWidths[kFieldCount] = {};
    uint32_t mLengthWidth = 1;
    uint32_t mIndexWidth = 0;
};

// Puts the read position back before returning, so it can be called in the middle of a block or
// key without losing the place there. `valid` is ignored because the widths asked for are small
// constants.
PhonemeHeader ReadPhonemeHeader(BitBuffer& bits) {
    const uint32_t at = bits.GetPosition();
    bits.SetPosition(0);
    bool valid = true;
    PhonemeHeader h;
    h.mKeyCount = CompressedKeyBitReader(bits, kPhonemeKeyCountBits, valid);
    for (uint32_t& w : h.mWidthFieldWidths)
        w = CompressedKeyBitReader(bits, kPhonemeWidthFieldWidthBits, valid);
    // Stored minus 1, so the width is 1 to 8 bits and a block length is at most 255, which fits
    // the uint8_t mBlockLength.
    h.mLengthWidth = CompressedKeyBitReader(bits, kPhonemeLengthWidthBits, valid) + 1;
    h.mIndexWidth = CompressedKeyBitReader(bits, kIndexWidthBits, valid);
    bits.SetPosition(at);
    return h;
}

// range x q / mask, exact at both ends.
float ScaledField(uint32_t q, uint32_t n, float range) {
    // The shift is done in 64 bits because n may be 32, where a 32-bit shift is undefined.
    const uint64_t mask = (uint64_t(1) << n) - 1;
    return float(double(range) * double(q & mask) / double(mask));
}

} // namespace

const Symbol& GetPhonemeForIndex(uint32_t index) {
    static const Symbol kTable[kPhonemeIndexCount] = {
        Symbol("AA"), Symbol("EE"),      Symbol("I"),       Symbol("O"),  Symbol("U"),
        Symbol("MM"), Symbol("FV"),      Symbol("TH"),      Symbol("LL"), Symbol("NN"),
        Symbol("SH"), Symbol("Default"), Symbol("Neutral"),
    };
    constexpr uint32_t kDefaultIndex = 11;
    return kTable[index < kPhonemeIndexCount ? index : kDefaultIndex];
}

CompressedPhonemeKeys::CompressedPhonemeKeys() {
    Clear();
}

// The time stream can't be copied, so both streams are attached anew to the source's bytes, which
// must outlive the copy as well. GetSize counts bits, hence the division by 8.
CompressedPhonemeKeys::CompressedPhonemeKeys(const CompressedPhonemeKeys& other)
    : AnimationValueInterfaceBase(other), mKeyCount(other.mKeyCount) {
    mBits.Attach(other.mBits.GetData(), other.mBits.GetSize() / 8);
    mTimes.AttachBytes(other.mTimes.mBits.GetData(), other.mTimes.mBits.GetSize() / 8);
    Rewind();
}

void CompressedPhonemeKeys::Clear() {
    mBits.Attach(nullptr, 0);
    mTimes.AttachBytes(nullptr, 0);
    mKeyCount = 0;
    Rewind();
}

// Damage is sticky: only CheckKeys clears mbDamaged. A read past the end is not noted here but by
// the buffer's overrun mark, so CheckKeys tests both.
uint32_t CompressedPhonemeKeys::Field(uint32_t n) const {
    bool valid = true;
    const uint32_t q = CompressedKeyBitReader(mBits, n, valid);
    if (!valid)
        mbDamaged = true;
    return q;
}

void CompressedPhonemeKeys::Rewind() const {
    mLastDecoded = -1;
    mBits.SetPosition(kPhonemeFirstBlockBit);
    mKeysInBlock = 0;
    // With length 1 and no keys counted, the first DecodeNext raises the count to 1, finds the
    // block used up and reads the header at bit 32.
    mBlockLength = 1;
}

void CompressedPhonemeKeys::ReadBlockHeader() const {
    const PhonemeHeader h = ReadPhonemeHeader(mBits);
    for (int i = 0; i < kFieldCount; ++i) {
        const uint32_t w = Field(h.mWidthFieldWidths[i]);
        // A width no field has is a damaged stream; its fields read as 0 bits wide.
        if (w > kMaxQuantizedBits)
            mbDamaged = true;
        mWidths[i] = uint8_t(w > kMaxQuantizedBits ? 0 : w);
    }
    mBlockLength = uint8_t(Field(h.mLengthWidth));
    mBlockRange = mBits.ReadFloat();
    // The key that triggered this read counts as number 0 of the new block. With length 3, keys 0,
    // 1 and 2 see the counts 0, 1 and 2, and key 3 reaches 3 and reads the next header.
    mKeysInBlock = 0;
}

// Keys have no fixed size, so they can only be decoded in order. Past the last key the index still
// moves, but no bits are read and mCurrentKey keeps its value.
void CompressedPhonemeKeys::DecodeNext() const {
    ++mLastDecoded;
    ++mKeysInBlock;
    if (uint32_t(mLastDecoded) >= mKeyCount)
        return;
    if (mKeysInBlock >= mBlockLength)
        ReadBlockHeader();
    const uint32_t index = Field(ReadPhonemeHeader(mBits).mIndexWidth);
    uint32_t fields[kFieldCount];
    for (int i = 0; i < kFieldCount; ++i)
        fields[i] = Field(mWidths[i]);
    mCurrentKey = DequantizeKey(fields, mWidths, mBlockRange);
    mCurrentKey.mPhoneme = GetPhonemeForIndex(index);
}

// Leaves the phoneme to the caller. With range 0.5, widths 0, 8, 0, 0 and a hold field of 51, the
// hold time is 0.5 x 51 / 255 = 0.1, both fades are 0.5 and the contribution is 1.
PhonemeKey CompressedPhonemeKeys::DequantizeKey(const uint32_t fields[4], const uint8_t widths[4],
                                                float range) {
    PhonemeKey key;
    key.mFadeInTime = range;
    key.mHoldTime = 0.0f;
    key.mFadeOutTime = range;
    key.mTargetContribution = 1.0f;
    if (widths[eFadeIn] != 0)
        key.mFadeInTime = ScaledField(fields[eFadeIn], widths[eFadeIn], range);
    if (widths[eHold] != 0)
        key.mHoldTime = ScaledField(fields[eHold], widths[eHold], range);
    if (widths[eFadeOut] != 0)
        key.mFadeOutTime = ScaledField(fields[eFadeOut], widths[eFadeOut], range);
    // The contribution is a fraction of 1, not a time, so the block's range does not apply.
    if (widths[eContribution] != 0)
        key.mTargetContribution = ScaledField(fields[eContribution], widths[eContribution], 1.0f);
    return key;
}

bool CompressedPhonemeKeys::CheckKeys() {
    mbDamaged = false;
    Rewind();
    for (uint32_t i = 0; i < mKeyCount && !mbDamaged && !mBits.HasOverrun(); ++i)
        DecodeNext();
    // Must be taken before the buffer is attached again, which would wipe out the overrun it looks
    // for.
    const bool sound = !mbDamaged && !mBits.HasOverrun();
    // Attaching again clears the overrun mark.
    mBits.Attach(mBits.GetData(), mBits.GetSize() / 8);
    Rewind();
    return sound;
}

// The keys go first because their header holds the key count that the time stream is validated
// against. Sampling does not look at the damage marks again, so this is where a bad stream has to
// be turned away.
bool CompressedPhonemeKeys::SetStreams(const uint8_t* keys, uint32_t keyBytes, const uint8_t* times,
                                       uint32_t timeBytes) {
    Clear();
    mBits.Attach(keys, keyBytes);
    // An empty key stream holds no keys; a shorter header is damaged.
    if (keyBytes != 0) {
        mKeyCount = ReadPhonemeHeader(mBits).mKeyCount;
        if (mBits.HasOverrun() || !CheckKeys()) {
            Clear();
            return false;
        }
    }
    mTimes.AttachBytes(times, timeBytes);
    if (!mTimes.Validate(int32_t(mKeyCount))) {
        Clear();
        return false;
    }
    Rewind();
    return true;
}

int CompressedPhonemeKeys::Serialize(AnimationSerializeContext& context, int) {
    MetaStream* const stream = context.mpStream;
    if (!stream)
        return eMetaOp_Fail;
    const uint8_t* keyBytes = nullptr;
    uint32_t keyCount = 0;
    const uint8_t* timeBytes = nullptr;
    uint32_t timeCount = 0;
    const bool read = SerializeCompressedStreamBlock(context, keyBytes, keyCount) &&
                      SerializeCompressedStreamBlock(context, timeBytes, timeCount);
    // When writing there are no bytes to attach, so the value's own streams stay as they are.
    if (stream->IsWrite())
        return read ? eMetaOp_Succeed : eMetaOp_Fail;
    if (read && SetStreams(keyBytes, keyCount, timeBytes, timeCount))
        return eMetaOp_Succeed;
    ConsoleLine(eConsoleError, "Animation")
        << stream->GetFileName() << ": compressed phoneme keys pass the end of their data";
    Clear();
    stream->SetError();
    return eMetaOp_Fail;
}

MetaClassDescription* CompressedPhonemeKeys::GetValueDescription() const {
    return ::GetMetaClassDescription<PhonemeKey>();
}

void CompressedPhonemeKeys::ComputeValue(void* result, PlaybackController*, float time,
                                         const float* contribution) {
    auto& record = *static_cast<ComputedValue<PhonemeKey>*>(result);
    if (HasFlags(eValueNeedsSort))
        SortMixerValues(this);
    const bool additive = HasFlags(eValueAdditive);
    // Without keys Seek would answer 0 and the loop below would step onto a key that does not
    // exist, handing out whatever mCurrentKey last held.
    if (mKeyCount == 0) {
        StoreEmptyValue(record, additive);
        return;
    }
    float lo = 0.0f;
    float hi = 0.0f;
    // Only the key index matters for step sampling; lo and hi are there because Seek fills them.
    const int32_t c = mTimes.Seek(time, int32_t(mKeyCount), lo, hi);
    // Going back means decoding again from key 0. With key 5 decoded, c = 3 rewinds and decodes
    // keys 0 to 3, while c = 7 just decodes 6 and 7, and c = 5 reuses mCurrentKey.
    if (c < mLastDecoded)
        Rewind();
    while (mLastDecoded < c)
        DecodeNext();
    StoreSampledValue(record, mCurrentKey, additive, contribution ? *contribution : 1.0f);
}

int32_t CompressedPhonemeKeys::GetKeys(DCArray<float>* times, DCArray<int32_t>* modes, void* values) const {
    const int32_t n = int32_t(mKeyCount);
    if (times) {
        times->Clear();
        times->Reserve(n);
        // DecodeAll writes through a plain pointer, so the elements must exist beforehand; the
        // test for n > 0 avoids taking element 0 of an empty array.
        for (int32_t i = 0; i < n; ++i)
            times->PushBack(0.0f);
        if (n > 0)
            mTimes.DecodeAll(&(*times)[0], n);
    }
    if (modes) {
        modes->Clear();
        modes->Reserve(n);
        for (int32_t i = 0; i < n; ++i)
            modes->PushBack(eTangentFlat);
    }
    if (auto* const keys = static_cast<DCArray<PhonemeKey>*>(values)) {
        keys->Clear();
        keys->Reserve(n);
        // Playback may have left the decoder on any key. No restore is needed afterwards, since
        // the next ComputeValue rewinds if it needs an earlier key.
        Rewind();
        for (int32_t i = 0; i < n; ++i) {
            DecodeNext();
            keys->PushBack(mCurrentKey);
        }
    }
    return n;
}

// The leading :: is needed because this member hides the free function template of the same name.
MetaClassDescription* CompressedPhonemeKeys::GetMetaClassDescription() const {
    return ::GetMetaClassDescription<CompressedPhonemeKeys>();
}

template <> struct MetaTypeTable<CompressedPhonemeKeys> : CompressedStreamValueTable<CompressedPhonemeKeys> {
    static constexpr const char* kName = "CompressedPhonemeKeys";
};

template <> MetaClassDescription* GetMetaClassDescription<CompressedPhonemeKeys>() {
    // The mouth-shape table is made with the type, at start-up.
    GetPhonemeForIndex(0);
    return MetaClassDescriptionFromTable<CompressedPhonemeKeys>();
}
