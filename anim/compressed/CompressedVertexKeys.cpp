// The compressed vertex streams: reading, rewinding, decoding forward, the blended result and the two
// type descriptions.
#include "anim/compressed/CompressedVertexKeys.h"

#include <type_traits>

#include "anim/compressed/CompressedStreamBlock.h"
#include "anim/compressed/CompressedStreamValueTable.h"
#include "anim/compressed/VertexKeyDecoders.h"
#include "anim/mixers/ComputedValue.h"
#include "anim/values/VertexSampleValueMeta.h"
#include "foundation/Console.h"
#include "object/MetaClassTable.h"
#include "object/MetaOperation.h"
#include "object/MetaStream.h"

namespace {

template <class D> constexpr bool kIsNormals = std::is_same_v<D, C3NormalSampleData>;

// The decoders step through float arrays, so the sample size in bytes is turned into floats: a
// 12-byte sample gives a stride of 3.
int32_t StrideOf(const C3VertexSampleDataBase& block) {
    return block.GetSampleSize() / int32_t(sizeof(float));
}

} // namespace

// The packed bytes are not duplicated, so the copy too needs them kept alive. The two blocks,
// mDecoded and the bit position have to be taken over together: the next bits read are a delta
// that only fits the key in mpNext.
template <class D>
CompressedVertexKeys<D>::CompressedVertexKeys(const CompressedVertexKeys& other)
    : AnimationValueInterfaceBase(other), mpCurrent(other.mpCurrent), mpNext(other.mpNext),
      mKeyCount(other.mKeyCount), mVertexCount(other.mVertexCount), mDecoded(other.mDecoded) {
    mBits.Attach(other.mBits.GetData(), other.mBits.GetSize() / 8);
    // The next key to decode follows the source's last.
    mBits.SetPosition(other.mBits.GetPosition());
    mTimes.AttachBytes(other.mTimes.mBits.GetData(), other.mTimes.mBits.GetSize() / 8);
}

// Leaves a value that can still be played: with a key count of 0, ComputeValue hands out empty
// samples with contribution 0. SetStreams and Serialize both fall back to this state on failure.
template <class D> void CompressedVertexKeys<D>::Clear() {
    mBits.Attach(nullptr, 0);
    mTimes.AttachBytes(nullptr, 0);
    mpCurrent = nullptr;
    mpNext = nullptr;
    mKeyCount = 0;
    mVertexCount = 0;
    mDecoded = 0;
}

// Reads from wherever mBits stands, so calls have to follow key order. The target is made private
// before it is written because a copy of this value may still share the block. False when the
// block cannot be had or resized, or when the decoder reports a failure.
template <class D>
bool CompressedVertexKeys<D>::DecodeInto(Ptr<C3VertexSampleDataBase>& target,
                                         const C3VertexSampleDataBase& from) {
    C3VertexSampleDataBase* const out = MakeUniqueVertexSampleData(target);
    if (!out || !out->Resize(mVertexCount))
        return false;
    if constexpr (kIsNormals<D>)
        return DecodeNextNormalKey(out->GetFloats(), from.GetFloats(), mVertexCount, StrideOf(*out),
                                   StrideOf(from), mBits);
    else
        return DecodeNextPositionKey(out->GetFloats(), from.GetFloats(), mVertexCount, StrideOf(*out),
                                     StrideOf(from), mBits);
}

// Afterwards mpCurrent holds key 0, mpNext holds key 1 and the bits stand at key 2. mDecoded is
// the index of the key in mpCurrent, hence 0. Playback and CheckKeys both start from this state.
template <class D> bool CompressedVertexKeys<D>::Rewind() {
    mDecoded = 0;
    C3VertexSampleDataBase* const current = MakeUniqueVertexSampleData(mpCurrent);
    if (!current || !current->Resize(mVertexCount))
        return false;
    mBits.SetPosition(0);
    bool sound = false;
    if constexpr (kIsNormals<D>)
        sound = DecodeFirstNormalKey(current->GetFloats(), mVertexCount, StrideOf(*current), mBits);
    else
        sound = DecodeFirstPositionKey(current->GetFloats(), mVertexCount, StrideOf(*current), mBits);
    // A single key has no delta after it to read. Copying key 0 into mpNext lets ComputeValue take
    // the last key from mpNext whatever the key count.
    if (mKeyCount < 2)
        return CopyVertexSampleData(mpNext, mpCurrent) && sound;
    return DecodeInto(mpNext, *current) && sound;
}

// Takes the same forward steps as playback. With 5 keys, Rewind decodes keys 0 and 1 and the loop
// decodes 2, 3 and 4. mDecoded is not advanced here, which the closing Rewind makes good by
// starting again from key 0.
template <class D> bool CompressedVertexKeys<D>::CheckKeys() {
    bool sound = Rewind();
    for (uint32_t key = 2; key < mKeyCount && sound; ++key) {
        // Swapping the pointers makes the later key the base of the next delta, while the slot of
        // the key left behind receives the result.
        const Ptr<C3VertexSampleDataBase> old = mpCurrent;
        mpCurrent = mpNext;
        mpNext = old;
        sound = DecodeInto(mpNext, *mpCurrent);
    }
    // Attaching again clears the overrun mark.
    mBits.Attach(mBits.GetData(), mBits.GetSize() / 8);
    return Rewind() && sound;
}

// Clears first, so nothing of an earlier stream survives a failure. On success with at least one
// key, the blocks already hold the first keys and ComputeValue can run at once.
template <class D>
bool CompressedVertexKeys<D>::SetStreams(const uint8_t* keys, uint32_t keyBytes, uint16_t keyCount,
                                         uint16_t vertexCount, const uint8_t* times, uint32_t timeBytes) {
    Clear();
    mBits.Attach(keys, keyBytes);
    mTimes.AttachBytes(times, timeBytes);
    mKeyCount = keyCount;
    mVertexCount = vertexCount;
    // Without keys there is nothing to decode, and neither stream is checked. ComputeValue tests
    // the key count before it touches the times.
    if (mKeyCount == 0)
        return true;
    // Key 0 is walked before any block is sized to the vertex count: the runs it holds present every
    // vertex the blocks will take.
    const bool firstSound = kIsNormals<D> ? DecodeFirstNormalKey(nullptr, mVertexCount, 0, mBits)
                                          : DecodeFirstPositionKey(nullptr, mVertexCount, 0, mBits);
    mBits.Attach(keys, keyBytes);
    if (!firstSound || !CheckKeys() || !mTimes.Validate(mKeyCount)) {
        Clear();
        return false;
    }
    return true;
}

// When reading, each step runs only if the one before succeeded: the key bytes, the two counts,
// the time block, then SetStreams, which checks the whole. Every failure after the stream test
// ends in the one error exit at the bottom.
template <class D> int CompressedVertexKeys<D>::Serialize(AnimationSerializeContext& context, int) {
    MetaStream* const stream = context.mpStream;
    if (!stream)
        return eMetaOp_Fail;
    if (stream->IsWrite()) {
        // The keys are never written; the counts are, so the form is the one files already hold. The
        // reader takes a byte count 0 with an empty time stream as no keys whatever the counts.
        uint16_t none = 0;
        uint16_t keyCount = mKeyCount;
        uint16_t vertexCount = mVertexCount;
        // The order has to match the reading half below. A byte count of 0 means that no key bytes
        // follow, so the reader goes straight on to the counts.
        stream->Serialize(none);
        stream->Serialize(keyCount);
        stream->Serialize(vertexCount);
        return mTimes.Serialize(context) && !stream->HasError() ? eMetaOp_Succeed : eMetaOp_Fail;
    }
    uint16_t byteCount = 0;
    stream->Serialize(byteCount);
    // Checked against what is left before anything is handed out; an empty stream takes nothing of the
    // value buffer, so it needs none.
    uint8_t* block = nullptr;
    // A byte count of 200 with 150 bytes left leaves block null, so placed becomes false and
    // neither the counts nor the times are read.
    if (!stream->HasError() && byteCount != 0 && byteCount <= stream->GetRemaining())
        block = static_cast<uint8_t*>(context.AllocateFromBuffer(byteCount));
    const bool placed =
        !stream->HasError() && (byteCount == 0 || (block && stream->ReadData(block, byteCount) == byteCount));
    uint16_t keyCount = 0;
    uint16_t vertexCount = 0;
    if (placed) {
        stream->Serialize(keyCount);
        stream->Serialize(vertexCount);
    }
    const uint8_t* timeBytes = nullptr;
    uint32_t timeCount = 0;
    const bool timesRead =
        placed && !stream->HasError() && SerializeCompressedStreamBlock(context, timeBytes, timeCount);
    // No key bytes and no times is the saved form of no keys, whatever counts stand beside them.
    if (timesRead && byteCount == 0 && timeCount == 0) {
        Clear();
        return eMetaOp_Succeed;
    }
    if (timesRead && SetStreams(block, byteCount, keyCount, vertexCount, timeBytes, timeCount))
        return eMetaOp_Succeed;
    ConsoleLine(eConsoleError, "Animation")
        << stream->GetFileName() << ": compressed vertex keys pass the end of their data";
    Clear();
    stream->SetError();
    return eMetaOp_Fail;
}

// Describes Samples, the type ComputeValue writes into the record's mValue; the two have to stay
// the same.
template <class D> MetaClassDescription* CompressedVertexKeys<D>::GetValueDescription() const {
    return ::GetMetaClassDescription<Samples>();
}

// Finds the lower key b for the time, brings the two blocks to the keys around it, and writes the
// blend or the last key into the record. The blocks and mDecoded persist between calls, so a later
// time continues from where this one stopped.
template <class D>
void CompressedVertexKeys<D>::ComputeValue(void* result, PlaybackController*, float time,
                                           const float* contribution) {
    auto& record = *static_cast<ComputedValue<Samples>*>(result);
    const float c = contribution ? *contribution : 1.0f;
    if (mKeyCount == 0 || !mpCurrent || !mpNext) {
        record.mValue = Samples();
        record.mContribution = 0.0f;
        return;
    }
    float lo = 0.0f;
    float hi = 0.0f;
    const int32_t b = mTimes.Seek(time, mKeyCount, lo, hi);
    // A block that cannot be had leaves the value without a result this frame.
    bool sound = b >= mDecoded || Rewind();
    // On each pass mpCurrent is key mDecoded and mpNext the one after it. The second bound stops
    // once mpNext is the last key: with 5 keys and b = 4, mDecoded ends at 3 and mpNext holds key
    // 4, which the last-key branch below copies.
    while (sound && mDecoded < b && mDecoded + 2 < mKeyCount) {
        const Ptr<C3VertexSampleDataBase> old = mpCurrent;
        mpCurrent = mpNext;
        mpNext = old;
        sound = DecodeInto(mpNext, *mpCurrent);
        ++mDecoded;
    }
    if (!sound) {
        record.mValue = Samples();
        record.mContribution = 0.0f;
        return;
    }
    if (b + 1 < mKeyCount) {
        // With lo = 1.0, hi = 1.5 and time = 1.2, u is 0.2 / 0.5 = 0.4. A time before lo plays the
        // lower key unblended. When hi equals lo there is no length to divide by, so the plain
        // offset is used, cut at 1.
        float u = time - lo;
        if (u < 0.0f)
            u = 0.0f;
        if (hi != lo)
            u = u / (hi - lo);
        else if (u > 1.0f)
            u = 1.0f;
        // The blend is made in the record's own block, so mpCurrent keeps its exact key for later
        // frames between the same two keys.
        if (CopyVertexSampleData(record.mValue.mpData, mpCurrent))
            D::Lerp(*record.mValue.mpData, *mpNext, u, 0);
    } else {
        CopyVertexSampleData(record.mValue.mpData, mpNext);
    }
    record.mContribution = c;
}

// The member bodies are in this unit alone and the header declares these instantiations extern, so
// another sample type needs a line in both places.
template class CompressedVertexKeys<C3PositionSampleData>;
template class CompressedVertexKeys<C3NormalSampleData>;

// The leading :: is needed: inside the class the plain name finds this member function, not the
// global template.
MetaClassDescription* CompressedVertexPositionKeys::GetMetaClassDescription() const {
    return ::GetMetaClassDescription<CompressedVertexPositionKeys>();
}
MetaClassDescription* CompressedVertexNormalKeys::GetMetaClassDescription() const {
    return ::GetMetaClassDescription<CompressedVertexNormalKeys>();
}

// Only the name is given here; the functions and the member list are inherited from the shared
// table.
template <>
struct MetaTypeTable<CompressedVertexPositionKeys>
    : CompressedStreamValueTable<CompressedVertexPositionKeys> {
    static constexpr const char* kName = "CompressedVertexPositionKeys";
};
template <>
struct MetaTypeTable<CompressedVertexNormalKeys> : CompressedStreamValueTable<CompressedVertexNormalKeys> {
    static constexpr const char* kName = "CompressedVertexNormalKeys";
};

// Has to stay below the MetaTypeTable specialisations, since C++ wants a specialisation declared
// before anything uses it.
template <> MetaClassDescription* GetMetaClassDescription<CompressedVertexPositionKeys>() {
    return MetaClassDescriptionFromTable<CompressedVertexPositionKeys>();
}
template <> MetaClassDescription* GetMetaClassDescription<CompressedVertexNormalKeys>() {
    return MetaClassDescriptionFromTable<CompressedVertexNormalKeys>();
}
