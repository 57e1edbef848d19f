// Presentation-parameter checks, draw and declaration sizes, and the draw range checks of the backends.
#include "platform/graphics/recording/RecordingRules.h"

#include "platform/graphics/GraphicsFormatInfo.h"
#include "platform/graphics/GraphicsStates.h"
#include "platform/graphics/GraphicsStructs.h"
#include "platform/graphics/recording/CapsProfile.h"

#include <algorithm>

namespace platform {
namespace {
// These rules decide whether a swap chain, a resource or a draw would be accepted, working from
// sizes and ranges alone without touching a device. Presentation parameters are checked and
// completed in place, then priced through the surface size and compared with the adapter's memory.
// Draw checks start from a primitive count turned into vertices, and from a declaration turned
// into bytes per stream. Index checks either read the indices afresh or reuse a remembered lowest
// and highest. Sums and products of 32-bit inputs are made in 64 bits, so that an oversized
// request fails its check instead of wrapping into a small one.
constexpr uint32_t kMaxBackBufferCount = 3;
constexpr uint32_t kLastSwapEffect = 3;
} // namespace

// Fields are filled in as the checks go, so a call that fails late may already have changed p; a
// caller that must keep its parameters on failure passes a copy.
GraphicsResult CheckPresentParameters(const CapsProfile& profile, GraphicsPresentParameters& p) {
    if (p.BackBufferCount > kMaxBackBufferCount || p.SwapEffect == 0 || p.SwapEffect > kLastSwapEffect)
        return D3DERR_INVALIDCALL;
    if (p.MultiSampleType != D3DMULTISAMPLE_NONE)
        return D3DERR_NOTAVAILABLE;
    if (p.Windowed) {
        if (p.FullScreen_RefreshRateInHz != 0)
            return D3DERR_INVALIDCALL;
        // The defaults go in before the format check and the memory sum below, which need the real
        // format and size.
        if (p.BackBufferFormat == D3DFMT_UNKNOWN)
            p.BackBufferFormat = profile.mDisplayMode.Format;
        if (p.BackBufferWidth == 0)
            p.BackBufferWidth = profile.mDisplayMode.Width;
        if (p.BackBufferHeight == 0)
            p.BackBufferHeight = profile.mDisplayMode.Height;
        if (!profile.Supports(p.BackBufferFormat, D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE))
            return D3DERR_INVALIDCALL;
    } else {
        // Full screen takes no defaults: size and format must equal one listed mode, so a width of
        // 0 fails unless a mode has it. Only a refresh rate of 0 matches whatever rate the mode
        // has.
        bool found = false;
        for (const GraphicsDisplayMode& m : profile.mDisplayModes)
            found = found ||
                    (m.Width == p.BackBufferWidth && m.Height == p.BackBufferHeight &&
                     m.Format == p.BackBufferFormat &&
                     (p.FullScreen_RefreshRateInHz == 0 || m.RefreshRate == p.FullScreen_RefreshRateInHz));
        if (!found)
            return D3DERR_INVALIDCALL;
    }
    if (p.EnableAutoDepthStencil &&
        !profile.Supports(p.AutoDepthStencilFormat, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE))
        return D3DERR_INVALIDCALL;
    // A count of 0 becomes 1 before the sum, or the one back buffer would go unpriced.
    if (p.BackBufferCount == 0)
        p.BackBufferCount = 1;
    // The swap chain is video memory like any target. A surface's size may be UINT64_MAX: sums saturate.
    const auto add = [](uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; };
    // With a pitch of 7680 and 1080 rows a back buffer is 8,294,400 bytes, so two come to
    // 16,588,800, before any depth surface of the same size in pixels.
    const uint64_t backBuffer =
        GetSurfaceStorageBytes(p.BackBufferFormat, p.BackBufferWidth, p.BackBufferHeight);
    uint64_t bytes = 0;
    for (uint32_t i = 0; i < p.BackBufferCount; ++i)
        bytes = add(bytes, backBuffer);
    if (p.EnableAutoDepthStencil)
        bytes = add(bytes,
                    GetSurfaceStorageBytes(p.AutoDepthStencilFormat, p.BackBufferWidth, p.BackBufferHeight));
    return CheckResourceBytes(profile, bytes, D3DPOOL_DEFAULT);
}

// A size equal to the adapter's memory still fits. The UINT64_MAX of a surface whose row is too
// long is refused here like any other excess, without a case of its own.
GraphicsResult CheckResourceBytes(const CapsProfile& profile, uint64_t bytes, uint32_t pool) {
    if (bytes <= profile.mIdentifier.VideoMemoryBytes)
        return D3D_OK;
    return pool == D3DPOOL_DEFAULT ? D3DERR_OUTOFVIDEOMEMORY : E_OUTOFMEMORY;
}

uint64_t GetSurfaceStorageBytes(uint32_t format, uint32_t width, uint32_t height) {
    const GraphicsFormatInfo* info = FindGraphicsFormatInfo(format);
    // Zero sizes leave here, so that a pitch of 0 below can only mean a row too long for 32 bits.
    if (!info || info->mBlockBytes == 0 || width == 0 || height == 0)
        return 0;
    const uint32_t pitch = GetSurfacePitch(*info, width);
    return pitch == 0 ? UINT64_MAX : uint64_t(pitch) * GetSurfaceRowCount(*info, height);
}

uint64_t GetPrimitiveVertexCount(uint32_t primitiveType, uint32_t primitiveCount) {
    // Widened first: 1,431,655,766 triangles need 4,294,967,298 vertices, which 32 bits would turn
    // into 2.
    const uint64_t n = primitiveCount;
    switch (primitiveType) {
    case D3DPT_POINTLIST:
        return n;
    case D3DPT_LINELIST:
        return 2 * n;
    case D3DPT_LINESTRIP:
        // Each line after the first shares a vertex with the one before it, so 4 lines read 5
        // vertices; strips and fans of triangles share two, so 4 triangles read 6. A count of 0
        // still gives 1 or 2 here.
        return n + 1;
    case D3DPT_TRIANGLELIST:
        return 3 * n;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN:
        return n + 2;
    default:
        return 0;
    }
}

uint32_t GetDeclTypeBytes(uint32_t declType) {
    switch (declType) {
    case D3DDECLTYPE_FLOAT1:
    case D3DDECLTYPE_D3DCOLOR:
    case D3DDECLTYPE_UBYTE4:
    case D3DDECLTYPE_SHORT2:
    case D3DDECLTYPE_UBYTE4N:
    case D3DDECLTYPE_SHORT2N:
    case D3DDECLTYPE_USHORT2N:
    case D3DDECLTYPE_UDEC3:
    case D3DDECLTYPE_DEC3N:
    case D3DDECLTYPE_FLOAT16_2:
        return 4;
    case D3DDECLTYPE_FLOAT2:
    case D3DDECLTYPE_SHORT4:
    case D3DDECLTYPE_SHORT4N:
    case D3DDECLTYPE_USHORT4N:
    case D3DDECLTYPE_FLOAT16_4:
        return 8;
    case D3DDECLTYPE_FLOAT3:
        return 12;
    case D3DDECLTYPE_FLOAT4:
        return 16;
    default:
        return 0;
    }
}

// An unknown type also gets 0, so 0 alone does not prove a type valid; GetDeclTypeBytes tells the
// two apart.
uint32_t GetDeclTypeCapsBit(uint32_t declType) {
    switch (declType) {
    case D3DDECLTYPE_UBYTE4:
        return D3DDTCAPS_UBYTE4;
    case D3DDECLTYPE_UBYTE4N:
        return D3DDTCAPS_UBYTE4N;
    case D3DDECLTYPE_SHORT2N:
        return D3DDTCAPS_SHORT2N;
    case D3DDECLTYPE_SHORT4N:
        return D3DDTCAPS_SHORT4N;
    case D3DDECLTYPE_USHORT2N:
        return D3DDTCAPS_USHORT2N;
    case D3DDECLTYPE_USHORT4N:
        return D3DDTCAPS_USHORT4N;
    case D3DDECLTYPE_UDEC3:
        return D3DDTCAPS_UDEC3;
    case D3DDECLTYPE_DEC3N:
        return D3DDTCAPS_DEC3N;
    case D3DDECLTYPE_FLOAT16_2:
        return D3DDTCAPS_FLOAT16_2;
    case D3DDECLTYPE_FLOAT16_4:
        return D3DDTCAPS_FLOAT16_4;
    default:
        return 0;
    }
}

// Elements may come in any order, since the furthest end wins. A FLOAT3 at 0 and a D3DCOLOR at 12
// make 16 bytes for their stream. The end element must be left out, as its stream number would
// stretch the result to 256 entries.
std::vector<uint32_t> GetStreamVertexBytes(const std::vector<GraphicsVertexElement>& elements) {
    std::vector<uint32_t> bytes;
    for (const GraphicsVertexElement& e : elements) {
        const uint32_t end = uint32_t(e.Offset) + GetDeclTypeBytes(e.Type);
        // Streams skipped over get 0: elements in streams 0 and 2 give three entries, the middle
        // one 0.
        if (e.Stream >= bytes.size())
            bytes.resize(size_t(e.Stream) + 1, 0);
        bytes[e.Stream] = std::max(bytes[e.Stream], end);
    }
    return bytes;
}

bool StreamHoldsVertices(uint64_t length, uint32_t offset, uint32_t stride, uint32_t vertexBytes,
                         uint64_t first, uint64_t count) {
    // The last vertex needs only its own bytes, not a full stride: 4 vertices of 24 bytes at
    // stride 32 fit in 3 * 32 + 24 = 120 bytes. With first and count both 0 the subtraction would
    // wrap, hence the demand for a count above 0.
    return uint64_t(offset) + (first + count - 1) * stride + vertexBytes <= length;
}

bool IndicesInRange(const uint8_t* indices, uint64_t size, uint32_t indexBytes, uint32_t startIndex,
                    uint64_t count, uint32_t minIndex, uint32_t vertexCount) {
    // The range is checked before any byte is read: 3 two-byte indices from index 6 need (6 + 3) *
    // 2 = 18 bytes.
    if ((uint64_t(startIndex) + count) * indexBytes > size)
        return false;
    const uint8_t* data = indices + size_t(startIndex) * indexBytes;
    for (uint64_t i = 0; i < count; ++i, data += indexBytes) {
        const uint32_t index = ReadIndex(data, indexBytes);
        if (index < minIndex || uint64_t(index) >= uint64_t(minIndex) + vertexCount)
            return false;
    }
    return true;
}

bool IndexSpanCache::IndicesInRange(const uint8_t* indices, uint64_t size, uint32_t indexBytes,
                                    uint32_t startIndex, uint64_t count, uint32_t minIndex,
                                    uint32_t vertexCount) {
    if ((uint64_t(startIndex) + count) * indexBytes > size)
        return false;
    const Span* span = nullptr;
    for (int32_t i = 0; i < mUsed && !span; ++i) {
        const Span& s = mSpans[i];
        // The key leaves out minIndex and vertexCount, which are compared afresh below, so one
        // span answers draws with different vertex ranges. The address is not in it either: one
        // cache serves one buffer.
        if (s.mStart == startIndex && s.mCount == count && s.mIndexBytes == indexBytes && s.mSize == size)
            span = &s;
    }
    if (!span) {
        Span made;
        made.mSize = size;
        made.mCount = count;
        made.mStart = startIndex;
        made.mIndexBytes = indexBytes;
        // Starts at the top, and mHighest at 0, so that the first index read sets both.
        made.mLowest = UINT32_MAX;
        const uint8_t* data = indices + size_t(startIndex) * indexBytes;
        for (uint64_t i = 0; i < count; ++i, data += indexBytes) {
            const uint32_t index = ReadIndex(data, indexBytes);
            made.mLowest = index < made.mLowest ? index : made.mLowest;
            made.mHighest = index > made.mHighest ? index : made.mHighest;
        }
        // The first eight spans fill the places in order; after that mNext goes round them, from
        // place 7 back to 0, whether or not the replaced span was used lately.
        int32_t place = mNext;
        if (mUsed < kSpans)
            place = mUsed++;
        else
            mNext = (mNext + 1) % kSpans;
        mSpans[place] = made;
        span = &mSpans[place];
    }
    // No index at all: nothing to name a vertex outside the range.
    if (count == 0)
        return true;
    // The two ends speak for all indices between them. Indices 4, 7 and 5 with minIndex 4 pass for
    // a vertexCount of 4 (7 < 8) and fail for 3 (7 is not below 7).
    return span->mLowest >= minIndex && uint64_t(span->mHighest) < uint64_t(minIndex) + vertexCount;
}

uint32_t ReadIndex(const uint8_t* data, uint32_t bytes) {
    uint32_t value = 0;
    // Built byte by byte, so neither alignment nor the host's byte order matters: 0x34, 0x12 reads
    // as 0x1234. More than 4 bytes would shift past the width of the value.
    for (uint32_t i = 0; i < bytes; ++i)
        value |= uint32_t(data[i]) << (8 * i);
    return value;
}

} // namespace platform
