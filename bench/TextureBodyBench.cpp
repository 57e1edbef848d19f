// Reading the ".d3dtx" body of a 2048 x 2048 DXT5 texture with its whole mip chain into a texture of the
// recording graphics device: through the fast path (rows stored at the lock's pitch, one read per level)
// and through the row path (rows stored with padding, one read and one skip per row), each beside a raw
// read of the same number of bytes from the same kind of stream. The counter x_raw is the body read's
// speed relative to the raw read (1 would mean that making, locking and filling the texture cost nothing).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/ByteOrder.h"
#include "object/MetaClassDescription.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"
#include "render/C3RenderResource.h"
#include "render/C3Texture.h"
#include "render/RenderDevice.h"
#include "render/RenderMetaTypes.h"
#include "tools/ToolRenderDevice.h"

namespace {

constexpr int32_t kSide = 2048;
// Bytes of one stored header record (the stream header and each region header).
constexpr size_t kHeaderBytes = 12;
// What the row path's body adds to every stored row.
constexpr uint32_t kRowPadding = 4;

struct Body {
    std::vector<uint8_t> mFile; // the whole plain stream: members, then the body
    uint64_t mBodyBytes = 0;    // headers and data of the body, the file's last bytes
    uint64_t mDataBytes = 0;    // the levels' data alone
};

// The fast path's file, as the texture writer makes it: a patterned DXT5 texture with its full chain.
bool WriteFastBody(Body& out) {
    C3Texture texture;
    TextureCreateParams params;
    params.mFormat = eSurface_DXT5;
    params.mWidth = kSide;
    params.mHeight = kSide;
    if (!texture.CreateTexture(params))
        return false;
    out.mDataBytes = 0;
    for (uint32_t mip = 0; mip < texture.mNumMipLevels; ++mip) {
        uint8_t* const data =
            static_cast<uint8_t*>(texture.Lock({eSurface_Unknown, int32_t(mip), false, true}));
        if (!data)
            return false;
        const TextureLockContext& c = texture.GetLockContext();
        const uint64_t bytes = uint64_t(c.mPitch) * c.mHeightInBlocks;
        for (uint64_t i = 0; i < bytes; ++i)
            data[i] = uint8_t(i * 131 + mip);
        out.mDataBytes += uint64_t(c.mWidthInBlocks) * c.mBitsPerBlock / 8 * c.mHeightInBlocks;
        texture.Unlock();
    }
    MetaStream stream;
    out.mFile.clear();
    if (!stream.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("bench.d3dtx", &out.mFile),
                              MetaStream::eMetaStream_Write))
        return false;
    stream.SetWriteEnciphered(false);
    const bool written = PerformMetaSerialize(stream, &texture, GetMetaClassDescription<C3Texture>());
    out.mBodyBytes = kHeaderBytes * (1 + texture.mNumMipLevels) + out.mDataBytes;
    return stream.Close() && written && out.mFile.size() >= out.mBodyBytes;
}

// The same texture with every stored row padded: each region's pitch no longer matches its rows.
bool MakeRowBody(const Body& fast, Body& out) {
    const size_t bodyStart = fast.mFile.size() - size_t(fast.mBodyBytes);
    const uint8_t* const header = fast.mFile.data() + bodyStart;
    const int32_t regionCount = int32_t(LoadLE32(header));
    out.mFile.assign(fast.mFile.begin(), fast.mFile.begin() + std::ptrdiff_t(bodyStart));
    out.mFile.insert(out.mFile.end(), header, header + kHeaderBytes * (1 + size_t(regionCount)));
    const uint8_t* data = header + kHeaderBytes * (1 + size_t(regionCount));
    for (int32_t r = 0; r < regionCount; ++r) {
        uint8_t* const region = out.mFile.data() + bodyStart + kHeaderBytes * (1 + size_t(r));
        const uint32_t size = LoadLE32(region + 4);
        const uint32_t pitch = LoadLE32(region + 8);
        if (pitch == 0 || size % pitch != 0)
            return false;
        StoreLE32(region + 8, pitch + kRowPadding);
        for (uint32_t row = 0; row < size / pitch; ++row, data += pitch) {
            out.mFile.insert(out.mFile.end(), data, data + pitch);
            out.mFile.insert(out.mFile.end(), kRowPadding, uint8_t(0));
        }
    }
    out.mDataBytes = fast.mDataBytes;
    out.mBodyBytes = out.mFile.size() - bodyStart;
    return true;
}

bool ReadBody(std::vector<uint8_t>& file, C3Texture& texture) {
    MetaStream stream;
    return stream.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("bench.d3dtx", &file),
                                MetaStream::eMetaStream_Read) &&
           PerformMetaSerialize(stream, &texture, GetMetaClassDescription<C3Texture>());
}

// Whether every level read back holds the pattern the fast body was written from.
bool HoldsPattern(C3Texture& texture) {
    bool same = texture.mNumMipLevels > 0;
    for (uint32_t mip = 0; same && mip < texture.mNumMipLevels; ++mip) {
        const uint8_t* const data =
            static_cast<const uint8_t*>(texture.Lock({eSurface_Unknown, int32_t(mip), true, false}));
        if (!data)
            return false;
        const TextureLockContext& c = texture.GetLockContext();
        const uint32_t rowBytes = c.mWidthInBlocks * c.mBitsPerBlock / 8;
        for (uint32_t row = 0; same && row < c.mHeightInBlocks; ++row)
            for (uint32_t i = 0; same && i < rowBytes; ++i) {
                const uint64_t at = uint64_t(row) * uint32_t(c.mPitch) + i;
                same = data[at] == uint8_t(at * 131 + mip);
            }
        texture.Unlock();
    }
    return same;
}

bool ReadRaw(std::vector<uint8_t>& file, std::vector<uint8_t>& into) {
    MetaStream stream;
    return stream.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("bench.d3dtx", &file),
                                MetaStream::eMetaStream_Read) &&
           stream.ReadData(into.data(), into.size()) == into.size();
}

// Range 0: the fast path; 1: the row path. Body read and raw read take turns within one run.
void BM_TextureBodyReadDXT5(benchmark::State& state) {
    const bool rows = state.range(0) != 0;
    // A headless engine with the renderer over a recording device that keeps no call log.
    const ToolRenderDevice renderer;
    Body fast;
    Body padded;
    if (!renderer.IsReady() || !WriteFastBody(fast) || (rows && !MakeRowBody(fast, padded))) {
        state.SkipWithError("no body to read");
        return;
    }
    Body& body = rows ? padded : fast;
    std::vector<uint8_t> raw(body.mBodyBytes);
    C3Texture texture;
    if (!ReadBody(body.mFile, texture) || !HoldsPattern(texture)) {
        state.SkipWithError("the body does not read back");
        return;
    }
    double read = 0;
    double rawRead = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (!ReadBody(body.mFile, texture))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(texture.GetD3DTexture());
        read += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        start = std::chrono::steady_clock::now();
        if (!ReadRaw(body.mFile, raw))
            state.SkipWithError("raw read failed");
        benchmark::DoNotOptimize(raw.data());
        rawRead += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double megabytes = double(state.iterations()) * double(body.mBodyBytes) / 1e6;
    state.counters["MBps"] = megabytes / read;
    state.counters["raw_MBps"] = megabytes / rawRead;
    state.counters["x_raw"] = rawRead / read;
    state.SetLabel(rows ? "row path (rows padded by 4 bytes)" : "fast path (one read per level)");
}

} // namespace

BENCHMARK(BM_TextureBodyReadDXT5)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
