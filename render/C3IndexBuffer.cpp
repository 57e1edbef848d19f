// Index buffers: creation, the lock, device loss of dynamic buffers, and the index data of mesh files.
#include "render/C3IndexBuffer.h"

#include "render/CompressedVertexStreams.h"

#include "foundation/Console.h"
#include "object/MetaStream.h"
#include "platform/graphics/GraphicsDevice.h"
#include "render/DeviceCreateRetry.h"
#include "render/RenderChannel.h"
#include "render/RenderDevice.h"

#include <cstring>

using namespace platform;

namespace {

// Owns one device index buffer and moves index data between it and mesh streams. Create and
// CreateForStream both end in CreateD3DBuffer, which picks the memory pool from IsDynamicOnDevice,
// so the usage and the filled-from-stream flag must be set before it runs. Dynamic buffers are
// dropped by ReleaseDeviceObjects and come back without their contents at the next Lock, while
// stream-filled ones stay. Writing to a stream takes the lock itself, so the buffer must be
// unlocked by then.
int32_t BytesPerIndexOf(int32_t format) {
    return format == C3IndexBuffer::kFormatIndex16 ? 2 : 4;
}
} // namespace

C3IndexBuffer::~C3IndexBuffer() {
    FreeD3DBuffer();
}

bool C3IndexBuffer::Create(int32_t count, int32_t format, int32_t usage) {
    FreeD3DBuffer();
    mbFilledFromStream = false;
    mNumIndicies = count;
    mFormat = format;
    mUsage = usage;
    mBytesPerIndex = BytesPerIndexOf(format);
    CreateD3DBuffer();
    return true;
}

void C3IndexBuffer::CreateD3DBuffer() {
    if (mpBuffer || mNumIndicies <= 0)
        return;
    // Multiplied in 64 bits so that the test below sees an overflow: 1073741824 indices of 4 bytes
    // give 4294967296, one more than UINT32_MAX, and are refused.
    const uint64_t length = uint64_t(mNumIndicies) * uint64_t(mBytesPerIndex);
    if (length > UINT32_MAX) {
        ConsoleLine(eConsoleError, kRenderChannel)
            << "index buffer of " << mNumIndicies << " indices refused";
        return;
    }
    // Replaces the earlier figure instead of adding to it, so a dynamic buffer made again after a
    // device loss is not counted twice.
    SetSize(uint32_t(length));
    GraphicsDevice* const device = RenderDevice::GetDevice();
    if (!device)
        return;
    const bool dynamic = IsDynamicOnDevice();
    const uint32_t d3dUsage = dynamic ? D3DUSAGE_WRITEONLY : 0;
    const uint32_t pool = dynamic ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED;
    const uint32_t format = mFormat == kFormatIndex16 ? D3DFMT_INDEX16 : D3DFMT_INDEX32;
    CreateWithRetries(uint32_t(length), [&] {
        return device->CreateIndexBuffer(uint32_t(length), d3dUsage, format, pool, &mpBuffer);
    });
}

void C3IndexBuffer::FreeD3DBuffer() {
    if (mpBuffer) {
        // A lock still open is closed before the release; mpLocked is cleared below because it
        // points into the buffer.
        if (mbLocked)
            mpBuffer->Unlock();
        mpBuffer->Release();
    }
    mpBuffer = nullptr;
    mpLocked = nullptr;
    mbLocked = false;
}

bool C3IndexBuffer::Lock() {
    // Does nothing while the buffer exists. One made again here has none of its former indices, so
    // the caller must fill it.
    if (IsDynamicOnDevice())
        CreateD3DBuffer();
    if (!mpBuffer || mbLocked)
        return false;
    if (Failed(mpBuffer->Lock(&mpLocked, 0))) {
        mpLocked = nullptr;
        return false;
    }
    mbLocked = true;
    return true;
}

bool C3IndexBuffer::Unlock() {
    if (!mpBuffer || !mbLocked || Failed(mpBuffer->Unlock()))
        return false;
    mpLocked = nullptr;
    mbLocked = false;
    return true;
}

void C3IndexBuffer::ReleaseDeviceObjects() {
    if (IsDynamicOnDevice())
        FreeD3DBuffer();
}

void C3IndexBuffer::CreateForStream() {
    FreeD3DBuffer();
    // Set before CreateD3DBuffer, which then picks the managed pool even for mUsage 1; in the
    // default pool the indices would be lost at a device reset.
    mbFilledFromStream = true;
    mBytesPerIndex = BytesPerIndexOf(mFormat);
    CreateD3DBuffer();
}

bool C3IndexBuffer::SerializeData(MetaStream& stream, std::vector<uint8_t>* indexCopy, const char** why) {
    if (stream.IsWrite()) {
        if (IsCompressed())
            return WriteCompressed(stream);
        if (mNumIndicies <= 0)
            return true;
        const uint64_t bytes = uint64_t(mNumIndicies) * uint64_t(mBytesPerIndex);
        if (!Lock())
            return false;
        const bool ok = stream.WriteData(mpLocked, bytes) == bytes;
        Unlock();
        return ok && !stream.HasError();
    }

    const auto fail = [&](const char* reason) {
        if (why)
            *why = reason;
        // FreeD3DBuffer leaves the counted size alone, so SetSize(0) is what takes the bytes off
        // the memory count.
        FreeD3DBuffer();
        SetSize(0);
        mNumIndicies = 0;
        return false;
    };
    if (mFormat != kFormatIndex16 && mFormat != kFormatIndex32) {
        stream.SetError(); // the data's size is unknown: the stream cannot stay aligned
        return fail("unknown index format");
    }
    if (IsCompressed()) {
        std::vector<uint8_t> block;
        if (!DecodeIndices(stream, block))
            return fail("damaged compressed index data");
        if (indexCopy)
            *indexCopy = std::move(block);
        return true;
    }
    if (mNumIndicies < 0) {
        stream.SetError();
        return fail("negative index count");
    }
    // Sized from mFormat, since mBytesPerIndex may still belong to an earlier buffer until
    // CreateForStream updates it: 36 indices of 16 bits give 72 bytes.
    const uint64_t bytes = uint64_t(mNumIndicies) * uint64_t(BytesPerIndexOf(mFormat));
    // Tested before the vector is allocated, so a damaged count cannot ask for more memory than
    // the stream has data.
    if (bytes > stream.GetRemaining()) {
        stream.SetError();
        return fail("more index data than the stream holds");
    }
    CreateForStream();
    std::vector<uint8_t> block(bytes);
    if (stream.ReadData(block.data(), bytes) != bytes || stream.HasError())
        return fail("index data cut short");
    // A count of zero makes no device buffer, so Lock would fail; empty data is a success.
    if (bytes > 0) {
        if (!Lock())
            return fail("the device index buffer cannot be made or locked");
        std::memcpy(mpLocked, block.data(), bytes);
        Unlock();
    }
    if (indexCopy)
        *indexCopy = std::move(block);
    return true;
}

bool C3IndexBuffer::DecodeIndices(MetaStream& stream, std::vector<uint8_t>& block) {
    // The stored form describes its own length: read whole first, the stream stays in step.
    CompressedIndexStream stored;
    if (!SerializeCompressedIndexStream(stream, stored))
        return false;
    if (mFormat != kFormatIndex16 || mNumIndicies < 0 ||
        uint64_t(mNumIndicies) > MaxValuesInBits(stored.mBits.size()))
        return false;
    std::vector<uint16_t> indices(static_cast<size_t>(mNumIndicies));
    if (!DecodeCompressedIndices(stored, mNumIndicies, indices.data()))
        return false;
    CreateForStream();
    block.resize(indices.size() * sizeof(uint16_t));
    if (block.empty())
        return true;
    std::memcpy(block.data(), indices.data(), block.size());
    if (!Lock())
        return false;
    std::memcpy(mpLocked, block.data(), block.size());
    Unlock();
    return true;
}

bool C3IndexBuffer::EncodeIndices(CompressedIndexStream& stored) {
    if (mFormat != kFormatIndex16 || mNumIndicies < 0)
        return false;
    stored = CompressedIndexStream{};
    if (mNumIndicies == 0)
        return true;
    if (!Lock())
        return false;
    std::vector<uint16_t> indices(static_cast<size_t>(mNumIndicies));
    std::memcpy(indices.data(), mpLocked, indices.size() * sizeof(uint16_t));
    Unlock();
    return EncodeCompressedIndices(indices.data(), mNumIndicies, stored);
}

// Runs the whole encoding and throws the result away, so it costs a full encode and answers false
// for a non-empty buffer that is already locked.
bool C3IndexBuffer::CanWriteCompressed() {
    CompressedIndexStream stored;
    return EncodeIndices(stored);
}

bool C3IndexBuffer::WriteCompressed(MetaStream& stream) {
    CompressedIndexStream stored;
    // Encoding comes first, so indices that cannot be coded leave the stream untouched.
    return EncodeIndices(stored) && SerializeCompressedIndexStream(stream, stored);
}
