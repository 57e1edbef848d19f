// C3VertexSampleDataBase: a counted, copy-on-write block of per-vertex samples (positions or normals,
// three floats a vertex) shared by meshes, animated vertex values, mixers and their records; and the
// pointer operations that share, create and un-share blocks.
#pragma once
#include <cstddef>
#include <cstdint>

#include "foundation/Ptr.h"
#include "object/MetaClassGetter.h"

class IC3Allocator;
class MetaMemberDescription;
struct Vector3;

// Objects come from the pool "C3VertexSampleDataBase"; the sample block from the object's allocator.
// A block is shared through Ptr<C3VertexSampleDataBase>; whoever writes first makes it unique
// (MakeUniqueVertexSampleData), so the last release frees it.
class C3VertexSampleDataBase {
public:
    // Bytes of one sample of every block the engine makes: x, y, z as 32-bit floats.
    static constexpr int32_t kSampleBytes = 12;

    // No samples, the heap allocator, 12-byte samples.
    C3VertexSampleDataBase();
    // No samples, 12-byte samples, a block from `allocator` once resized (a frame's scratch samples).
    explicit C3VertexSampleDataBase(IC3Allocator& allocator);
    // A copy of `source` whose block comes from `allocator`: same counts, same bytes, uncounted. The
    // copy has no samples when the allocator cannot serve the block (check GetNumSamples).
    C3VertexSampleDataBase(IC3Allocator& allocator, const C3VertexSampleDataBase& source);
    ~C3VertexSampleDataBase();
    C3VertexSampleDataBase(const C3VertexSampleDataBase&) = delete;
    C3VertexSampleDataBase& operator=(const C3VertexSampleDataBase&) = delete;

    // From the pool; null when the pool gives nothing.
    static void* operator new(std::size_t bytes) noexcept;
    static void operator delete(void* p);

    // n samples: the same count keeps the block as it is; another count makes a new zero-filled block
    // holding the first min(old, n) samples. False, changing nothing, for n < 0 or when the allocator
    // cannot serve.
    bool Resize(int32_t n);
    // Gives the block back to the allocator: no samples.
    void FreeData();

    // Null outside 0..GetNumSamples()-1.
    Vector3* GetSample(int32_t i);
    const Vector3* GetSampleConst(int32_t i) const;
    // Copies one sample's bytes in; false outside the block.
    bool SetSample(int32_t i, const void* source);
    // The block as floats, three a sample (null without samples).
    float* GetFloats() { return reinterpret_cast<float*>(mpData); }
    const float* GetFloats() const { return reinterpret_cast<const float*>(mpData); }

    int32_t GetNumSamples() const { return mNumVerts; }
    int32_t GetSampleSize() const { return mVertSize; }
    int32_t GetRefCount() const { return mRefCount; }

    // Equal in count, sample size and every byte of the block.
    bool operator==(const C3VertexSampleDataBase& other) const;
    bool operator!=(const C3VertexSampleDataBase& other) const { return !(*this == other); }

    // Counted through Ptr: the release that reaches 0 frees the block and the object.
    friend void PtrModifyRefCount(C3VertexSampleDataBase* object, int delta);

    // Operation 20: mNumVerts and mVertSize through the default member serialisation, then the raw
    // block of mNumVerts x mVertSize bytes. Reading replaces the block; a count below 0, a sample size
    // below 12 (the blend loops read three floats a sample) or a block longer than the stream's rest
    // fails the stream with a console line and leaves no samples.
    static int MetaSerialize(void* object, MetaClassDescription* description, MetaMemberDescription* member,
                             void* stream);

private:
    template <class> friend struct MetaTypeTable;

    // Back to no samples of 12 bytes.
    void Clear();

    IC3Allocator* mpAllocator;
    int32_t mRefCount = 0;
    int32_t mNumVerts = 0;
    int32_t mVertSize = kSampleBytes;
    uint8_t* mpData = nullptr;
};

// "class C3VertexSampleDataBase": the members mNumVerts and mVertSize, and its own operation 20. Blocks
// are made only through their pool, never by reflection.
template <> MetaClassDescription* GetMetaClassDescription<C3VertexSampleDataBase>();

// The pointer's block; when it has none, a new empty one is made and stored. Null when the pool gives
// nothing.
C3VertexSampleDataBase* GetOrCreateVertexSampleData(Ptr<C3VertexSampleDataBase>& data);
// Copy on write: a block shared by others (count 2 or more) is replaced by a private copy, an absent one
// by a new empty block. Answers the now private block; null, leaving the pointer as it was, when no
// memory can be had.
C3VertexSampleDataBase* MakeUniqueVertexSampleData(Ptr<C3VertexSampleDataBase>& data);
// The destination made private and holding the source's samples (none when the source has no block).
// False when no memory can be had.
bool CopyVertexSampleData(Ptr<C3VertexSampleDataBase>& destination,
                          const Ptr<C3VertexSampleDataBase>& source);
