// The calls the render device makes into renderer parts that arrive after it (target binding, the
// target pool, fixed targets, post effects, dynamic draw buffers, effects, the render-state cache,
// built-in textures, cameras, cursors, debug drawing). Each part installs its functions when it lands;
// until then the defaults do nothing (or answer as written), so the device's own sequence runs whole.
#pragma once

namespace platform {
class GraphicsSurface;
}

struct RenderDeviceHooks {
    // Target binding: forget the current target set and viewport, empty the target stack, delete the
    // back-buffer and depth-stencil wrappers and release the dummy colour surfaces.
    void (*ForgetTargets)() = [] {};
    // RenderDevice::EndScene: forget the current target set.
    void (*ForgetCurrentTargetSet)() = [] {};
    // Wraps the device's back buffer and depth-stencil surface in the two C3RenderTarget wrappers
    // (format kinds 0 and 5); the wrappers take references of their own.
    void (*WrapDeviceTargets)(platform::GraphicsSurface* backBuffer,
                              platform::GraphicsSurface* depthStencil) = [](platform::GraphicsSurface*,
                                                                            platform::GraphicsSurface*) {};
    // RenderDevice::BindBackBuffer clearing to (0, 0, 0, 0), depth 1.0, stencil 0. Default: the device
    // clears its own targets (bound already after a creation or reset) that way.
    void (*BindBackBufferAndClear)();
    // RenderTargetPool::PurgeAll.
    void (*PurgeRenderTargetPool)() = [] {};
    // Whether the effect manager exists (EffectTypeTable::Init made it). Default: false.
    bool (*EffectManagerExists)() = [] { return false; };
    // FixedRenderTargets::Destroy and FixedRenderTargets::UpdateSizes.
    void (*ReleaseFixedRenderTargets)() = [] {};
    void (*UpdateFixedRenderTargetSizes)() = [] {};
    // C3AfterEffect::DestroyAll and RenderDevice::CreateAfterEffects.
    void (*DestroyAfterEffects)() = [] {};
    void (*CreateAfterEffects)() = [] {};
    // DynamicDrawData::FreeAll.
    void (*FreeDynamicDrawBuffers)() = [] {};
    // EffectTypeTable::Init (default true), SetRenderQualityLevel, and the effect manager's shutdown
    // (every effect binary unloaded, the manager deleted).
    bool (*InitEffectTypeTable)() = [] { return true; };
    void (*SetRenderQualityLevel)(int level) = [](int) {};
    void (*ShutdownEffectManager)() = [] {};
    // The render-state cache to its "unknown" pattern.
    void (*ResetRenderStateCache)() = [] {};
    // CreateStaticTextures and the debug drawing's release of its resources.
    void (*CreateStaticTextures)() = [] {};
    void (*ReleaseDebugDrawResources)() = [] {};
    // Every camera's projection marked dirty.
    void (*MarkCameraProjectionsDirty)() = [] {};
    // Cursor::ReleaseAllResources.
    void (*ReleaseCursorResources)() = [] {};

    RenderDeviceHooks();
};

extern RenderDeviceHooks gRenderDeviceHooks;
