// C3RenderTarget: a texture that passes render into, made by format kind (colour, depth, float) and kept
// in the render-target pool (RenderTargetPool.h), which lends it for a frame: Acquire marks it in use
// and stamps the engine frame number, Release gives it back. Weak pointers (RenderTargetSet) see it go.
// The device's back buffer and depth-stencil surface are wrapped in two targets of their own.
#pragma once
#include <cstdint>

#include "foundation/LinkedList.h"
#include "foundation/WeakPointer.h"
#include "render/C3Texture.h"

// What a target is made as: its engine surface format and sampler word (see CreateTargetTexture).
enum RenderTargetKind : int32_t {
    eTargetKind_Color = 0,              // ARGB8, filtered; also the back buffer's wrapper
    eTargetKind_ColorSRGB = 1,          // ARGB8, filtered, sRGB reads
    eTargetKind_RGB565 = 2,             // RGB565, filtered, sRGB reads
    eTargetKind_ShadowDepth16 = 3,      // DepthPCF16 filtered with hardware shadow maps, else Depth16 point
    eTargetKind_ShadowDepth24 = 4,      // DepthPCF24 filtered with hardware shadow maps, else Depth24 point
    eTargetKind_Depth24 = 5,            // Depth24, point; also the device depth-stencil surface's wrapper
    eTargetKind_DepthStencil = 6,       // DepthStencil32, point
    eTargetKind_ViewDepthStencil = 7,   // DepthStencil32, point, surface role eSurfaceRole_Device
    eTargetKind_HalfFloat = 8,          // RGBA16F, filtered
    eTargetKind_FloatR32 = 9,           // R32F, point
    eTargetKind_HalfFloatVelocity = 10, // RGBA16F, filtered; a kind of its own so the pool keeps it apart
};

class C3RenderTarget : public WeakPointerID, public ListNode<C3RenderTarget> {
public:
    C3RenderTarget() = default;
    C3RenderTarget(const C3RenderTarget&) = delete;
    C3RenderTarget& operator=(const C3RenderTarget&) = delete;
    ~C3RenderTarget() override = default;

    // Makes the texture: one mip level of the kind's format at width x height, in the default pool; the
    // sampler word starts from the default with U and V clamped. Stores the kind. False when the format
    // has no device equivalent or the device made no surface (memory still short after the retries).
    bool CreateTargetTexture(uint32_t width, uint32_t height, int32_t kind);
    // For the wrappers of the device's own surfaces: stores the kind; the sampler word is the default
    // with U and V clamped, filtered, sRGB reads.
    void SetTargetSamplerDefaults(int32_t kind);

    // Refused (false) while in use; else in use, stamped with the engine frame number.
    bool Acquire();
    // Whether it was in use; it is not any more.
    bool Release();

    C3Texture& GetTexture() { return mTexture; }
    const C3Texture& GetTexture() const { return mTexture; }
    uint32_t GetWidth() const { return mTexture.mWidth; }
    uint32_t GetHeight() const { return mTexture.mHeight; }
    // The surface passes bind (borrowed): level 0 of the texture, or the depth-stencil surface.
    platform::GraphicsSurface* GetSurface() const { return mTexture.GetD3DSurface(); }
    int32_t GetFormatKind() const { return mFormatKind; }
    bool IsInUse() const { return mbInUse; }
    int32_t GetLastUsed() const { return mLastUsed; }

private:
    C3Texture mTexture;
    int32_t mFormatKind = -1; // -1 until created
    bool mbInUse = false;
    int32_t mLastUsed = 0;
};
