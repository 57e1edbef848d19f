// DynamicDrawData: the cache of dynamic vertex buffers behind immediate-mode drawing (debug lines and
// shapes, strings, cursors), which writes a fresh vertex list every frame. A request for n vertices of
// one of seven small formats gets the smallest free buffer of that format that holds n, or a new one
// with a third of headroom; buffers handed out in a frame come back at its end and go after
// kIdleFrames frames without use. Also the seven formats and the helpers that fill static buffers.
//
//   DynamicDrawData* record = nullptr;
//   float* v = static_cast<float*>(DynamicDrawData::GetBuffer(record, eDynamicFormat_Position3, n, 0));
//   ... write n vertices ...;
//   C3VertexArray* array = DynamicDrawData::Finish(record);   // unlocked, record emptied
//
// Main thread only.
#pragma once
#include <cstdint>

#include "foundation/LinkedList.h"
#include "render/C3VertexArray.h"
#include "render/C3VertexBuffer.h"

class C3IndexBuffer;

// The vertex formats (components by slot; strides in brackets).
enum DynamicDrawFormat : int32_t {
    eDynamicFormat_Position3 = 0,         // position 3 floats (12)
    eDynamicFormat_Position2 = 1,         // position 2 floats (8)
    eDynamicFormat_Color = 2,             // colour 4 x U8N (4)
    eDynamicFormat_Scalar = 3,            // the single-float slot (4)
    eDynamicFormat_Position3Color = 4,    // position 3 floats, colour 4 x U8N at 12 (16)
    eDynamicFormat_Position2TexCoord = 5, // position 2 floats, texture coordinate 2 floats at 8 (16)
    eDynamicFormat_Position3TexCoord = 6, // position 3 floats, texture coordinate 3 floats at 12 (24)
};

class DynamicDrawData : public ListNode<DynamicDrawData> {
public:
    // Frames a free buffer may stay unused before it is destroyed: rarely used sizes stay around.
    static constexpr int32_t kIdleFrames = 3000;
    // Index mode: drawn with the shared quad index buffer; any other mode draws without indices.
    static constexpr int32_t kIndexModeQuads = 1;
    // The shared quad index buffer: 16,384 quads of two triangles, 16-bit indices.
    static constexpr int32_t kQuadCount = 16384;
    static constexpr int32_t kQuadIndexCount = kQuadCount * 6;

    // A locked buffer of the format and index mode holding at least vertexCount vertices (the record in
    // `out`, in use for this frame), or null (out null) when the count is negative or beyond what a
    // buffer can hold, or no record could be had. The returned pointer is null for a buffer the device
    // could not make.
    static void* GetBuffer(DynamicDrawData*& out, int32_t format, int32_t vertexCount, int32_t indexMode);
    // Unlocks the record's buffer, empties the caller's reference and answers the array to draw; null
    // for a null record.
    static C3VertexArray* Finish(DynamicDrawData*& record);
    // End of frame: free buffers idle for kIdleFrames frames are destroyed, then this frame's buffers
    // join the free list in the order they were handed out.
    static void ReleaseUnused();
    // Destroys every buffer of both lists (device re-creation, shutdown).
    static void FreeAll();

    // Writes the format's components into the buffer and answers its stride; an unknown format adds
    // nothing and answers 0.
    static int32_t SetFormat(C3VertexBuffer& buffer, int32_t format);
    // Static (managed) buffers of a format, for built-in meshes.
    static bool CreateStatic(C3VertexBuffer& buffer, int32_t format, int32_t vertexCount);
    // Null when the buffer could not be made or locked.
    static void* CreateAndLockStatic(C3VertexBuffer& buffer, int32_t format, int32_t vertexCount);
    static void UnlockStatic(C3VertexBuffer& buffer);
    // 16-bit indices; null when the buffer could not be made or locked.
    static void* CreateAndLockIndices(C3IndexBuffer& buffer, int32_t indexCount);
    static void UnlockIndices(C3IndexBuffer& buffer);

    // Quad i as the triangles (4i, 4i+1, 4i+2) and (4i+2, 4i+3, 4i): 6 x quadCount indices.
    static void FillQuadIndices(uint16_t* indices, int32_t quadCount);
    // Makes `buffer` the quad index buffer (kQuadIndexCount indices); false when it could not be filled.
    static bool CreateQuadIndexBuffer(C3IndexBuffer& buffer);
    // The shared quad index buffer that index mode kIndexModeQuads attaches. The debug drawing owns it
    // (it makes it with its built-in textures) and sets it here; null until then.
    static void SetQuadIndexBuffer(C3IndexBuffer* buffer);

    // Buffers waiting on the free list, and handed out this frame.
    static int32_t GetFreeCount();
    static int32_t GetInUseCount();

    // The render device's hooks: freed on device reset and with the debug-drawing resources.
    static void InstallHooks();

    C3VertexBuffer& GetVertexBuffer() { return mVertexBuffer; }
    C3VertexArray& GetVertexArray() { return mVertexArray; }
    int32_t GetFormat() const { return mFormat; }
    int32_t GetIndexMode() const { return mIndexMode; }
    int32_t GetLastUsed() const { return mLastUsed; }

private:
    C3VertexBuffer mVertexBuffer; // its vertex count is the capacity
    C3VertexArray mVertexArray;
    int32_t mFormat = 0;
    int32_t mIndexMode = 0;
    int32_t mLastUsed = 0; // the engine frame number when last handed out
};
