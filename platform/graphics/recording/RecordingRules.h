// The graphics backends' checks and sizes that more than one file needs: presentation parameters against a
// profile, vertices per primitive count, bytes per declaration type, and the ranges a draw reads.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/graphics/GraphicsCodes.h"

namespace platform {

struct CapsProfile;
struct GraphicsPresentParameters;
struct GraphicsVertexElement;

// Checks a device's presentation parameters and fills what may be left 0 (a windowed back buffer of
// size 0 takes the desktop's size, format UNKNOWN the desktop's format; a back-buffer count of 0 is 1).
// Multisampling is not emulated: asking for it answers D3DERR_NOTAVAILABLE.
GraphicsResult CheckPresentParameters(const CapsProfile& profile, GraphicsPresentParameters& parameters);

// Every resource lives in process memory, and its size may come from a damaged file: one larger than the
// adapter's memory (the profile's VideoMemoryBytes) is refused as hardware refuses it, in the default
// pool with D3DERR_OUTOFVIDEOMEMORY, elsewhere with E_OUTOFMEMORY; D3D_OK when it fits.
GraphicsResult CheckResourceBytes(const CapsProfile& profile, uint64_t bytes, uint32_t pool);
// The storage of a width x height surface of a format; UINT64_MAX when a row does not fit 32 bits, 0 for
// a format without storage or an unknown one.
uint64_t GetSurfaceStorageBytes(uint32_t format, uint32_t width, uint32_t height);

// Vertices (or indices) a draw of primitiveCount primitives reads; 0 for an unknown type.
uint64_t GetPrimitiveVertexCount(uint32_t primitiveType, uint32_t primitiveCount);

// Bytes of one vertex element of a declaration type; 0 for a type that is not one.
uint32_t GetDeclTypeBytes(uint32_t declType);
// A little-endian word of 1 to 4 bytes (an index, a shader token).
uint32_t ReadIndex(const uint8_t* data, uint32_t bytes);
// The bytes one vertex reads from each stream, index by stream: the end of the declaration's furthest
// element in it; 0 for a stream it does not read. A declaration keeps its own, made once.
std::vector<uint32_t> GetStreamVertexBytes(const std::vector<GraphicsVertexElement>& elements);
// Whether a buffer of `length` bytes, bound at `offset` with `stride`, holds vertices first to
// first + count - 1 whole, each reading `vertexBytes` from its start. count > 0.
bool StreamHoldsVertices(uint64_t length, uint32_t offset, uint32_t stride, uint32_t vertexBytes,
                         uint64_t first, uint64_t count);
// A draw's vertices first to first + count - 1 against a device's streams (mpBuffer, mOffset, mStride):
// every stream the declaration reads (vertexBytes from GetStreamVertexBytes) has a buffer holding them
// whole; lengthOf answers a buffer's bytes. Streams past the device's own are never read.
template <class Stream, class LengthOf>
bool StreamsHoldVertices(const std::vector<uint32_t>& vertexBytes, const std::vector<Stream>& streams,
                         uint64_t first, uint64_t count, LengthOf lengthOf) {
    for (std::size_t i = 0; i < vertexBytes.size() && i < streams.size(); ++i) {
        const Stream& s = streams[i];
        if (vertexBytes[i] != 0 &&
            !(s.mpBuffer &&
              StreamHoldsVertices(lengthOf(*s.mpBuffer), s.mOffset, s.mStride, vertexBytes[i], first, count)))
            return false;
    }
    return true;
}
// Whether `count` indices of indexBytes each, from startIndex, lie inside the `size` bytes at `indices`
// and each names a vertex of minIndex to minIndex + vertexCount - 1.
bool IndicesInRange(const uint8_t* indices, uint64_t size, uint32_t indexBytes, uint32_t startIndex,
                    uint64_t count, uint32_t minIndex, uint32_t vertexCount);
// The lowest and highest of `count` indices from startIndex (IndicesInRange's reading), remembered for
// the few ranges asked most recently, so that a buffer drawn many times over is read once per change.
// Its owner calls Forget whenever the bytes may have changed.
class IndexSpanCache {
public:
    bool IndicesInRange(const uint8_t* indices, uint64_t size, uint32_t indexBytes, uint32_t startIndex,
                        uint64_t count, uint32_t minIndex, uint32_t vertexCount);
    void Forget() { mUsed = 0; }

private:
    struct Span {
        uint64_t mSize = 0;
        uint64_t mCount = 0;
        uint32_t mStart = 0;
        uint32_t mIndexBytes = 0;
        uint32_t mLowest = 0;
        uint32_t mHighest = 0;
    };
    static constexpr int32_t kSpans = 8;
    Span mSpans[kSpans];
    int32_t mUsed = 0;
    int32_t mNext = 0; // the place the next new span takes once all are used
};
// The caps bit a declaration type needs (D3DDTCAPS_*), 0 for the types every device takes.
uint32_t GetDeclTypeCapsBit(uint32_t declType);

} // namespace platform
