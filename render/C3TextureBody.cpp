// The ".d3dtx" resource body: the described members, then the stream header, the region headers, an
// optional auxiliary block and the mip data, read with every size checked before use and written row
// by row so that every level reads back exactly.
#include "foundation/Console.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "render/C3Texture.h"
#include "render/RenderMetaTypes.h"
#include "render/SurfaceFormatInfo.h"

#include <algorithm>
#include <bit>
#include <vector>

namespace {

constexpr const char* kChannel = "Render";
// The largest side a texture file may describe.
constexpr int64_t kMaxTextureSide = 16384;
// Bytes of one stored header record.
constexpr uint64_t kRegionHeaderBytes = 12;
// Stored rows are padded to this many bytes.
constexpr uint32_t kRowAlignment = 4;
// Zeros for the padding of written rows.
constexpr uint8_t kPadding[kRowAlignment] = {};

uint32_t RoundUp(uint32_t value, uint32_t multiple) {
    return multiple > 1 ? (value + multiple - 1) / multiple * multiple : value;
}

// The layout of one mip level as the device holds it: the mip-0 size rounded to whole blocks, halved
// per level (at least 1), in blocks.
struct LevelLayout {
    uint32_t mRows = 0;
    uint32_t mRowBytes = 0;
};

LevelLayout LayoutOf(const C3TextureBase& texture, uint32_t mip) {
    const SurfaceFormatInfo& info = GetSurfaceFormatInfo(texture.mSurfaceFormat);
    const uint32_t width = std::max(RoundUp(texture.mWidth, info.mBlockWidth) >> mip, 1u);
    const uint32_t height = std::max(RoundUp(texture.mHeight, info.mBlockHeight) >> mip, 1u);
    const uint32_t blocksWide = (width + info.mBlockWidth - 1) / info.mBlockWidth;
    LevelLayout layout;
    layout.mRows = (height + info.mBlockHeight - 1) / info.mBlockHeight;
    layout.mRowBytes = uint32_t((uint64_t(blocksWide) * info.mBitsPerBlock + 7) / 8);
    return layout;
}

// Stream bytes a region takes: contiguous rows when its pitch is the row size, else `pitch` per row.
uint64_t StoredBytes(const C3Texture::RegionStreamHeader& region, const LevelLayout& layout) {
    return uint64_t(region.mPitch) == layout.mRowBytes ? uint64_t(region.mDataSize)
                                                       : uint64_t(layout.mRows) * uint64_t(region.mPitch);
}

bool Fail(const char* why) {
    ConsoleLine(eConsoleError, kChannel) << "texture body refused: " << why;
    return false;
}

void SerializeHeader(MetaStream& stream, C3Texture::StreamHeader& h) {
    stream.Serialize(h.mRegionCount);
    stream.Serialize(h.mAuxDataCount);
    stream.Serialize(h.mTotalDataSize);
}

void SerializeRegion(MetaStream& stream, C3Texture::RegionStreamHeader& r) {
    stream.Serialize(r.mMipIndex);
    stream.Serialize(r.mDataSize);
    stream.Serialize(r.mPitch);
}

// Whether the described members make a texture this device could hold: a known format, a named usage,
// a size within bounds and no more mips than the full chain. The mip count 0 asks for the full chain.
bool AreMembersValid(const C3Texture& t) {
    if (t.mSurfaceFormat == eSurface_Unknown || GetSurfaceFormatInfo(t.mSurfaceFormat).mBitsPerBlock == 0)
        return Fail("unknown surface format");
    if (t.mResourceUsage < eResourceUsage_Static || t.mResourceUsage > eResourceUsage_System)
        return Fail("unknown resource usage");
    if (t.mWidth == 0 || t.mHeight == 0 || t.mWidth > kMaxTextureSide || t.mHeight > kMaxTextureSide)
        return Fail("texture size out of bounds");
    if (t.mNumMipLevels > uint32_t(std::bit_width(std::max(t.mWidth, t.mHeight))))
        return Fail("more mip levels than the size has");
    return true;
}

} // namespace

bool C3Texture::Serialize(C3Texture& texture, MetaStream& stream) {
    if (stream.IsWrite()) {
        texture.EnsureMipsLoaded();
        texture.mVersion = kVersion;
    } else {
        texture.Unlock();
        texture.FreeDeviceObjects();
    }
    const int result =
        DefaultMetaOperation_Serialize(&texture, GetMetaClassDescription<C3Texture>(), nullptr, &stream);
    const bool membersRead = result != eMetaOp_Fail && !stream.HasError();
    if (stream.IsWrite())
        return membersRead && texture.WriteBody(stream);
    if (membersRead && texture.ReadBody(stream))
        return true;
    // Nothing half-made, also when the members broke off: the texture stays empty and the stream
    // reports the failure.
    stream.SetError();
    texture.mRegionHeaders.Clear();
    texture.FreeDeviceObjects();
    texture.mSurfaceFormat = eSurface_Unknown;
    texture.mWidth = texture.mHeight = texture.mNumMipLevels = 0;
    return false;
}

bool C3Texture::ReadBody(MetaStream& stream) {
    StreamHeader header;
    SerializeHeader(stream, header);
    if (stream.HasError())
        return Fail("stream header cut short");
    if (header.mRegionCount < 0 || header.mAuxDataCount < 0)
        return Fail("negative region or auxiliary count");
    // No headers are made for records the stream does not hold.
    if (uint64_t(header.mRegionCount) * kRegionHeaderBytes > stream.GetRemaining())
        return Fail("more region headers than the stream holds");
    mRegionHeaders.Clear();
    mRegionHeaders.Reserve(header.mRegionCount);
    for (int32_t i = 0; i < header.mRegionCount; ++i)
        SerializeRegion(stream, mRegionHeaders.PushBackDefault());
    // The auxiliary data are one sized block, whatever their count says.
    if (header.mAuxDataCount > 0) {
        stream.BeginBlock();
        stream.SkipToBlockEnd();
        stream.EndBlock();
    }
    if (stream.HasError())
        return Fail("region headers or auxiliary block damaged");
    if (header.mRegionCount == 0)
        return true;

    if (!AreMembersValid(*this))
        return false;
    const uint32_t mipCount =
        mNumMipLevels != 0 ? mNumMipLevels : uint32_t(std::bit_width(std::max(mWidth, mHeight)));
    // Every region is checked, and the data of all of them must be present, before anything is made.
    uint64_t total = 0;
    for (const RegionStreamHeader& region : mRegionHeaders) {
        if (region.mMipIndex < 0 || uint32_t(region.mMipIndex) >= mipCount)
            return Fail("region of a mip level the texture does not have");
        const LevelLayout layout = LayoutOf(*this, uint32_t(region.mMipIndex));
        if (region.mPitch < 0 || uint32_t(region.mPitch) < layout.mRowBytes)
            return Fail("region pitch shorter than its rows");
        if (region.mDataSize < 0 || uint64_t(region.mDataSize) != uint64_t(layout.mRows) * layout.mRowBytes)
            return Fail("region data size does not match its level");
        total += StoredBytes(region, layout);
    }
    if (total > stream.GetRemaining())
        return Fail("region data cut short");

    if (!CreateTexture(GetCreateParams())) {
        stream.SkipBytes(total);
        return Fail("the device cannot make the texture");
    }

    for (const RegionStreamHeader& region : mRegionHeaders) {
        const LevelLayout layout = LayoutOf(*this, uint32_t(region.mMipIndex));
        const uint64_t stored = StoredBytes(region, layout);
        const TextureLockParams lock{eSurface_Unknown, region.mMipIndex, false, true};
        uint8_t* const data = static_cast<uint8_t*>(Lock(lock));
        const TextureLockContext& c = mLockContext;
        const bool fits = data && c.mHeightInBlocks >= layout.mRows && c.mPitch >= 0 &&
                          uint32_t(c.mPitch) >= layout.mRowBytes;
        if (!fits) {
            // The level cannot take the data: they are passed over so that later regions still read.
            Unlock();
            ConsoleLine(eConsoleNotice, kChannel)
                << "texture level " << region.mMipIndex << " of " << mName.c_str() << " could not be locked";
            stream.SkipBytes(stored);
            continue;
        }
        if (uint32_t(region.mPitch) == layout.mRowBytes && uint32_t(c.mPitch) == layout.mRowBytes) {
            stream.ReadData(data, stored);
        } else {
            const uint64_t padding = uint64_t(region.mPitch) - layout.mRowBytes;
            for (uint32_t row = 0; row < layout.mRows; ++row) {
                stream.ReadData(data + uint64_t(row) * uint32_t(c.mPitch), layout.mRowBytes);
                if (uint32_t(region.mPitch) != layout.mRowBytes)
                    stream.SkipBytes(padding);
            }
        }
        Unlock();
        if (stream.HasError())
            return Fail("region data cut short");
    }
    return true;
}

bool C3Texture::WriteBody(MetaStream& stream) {
    StreamHeader header;
    // A texture without device objects has no data to write: a body of no regions.
    const uint32_t mipCount = GetD3DTexture() || GetD3DSurface() ? mNumMipLevels : 0;
    std::vector<RegionStreamHeader> regions(mipCount);
    const uint64_t start = stream.GetPosition();
    SerializeHeader(stream, header);
    for (RegionStreamHeader& region : regions)
        SerializeRegion(stream, region);

    for (uint32_t n = 0; n < mipCount; ++n) {
        const uint32_t mip = mipCount - 1 - n;
        const TextureLockParams lock{eSurface_Unknown, int32_t(mip), true, false};
        const uint8_t* const data = static_cast<const uint8_t*>(Lock(lock));
        if (!data) {
            stream.SetError();
            return Fail("a texture level cannot be read for writing");
        }
        const TextureLockContext& c = mLockContext;
        const uint32_t rowBytes = uint32_t((uint64_t(c.mWidthInBlocks) * c.mBitsPerBlock + 7) / 8);
        RegionStreamHeader& region = regions[n];
        region.mMipIndex = int32_t(mip);
        region.mDataSize = int32_t(uint64_t(c.mHeightInBlocks) * rowBytes);
        region.mPitch = int32_t(RoundUp(rowBytes, kRowAlignment));
        ++header.mRegionCount;
        header.mTotalDataSize += region.mDataSize;
        // Row by row: a contiguous copy of rows x row bytes would drop the end of the last row whenever
        // the lock's rows are padded.
        if (uint32_t(region.mPitch) == rowBytes && uint32_t(c.mPitch) == rowBytes) {
            stream.WriteData(data, uint64_t(region.mDataSize));
        } else {
            for (uint32_t row = 0; row < c.mHeightInBlocks; ++row) {
                stream.WriteData(data + uint64_t(row) * uint32_t(c.mPitch), rowBytes);
                stream.WriteData(kPadding, uint32_t(region.mPitch) - rowBytes);
            }
        }
        Unlock();
    }

    const uint64_t end = stream.GetPosition();
    stream.Seek(start);
    SerializeHeader(stream, header);
    for (RegionStreamHeader& region : regions)
        SerializeRegion(stream, region);
    stream.Seek(end);
    return !stream.HasError();
}
