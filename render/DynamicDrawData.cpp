// The dynamic draw-buffer cache: best-fit reuse, headroom, the end-of-frame return and idle expiry, the
// seven vertex formats and the static-buffer helpers.
#include "render/DynamicDrawData.h"

#include "foundation/Console.h"
#include "foundation/EngineFunctions.h"
#include "foundation/SizeClassPool.h"
#include "render/C3IndexBuffer.h"
#include "render/RenderChannel.h"
#include "render/RenderDeviceHooks.h"

#include <new>

namespace {

// Best fit only looks at buffers up to this capacity.
constexpr int32_t kBestFitLimit = 0xFFFFFF;
// New buffers hold a third more than asked, in whole blocks of 16 vertices, so that slowly growing
// requests keep their buffer.
constexpr int64_t kHeadroomNumerator = 4;
constexpr int64_t kHeadroomDenominator = 3;
constexpr int64_t kCapacityBlock = 16;

// A record sits on exactly one of the two lists: GetBuffer puts it on mInUse and ReleaseUnused
// moves it back to mFree. The lists own their records, which DestroyRecord ends, while
// mpQuadIndices is only borrowed.
struct Lists {
    LinkedList<DynamicDrawData> mFree;
    LinkedList<DynamicDrawData> mInUse;
    C3IndexBuffer* mpQuadIndices = nullptr; // the debug drawing's
};

Lists& GetLists() {
    static Lists lists;
    return lists;
}

// Never destroyed: a record outliving the module's statics must still find its memory.
SizeClassPool& RecordPool() {
    static SizeClassPool* const pool =
        new SizeClassPool(false, "DynamicDrawData", sizeof(DynamicDrawData), 16, 16, -2);
    return *pool;
}

// The 64-bit arithmetic keeps 4 x vertexCount from overflowing. For 100 vertices: 400 / 3 = 133,
// rounded up to whole blocks of 16 gives 144; a request for 0 stays 0.
int64_t CapacityFor(int32_t vertexCount) {
    const int64_t grown = kHeadroomNumerator * vertexCount / kHeadroomDenominator;
    return (grown + kCapacityBlock - 1) / kCapacityBlock * kCapacityBlock;
}

// Each match lowers the limit to its own capacity, so the walk ends on the smallest buffer that
// fits. With free capacities 144, 64 and 96 and a request for 60, it takes 144, then 64, and
// passes over 96. A buffer above kBestFitLimit never matches, so a request that large gets a new
// one.
DynamicDrawData* FindBestFit(int32_t format, int32_t vertexCount, int32_t indexMode) {
    DynamicDrawData* best = nullptr;
    int32_t limit = kBestFitLimit;
    LinkedList<DynamicDrawData>& free = GetLists().mFree;
    for (DynamicDrawData* r = free.GetHead(); r; r = LinkedList<DynamicDrawData>::GetNext(r)) {
        const int32_t capacity = r->GetVertexBuffer().mNumVerts;
        // A later buffer of equal capacity replaces an earlier one.
        if (r->GetFormat() == format && r->GetIndexMode() == indexMode && capacity >= vertexCount &&
            capacity <= limit) {
            best = r;
            limit = capacity;
        }
    }
    return best;
}

void DestroyRecord(DynamicDrawData* record) {
    // The record was built by placement new in pool memory, so it is destroyed by hand and its
    // block goes back to the pool; delete would hand the block to the wrong allocator.
    record->~DynamicDrawData();
    RecordPool().Free(record);
}

void DestroyList(LinkedList<DynamicDrawData>& list) {
    while (DynamicDrawData* const record = list.PopHead())
        DestroyRecord(record);
}

} // namespace

void* DynamicDrawData::GetBuffer(DynamicDrawData*& out, int32_t format, int32_t vertexCount,
                                 int32_t indexMode) {
    out = nullptr;
    // The sign is tested first, so CapacityFor sees no negative count. The second test works on
    // the padded capacity, which must fit the int32_t that Create takes: 1,610,612,724 vertices is
    // the largest count that passes.
    if (vertexCount < 0 || CapacityFor(vertexCount) > INT32_MAX) {
        ConsoleLine(eConsoleError, kRenderChannel)
            << "dynamic draw buffer of " << vertexCount << " vertices refused";
        return nullptr;
    }
    Lists& lists = GetLists();
    DynamicDrawData* record = FindBestFit(format, vertexCount, indexMode);
    if (record) {
        // The links live inside the record, so it must leave the free list before it is pushed
        // onto the in-use list below.
        lists.mFree.Remove(record);
    } else {
        void* const memory = RecordPool().Alloc(int(sizeof(DynamicDrawData)), "DynamicDrawData");
        if (!memory)
            return nullptr;
        record = new (memory) DynamicDrawData;
        // SetFormat comes before Create because it yields the stride that Create needs.
        const int32_t stride = SetFormat(record->mVertexBuffer, format);
        record->mVertexBuffer.Create(int32_t(CapacityFor(vertexCount)), stride, eVertexStream_Other,
                                     eVertexUsage_Dynamic);
        record->mVertexArray.SetVertexBuffer(&record->mVertexBuffer);
        record->mFormat = format;
        record->mIndexMode = indexMode;
        // Indices are attached only when the record is made, and a reused record keeps what it got
        // then. That is why FindBestFit must match the index mode as well as the format.
        if (indexMode == kIndexModeQuads)
            record->mVertexArray.SetIndexBuffer(lists.mpQuadIndices);
    }
    // The record is listed and stamped before the lock is tried, so a failed lock still leaves it
    // owned by the cache. The caller then gets null data but a filled `out`, which it can still
    // pass to Finish.
    lists.mInUse.PushTail(record);
    record->mLastUsed = GetFrameNumber();
    out = record;
    if (!record->mVertexBuffer.Lock(false))
        return nullptr;
    return record->mVertexBuffer.GetLockedData();
}

// The record stays on the in-use list, so the answered array remains the cache's property. It is
// good for this frame's draws; after ReleaseUnused the same buffer may be handed out again and
// overwritten.
C3VertexArray* DynamicDrawData::Finish(DynamicDrawData*& record) {
    DynamicDrawData* const r = record;
    record = nullptr;
    if (!r)
        return nullptr;
    // The lock in GetBuffer may have failed, so the unlock depends on the lock count.
    if (r->mVertexBuffer.GetLockCount() > 0)
        r->mVertexBuffer.Unlock();
    return &r->mVertexArray;
}

void DynamicDrawData::ReleaseUnused() {
    Lists& lists = GetLists();
    const int32_t now = GetFrameNumber();
    for (DynamicDrawData* r = lists.mFree.GetHead(); r;) {
        // The successor is read first, because removing and destroying the record takes its links
        // with it.
        DynamicDrawData* const next = LinkedList<DynamicDrawData>::GetNext(r);
        // A buffer last handed out in frame 100 is destroyed by the call made in frame 3100,
        // unless a request takes it before then.
        if (now - r->mLastUsed >= kIdleFrames) {
            lists.mFree.Remove(r);
            DestroyRecord(r);
        }
        r = next;
    }
    while (DynamicDrawData* const r = lists.mInUse.PopHead())
        lists.mFree.PushTail(r);
}

// Buffers handed out this frame go too, so records from GetBuffer and arrays from Finish must not
// be used afterwards. The quad index pointer is kept.
void DynamicDrawData::FreeAll() {
    Lists& lists = GetLists();
    DestroyList(lists.mFree);
    DestroyList(lists.mInUse);
}

// SetComponent answers the size of the component it adds, so the last component's offset plus that
// answer is the stride: a colour at offset 12 gives 12 + 4 = 16. Offset and stride must change
// together when a format does.
int32_t DynamicDrawData::SetFormat(C3VertexBuffer& buffer, int32_t format) {
    constexpr int32_t kFloatBytes = 4;
    switch (format) {
    case eDynamicFormat_Position3:
        return int32_t(buffer.SetComponent(eVertexSlot_Position, 0, 3, eVTypeFloat));
    case eDynamicFormat_Position2:
        return int32_t(buffer.SetComponent(eVertexSlot_Position, 0, 2, eVTypeFloat));
    case eDynamicFormat_Color:
        return int32_t(buffer.SetComponent(eVertexSlot_Color0, 0, 4, eVTypeU8N));
    case eDynamicFormat_Scalar:
        return int32_t(buffer.SetComponent(eVertexSlot_Color1, 0, 1, eVTypeFloat));
    case eDynamicFormat_Position3Color:
        buffer.SetComponent(eVertexSlot_Position, 0, 3, eVTypeFloat);
        return 3 * kFloatBytes +
               int32_t(buffer.SetComponent(eVertexSlot_Color0, 3 * kFloatBytes, 4, eVTypeU8N));
    case eDynamicFormat_Position2TexCoord:
        buffer.SetComponent(eVertexSlot_Position, 0, 2, eVTypeFloat);
        return 2 * kFloatBytes +
               int32_t(buffer.SetComponent(eVertexSlot_TexCoord0, 2 * kFloatBytes, 2, eVTypeFloat));
    case eDynamicFormat_Position3TexCoord:
        buffer.SetComponent(eVertexSlot_Position, 0, 3, eVTypeFloat);
        return 3 * kFloatBytes +
               int32_t(buffer.SetComponent(eVertexSlot_TexCoord0, 3 * kFloatBytes, 3, eVTypeFloat));
    default:
        return 0;
    }
}

bool DynamicDrawData::CreateStatic(C3VertexBuffer& buffer, int32_t format, int32_t vertexCount) {
    const int32_t stride = SetFormat(buffer, format);
    buffer.Create(vertexCount, stride, eVertexStream_Other, eVertexUsage_Static);
    // Success is judged by whether a device buffer exists after Create.
    return buffer.GetD3DBuffer() != nullptr;
}

void* DynamicDrawData::CreateAndLockStatic(C3VertexBuffer& buffer, int32_t format, int32_t vertexCount) {
    // The lock is tried only on a buffer that was made. A caller that gets a pointer must end with
    // UnlockStatic.
    if (!CreateStatic(buffer, format, vertexCount) || !buffer.Lock(false))
        return nullptr;
    return buffer.GetLockedData();
}

void DynamicDrawData::UnlockStatic(C3VertexBuffer& buffer) {
    buffer.Unlock();
}

void* DynamicDrawData::CreateAndLockIndices(C3IndexBuffer& buffer, int32_t indexCount) {
    buffer.Create(indexCount, C3IndexBuffer::kFormatIndex16, 0);
    if (!buffer.Lock())
        return nullptr;
    return buffer.GetLockedData();
}

void DynamicDrawData::UnlockIndices(C3IndexBuffer& buffer) {
    buffer.Unlock();
}

void DynamicDrawData::FillQuadIndices(uint16_t* indices, int32_t quadCount) {
    constexpr int32_t kCorners = 4;
    for (int32_t q = 0; q < quadCount; ++q) {
        // Indices are 16 bits wide, which sets the limit on quadCount: quad 16383 starts at 65532
        // and ends at 65535, the last value that fits. Quad 1 gives 4, 5, 6 and 6, 7, 4, so its
        // four vertices must be written in order around the outline.
        const uint16_t first = uint16_t(q * kCorners);
        uint16_t* const quad = indices + q * 6;
        quad[0] = first;
        quad[1] = uint16_t(first + 1);
        quad[2] = uint16_t(first + 2);
        quad[3] = uint16_t(first + 2);
        quad[4] = uint16_t(first + 3);
        quad[5] = first;
    }
}

bool DynamicDrawData::CreateQuadIndexBuffer(C3IndexBuffer& buffer) {
    void* const data = CreateAndLockIndices(buffer, kQuadIndexCount);
    if (!data)
        return false;
    FillQuadIndices(static_cast<uint16_t*>(data), kQuadCount);
    UnlockIndices(buffer);
    return true;
}

// Only records made after this call pick up the new pointer; those already cached keep the index
// buffer they were given.
void DynamicDrawData::SetQuadIndexBuffer(C3IndexBuffer* buffer) {
    GetLists().mpQuadIndices = buffer;
}

int32_t DynamicDrawData::GetFreeCount() {
    return GetLists().mFree.GetCount();
}

int32_t DynamicDrawData::GetInUseCount() {
    return GetLists().mInUse.GetCount();
}

void DynamicDrawData::InstallHooks() {
    // Both hooks lead to the same function; if both run, the second finds empty lists and does
    // nothing.
    gRenderDeviceHooks.FreeDynamicDrawBuffers = &DynamicDrawData::FreeAll;
    // Until the debug drawing lands and releases its own resources first, its release is this alone.
    gRenderDeviceHooks.ReleaseDebugDrawResources = &DynamicDrawData::FreeAll;
}
