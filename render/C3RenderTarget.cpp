// Render-target textures by format kind, and a target's lending state.
#include "render/C3RenderTarget.h"

#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/EngineFunctions.h"
#include "object/ObjCacheManager.h"
#include "render/RenderCapabilities.h"

namespace {

// The surface format, sampler fields and surface role a kind is made with.
struct KindFormat {
    int32_t mFormat;
    int32_t mFiltered; // -1: as the default word has it
    bool mbSRGBRead;
    int32_t mSurfaceRole;
};

KindFormat FormatOfKind(int32_t kind) {
    const bool hardwareShadows = HasRenderCapability(eRenderCap_HardwareShadowMaps);
    switch (kind) {
    case eTargetKind_ColorSRGB:
        return {eSurface_ARGB8, -1, true, eSurfaceRole_RenderTarget};
    case eTargetKind_RGB565:
        return {eSurface_RGB565, -1, true, eSurfaceRole_RenderTarget};
    case eTargetKind_ShadowDepth16:
        return {hardwareShadows ? eSurface_DepthPCF16 : eSurface_Depth16, hardwareShadows, false,
                eSurfaceRole_RenderTarget};
    case eTargetKind_ShadowDepth24:
        return {hardwareShadows ? eSurface_DepthPCF24 : eSurface_Depth24, hardwareShadows, false,
                eSurfaceRole_RenderTarget};
    case eTargetKind_Depth24:
        return {eSurface_Depth24, 0, false, eSurfaceRole_RenderTarget};
    case eTargetKind_DepthStencil:
        return {eSurface_DepthStencil32, 0, false, eSurfaceRole_RenderTarget};
    case eTargetKind_ViewDepthStencil:
        return {eSurface_DepthStencil32, 0, false, eSurfaceRole_Device};
    case eTargetKind_HalfFloat:
    case eTargetKind_HalfFloatVelocity:
        return {eSurface_RGBA16F, -1, false, eSurfaceRole_RenderTarget};
    case eTargetKind_FloatR32:
        return {eSurface_R32F, 0, false, eSurfaceRole_RenderTarget};
    default:
        return {eSurface_ARGB8, -1, false, eSurfaceRole_RenderTarget};
    }
}

// Targets are sampled clamped: a blur or a full-screen pass must not wrap around the edge.
C3SamplerStateBlock ClampedDefault() {
    C3SamplerStateBlock sampler = C3SamplerStateBlock::GetDefault();
    C3SamplerStateBlock::SetField(sampler, eSS_AddressU, eAddress_Clamp);
    C3SamplerStateBlock::SetField(sampler, eSS_AddressV, eAddress_Clamp);
    return sampler;
}

} // namespace

bool C3RenderTarget::CreateTargetTexture(uint32_t width, uint32_t height, int32_t kind) {
    const KindFormat f = FormatOfKind(kind);
    C3SamplerStateBlock sampler = ClampedDefault();
    if (f.mFiltered >= 0)
        C3SamplerStateBlock::SetField(sampler, eSS_Filtered, uint32_t(f.mFiltered));
    if (f.mbSRGBRead)
        C3SamplerStateBlock::SetField(sampler, eSS_SRGBRead, 1);
    mTexture.mSamplerState = sampler;
    // Little memory left: the cache makes room before another target takes some.
    if (ObjCacheManager* const cache = ObjCacheManager::Get())
        cache->CheckMemory();
    TextureCreateParams params;
    params.mFormat = f.mFormat;
    params.mUsage = eResourceUsage_RenderTarget;
    params.mSurfaceRole = f.mSurfaceRole;
    params.mWidth = int32_t(width);
    params.mHeight = int32_t(height);
    params.mNumMips = 1;
    mFormatKind = kind;
    // A target without a surface could only be bound as nothing: it is no target.
    return mTexture.CreateTexture(params) && mTexture.GetD3DSurface() != nullptr;
}

void C3RenderTarget::SetTargetSamplerDefaults(int32_t kind) {
    mFormatKind = kind;
    C3SamplerStateBlock sampler = ClampedDefault();
    C3SamplerStateBlock::SetField(sampler, eSS_Filtered, 1);
    C3SamplerStateBlock::SetField(sampler, eSS_SRGBRead, 1);
    mTexture.mSamplerState = sampler;
}

bool C3RenderTarget::Acquire() {
    if (mbInUse)
        return false;
    mbInUse = true;
    mLastUsed = GetFrameNumber();
    return true;
}

bool C3RenderTarget::Release() {
    const bool wasInUse = mbInUse;
    mbInUse = false;
    return wasInUse;
}
