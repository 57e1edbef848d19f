// The render device's state, presentation with loss tracking, the reset on request, shutdown, and
// what other code reads of the device.
#include "render/RenderDevice.h"

#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/String.h"
#include "object/CacheServices.h"
#include "object/ObjCacheManager.h"
#include "platform/graphics/GraphicsBackend.h"
#include "platform/graphics/GraphicsDevice.h"
#include "render/RenderDeviceHooks.h"
#include "render/RenderDeviceState.h"
#include "render/RenderTargetPool.h"

#include "platform/graphics/FrameCaptureRequest.h"
#include "render/FrameDrawLog.h"

#include <algorithm>

using namespace platform;

RenderDeviceState& GetRenderDeviceState() {
    static RenderDeviceState state;
    return state;
}

void RenderDevice::Present() {
    RenderDeviceState& s = GetRenderDeviceState();
    if (!s.mpDevice)
        return;
    // A frame whose picture was asked for: its draw list goes beside the picture; a backend that draws
    // pixels takes the request as it presents, and whatever it left is done with after the present.
    const std::string captured = platform::PeekFrameCaptureRequest();
    if (!captured.empty())
        FrameDrawLog::WriteFrame(platform::GetFrameCaptureFolder(), captured);
    if (s.mbUsable) {
        if (s.mpDevice->Present(s.mpWindowHandle) == D3DERR_DEVICELOST)
            s.mbUsable = false;
    } else if (s.mpDevice->TestCooperativeLevel() == D3DERR_DEVICENOTRESET) {
        RequestDeviceReset();
        s.mbUsable = true;
    }
    if (!captured.empty())
        platform::TakeFrameCaptureRequest();
}

void RenderDevice::ResetIfNeeded() {
    RenderDeviceState& s = GetRenderDeviceState();
    if (!IsDeviceResetRequested() || !s.mpDevice)
        return;
    // Still lost: the request waits for a later frame.
    const GraphicsResult level = s.mpDevice->TestCooperativeLevel();
    if (level == D3D_OK || level == D3DERR_DEVICENOTRESET)
        CreateDevice(nullptr);
}

bool RenderDevice::Shutdown() {
    RenderDeviceState& s = GetRenderDeviceState();
    gRenderDeviceHooks.ReleaseCursorResources();
    gRenderDeviceHooks.ReleaseDebugDrawResources();
    ForgetTargets();
    if (gRenderDeviceHooks.EffectManagerExists()) {
        gRenderDeviceHooks.ShutdownEffectManager();
        gRenderDeviceHooks.ReleaseFixedRenderTargets();
        gRenderDeviceHooks.DestroyAfterEffects();
    }
    // Whoever made them, pooled targets hold default-pool textures that must not outlive the device.
    RenderTargetPool::PurgeAll();
    if (s.mpDevice)
        s.mpDevice->Release();
    if (s.mpSystem)
        s.mpSystem->Release();
    s.mpDevice = nullptr;
    s.mpSystem = nullptr;
    s.mpWindowHandle = nullptr;
    s.mbUsable = true;
    s.mbInScene = false;
    // Without a device the cache's loading heartbeat must not try to draw.
    s.mbReady = false;
    SetRenderDeviceReady(false);
    return true;
}

GraphicsDevice* RenderDevice::GetDevice() {
    return GetRenderDeviceState().mpDevice;
}

GraphicsSystem* RenderDevice::GetSystem() {
    return GetRenderDeviceState().mpSystem;
}

const GraphicsCaps& RenderDevice::GetCaps() {
    return GetRenderDeviceState().mCaps;
}

bool RenderDevice::IsReady() {
    return GetRenderDeviceState().mbReady;
}

bool RenderDevice::IsUsable() {
    return GetRenderDeviceState().mbUsable;
}

bool RenderDevice::IsSRGBActive() {
    return GetRenderDeviceState().mbSRGBActive;
}

uint32_t RenderDevice::GetD3DFormat(int32_t surfaceFormat) {
    if (surfaceFormat < 0 || surfaceFormat >= kSurfaceFormatCount)
        return 0;
    return GetRenderDeviceState().mSurfaceFormats[surfaceFormat];
}

uint32_t RenderDevice::GetDummyColorFormat() {
    return GetRenderDeviceState().mDummyColorFormat;
}

int32_t RenderDevice::GetVertexType(int32_t componentType) {
    if (componentType < 0 || componentType >= kVertexComponentTypeCount)
        return eVTypeNone;
    return GetRenderDeviceState().mVertexTypes[componentType];
}

const RenderSettings& RenderDevice::GetSettings() {
    return GetRenderDeviceState().mSettings;
}

bool RenderDevice::GetFXAntiAliasing() {
    return GetRenderDeviceState().mbFXAntiAliasing;
}

int32_t RenderDevice::GetFXAntiAliasingType() {
    return GetRenderDeviceState().mFXAntiAliasingType;
}

void RenderDevice::SetGamma(float gamma) {
    GetRenderDeviceState().mGamma = gamma;
}

float RenderDevice::GetGamma() {
    return GetRenderDeviceState().mGamma;
}

bool RenderDevice::HandleOutOfMemory(int32_t result, uint32_t bytes) {
    if (result != E_OUTOFMEMORY)
        return false;
    FreeMemory(bytes);
    return true;
}

void RenderDevice::FreeMemory(uint32_t bytes) {
    // Twice what failed: the retry must not fail again for want of a few bytes.
    if (ObjCacheManager* cache = ObjCacheManager::Get())
        cache->UnloadToFree(uint64_t(bytes) * 2, ObjCacheManager::kAnyHeap, nullptr, false);
}

void RenderDevice::EvictManagedResources() {
    if (GraphicsDevice* device = GetDevice())
        device->EvictManagedResources();
}

bool RenderDevice::CanLoadRenderLibrary() {
    return CanCreateGraphicsSystem();
}

bool RenderDevice::GetVideoAdapterInfo(String& name, uint32_t& videoMemoryBytes, uint32_t& dedicatedBytes) {
    GraphicsSystem* system = GetSystem();
    if (system)
        system->AddRef();
    else
        system = CreateGraphicsSystem(kSdkVersion);
    if (!system)
        return false;
    GraphicsAdapterIdentifier identifier;
    const bool found = Succeeded(system->GetAdapterIdentifier(0, 0, &identifier));
    system->Release();
    if (!found)
        return false;
    const auto toBytes = [](uint64_t bytes) { return uint32_t(std::min<uint64_t>(bytes, UINT32_MAX)); };
    name = String(identifier.Description.c_str());
    videoMemoryBytes = toBytes(identifier.VideoMemoryBytes);
    dedicatedBytes = toBytes(identifier.DedicatedVideoMemoryBytes);
    return true;
}
