// What the graphics layer knows of each surface format: its name, its block size in pixels and bytes,
// whether it holds colour, depth or stencil; and the storage a surface of a format takes.
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {

struct GraphicsFormatInfo {
    uint32_t mFormat;
    const char* mpName; // "A8R8G8B8", "DXT1", "INTZ"
    uint32_t mBlockWidth;
    uint32_t mBlockHeight;
    uint32_t mBlockBytes; // 0: the format has no storage ("NULL")
    bool mbDepth;
    bool mbStencil;
};

// The format's record, or null for a format the layer does not know.
const GraphicsFormatInfo* FindGraphicsFormatInfo(uint32_t format);
// The name for logs: the record's name, or the number in decimal.
const char* GetGraphicsFormatName(uint32_t format, char (&buffer)[16]);

// Storage of a width x height surface: block rows, and bytes from one row to the next (rows start on
// 4-byte boundaries). Zero for formats without storage or unknown ones.
uint32_t GetSurfaceRowCount(const GraphicsFormatInfo& info, uint32_t height);
uint32_t GetSurfacePitch(const GraphicsFormatInfo& info, uint32_t width);
size_t GetSurfaceBytes(const GraphicsFormatInfo& info, uint32_t width, uint32_t height);

} // namespace platform
