// CompressedVertexPositionKeys and CompressedVertexNormalKeys: animated values that play a mesh's vertex
// positions or normals from one packed stream of whole keys, keeping the two keys around the time
// decoded in two shared sample blocks and handing out a private blend of them.
#pragma once
#include <cstdint>

#include "anim/compressed/CompressedKeyTimeStream.h"
#include "anim/values/AnimationValueInterfaceBase.h"
#include "foundation/BitBuffer.h"
#include "render/C3VertexSampleData.h"

// Stored form: the stream's byte count (16 bits), its bytes (placed in the animation's value buffer), the
// key count and the vertex count (16 bits each), then the time stream. Keys are coded as
// VertexKeyDecoders.h describes. Reading fails (no keys, one console line, the stream failed) when the
// bytes pass the stream or the buffer's room, or when a key or its time does not decode inside its bytes
// with field widths that exist. One key plays that key at every time; none plays no samples with
// contribution 0. Writing stores no keys: a byte count 0, the two counts and an empty time stream; a
// byte count 0 with an empty time stream reads as no keys whatever the counts.
template <class D> class CompressedVertexKeys : public AnimationValueInterfaceBase {
public:
    using Samples = C3VertexBufferSample<D, C3HeapAllocator>;

    int Serialize(AnimationSerializeContext& context, int unused) override;
    // Points the value at a key stream and a time stream the caller keeps alive; false (and no keys) when
    // either does not decode inside its bytes or the sample blocks cannot be had.
    bool SetStreams(const uint8_t* keys, uint32_t keyBytes, uint16_t keyCount, uint16_t vertexCount,
                    const uint8_t* times, uint32_t timeBytes);

    MetaClassDescription* GetValueDescription() const override;
    // `result` is a ComputedValue<Samples>: its block made private and holding the lower key blended
    // toward the upper one (not renormalised), or exactly the last key at or after it, with the incoming
    // contribution. The additive bit plays no part. Playing forward decodes each key once; going back
    // rewinds to key 0.
    void ComputeValue(void* result, PlaybackController* controller, float time,
                      const float* contribution) override;

    uint16_t GetKeyCount() const { return mKeyCount; }
    uint16_t GetVertexCount() const { return mVertexCount; }

protected:
    CompressedVertexKeys() = default;
    // Reads the same bytes as its source, shares its two decoded blocks (copy on write) and goes on
    // from where the source stands.
    CompressedVertexKeys(const CompressedVertexKeys& other);
    CompressedVertexKeys& operator=(const CompressedVertexKeys&) = delete;

private:
    // Keys 0 and 1 decoded into current and next (next holds key 0 again for a single key).
    bool Rewind();
    // The next key, decoded into next as a delta from current.
    bool DecodeInto(Ptr<C3VertexSampleDataBase>& target, const C3VertexSampleDataBase& from);
    // Decodes every key once from key 0, then rewinds.
    bool CheckKeys();
    void Clear();

    CompressedKeyTimeStream mTimes;
    BitBuffer mBits;
    Ptr<C3VertexSampleDataBase> mpCurrent;
    Ptr<C3VertexSampleDataBase> mpNext;
    uint16_t mKeyCount = 0;
    uint16_t mVertexCount = 0;
    uint16_t mDecoded = 0;
};

extern template class CompressedVertexKeys<C3PositionSampleData>;
extern template class CompressedVertexKeys<C3NormalSampleData>;

class CompressedVertexPositionKeys final : public CompressedVertexKeys<C3PositionSampleData> {
public:
    CompressedVertexPositionKeys() = default;
    CompressedVertexPositionKeys(const CompressedVertexPositionKeys& other) = default;
    MetaClassDescription* GetMetaClassDescription() const override;
};

class CompressedVertexNormalKeys final : public CompressedVertexKeys<C3NormalSampleData> {
public:
    CompressedVertexNormalKeys() = default;
    CompressedVertexNormalKeys(const CompressedVertexNormalKeys& other) = default;
    MetaClassDescription* GetMetaClassDescription() const override;
};

// "CompressedVertexPositionKeys", "CompressedVertexNormalKeys": the base-class member
// "Baseclass_AnimationValueInterfaceBase" only (the streams move through the value's own Serialize).
template <> MetaClassDescription* GetMetaClassDescription<CompressedVertexPositionKeys>();
template <> MetaClassDescription* GetMetaClassDescription<CompressedVertexNormalKeys>();
