// The calls the render device makes into renderer parts that arrive after it (fixed targets, post
// effects, dynamic draw buffers, effects, built-in textures, cameras, cursors, debug drawing).
// Each part installs its functions when it lands; until then the defaults do nothing (or answer as written),
// so the device's own sequence runs whole.
#pragma once

struct RenderDeviceHooks {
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
    // CreateStaticTextures and the debug drawing's release of its resources.
    void (*CreateStaticTextures)() = [] {};
    void (*ReleaseDebugDrawResources)() = [] {};
    // Every camera's projection marked dirty.
    void (*MarkCameraProjectionsDirty)() = [] {};
    // Cursor::ReleaseAllResources.
    void (*ReleaseCursorResources)() = [] {};
};

extern RenderDeviceHooks gRenderDeviceHooks;
