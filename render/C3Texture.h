// Textures, their device side: C3TextureBase (size, format, mip counts, surface role, resource usage,
// sampler word), C3Texture_D3D (the graphics layer's texture or depth-stencil surface: creation with
// out-of-memory retries, wrapping a surface of the device, the level-0 surface) and C3Texture (creation
// from a request, whole mip chain by default).
//
// So far this is what render targets need (C3RenderTarget embeds a C3Texture); the named resource
// "d3dtx" with its file body, locks, fills and reset listeners builds on these classes.
//
// Device loss: a texture keeps its device objects across a reset (managed textures survive it; render
// target textures belong to the render-target pool, which gives them up before the reset), so the
// resource's release and re-create operations leave them alone. FreeDeviceObjects gives them up.
#pragma once
#include <cstdint>

#include "render/C3RenderResource.h"
#include "render/C3SamplerStateBlock.h"
#include "render/SurfaceFormat.h"

namespace platform {
class GraphicsSurface;
class GraphicsTexture;
} // namespace platform

// mResourceUsage: where a texture lives and how it is created.
enum ResourceUsage : int32_t {
    eResourceUsage_Static = 0,  // managed pool, device format
    eResourceUsage_Dynamic = 1, // default pool, dynamic usage
    eResourceUsage_System = 2,  // scratch pool, the format without the device's table
    // No name of its own: render and depth targets, in the default pool.
    eResourceUsage_RenderTarget = 3,
};

// What the texture's surface is: an ordinary texture, a render-target texture, or a surface of the
// device itself (also the second depth-stencil target kind).
enum TextureSurfaceRole : int32_t {
    eSurfaceRole_Texture = 0,
    eSurfaceRole_RenderTarget = 1,
    eSurfaceRole_Device = 2,
};

struct TextureCreateParams {
    int32_t mFormat = eSurface_Unknown; // SurfaceFormat
    int32_t mUsage = eResourceUsage_Static;
    int32_t mSurfaceRole = eSurfaceRole_Texture;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    int32_t mNumMips = 0;
};

class C3TextureBase : public C3RenderResource {
public:
    uint32_t mWidth = 0;
    uint32_t mHeight = 0;
    uint32_t mNumMipLevels = 0;
    int32_t mSurfaceFormat = eSurface_Unknown;
    int32_t mSurfaceRole = eSurfaceRole_Texture;
    int32_t mResourceUsage = eResourceUsage_Static;
    // After every successful creation all four equal mNumMipLevels.
    uint32_t mNumMipLevelsAllocated = 0;
    uint32_t mNumMipLevelsRequested = 0;
    uint32_t mNumMipLevelsRequired = 0;
    uint32_t mNumMipLevelsLoaded = 0;
    C3SamplerStateBlock mSamplerState = C3SamplerStateBlock::GetDefault();
};

class C3Texture_D3D : public C3TextureBase {
public:
    // Creation tries each device call up to three times, freeing cached memory after an out-of-memory.
    static constexpr int kCreateAttempts = 3;

    C3Texture_D3D() = default;
    C3Texture_D3D(const C3Texture_D3D&) = delete;
    C3Texture_D3D& operator=(const C3Texture_D3D&) = delete;
    ~C3Texture_D3D() override;

    // False, changing nothing, when the format has neither a depth format nor a device format. Otherwise
    // stores the request, creates a depth-stencil surface (a depth format the device cannot texture) or
    // a texture (its level 0 the surface of a render target) and counts the estimated memory; true even
    // when the device refused the object (the device pointers then stay null). The caller checks sizes.
    bool Create(const TextureCreateParams& params);
    // Gives up what the texture held and takes one reference to the device's surface, described from it:
    // one mip level, role eSurfaceRole_Device, usage eResourceUsage_RenderTarget.
    void WrapSurface(platform::GraphicsSurface* surface);
    // Releases the surface and the texture and counts no memory.
    void FreeDeviceObjects();

    // Borrowed while the texture holds them: the depth-stencil surface of a depth texture, level 0 of a
    // render-target texture or the wrapped device surface; and the device texture.
    platform::GraphicsSurface* GetD3DSurface() const { return mpSurface; }
    platform::GraphicsTexture* GetD3DTexture() const { return mpTexture; }

private:
    platform::GraphicsSurface* mpSurface = nullptr;
    platform::GraphicsTexture* mpTexture = nullptr;
};

class C3Texture : public C3Texture_D3D {
public:
    // False unless width and height are above 0; a mip count of 0 (or below) asks for the whole chain,
    // floor(log2(max(width, height))) + 1 levels.
    bool CreateTexture(const TextureCreateParams& params);
};

// Device memory of a texture: the bytes of each level from the full size down, halving (at least 1)
// after each, until a 1 x 1 level or the mip count; saturates at 0xFFFFFFFF.
uint32_t EstimateTextureMemory(uint32_t width, uint32_t height, uint32_t mipCount, int32_t surfaceFormat);
