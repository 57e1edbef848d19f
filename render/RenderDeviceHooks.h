// The calls the render device makes into renderer parts that arrive after it (fixed targets, post
// effects, dynamic draw buffers, the effect manager, built-in textures, cameras, cursors, debug drawing).
// Each part installs its functions when it lands; until then the defaults do nothing (or answer as written),
// so the device's own sequence runs whole.
#pragma once
#include <cstdint>

class C3EffectBinary;
class C3RenderTarget;
template <class T> class Handle;

struct RenderDeviceHooks {
    // Whether the effect manager exists (EffectTypeTable::Init made it). Default: false.
    bool (*EffectManagerExists)() = [] { return false; };
    // FixedRenderTargets::Destroy and FixedRenderTargets::UpdateSizes.
    void (*ReleaseFixedRenderTargets)() = [] {};
    void (*UpdateFixedRenderTargetSizes)() = [] {};
    // FixedRenderTargets::GetReadTexture: what effects sample for a fixed render target id (the two
    // read switches of id 0 applied); null when the id holds no target. Acquires nothing.
    C3RenderTarget* (*GetFixedReadTarget)(int32_t id) = [](int32_t) -> C3RenderTarget* { return nullptr; };
    // C3AfterEffect::DestroyAll and RenderDevice::CreateAfterEffects.
    void (*DestroyAfterEffects)() = [] {};
    void (*CreateAfterEffects)() = [] {};
    // DynamicDrawData::FreeAll.
    void (*FreeDynamicDrawBuffers)() = [] {};
    // The effect manager made and initialised (C3EffectManagerFXBImpl, by EffectTypeTable::Init); false
    // when its initialisation failed (the manager is then deleted again). Default: true.
    bool (*CreateEffectManager)() = [] { return true; };
    // The effect manager's shutdown: every effect binary unloaded, the manager deleted.
    void (*ShutdownEffectManager)() = [] {};
    // C3EffectManagerFXBImpl::GetEffect: the effect binary of (type, normalised feature word, effect
    // quality). Null until the effect manager lands: GetEffectForType then answers an empty handle.
    Handle<C3EffectBinary> (*GetEffect)(int32_t effectType, uint32_t features, int32_t quality) = nullptr;
    // CreateStaticTextures and the debug drawing's release of its resources.
    void (*CreateStaticTextures)() = [] {};
    void (*ReleaseDebugDrawResources)() = [] {};
    // Every camera's projection marked dirty.
    void (*MarkCameraProjectionsDirty)() = [] {};
    // Cursor::ReleaseAllResources.
    void (*ReleaseCursorResources)() = [] {};
};

extern RenderDeviceHooks gRenderDeviceHooks;
