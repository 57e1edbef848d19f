// The table of surface formats the graphics layer knows.
#include "platform/graphics/GraphicsFormatInfo.h"

#include "platform/graphics/GraphicsCodes.h"

#include <cstdio>

namespace platform {
namespace {

// Rows of storage start on this boundary, as drivers lay out their surfaces.
constexpr uint32_t kRowAlignment = 4;

// Columns follow GraphicsFormatInfo: code, name, block width, block height, block bytes, depth,
// stencil. Uncompressed formats count as 1x1 blocks, so their block bytes are bytes per pixel and
// the size functions below need no separate path for the 4x4 DXT blocks.
const GraphicsFormatInfo kFormats[] = {
    {D3DFMT_R8G8B8, "R8G8B8", 1, 1, 3, false, false},
    {D3DFMT_A8R8G8B8, "A8R8G8B8", 1, 1, 4, false, false},
    {D3DFMT_X8R8G8B8, "X8R8G8B8", 1, 1, 4, false, false},
    {D3DFMT_R5G6B5, "R5G6B5", 1, 1, 2, false, false},
    {D3DFMT_X1R5G5B5, "X1R5G5B5", 1, 1, 2, false, false},
    {D3DFMT_A1R5G5B5, "A1R5G5B5", 1, 1, 2, false, false},
    {D3DFMT_A4R4G4B4, "A4R4G4B4", 1, 1, 2, false, false},
    {D3DFMT_R3G3B2, "R3G3B2", 1, 1, 1, false, false},
    {D3DFMT_A8, "A8", 1, 1, 1, false, false},
    {D3DFMT_A8R3G3B2, "A8R3G3B2", 1, 1, 2, false, false},
    {D3DFMT_X4R4G4B4, "X4R4G4B4", 1, 1, 2, false, false},
    {D3DFMT_A2B10G10R10, "A2B10G10R10", 1, 1, 4, false, false},
    {D3DFMT_A8B8G8R8, "A8B8G8R8", 1, 1, 4, false, false},
    {D3DFMT_X8B8G8R8, "X8B8G8R8", 1, 1, 4, false, false},
    {D3DFMT_G16R16, "G16R16", 1, 1, 4, false, false},
    {D3DFMT_A2R10G10B10, "A2R10G10B10", 1, 1, 4, false, false},
    {D3DFMT_A16B16G16R16, "A16B16G16R16", 1, 1, 8, false, false},
    {D3DFMT_L8, "L8", 1, 1, 1, false, false},
    {D3DFMT_A8L8, "A8L8", 1, 1, 2, false, false},
    {D3DFMT_A4L4, "A4L4", 1, 1, 1, false, false},
    {D3DFMT_D16_LOCKABLE, "D16_LOCKABLE", 1, 1, 2, true, false},
    {D3DFMT_D32, "D32", 1, 1, 4, true, false},
    {D3DFMT_D15S1, "D15S1", 1, 1, 2, true, true},
    {D3DFMT_D24S8, "D24S8", 1, 1, 4, true, true},
    {D3DFMT_D24X8, "D24X8", 1, 1, 4, true, false},
    {D3DFMT_D24X4S4, "D24X4S4", 1, 1, 4, true, true},
    {D3DFMT_D16, "D16", 1, 1, 2, true, false},
    {D3DFMT_L16, "L16", 1, 1, 2, false, false},
    {D3DFMT_D24FS8, "D24FS8", 1, 1, 4, true, true},
    {D3DFMT_INDEX16, "INDEX16", 1, 1, 2, false, false},
    {D3DFMT_INDEX32, "INDEX32", 1, 1, 4, false, false},
    {D3DFMT_R16F, "R16F", 1, 1, 2, false, false},
    {D3DFMT_G16R16F, "G16R16F", 1, 1, 4, false, false},
    {D3DFMT_A16B16G16R16F, "A16B16G16R16F", 1, 1, 8, false, false},
    {D3DFMT_R32F, "R32F", 1, 1, 4, false, false},
    {D3DFMT_G32R32F, "G32R32F", 1, 1, 8, false, false},
    {D3DFMT_A32B32G32R32F, "A32B32G32R32F", 1, 1, 16, false, false},
    {D3DFMT_DXT1, "DXT1", 4, 4, 8, false, false},
    {D3DFMT_DXT2, "DXT2", 4, 4, 16, false, false},
    {D3DFMT_DXT3, "DXT3", 4, 4, 16, false, false},
    {D3DFMT_DXT4, "DXT4", 4, 4, 16, false, false},
    {D3DFMT_DXT5, "DXT5", 4, 4, 16, false, false},
    {D3DFMT_INTZ, "INTZ", 1, 1, 4, true, true},
    {D3DFMT_DF16, "DF16", 1, 1, 2, true, false},
    {D3DFMT_DF24, "DF24", 1, 1, 4, true, false},
    {D3DFMT_NULL, "NULL", 1, 1, 0, false, false},
    {D3DFMT_NVDB, "NVDB", 1, 1, 0, false, false},
};

} // namespace

// Scans the table from the start; each code appears once, so the first match is the only one. The
// pointer refers to the static table: it stays valid and is not the caller's to free.
const GraphicsFormatInfo* FindGraphicsFormatInfo(uint32_t format) {
    for (const GraphicsFormatInfo& info : kFormats)
        if (info.mFormat == format)
            return &info;
    return nullptr;
}

// The buffer is written only for an unknown format, and then the result points into it, so it must
// live as long as the name is used. Sixteen characters are enough for the ten digits of the
// largest code and the terminator.
const char* GetGraphicsFormatName(uint32_t format, char (&buffer)[16]) {
    if (const GraphicsFormatInfo* info = FindGraphicsFormatInfo(format))
        return info->mpName;
    std::snprintf(buffer, sizeof buffer, "%u", format);
    return buffer;
}

// A partly covered block still takes a whole row: DXT1 at height 5 gives (5 + 3) / 4 = 2 rows. The
// sum is made in 64 bits so that a height near the 32-bit limit doesn't wrap.
uint32_t GetSurfaceRowCount(const GraphicsFormatInfo& info, uint32_t height) {
    if (info.mBlockBytes == 0)
        return 0;
    return uint32_t((uint64_t(height) + info.mBlockHeight - 1) / info.mBlockHeight);
}

// Rounds twice, first up to whole blocks, then up to the row boundary. R8G8B8 at width 5 takes 15
// bytes and gets a pitch of 16; DXT1 at width 5 takes 2 blocks, 16 bytes already.
uint32_t GetSurfacePitch(const GraphicsFormatInfo& info, uint32_t width) {
    const uint64_t blocks = (uint64_t(width) + info.mBlockWidth - 1) / info.mBlockWidth;
    const uint64_t bytes = blocks * info.mBlockBytes;
    const uint64_t pitch = (bytes + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
    // A pitch that doesn't fit 32 bits answers 0 instead of a truncated value: A32B32G32R32F at
    // width 2^28 would need 2^32 bytes. GetSurfaceBytes then answers 0 as well.
    return pitch > UINT32_MAX ? 0 : uint32_t(pitch);
}

size_t GetSurfaceBytes(const GraphicsFormatInfo& info, uint32_t width, uint32_t height) {
    return size_t(GetSurfacePitch(info, width)) * GetSurfaceRowCount(info, height);
}

} // namespace platform
