// The engine's surface formats (the values stored in texture files) and the engine's vertex component
// types (the values stored in vertex formats), with the tables' sizes the render device keeps for them.
#pragma once
#include <cstdint>

enum SurfaceFormat : int32_t {
    eSurface_Unknown = -1,
    eSurface_ARGB8 = 0,
    eSurface_ARGB16 = 1,
    eSurface_RGB565 = 2,
    eSurface_ARGB1555 = 3,
    eSurface_ARGB4 = 4,
    eSurface_ARGB2101010 = 5,
    eSurface_A8 = 16,
    eSurface_L8 = 17,
    eSurface_AL8 = 18,
    eSurface_L16 = 19,
    eSurface_RG16 = 20,
    eSurface_R16F = 32,
    eSurface_RG16F = 33,
    eSurface_RGBA16F = 34,
    eSurface_R32F = 35,
    eSurface_RG32F = 36,
    eSurface_RGBA32F = 37,
    eSurface_DepthPCF16 = 48,
    eSurface_DepthPCF24 = 49,
    eSurface_Depth16 = 50,
    eSurface_Depth24 = 51,
    eSurface_DepthStencil32 = 52,
    eSurface_DXT1 = 64,
    eSurface_DXT3 = 65,
    eSurface_DXT5 = 66,
    eSurface_PVRTC2 = 80,
    eSurface_PVRTC4 = 81,
    eSurface_PVRTC2a = 82,
    eSurface_PVRTC4a = 83,
    // No name of its own: the device's display format (X8R8G8B8).
    eSurface_DisplayFormat = 128,
};
// Engine surface formats index the device's format table below this.
inline constexpr int32_t kSurfaceFormatCount = 129;

// Vertex component types: 0 to 5 are the named ones of stored vertex formats; the rest appear in the
// conversion of stored data and in the device's table of the types its GPU takes.
enum VertexComponentType : int32_t {
    eVTypeNone = 0,
    eVTypeFloat = 1,
    eVTypeS8N = 2,
    eVTypeU8N = 3,
    eVTypeS16N = 4,
    eVTypeU16N = 5,
    eVTypePackedTriple = 6,
    eVTypeS8 = 7,
    eVTypeU8 = 8,
    eVTypeS16 = 9,
    eVTypeU16 = 10,
};
inline constexpr int32_t kVertexComponentTypeCount = 11;
