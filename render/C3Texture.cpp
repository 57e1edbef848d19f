// Textures' device objects: creation with out-of-memory retries, wrapping device surfaces, release.
#include "render/C3Texture.h"

#include "render/DeviceCreateRetry.h"
#include "filesys/FileSysBase.h"
#include "foundation/Console.h"
#include "platform/graphics/GraphicsDevice.h"
#include "render/RenderDevice.h"
#include "render/RenderFormats.h"
#include "render/RenderMetaTypes.h"
#include "render/SurfaceFormatInfo.h"

#include <algorithm>
#include <bit>

using namespace platform;

namespace {

// The formats a depth target falls back to where the device cannot texture its depth.
uint32_t DepthFormatOf(int32_t surfaceFormat) {
    switch (surfaceFormat) {
    case eSurface_Depth16:
        return D3DFMT_D16;
    case eSurface_Depth24:
        return D3DFMT_D24X8;
    case eSurface_DepthStencil32:
        return D3DFMT_D24S8;
    default:
        // Create takes 0 to mean that the format has no depth surface to fall back to. The PCF
        // formats end here too.
        return 0;
    }
}

bool IsDepthFormat(int32_t surfaceFormat) {
    // Relies on the depth formats being numbered in one unbroken run between these two.
    return surfaceFormat >= eSurface_DepthPCF16 && surfaceFormat <= eSurface_DepthStencil32;
}

struct UsageAndPool {
    uint32_t mUsage;
    uint32_t mPool;
};

// Render targets need a usage flag that matches their format, depth-stencil or colour. A usage
// without a case of its own lands in the managed pool, like a static texture.
UsageAndPool UsageAndPoolOf(int32_t usage, int32_t surfaceFormat) {
    switch (usage) {
    case eResourceUsage_Dynamic:
        return {D3DUSAGE_DYNAMIC, D3DPOOL_DEFAULT};
    case eResourceUsage_System:
        return {0, D3DPOOL_SCRATCH};
    case eResourceUsage_RenderTarget:
        return {IsDepthFormat(surfaceFormat) ? D3DUSAGE_DEPTHSTENCIL : D3DUSAGE_RENDERTARGET,
                D3DPOOL_DEFAULT};
    default:
        return {0, D3DPOOL_MANAGED};
    }
}

} // namespace

uint32_t TextureD3DFormat(int32_t usage, int32_t surfaceFormat) {
    // Scratch-pool textures are not bound by what the device supports, so their format skips the
    // device's choice.
    return usage == eResourceUsage_System ? D3DFormatFromSurfaceFormat(surfaceFormat)
                                          : RenderDevice::GetD3DFormat(surfaceFormat);
}

uint32_t EstimateTextureMemory(uint32_t width, uint32_t height, uint32_t mipCount, int32_t surfaceFormat) {
    const uint64_t bitsPerPixel = GetSurfaceFormatInfo(surfaceFormat).mBitsPerPixel;
    uint64_t total = 0;
    uint32_t w = width;
    uint32_t h = height;
    for (uint32_t level = 0; level < mipCount; ++level) {
        // The product is taken in 64 bits and each level is rounded up to whole bytes. A 4 x 2
        // texture at 32 bits with 3 levels counts 32 + 8 + 4 = 44 bytes.
        total += (uint64_t(w) * h * bitsPerPixel + 7) / 8;
        if (w <= 1 && h <= 1)
            break;
        // The shorter side stays at 1 while the longer one goes on halving; a side of 0 would make
        // the remaining levels count nothing.
        w = std::max(w / 2, 1u);
        h = std::max(h / 2, 1u);
    }
    return uint32_t(std::min<uint64_t>(total, UINT32_MAX));
}

C3Texture_D3D::~C3Texture_D3D() {
    FreeDeviceObjects();
}

bool C3Texture_D3D::Create(const TextureCreateParams& params) {
    const uint32_t depthFormat = DepthFormatOf(params.mFormat);
    const uint32_t format = TextureD3DFormat(params.mUsage, params.mFormat);
    // Tested before anything is released or stored, so a refused format leaves the former texture
    // usable.
    if (depthFormat == 0 && format == D3DFMT_UNKNOWN)
        return false;
    // What the texture held goes: a second creation must not leak the first.
    FreeDeviceObjects();
    mSurfaceFormat = params.mFormat;
    mResourceUsage = params.mUsage;
    mSurfaceRole = params.mSurfaceRole;
    // A negative size becomes 0 here; converted directly to unsigned it would turn into a huge
    // one.
    mWidth = uint32_t(std::max(params.mWidth, 0));
    mHeight = uint32_t(std::max(params.mHeight, 0));
    mNumMipLevels = uint32_t(std::max(params.mNumMips, 0));

    const SurfaceFormatInfo& info = GetSurfaceFormatInfo(params.mFormat);
    // The device gets whole blocks while mWidth and mHeight keep the requested size: with blocks 4
    // wide, a width of 10 is created as 12.
    const uint32_t width = RoundUp(mWidth, info.mBlockWidth);
    const uint32_t height = RoundUp(mHeight, info.mBlockHeight);
    // A dynamic texture filled from a stream is created as a static one, in the managed pool, so
    // its levels survive a reset. mResourceUsage still says dynamic, which is why
    // IsDynamicOnDevice checks the flag as well.
    const UsageAndPool usage = UsageAndPoolOf(
        params.mUsage == eResourceUsage_Dynamic && mbFilledFromStream ? eResourceUsage_Static : params.mUsage,
        params.mFormat);
    const uint32_t estimate = EstimateTextureMemory(width, height, mNumMipLevels, params.mFormat);
    if (GraphicsDevice* const device = RenderDevice::GetDevice()) {
        // The fallback applies only when the device has no texture format for this depth. The
        // result is a bare surface: mpTexture stays null and passes can bind it but not sample it.
        if (depthFormat != 0 && format == D3DFMT_UNKNOWN)
            CreateWithRetries(estimate, [&] {
                return device->CreateDepthStencilSurface(width, height, depthFormat, D3DMULTISAMPLE_NONE, 0,
                                                         false, &mpSurface);
            });
        else
            CreateWithRetries(estimate, [&] {
                return device->CreateTexture(width, height, mNumMipLevels, usage.mUsage, format, usage.mPool,
                                             &mpTexture);
            });
    }
    // GetSurfaceLevel hands out a reference of its own, released separately from the texture's. If
    // it fails, Create still succeeds on the texture alone, so a caller that needs the surface
    // must check for it.
    if (params.mUsage == eResourceUsage_RenderTarget && mpTexture && !mpSurface &&
        Failed(mpTexture->GetSurfaceLevel(0, &mpSurface)))
        mpSurface = nullptr;
    // Only memory the device actually gave counts towards the budget; a texture the device refused is
    // no texture.
    SetSize(mpTexture || mpSurface ? estimate : 0);
    return mpTexture || mpSurface;
}

void C3Texture_D3D::WrapSurface(GraphicsSurface* surface) {
    FreeDeviceObjects();
    mSurfaceRole = eSurfaceRole_Device;
    mResourceUsage = eResourceUsage_RenderTarget;
    mNumMipLevels = mNumMipLevelsAllocated = mNumMipLevelsRequested = mNumMipLevelsRequired =
        mNumMipLevelsLoaded = 1;
    if (!surface)
        return;
    // This reference balances the Release in FreeDeviceObjects. The memory count stays at the 0
    // set there, as the texture did not allocate this surface.
    surface->AddRef();
    mpSurface = surface;
    GraphicsSurfaceDesc desc;
    if (Failed(surface->GetDesc(&desc)))
        return;
    mWidth = desc.Width;
    mHeight = desc.Height;
    mSurfaceFormat = SurfaceFormatFromD3DFormat(desc.Format);
}

void C3Texture_D3D::FreeDeviceObjects() {
    if (mpSurface)
        mpSurface->Release();
    if (mpTexture)
        mpTexture->Release();
    // Null pointers make a repeated call harmless; Create, WrapSurface, Reset and the destructor
    // all come through here.
    mpSurface = nullptr;
    mpTexture = nullptr;
    // Without this, a texture reset while waiting for the device would be made again by
    // RecreateDeviceObjects.
    mbLostWithDevice = false;
    SetSize(0);
}

bool C3Texture_D3D::IsDynamicOnDevice() const {
    return mResourceUsage == eResourceUsage_Dynamic && !mbFilledFromStream;
}

void C3Texture_D3D::ReleaseDeviceObjects() {
    // A dynamic texture that held nothing is not marked, so the end of the reset does not create
    // objects for it.
    if (!IsDynamicOnDevice() || (!mpTexture && !mpSurface))
        return;
    FreeDeviceObjects();
    // Must follow FreeDeviceObjects, which clears the flag.
    mbLostWithDevice = true;
}

TextureCreateParams C3Texture_D3D::GetCreateParams() const {
    TextureCreateParams params;
    params.mFormat = mSurfaceFormat;
    params.mUsage = mResourceUsage;
    params.mSurfaceRole = mSurfaceRole;
    params.mWidth = int32_t(mWidth);
    params.mHeight = int32_t(mHeight);
    // CreateTexture has already turned a request for the whole chain into a real count, so the
    // same number of levels comes back.
    params.mNumMips = int32_t(mNumMipLevels);
    return params;
}

void C3Texture_D3D::RecreateDeviceObjects() {
    if (!mbLostWithDevice)
        return;
    // Cleared here because Create can return on an unusable format before it reaches
    // FreeDeviceObjects.
    mbLostWithDevice = false;
    if (!Create(GetCreateParams()))
        ConsoleLine(eConsoleError, "Render")
            << "dynamic texture " << mName.c_str() << " could not be made again after the device reset";
}

bool C3Texture::CreateTexture(const TextureCreateParams& params) {
    if (params.mWidth <= 0 || params.mHeight <= 0)
        return false;
    TextureCreateParams request = params;
    // The bit width of the longer side is the length of the full chain: 640 x 480 gives 10 levels,
    // from 640 down to 1.
    if (request.mNumMips <= 0)
        request.mNumMips = std::bit_width(uint32_t(std::max(params.mWidth, params.mHeight)));
    if (!Create(request))
        return false;
    mNumMipLevelsAllocated = mNumMipLevelsRequested = mNumMipLevelsRequired = mNumMipLevelsLoaded =
        mNumMipLevels;
    return true;
}

C3Texture::C3Texture() = default;

C3Texture::~C3Texture() {
    // Done here and not left to the base destructor, so that the listeners still receive a whole
    // C3Texture. The base then finds its pointers null.
    Reset();
}

namespace {

void CancelFileRequestsOf(const C3Texture& texture) {
    if (FileSysBase* const fileSys = FileSysBase::Get())
        fileSys->CancelRequestsOf(texture.GetFileRequestOwner());
}

} // namespace

void C3Texture::ReleaseDeviceObjects() {
    // Runs for every usage, even for textures that keep their device objects through the reset.
    CancelFileRequestsOf(*this);
    // The open lock's staging level goes with the device objects: it is written back first.
    if (IsDynamicOnDevice())
        Unlock();
    // Returns at once for a texture that is not dynamic on the device.
    C3Texture_D3D::ReleaseDeviceObjects();
}

void C3Texture::Reset() {
    CancelFileRequestsOf(*this);
    // Comes before the release below, since writing back an open lock needs the level to exist.
    Unlock();
    // A listener may add listeners or reset again: the list is taken over before it runs.
    CallbackList listeners(std::move(mResetListeners));
    // A pointer parameter receives the value given itself: the texture, not the address of a pointer to it.
    listeners.Call(this, GetMetaClassDescription<C3Texture>());
    // Released only after the listeners have run, so during their calls the texture still has its
    // surfaces, size and format.
    FreeDeviceObjects();
    // A flag left set would make a later dynamic creation in this object go to the managed pool.
    // Name, sampler word and resource usage are not cleared here.
    SetFilledFromStream(false);
    mSurfaceFormat = eSurface_Unknown;
    mWidth = mHeight = mNumMipLevels = 0;
    mType = eTxUnknown;
}
