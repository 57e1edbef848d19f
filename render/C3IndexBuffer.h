// C3IndexBuffer: one device index buffer of 16- or 32-bit indices, its lock, and the index data of
// mesh files.
#pragma once
#include <cstdint>
#include <vector>

#include "render/C3RenderResource.h"

class MetaStream;
struct CompressedIndexStream;

namespace platform {
class GraphicsIndexBuffer;
} // namespace platform

class C3IndexBuffer : public C3RenderResource {
public:
    // mFormat values: the graphics layer's index formats.
    static constexpr int32_t kFormatIndex16 = 101;
    static constexpr int32_t kFormatIndex32 = 102;
    // mUsage 1: a dynamic buffer in the default pool; every other value is static (managed).
    static constexpr int32_t kUsageDynamic = 1;
    // mFlags bit 0: the data are stored compressed.
    static constexpr int32_t kFlagCompressed = 0x1;

    C3IndexBuffer() = default;
    C3IndexBuffer(const C3IndexBuffer&) = delete;
    C3IndexBuffer& operator=(const C3IndexBuffer&) = delete;
    ~C3IndexBuffer() override;

    // Releases the old buffer, stores the values and, for count > 0, makes the device buffer (none when
    // the length passes 32 bits or the device refuses). Answers true.
    bool Create(int32_t count, int32_t format, int32_t usage);
    // The whole buffer, when one exists (a dynamic buffer lost with the device is made again) and it is
    // not locked yet.
    bool Lock();
    bool Unlock();
    void* GetLockedData() const { return mpLocked; }
    int32_t GetBytesPerIndex() const { return mBytesPerIndex; }
    bool IsCompressed() const { return (mFlags & kFlagCompressed) != 0; }

    // The index data after the members of a mesh file: 2 bytes an index for kFormatIndex16, 4 for
    // kFormatIndex32. Reading checks the format and the count against the stream and makes the buffer;
    // `indexCopy` (optional) receives the bytes read, which the mesh reader checks and predicts from.
    // Compressed data (16-bit indices only) are decoded and encoded here; writing them fails when they
    // cannot be coded (CanWriteCompressed). On a failed read the buffer is left empty and `why`
    // (optional) names the fault; the caller reports it.
    bool SerializeData(MetaStream& stream, std::vector<uint8_t>* indexCopy, const char** why = nullptr);
    // Whether the indices can be written compressed (16-bit, neighbours less than 32768 apart).
    bool CanWriteCompressed();

    // A dynamic buffer lives in the default pool, so it goes before a reset like a dynamic vertex buffer
    // and is made again at its next lock; static buffers survive, and so do buffers whose indices were
    // read from a mesh file, whatever usage it names: nothing would fill them again.
    void ReleaseDeviceObjects() override;

    platform::GraphicsIndexBuffer* GetD3DBuffer() const { return mpBuffer; }

    int32_t mFormat = kFormatIndex16;
    int32_t mNumIndicies = 0;
    int32_t mFlags = 0;
    int32_t mUsage = 0;

private:
    // The compressed stored form into the buffer and `block` (the indices' bytes); false when damaged.
    bool DecodeIndices(MetaStream& stream, std::vector<uint8_t>& block);
    bool EncodeIndices(CompressedIndexStream& stored);
    bool WriteCompressed(MetaStream& stream);
    void CreateD3DBuffer();
    void FreeD3DBuffer();
    // Made for indices read from a stream: kept on the device as a static buffer.
    void CreateForStream();
    bool IsDynamicOnDevice() const { return mUsage == kUsageDynamic && !mbFilledFromStream; }

    platform::GraphicsIndexBuffer* mpBuffer = nullptr;
    bool mbLocked = false;
    bool mbFilledFromStream = false;
    int32_t mBytesPerIndex = 2;
    void* mpLocked = nullptr;
};
