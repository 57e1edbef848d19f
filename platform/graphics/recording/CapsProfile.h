// Caps profiles: what a recording backend pretends its graphics hardware can do (shader versions,
// declaration types, filtering, anisotropy, which formats serve which purposes, the display modes).
// Profiles are plain data: tests copy a shipped one and change what their case needs.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/GraphicsStructs.h"

namespace platform {

// One format's support: the usages it allows (creation usages and D3DUSAGE_QUERY_* bits) and the
// resource types it serves, as bits 1 << D3DRTYPE_*.
struct FormatSupport {
    uint32_t mFormat = 0;
    uint32_t mUsages = 0;
    uint32_t mResourceTypes = 0;
};

inline constexpr uint32_t ResourceTypeBit(uint32_t resourceType) {
    return 1u << resourceType;
}

struct CapsProfile {
    std::string mName;
    uint32_t mAdapterCount = 1;
    // Its VideoMemoryBytes also bounds every single resource a device makes.
    GraphicsAdapterIdentifier mIdentifier;
    GraphicsCaps mCaps;
    // False: creating a device with hardware vertex processing is refused (D3DERR_NOTAVAILABLE).
    bool mbHardwareVertexProcessing = true;
    // The desktop's current mode; its format is the adapter format.
    GraphicsDisplayMode mDisplayMode;
    std::vector<GraphicsDisplayMode> mDisplayModes;
    std::vector<FormatSupport> mFormats;
    // (render-target format, depth format) pairs CheckDepthStencilMatch accepts.
    std::vector<std::pair<uint32_t, uint32_t>> mDepthStencilMatches;

    const FormatSupport* FindFormat(uint32_t format) const;
    // Whether the format serves the resource type with every bit of usage.
    bool Supports(uint32_t format, uint32_t usage, uint32_t resourceType) const;
};

enum class CapsProfileKind {
    // A full shader-model-3 card: every format and depth trick the renderer can use (INTZ, the NULL
    // colour format, the depth-bounds test, hardware shadow maps), anisotropy 16.
    eShaderModel3,
    // A shader-model-3 card whose readable depth comes from DF16 and DF24 instead of INTZ, without the
    // NULL format or the depth-bounds test.
    eShaderModel3DepthFetch,
    // The least the engine runs on: shader model 2.0, no depth textures, no normalised short
    // declaration types, no anisotropic or linear mip filtering, 16-bit float targets missing.
    eShaderModel2Minimum,
    // What the OpenGL backend reports (platform/graphics/gl/GlBackend.h): shader model 3, INTZ as an
    // emulated depth texture, the NULL format (a framebuffer without colour), no DF16/DF24, no
    // depth-bounds test, no hardware shadow comparison (depth formats are not textures).
    eOpenGL,
    // A card below shader model 2.0: device creation must fail.
    eTooOld,
};

CapsProfile MakeCapsProfile(CapsProfileKind kind);

} // namespace platform
