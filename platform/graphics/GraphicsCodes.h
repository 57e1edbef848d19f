// The graphics layer's numeric codes: results, surface formats, usages, pools, resource kinds and the
// flags of creation, presentation, clears and locks.
//
// The renderer states its behaviour in Direct3D 9's codes ("D3DFMT_D24S8", "D3DUSAGE_RENDERTARGET",
// "D3DERR_DEVICELOST"), so the layer keeps those names and numbers: a renderer file reads like the
// behaviour it implements, and every backend (the recording one, OpenGL) translates from them. Only the
// codes the renderer uses are here.
#pragma once
#include <cstdint>

namespace platform {

// ---- results: negative values are failures ----
using GraphicsResult = int32_t;
inline constexpr GraphicsResult D3D_OK = 0;
inline constexpr GraphicsResult D3DERR_NOTFOUND = int32_t(0x88760866u);
inline constexpr GraphicsResult D3DERR_DEVICELOST = int32_t(0x88760868u);
inline constexpr GraphicsResult D3DERR_DEVICENOTRESET = int32_t(0x88760869u);
inline constexpr GraphicsResult D3DERR_NOTAVAILABLE = int32_t(0x8876086Au);
inline constexpr GraphicsResult D3DERR_INVALIDCALL = int32_t(0x8876086Cu);
inline constexpr GraphicsResult D3DERR_OUTOFVIDEOMEMORY = int32_t(0x8876017Cu);
inline constexpr GraphicsResult D3DERR_DRIVERINTERNALERROR = int32_t(0x88760827u);
inline constexpr GraphicsResult E_OUTOFMEMORY = int32_t(0x8007000Eu);

inline constexpr bool Succeeded(GraphicsResult r) {
    return r >= 0;
}
inline constexpr bool Failed(GraphicsResult r) {
    return r < 0;
}

// The interface version a system is created for (the only one there is).
inline constexpr uint32_t kGraphicsSdkVersion = 32;

// Four-character codes are their letters packed little-endian: "INTZ" is 0x5A544E49.
inline constexpr uint32_t MakeFourCC(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
           uint32_t(uint8_t(d)) << 24;
}

// ---- surface formats ----
enum GraphicsFormat : uint32_t {
    D3DFMT_UNKNOWN = 0,
    D3DFMT_R8G8B8 = 20,
    D3DFMT_A8R8G8B8 = 21,
    D3DFMT_X8R8G8B8 = 22,
    D3DFMT_R5G6B5 = 23,
    D3DFMT_X1R5G5B5 = 24,
    D3DFMT_A1R5G5B5 = 25,
    D3DFMT_A4R4G4B4 = 26,
    D3DFMT_R3G3B2 = 27,
    D3DFMT_A8 = 28,
    D3DFMT_A8R3G3B2 = 29,
    D3DFMT_X4R4G4B4 = 30,
    D3DFMT_A2B10G10R10 = 31,
    D3DFMT_A8B8G8R8 = 32,
    D3DFMT_X8B8G8R8 = 33,
    D3DFMT_G16R16 = 34,
    D3DFMT_A2R10G10B10 = 35,
    D3DFMT_A16B16G16R16 = 36,
    D3DFMT_L8 = 50,
    D3DFMT_A8L8 = 51,
    D3DFMT_A4L4 = 52,
    D3DFMT_D16_LOCKABLE = 70,
    D3DFMT_D32 = 71,
    D3DFMT_D15S1 = 73,
    D3DFMT_D24S8 = 75,
    D3DFMT_D24X8 = 77,
    D3DFMT_D24X4S4 = 79,
    D3DFMT_D16 = 80,
    D3DFMT_L16 = 81,
    D3DFMT_D24FS8 = 83,
    D3DFMT_INDEX16 = 101,
    D3DFMT_INDEX32 = 102,
    D3DFMT_R16F = 111,
    D3DFMT_G16R16F = 112,
    D3DFMT_A16B16G16R16F = 113,
    D3DFMT_R32F = 114,
    D3DFMT_G32R32F = 115,
    D3DFMT_A32B32G32R32F = 116,
    D3DFMT_DXT1 = MakeFourCC('D', 'X', 'T', '1'),
    D3DFMT_DXT2 = MakeFourCC('D', 'X', 'T', '2'),
    D3DFMT_DXT3 = MakeFourCC('D', 'X', 'T', '3'),
    D3DFMT_DXT4 = MakeFourCC('D', 'X', 'T', '4'),
    D3DFMT_DXT5 = MakeFourCC('D', 'X', 'T', '5'),
    // Vendor formats the renderer asks for by their codes: a depth texture whose depth can be sampled
    // (INTZ, DF16, DF24), a colour surface without storage for depth-only passes (NULL), and the
    // depth-bounds test switch (NVDB, only ever checked, never a surface).
    D3DFMT_INTZ = MakeFourCC('I', 'N', 'T', 'Z'),
    D3DFMT_DF16 = MakeFourCC('D', 'F', '1', '6'),
    D3DFMT_DF24 = MakeFourCC('D', 'F', '2', '4'),
    D3DFMT_NULL = MakeFourCC('N', 'U', 'L', 'L'),
    D3DFMT_NVDB = MakeFourCC('N', 'V', 'D', 'B'),
};

// ---- adapters and devices ----
enum GraphicsDeviceType : uint32_t { D3DDEVTYPE_HAL = 1, D3DDEVTYPE_REF = 2, D3DDEVTYPE_SW = 3 };

// Behaviour flags of CreateDevice.
inline constexpr uint32_t D3DCREATE_FPU_PRESERVE = 0x2;
inline constexpr uint32_t D3DCREATE_MULTITHREADED = 0x4;
inline constexpr uint32_t D3DCREATE_PUREDEVICE = 0x10;
inline constexpr uint32_t D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
inline constexpr uint32_t D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40;

// ---- resources ----
// Usage bits of creation, and the query bits of CheckDeviceFormat.
inline constexpr uint32_t D3DUSAGE_RENDERTARGET = 0x1;
inline constexpr uint32_t D3DUSAGE_DEPTHSTENCIL = 0x2;
inline constexpr uint32_t D3DUSAGE_WRITEONLY = 0x8;
inline constexpr uint32_t D3DUSAGE_DYNAMIC = 0x200;
inline constexpr uint32_t D3DUSAGE_QUERY_SRGBREAD = 0x10000;
inline constexpr uint32_t D3DUSAGE_QUERY_FILTER = 0x20000;
inline constexpr uint32_t D3DUSAGE_QUERY_SRGBWRITE = 0x40000;

// Where a resource lives. DEFAULT resources are lost with the device and must all be released before
// a reset; MANAGED ones survive it; SYSTEMMEM and SCRATCH ones are plain memory (SCRATCH takes any
// format and is never bound).
enum GraphicsPool : uint32_t {
    D3DPOOL_DEFAULT = 0,
    D3DPOOL_MANAGED = 1,
    D3DPOOL_SYSTEMMEM = 2,
    D3DPOOL_SCRATCH = 3,
};
inline constexpr int kGraphicsPoolCount = 4;
// The pools of plain memory: nothing of theirs lives on the graphics card.
inline constexpr bool IsMemoryPool(uint32_t pool) {
    return pool == D3DPOOL_SYSTEMMEM || pool == D3DPOOL_SCRATCH;
}

enum GraphicsResourceType : uint32_t {
    D3DRTYPE_SURFACE = 1,
    D3DRTYPE_TEXTURE = 3,
    D3DRTYPE_VERTEXBUFFER = 6,
    D3DRTYPE_INDEXBUFFER = 7,
};

inline constexpr uint32_t D3DMULTISAMPLE_NONE = 0;

// ---- presentation ----
inline constexpr uint32_t D3DSWAPEFFECT_DISCARD = 1;
inline constexpr uint32_t D3DPRESENTFLAG_LOCKABLE_BACKBUFFER = 0x1;
inline constexpr uint32_t D3DPRESENT_INTERVAL_DEFAULT = 0;
inline constexpr uint32_t D3DPRESENT_INTERVAL_ONE = 0x1;
inline constexpr uint32_t D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000u;

// ---- clears and locks ----
inline constexpr uint32_t D3DCLEAR_TARGET = 0x1;
inline constexpr uint32_t D3DCLEAR_ZBUFFER = 0x2;
inline constexpr uint32_t D3DCLEAR_STENCIL = 0x4;

inline constexpr uint32_t D3DLOCK_READONLY = 0x10;
inline constexpr uint32_t D3DLOCK_NOOVERWRITE = 0x1000;
inline constexpr uint32_t D3DLOCK_DISCARD = 0x2000;
// The engine's own lock flag, beside Direct3D's: the caller writes every byte of the locked surface (each
// row, pitch bytes of it) before the unlock, so what the surface held before need not exist. A backend that
// clears new surfaces may leave such a surface uncleared; one that does not ignores the flag. It means
// nothing on a read-only lock.
inline constexpr uint32_t kGraphicsLockWritesWhole = 0x40000000u;

// ---- draws ----
enum GraphicsPrimitiveType : uint32_t {
    D3DPT_POINTLIST = 1,
    D3DPT_LINELIST = 2,
    D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLELIST = 4,
    D3DPT_TRIANGLESTRIP = 5,
    D3DPT_TRIANGLEFAN = 6,
};

// ---- shaders ----
// A shader's first token is its version: 0xFFFE0000 | major << 8 | minor for vertex shaders,
// 0xFFFF0000 | ... for pixel shaders; the device caps report the highest of each the same way.
inline constexpr uint32_t VertexShaderVersion(uint32_t major, uint32_t minor) {
    return 0xFFFE0000u | major << 8 | minor;
}
inline constexpr uint32_t PixelShaderVersion(uint32_t major, uint32_t minor) {
    return 0xFFFF0000u | major << 8 | minor;
}

} // namespace platform
