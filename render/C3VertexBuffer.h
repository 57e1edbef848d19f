// C3VertexBuffer: one device vertex buffer with its vertex format (twelve attribute slots), nested
// locks, dynamic buffers that give up their storage on device loss, and the vertex data of mesh files
// with conversion on load to the component types the device takes.
#pragma once
#include <cstdint>

#include "foundation/SArray.h"
#include "render/C3RenderResource.h"
#include "render/C3VertexFormat.h"

class MetaStream;
struct CompressedRunStream;

namespace platform {
class GraphicsVertexBuffer;
} // namespace platform

// mUsage: where the buffer lives. Other values behave like static.
enum VertexBufferUsage : int32_t {
    eVertexUsage_Static = 0,  // managed
    eVertexUsage_Dynamic = 1, // default pool, write-only, discarded at each lock, lost with the device
    eVertexUsage_System = 2,  // system memory
};

// mType: the stream kind the mesh reader assigns.
enum VertexStreamKind : int32_t {
    eVertexStream_Other = 0,
    eVertexStream_Position = 1,
    eVertexStream_Normal = 2, // normals, tangents or smoothed normals
    eVertexStream_TexCoord = 3,
    eVertexStream_BlendWeight = 4,
    eVertexStream_BlendIndex = 5,
    eVertexStream_Color = 6,
};

class C3VertexBuffer : public C3RenderResource {
public:
    // mFlags bit 0: the data are stored compressed.
    static constexpr int32_t kFlagCompressed = 0x1;

    C3VertexBuffer() = default;
    C3VertexBuffer(const C3VertexBuffer&) = delete;
    C3VertexBuffer& operator=(const C3VertexBuffer&) = delete;
    ~C3VertexBuffer() override;

    // Releases the device buffer, stores the four values and makes the device buffer (none for 0
    // vertices or a length beyond 32 bits; a refused creation leaves none). Answers true.
    bool Create(int32_t numVerts, int32_t vertSize, int32_t type, int32_t usage);
    // Locks the whole buffer; nested locks share the pointer. With 0 vertices true without a lock. A
    // dynamic buffer is (re)made here when it has none and locked discarding its contents.
    bool Lock(bool readOnly);
    // True when the buffer is no longer locked.
    bool Unlock();
    void* GetLockedData() const { return mpLocked; }
    int32_t GetLockCount() const { return mLockCount; }

    // Stores a slot of the format (nothing for a slot outside 0..11) and answers the attribute's size.
    uint32_t SetComponent(int32_t slot, int32_t offset, int32_t count, int32_t type);
    bool IsCompressed() const { return (mFlags & kFlagCompressed) != 0; }

    // The vertex data after the members of a mesh file (mNumVerts x mVertSize bytes), in the stream's
    // direction. Reading checks the stride (vertices of 0 bytes are refused), the stored format against
    // it and the data against the stream, converts component types the device cannot take (unless kept
    // as stored: vertex animation works on the stored attributes), and on any failure skips the stored
    // bytes (when the stream holds them), leaves the buffer empty and names the fault in `why`
    // (optional) for the caller to report. False when fewer bytes than expected moved.
    enum DataForm { eConvertForDevice, eKeepStoredForm };
    bool SerializeData(MetaStream& stream, DataForm form = eConvertForDevice, const char** why = nullptr);
    // One attribute of the first min(mNumVerts, maxVertices) vertices as floats, outStride bytes apart.
    bool ReadComponentFloats(float* out, uint32_t outStride, int32_t maxVertices, int32_t slot);

    // Compressed data (IsCompressed) after the members, in the stream's direction; `slot` names what the
    // stream holds (positions, normals, tangents, blend weights or texture coordinates). Reading makes
    // the buffer plain floats in that slot (C3VertexBufferCompressed.cpp has the rules); normals and
    // tangents need one (theta, phi) prediction per vertex, `predictionCount` of them. `knownVertices`
    // (the mesh's vertex count, or -1) bounds streams whose entries may take no bits. False, leaving an
    // empty buffer, on damaged data (named in `why`, optional, for the caller to report) or, writing,
    // on data that cannot be coded (positions never can).
    bool SerializeCompressedData(MetaStream& stream, int32_t slot, const float* predictions,
                                 int32_t predictionCount, int32_t knownVertices, const char** why = nullptr);
    // Whether writing the data compressed would succeed.
    bool CanWriteCompressed(int32_t slot, const float* predictions, int32_t predictionCount);

    // A dynamic buffer gives up its device buffer; the others survive a reset.
    void ReleaseDeviceObjects() override;

    // Borrowed; null when there is none.
    platform::GraphicsVertexBuffer* GetD3DBuffer() const { return mpBuffer; }

    SArray<C3VertexComponent, kVertexSlotCount> mVertexComponents;
    int32_t mNumVerts = 0;
    int32_t mVertSize = 0;
    int32_t mType = eVertexStream_Other;
    int32_t mUsage = eVertexUsage_Static;
    int32_t mFlags = 0;

private:
    void CreateD3DBuffer();
    void FreeD3DBuffer();
    // Everything gone: no device buffer, no vertices, no format.
    void MakeEmpty();
    bool ReadData(MetaStream& stream, DataForm form, const char** why);
    bool EncodeCompressedRuns(int32_t slot, const float* predictions, int32_t predictionCount,
                              CompressedRunStream& runs);

    platform::GraphicsVertexBuffer* mpBuffer = nullptr;
    void* mpLocked = nullptr;
    int32_t mLockCount = 0;
};
