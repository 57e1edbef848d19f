// Texture level locks through staging surfaces, the copies between surfaces they need, and the
// texture's own one-at-a-time lock.
#include "platform/graphics/GraphicsDevice.h"
#include "render/C3Texture.h"
#include "render/RenderDevice.h"
#include "render/SurfaceFormatInfo.h"

using namespace platform;

namespace {

// Gives the CPU access to one texture level at a time. Lock has LockLevel pick a surface that can
// be locked, copy the level into it when reading back is asked for, and describe its memory in
// mLockContext. Unlock has UnlockLevel end the lock, copy the surface to the level when writing
// back is asked for, and release it. The context owns the surface reference between the two calls,
// so a successful Lock must be paired with an Unlock.
uint32_t DivideRoundingUp(uint32_t value, uint32_t divisor) {
    return divisor > 1 ? (value + divisor - 1) / divisor : value;
}

// A plain surface of the description's size rounded to whole blocks of the format: system memory,
// scratch memory when that fails.
GraphicsSurface* MakeStagingSurface(const GraphicsSurfaceDesc& desc, int32_t surfaceFormat,
                                    uint32_t d3dFormat) {
    GraphicsDevice* const device = RenderDevice::GetDevice();
    if (!device || desc.Width == 0 || desc.Height == 0)
        return nullptr;
    const SurfaceFormatInfo& info = GetSurfaceFormatInfo(surfaceFormat);
    // A 2x1 level in a format of 4x4 blocks gets a 4x4 surface, so the lock covers the whole
    // block.
    const uint32_t width = RoundUp(desc.Width, info.mBlockWidth);
    const uint32_t height = RoundUp(desc.Height, info.mBlockHeight);
    GraphicsSurface* surface = nullptr;
    if (Succeeded(device->CreateOffscreenPlainSurface(width, height, d3dFormat, D3DPOOL_SYSTEMMEM, &surface)))
        return surface;
    if (Succeeded(device->CreateOffscreenPlainSurface(width, height, d3dFormat, D3DPOOL_SCRATCH, &surface)))
        return surface;
    return nullptr;
}

// Whole-surface copy from source into dest by the cheapest call the pools and formats allow.
void CopySurface(GraphicsSurface* dest, GraphicsSurface* source) {
    GraphicsDevice* const device = RenderDevice::GetDevice();
    if (!device || !dest || !source || dest == source)
        return;
    GraphicsSurfaceDesc d;
    GraphicsSurfaceDesc s;
    if (Failed(dest->GetDesc(&d)) || Failed(source->GetDesc(&s)))
        return;
    // UpdateSurface goes only from system memory to the default pool and GetRenderTargetData only
    // the other way, both without format conversion. Other pairs, such as differing formats, take
    // the general load.
    if (d.Pool == D3DPOOL_DEFAULT && s.Pool == D3DPOOL_SYSTEMMEM && d.Format == s.Format)
        device->UpdateSurface(source, dest);
    else if (s.Pool == D3DPOOL_DEFAULT && (s.Usage & D3DUSAGE_RENDERTARGET) && d.Pool == D3DPOOL_SYSTEMMEM &&
             d.Format == s.Format)
        device->GetRenderTargetData(source, dest);
    else
        device->LoadSurfaceFromSurface(dest, source);
}

} // namespace

GraphicsSurface* C3Texture_D3D::GetSurface(uint32_t mip) const {
    if (GraphicsSurface* const surface = GetD3DSurface()) {
        // GetSurfaceLevel below returns a counted reference, so this path adds one too: the caller
        // releases the result in both cases. The mip is not used for a lone surface.
        surface->AddRef();
        return surface;
    }
    GraphicsSurface* level = nullptr;
    if (GraphicsTexture* const texture = GetD3DTexture();
        texture && Failed(texture->GetSurfaceLevel(mip, &level)))
        return nullptr;
    return level;
}

bool C3Texture_D3D::LockLevel(TextureLockContext& context, const TextureLockParams& params) {
    context = TextureLockContext{};
    // An unknown format in the parameters means the texture's own. Another format makes the caller
    // see the texels in that format, converted by the copies.
    const int32_t format = params.mFormat == eSurface_Unknown ? mSurfaceFormat : params.mFormat;
    const uint32_t d3dFormat = TextureD3DFormat(mResourceUsage, format);
    if (params.mMipIndex < 0 || d3dFormat == D3DFMT_UNKNOWN)
        return false;
    const uint32_t mip = uint32_t(params.mMipIndex);

    GraphicsSurface* staging = nullptr;
    GraphicsSurfaceDesc desc;
    if (GraphicsSurface* const surface = GetD3DSurface()) {
        if (Succeeded(surface->GetDesc(&desc)))
            staging = MakeStagingSurface(desc, format, d3dFormat);
    } else if (GraphicsTexture* const texture = GetD3DTexture()) {
        if (Failed(texture->GetLevelDesc(mip, &desc)))
            return false;
        // A level already in the wanted format is locked directly. The reference taken here is
        // released by UnlockLevel just like a staging surface made for the lock.
        if (desc.Format == d3dFormat) {
            if (Failed(texture->GetSurfaceLevel(mip, &staging)))
                staging = nullptr;
        } else {
            staging = MakeStagingSurface(desc, format, d3dFormat);
        }
    }
    if (!staging)
        return false;
    // Without reading back, a new staging surface holds no level data, so the caller must write
    // what it wants kept.
    if (params.mbReadBack) {
        GraphicsSurface* const level = GetSurface(mip);
        CopySurface(staging, level);
        if (level)
            level->Release();
    }
    GraphicsLockedRect locked;
    // The whole-write flag is given only when nothing was read back, as old contents may then be
    // dropped. Asking for both gives plain flags.
    const uint32_t flags = !params.mbWriteBack                          ? D3DLOCK_READONLY
                           : params.mbWritesWhole && !params.mbReadBack ? kGraphicsLockWritesWhole
                                                                        : 0;
    if (Failed(staging->LockRect(&locked, flags)) || !locked.pBits) {
        staging->Release();
        return false;
    }
    GraphicsSurfaceDesc stagingDesc;
    staging->GetDesc(&stagingDesc);
    const SurfaceFormatInfo& info = GetSurfaceFormatInfo(format);
    context.mpData = locked.pBits;
    context.mPitch = locked.Pitch;
    context.mFormat = format;
    context.mMipIndex = params.mMipIndex;
    // Sizes come from the locked surface and are rounded up to blocks: a 2x1 level locked directly
    // and its 4x4 staging surface both give 1x1 block.
    context.mWidthInBlocks = DivideRoundingUp(stagingDesc.Width, info.mBlockWidth);
    context.mHeightInBlocks = DivideRoundingUp(stagingDesc.Height, info.mBlockHeight);
    context.mBitsPerBlock = info.mBitsPerBlock;
    context.mbReadBack = params.mbReadBack;
    context.mbWriteBack = params.mbWriteBack;
    context.mpSurface = staging;
    return true;
}

void C3Texture_D3D::UnlockLevel(TextureLockContext& context) {
    if (GraphicsSurface* const staging = context.mpSurface) {
        // The lock ends before the copy, since a locked surface cannot be a copy source, and the
        // reference goes last because the copy still needs the surface.
        staging->UnlockRect();
        if (context.mbWriteBack) {
            GraphicsSurface* const level = GetSurface(uint32_t(context.mMipIndex));
            CopySurface(level, staging);
            if (level)
                level->Release();
        }
        staging->Release();
    }
    context = TextureLockContext{};
}

void* C3Texture::Lock(const TextureLockParams& params) {
    // A second Lock returns null before LockLevel can clear mLockContext, so the first lock stays
    // valid and can still be unlocked.
    if (mbLocked || !LockLevel(mLockContext, params))
        return nullptr;
    mbLocked = true;
    return mLockContext.mpData;
}

void C3Texture::Unlock() {
    // Unlocking without a lock does nothing, so callers may do it after a failed Lock, as ReadBody
    // does.
    if (!mbLocked)
        return;
    UnlockLevel(mLockContext);
    mbLocked = false;
}
