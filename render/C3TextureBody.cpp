// The ".d3dtx" resource body: the described members, then the stream header, the region headers, an
// optional auxiliary block and the mip data, read with every size checked before use and written row
// by row so that every level reads back exactly.
#include "foundation/Console.h"
#include "foundation/RowCopy.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "render/C3Texture.h"
#include "render/RenderChannel.h"
#include "render/RenderMetaTypes.h"
#include "render/SurfaceFormatInfo.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace {

// The largest side a texture file may describe.
constexpr int64_t kMaxTextureSide = 16384;
// Bytes of one stored header record.
constexpr uint64_t kRegionHeaderBytes = 12;
// Stored rows are padded to this many bytes.
constexpr uint32_t kRowAlignment = 4;
// Zeros for the padding of written rows.
constexpr uint8_t kPadding[kRowAlignment] = {};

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

// A level whose stored rows are padded (mPitch past its row bytes) comes in one of two forms, as the
// device of the writer held its rows: `pitch` bytes a row (this engine's writer, and any device whose rows
// lie further or closer apart), or one piece of exactly mDataSize bytes, the level as a device with rows
// exactly mPitch apart held it, cut off there (the end of its last rows is not in the file).
bool IsPadded(const C3Texture::RegionStreamHeader& region, const LevelLayout& layout) {
    return uint64_t(region.mPitch) != layout.mRowBytes;
}

// Stream bytes a region takes: contiguous rows when its pitch is the row size or the body is in one-piece
// form, else `pitch` per row.
uint64_t StoredBytes(const C3Texture::RegionStreamHeader& region, const LevelLayout& layout, bool onePiece) {
    return !IsPadded(region, layout) || onePiece ? uint64_t(region.mDataSize)
                                                 : uint64_t(layout.mRows) * uint64_t(region.mPitch);
}

// A level in one piece: each row from its place mPitch apart in the piece, zeros past the piece's end and
// past each row.
void CopyPieceRows(uint8_t* level, uint64_t levelPitch, const uint8_t* piece, uint64_t pieceBytes,
                   const C3Texture::RegionStreamHeader& region, const LevelLayout& layout) {
    for (uint32_t row = 0; row < layout.mRows; ++row) {
        uint8_t* const at = level + row * levelPitch;
        const uint64_t from = uint64_t(row) * uint64_t(region.mPitch);
        const uint64_t held = from < pieceBytes ? std::min<uint64_t>(layout.mRowBytes, pieceBytes - from) : 0;
        if (held != 0)
            CopyRowBytes(at, piece + from, held);
        std::memset(at + held, 0, levelPitch - held);
    }
}

// The header records through their descriptions, so that the stream's type table names them.
bool SerializeHeader(MetaStream& stream, C3Texture::StreamHeader& h) {
    return PerformMetaSerialize(stream, &h, GetMetaClassDescription<C3Texture::StreamHeader>());
}

bool SerializeRegion(MetaStream& stream, C3Texture::RegionStreamHeader& r) {
    return PerformMetaSerialize(stream, &r, GetMetaClassDescription<C3Texture::RegionStreamHeader>());
}

// Null when the described members make a texture this device could hold: a known format, a named
// usage, a size within bounds and no more mips than the full chain (0 asks for the full chain); else the
// fault.
const char* CheckMembers(const C3Texture& t) {
    if (t.mSurfaceFormat == eSurface_Unknown || GetSurfaceFormatInfo(t.mSurfaceFormat).mBitsPerBlock == 0)
        return "unknown surface format";
    if (t.mResourceUsage < eResourceUsage_Static || t.mResourceUsage > eResourceUsage_System)
        return "unknown resource usage";
    if (t.mWidth == 0 || t.mHeight == 0 || t.mWidth > kMaxTextureSide || t.mHeight > kMaxTextureSide)
        return "texture size out of bounds";
    if (t.mNumMipLevels > uint32_t(std::bit_width(std::max(t.mWidth, t.mHeight))))
        return "more mip levels than the size has";
    return nullptr;
}

} // namespace

bool C3Texture::Serialize(C3Texture& texture, MetaStream& stream) {
    if (stream.IsWrite()) {
        texture.EnsureMipsLoaded();
        texture.mVersion = kVersion;
        const int result =
            DefaultMetaOperation_Serialize(&texture, GetMetaClassDescription<C3Texture>(), nullptr, &stream);
        return result != eMetaOp_Fail && !stream.HasError() && texture.WriteBody(stream);
    }
    const uint64_t consoleMark = ConsoleBase::Get().GetTotalLines();
    texture.Unlock();
    texture.FreeDeviceObjects();
    // Reading appends to lists: a texture read again holds the file's regions alone.
    texture.mToonRegions.Clear();
    const int result =
        DefaultMetaOperation_Serialize(&texture, GetMetaClassDescription<C3Texture>(), nullptr, &stream);
    // Where the members broke off, the body cannot be found: stopping there is all a reader can do.
    const char* const why =
        result == eMetaOp_Fail || stream.HasError() ? "its members cannot be read" : texture.ReadBody(stream);
    if (!why)
        return true;
    // One report a failed read: a lower layer's, or this one.
    if (ConsoleBase::Get().CountErrorsSince(consoleMark) == 0)
        ConsoleLine(eConsoleError, kRenderChannel) << "texture \"" << texture.mName.c_str() << "\" in "
                                                   << stream.GetFileName() << " refused: " << why;
    // Nothing half-made, also when the members broke off: the texture stays empty and the stream
    // reports the failure.
    stream.SetError();
    texture.ForgetBody();
    return false;
}

void C3Texture::ForgetBody() {
    Unlock();
    mRegionHeaders.Clear();
    mToonRegions.Clear();
    FreeDeviceObjects();
    SetFilledFromStream(false);
    mSurfaceFormat = eSurface_Unknown;
    mWidth = mHeight = mNumMipLevels = 0;
    mNumMipLevelsAllocated = mNumMipLevelsRequested = mNumMipLevelsRequired = mNumMipLevelsLoaded = 0;
}

const char* C3Texture::ReadBody(MetaStream& stream) {
    StreamHeader header;
    if (!SerializeHeader(stream, header) || stream.HasError())
        return "stream header cut short";
    if (header.mRegionCount < 0 || header.mAuxDataCount < 0)
        return "negative region or auxiliary count";
    // No headers are made for records the stream does not hold.
    if (uint64_t(header.mRegionCount) * kRegionHeaderBytes > stream.GetRemaining())
        return "more region headers than the stream holds";
    mRegionHeaders.Clear();
    mRegionHeaders.Reserve(header.mRegionCount);
    for (int32_t i = 0; i < header.mRegionCount && !stream.HasError(); ++i)
        SerializeRegion(stream, mRegionHeaders.PushBackDefault());
    // The auxiliary data are one sized block, whatever their count says.
    if (header.mAuxDataCount > 0) {
        stream.BeginBlock();
        stream.SkipToBlockEnd();
        stream.EndBlock();
    }
    if (stream.HasError())
        return "region headers or auxiliary block damaged";
    if (header.mRegionCount == 0)
        return nullptr;

    if (const char* const why = CheckMembers(*this))
        return why;
    const uint32_t mipCount =
        mNumMipLevels != 0 ? mNumMipLevels : uint32_t(std::bit_width(std::max(mWidth, mHeight)));
    // Every region is checked against its level, and the data of all of them must be present, before
    // anything is made or written into a level.
    uint64_t total = 0;
    uint64_t onePieceTotal = 0;
    // The device makes every level of the chain at once: each must have its data in the stream, or a
    // few bytes of a small level would make a chain of any size (mipCount stays within 15 levels).
    uint32_t covered = 0;
    for (const RegionStreamHeader& region : mRegionHeaders) {
        if (region.mMipIndex < 0 || uint32_t(region.mMipIndex) >= mipCount)
            return "region of a mip level the texture does not have";
        covered |= 1u << region.mMipIndex;
        const LevelLayout layout = LayoutOf(*this, uint32_t(region.mMipIndex));
        if (region.mPitch < 0 || uint32_t(region.mPitch) < layout.mRowBytes)
            return "region pitch shorter than its rows";
        if (region.mDataSize < 0 || uint64_t(region.mDataSize) != uint64_t(layout.mRows) * layout.mRowBytes)
            return "region data size does not match its level";
        total += StoredBytes(region, layout, false);
        onePieceTotal += StoredBytes(region, layout, true);
    }
    if (covered != (1u << mipCount) - 1)
        return "its regions do not hold every mip level it declares";
    // The padded form is this engine's own; the one-piece form is taken when the stream ends exactly after
    // it, too soon for the padded one.
    const uint64_t remaining = stream.GetRemaining();
    const bool onePiece = total > remaining && onePieceTotal == remaining;
    if (onePiece)
        total = onePieceTotal;
    if (total > remaining)
        return "region data cut short";

    SetFilledFromStream(true);
    if (!CreateTexture(GetCreateParams())) {
        stream.SkipBytes(total);
        return "the device cannot make the texture";
    }

    for (const RegionStreamHeader& region : mRegionHeaders) {
        const LevelLayout layout = LayoutOf(*this, uint32_t(region.mMipIndex));
        const uint64_t stored = StoredBytes(region, layout, onePiece);
        // The level is written whole below (rows from the stream, zeros elsewhere; a short read also
        // leaves zeros), so the device need not clear it first.
        const TextureLockParams lock{eSurface_Unknown, region.mMipIndex, false, true, true};
        uint8_t* const data = static_cast<uint8_t*>(Lock(lock));
        const TextureLockContext& c = mLockContext;
        const uint64_t lockPitch = c.mPitch > 0 ? uint64_t(c.mPitch) : 0;
        const bool fits = data && c.mHeightInBlocks >= layout.mRows && lockPitch >= layout.mRowBytes;
        if (!fits) {
            // The level cannot take the data: they are passed over so that later regions still read.
            if (data)
                std::memset(data, 0, lockPitch * c.mHeightInBlocks);
            Unlock();
            ConsoleLine(eConsoleNotice, kRenderChannel)
                << "texture level " << region.mMipIndex << " of " << mName.c_str() << " could not be locked";
            stream.SkipBytes(stored);
            continue;
        }
        if (!IsPadded(region, layout) && lockPitch == layout.mRowBytes) {
            stream.ReadData(data, stored);
        } else if (onePiece && IsPadded(region, layout)) {
            std::vector<uint8_t> copy;
            const uint8_t* piece = stream.TakeBytes(stored);
            if (!piece) {
                copy.resize(size_t(stored));
                stream.ReadData(copy.data(), stored);
                piece = copy.data();
            }
            CopyPieceRows(data, lockPitch, piece, stored, region, layout);
        } else if (const uint8_t* const rows = stream.TakeBytes(stored)) {
            // The stream's bytes are in memory: the rows are copied straight from them, past the padding
            // of each stored row.
            const uint64_t storedPitch = uint64_t(region.mPitch);
            for (uint32_t row = 0; row < layout.mRows; ++row) {
                uint8_t* const at = data + row * lockPitch;
                CopyRowBytes(at, rows + row * storedPitch, layout.mRowBytes);
                std::memset(at + layout.mRowBytes, 0, lockPitch - layout.mRowBytes);
            }
        } else {
            const uint64_t padding = uint64_t(region.mPitch) - layout.mRowBytes;
            for (uint32_t row = 0; row < layout.mRows; ++row) {
                uint8_t* const at = data + row * lockPitch;
                stream.ReadData(at, layout.mRowBytes);
                std::memset(at + layout.mRowBytes, 0, lockPitch - layout.mRowBytes);
                if (padding != 0)
                    stream.SkipBytes(padding);
            }
        }
        // Rows of the lock past the level's data.
        std::memset(data + layout.mRows * lockPitch, 0, (c.mHeightInBlocks - layout.mRows) * lockPitch);
        Unlock();
        if (stream.HasError())
            return "region data cut short";
    }
    return nullptr;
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
            // An empty region would promise rows no reader finds: the file is refused instead.
            stream.SetError();
            ConsoleLine(eConsoleError, kRenderChannel)
                << "texture \"" << mName.c_str() << "\" not written: level " << mip << " cannot be read";
            return false;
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
