// The records the graphics layer's calls fill or take: device capabilities, display modes, the
// adapter's identity, presentation parameters, surface descriptions, locks, viewports and vertex
// elements. Member names are the ones the renderer's behaviour is stated in.
#pragma once
#include <cstdint>
#include <string>

namespace platform {

// What a device can do; only what the renderer reads.
struct GraphicsCaps {
    uint32_t DeviceType = 0;
    uint32_t AdapterOrdinal = 0;
    uint32_t DevCaps = 0;           // D3DDEVCAPS_*
    uint32_t TextureFilterCaps = 0; // D3DPTFILTERCAPS_*
    uint32_t MaxTextureWidth = 0;
    uint32_t MaxTextureHeight = 0;
    uint32_t MaxAnisotropy = 0;
    uint32_t MaxStreams = 0;
    uint32_t MaxVertexShaderConst = 0; // float4 constant registers of the vertex stage
    uint32_t NumSimultaneousRTs = 0;   // colour targets bound at once
    uint32_t VertexShaderVersion = 0;  // VertexShaderVersion(major, minor)
    uint32_t PixelShaderVersion = 0;   // PixelShaderVersion(major, minor)
    uint32_t DeclTypes = 0;            // D3DDTCAPS_*
};

struct GraphicsDisplayMode {
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint32_t RefreshRate = 0;
    uint32_t Format = 0;
};

// The adapter's identity. The memory sizes are the layer's own addition: the engine describes the
// adapter with them, and a backend knows them better than any system registry.
struct GraphicsAdapterIdentifier {
    std::string Description;
    uint32_t VendorId = 0;
    uint32_t DeviceId = 0;
    uint64_t VideoMemoryBytes = 0;
    uint64_t DedicatedVideoMemoryBytes = 0;
};

struct GraphicsPresentParameters {
    uint32_t BackBufferWidth = 0;
    uint32_t BackBufferHeight = 0;
    uint32_t BackBufferFormat = 0;
    uint32_t BackBufferCount = 0;
    uint32_t MultiSampleType = 0;
    uint32_t MultiSampleQuality = 0;
    uint32_t SwapEffect = 0;
    void* hDeviceWindow = nullptr; // the window's native handle
    bool Windowed = false;
    bool EnableAutoDepthStencil = false;
    uint32_t AutoDepthStencilFormat = 0;
    uint32_t Flags = 0;
    uint32_t FullScreen_RefreshRateInHz = 0;
    uint32_t PresentationInterval = 0;
};

struct GraphicsSurfaceDesc {
    uint32_t Format = 0;
    uint32_t Type = 0; // D3DRTYPE_SURFACE or D3DRTYPE_TEXTURE (a texture level)
    uint32_t Usage = 0;
    uint32_t Pool = 0;
    uint32_t MultiSampleType = 0;
    uint32_t MultiSampleQuality = 0;
    uint32_t Width = 0;
    uint32_t Height = 0;
};

// A locked surface: rows of blocks Pitch bytes apart from pBits.
struct GraphicsLockedRect {
    int32_t Pitch = 0;
    void* pBits = nullptr;
};

struct GraphicsViewport {
    uint32_t X = 0;
    uint32_t Y = 0;
    uint32_t Width = 0;
    uint32_t Height = 0;
    float MinZ = 0.0f;
    float MaxZ = 1.0f;

    bool operator==(const GraphicsViewport&) const = default;
};

// One element of a vertex declaration: eight bytes, in this order. The renderer compares and hashes
// element lists as these bytes, so the layout is fixed.
struct GraphicsVertexElement {
    uint16_t Stream = 0;
    uint16_t Offset = 0;
    uint8_t Type = 0;
    uint8_t Method = 0;
    uint8_t Usage = 0;
    uint8_t UsageIndex = 0;

    bool operator==(const GraphicsVertexElement&) const = default;
};
static_assert(sizeof(GraphicsVertexElement) == 8, "vertex elements are compared as 8-byte records");

} // namespace platform
