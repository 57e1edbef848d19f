// RenderDevice::CreateDevice: the first creation with its fallbacks, or the reset of an existing
// device, and the common tail that readies the device for frames.
#include "render/RenderDevice.h"
#include "render/effects/C3HlslEffect_D3D.h"

#include "app/EngineKeys.h"
#include "app/GameEngine.h"
#include "app/PropertySetAccess.h"
#include "app/seams/SubsystemSeams.h"
#include "app/window/GameWindow.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "filesys/FileSysBase.h"
#include "foundation/Console.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "foundation/Vector.h"
#include "object/CacheServices.h"
#include "object/MetaFoundationTypes.h"
#include "object/PropertySet.h"
#include "platform/SystemInfo.h"
#include "platform/graphics/GraphicsBackend.h"
#include "platform/graphics/GraphicsDevice.h"
#include "render/C3RenderResource.h"
#include "render/RenderBindingTypes.h"
#include "render/RenderCapabilities.h"
#include "render/RenderDeviceHooks.h"
#include "render/RenderDeviceState.h"
#include "render/RenderTargetPool.h"
#include "render/effects/EffectTypeTable.h"
#include "render/effects/RenderQuality.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace platform;

namespace {

const char* const kForceSoftwareKey = "Force software vertex processing";
// The renderer's own settings, a property set of the object cache.
const char* const kRenderingSystemSet = "rendering_system.prop";
// Directories are listed from the install folder's slot once the device exists.
constexpr int kCurrentDirectoryLocation = 2;
// The render quality level chosen at the first creation, and the one for single-processor machines.
constexpr int kDefaultQualityLevel = 5;
constexpr int kSingleProcessorQualityLevel = 4;

// A preference size component as a size: truncated; negative or not a number is 0.
int32_t SizeComponent(float value) {
    return value >= 1.0f ? int32_t(std::min(value, 65535.0f)) : 0;
}

// Step 1: the preferences the creation reads, into the render surface metrics (a key missing, or of
// another type, leaves the metrics' value).
bool ReadPreferences() {
    bool forceSoftware = false;
    PropertySet* const prefs = GameEngine::GetPreferences();
    if (!prefs)
        return forceSoftware;
    RenderSurfaceMetrics& metrics = GetRenderSurfaceMetrics();
    ReadWindowSizePreference(*prefs, metrics.mWindowSize);
    prefs->GetKeyValue(kPropKeyFullscreenSize, metrics.mFullscreenSize);
    prefs->GetKeyValue(Symbol(kForceSoftwareKey), forceSoftware);
    prefs->GetKeyValue(kPropKeyWindowed, metrics.mbWindowed);
    return forceSoftware;
}

// Step 2: "rendering_system.prop"; two settings start from their defaults at every creation.
void ReadRenderingSystemSettings(RenderSettings& settings) {
    settings.mbLegacyLightLimits = true;
    settings.mbGammaCorrect = false;
    PropertySet* const set = GetCachedPropertySet(String(kRenderingSystemSet));
    if (!set)
        return;
    set->GetKeyValue(kPropKeyGammaCorrect, settings.mbGammaCorrect);
    set->GetKeyValue(kPropKeyForcedAlphaEnablesZWrites, settings.mbForcedAlphaEnablesZWrites);
    set->GetKeyValue(kPropKeyLegacyLightLimits, settings.mbLegacyLightLimits);
    set->GetKeyValue(kPropKeyExtendedSpecular, settings.mbExtendedSpecular);
    set->GetKeyValue(kPropKeyAutomaticAlphaSort, settings.mbAutomaticAlphaSort);
}

// Step 5: the first adapter whose capabilities can be read, else adapter 0.
uint32_t ChooseAdapter(GraphicsSystem& system) {
    const uint32_t count = system.GetAdapterCount();
    for (uint32_t adapter = 0; adapter < count; ++adapter) {
        GraphicsAdapterIdentifier identifier;
        system.GetAdapterIdentifier(adapter, 0, &identifier);
        GraphicsCaps caps;
        if (Succeeded(system.GetDeviceCaps(adapter, D3DDEVTYPE_HAL, &caps)))
            return adapter;
    }
    return 0;
}

// Step 6: a full-screen size the adapter does not offer becomes the closest one it does.
void CorrectFullscreenSize() {
    RenderSurfaceMetrics& metrics = GetRenderSurfaceMetrics();
    const int32_t width = SizeComponent(metrics.mFullscreenSize.x);
    const int32_t height = SizeComponent(metrics.mFullscreenSize.y);
    if (RenderDevice::IsDisplayMode(width, height))
        return;
    // The request is made a size first: a damaged preference (negative, not a number, beyond any screen)
    // must not steer the choice.
    Vector2 fullscreen(static_cast<float>(width), static_cast<float>(height));
    FindClosestDisplayMode(fullscreen.x, fullscreen.y);
    const Vector2 window(RenderDevice::kCorrectedWindowWidth, RenderDevice::kCorrectedWindowHeight);
    metrics.mFullscreenSize = fullscreen;
    metrics.mWindowSize = window;
    if (PropertySet* const prefs = GameEngine::GetPreferences()) {
        prefs->SetKeyValue(kPropKeyFullscreenSize, fullscreen);
        prefs->SetKeyValue(kPropKeyWindowSize, window);
    }
}

// Step 8: what depends on the old device's surfaces goes first.
void DropTargets() {
    ForgetTargets();
    if (gRenderDeviceHooks.EffectManagerExists()) {
        gRenderDeviceHooks.ReleaseFixedRenderTargets();
        gRenderDeviceHooks.DestroyAfterEffects();
    }
    // Pooled targets are default-pool textures: a reset is refused while any lives, whoever made them.
    RenderTargetPool::PurgeAll();
}

// Step 9.
GraphicsPresentParameters MakePresentParameters(const RenderDeviceState& s) {
    const RenderSurfaceMetrics& metrics = GetRenderSurfaceMetrics();
    const bool windowed = metrics.mbWindowed;
    const Vector2 size = windowed ? metrics.mWindowSize : metrics.mFullscreenSize;
    SetRenderDeviceSize(SizeComponent(size.x), SizeComponent(size.y));
    int32_t width = 0;
    int32_t height = 0;
    GetRenderDeviceSize(width, height);
    GraphicsPresentParameters p;
    p.BackBufferWidth = uint32_t(std::max(width, 0));
    p.BackBufferHeight = uint32_t(std::max(height, 0));
    // The back buffer never carries alpha, even on a desktop whose format does.
    p.BackBufferFormat = (s.mDisplayFormat == D3DFMT_A8R8G8B8 || s.mDisplayFormat == D3DFMT_X8R8G8B8)
                             ? uint32_t(D3DFMT_X8R8G8B8)
                             : s.mDisplayFormat;
    p.BackBufferCount = 1;
    p.MultiSampleType = D3DMULTISAMPLE_NONE;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.hDeviceWindow = s.mpWindowHandle;
    p.Windowed = windowed;
    p.EnableAutoDepthStencil = true;
    p.AutoDepthStencilFormat = D3DFMT_D24S8;
    p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    p.FullScreen_RefreshRateInHz = 0;
    p.PresentationInterval = windowed ? D3DPRESENT_INTERVAL_IMMEDIATE : D3DPRESENT_INTERVAL_ONE;
    return p;
}

// Step 10: sRGB only when the back buffer can be written and every texture kind read that way.
bool DecideSRGB(RenderDeviceState& s) {
    if (!s.mSettings.mbGammaCorrect)
        return false;
    const auto check = [&](uint32_t usage, uint32_t format) {
        return Succeeded(s.mpSystem->CheckDeviceFormat(s.mAdapter, D3DDEVTYPE_HAL, s.mDisplayFormat, usage,
                                                       D3DRTYPE_TEXTURE, format));
    };
    if (!check(D3DUSAGE_QUERY_SRGBWRITE, s.mParameters.BackBufferFormat))
        return false;
    bool all = true;
    for (uint32_t format : {D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5, D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8})
        all = check(D3DUSAGE_QUERY_SRGBREAD, format) && all;
    return all;
}

// Step 11: the reset path. A failed reset keeps the request, so the next frame tries again.
bool ResetDevice(RenderDeviceState& s) {
    ClearDeviceResetRequest();
    C3RenderResource::ReleaseAllDeviceObjects();
    gRenderDeviceHooks.FreeDynamicDrawBuffers();
    const GraphicsResult result = s.mpDevice->Reset(&s.mParameters);
    if (Failed(result)) {
        RequestDeviceReset();
        if (!s.mbResetFailureReported) {
            char text[64];
            std::snprintf(text, sizeof text, "Render device reset failed (0x%08X)\n", uint32_t(result));
            ConsoleBase::Get().Report(eConsoleError, "Render", text);
            s.mbResetFailureReported = true;
        }
        return false;
    }
    s.mbResetFailureReported = false;
    C3RenderResource::RecreateAllDeviceObjects();
    return true;
}

bool HasShaderModel2(const GraphicsCaps& caps) {
    return caps.VertexShaderVersion >= RenderDevice::kMinVertexShaderVersion &&
           caps.PixelShaderVersion >= RenderDevice::kMinPixelShaderVersion;
}

// Steps 12 and 13: hardware vertex processing first (unless forced off), then software; the device
// must offer shader model 2.0.
bool MakeDevice(RenderDeviceState& s, bool forceSoftware) {
    GraphicsDevice* device = nullptr;
    GraphicsCaps caps;
    if (!forceSoftware) {
        constexpr uint32_t kHardware =
            D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE | D3DCREATE_FPU_PRESERVE;
        if (Succeeded(s.mpSystem->CreateDevice(s.mAdapter, D3DDEVTYPE_HAL, s.mpWindowHandle, kHardware,
                                               &s.mParameters, &device)))
            device->GetDeviceCaps(&caps);
        if (device && !HasShaderModel2(caps)) {
            device->Release();
            device = nullptr;
        }
    }
    if (!device) {
        constexpr uint32_t kSoftware = D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_FPU_PRESERVE;
        if (Failed(s.mpSystem->CreateDevice(s.mAdapter, D3DDEVTYPE_HAL, s.mpWindowHandle, kSoftware,
                                            &s.mParameters, &device)))
            device = nullptr;
        s.mpSystem->GetDeviceCaps(s.mAdapter, D3DDEVTYPE_HAL, &caps);
    }
    if (!device || !HasShaderModel2(caps)) {
        if (device)
            device->Release();
        char text[RenderDevice::kReportCharacters];
        std::snprintf(text, sizeof text,
                      "Failed to create Direct3D Device: %s\nVertex Shader %X, Pixel Shader %X\n",
                      "Unknown Error", caps.VertexShaderVersion, caps.PixelShaderVersion);
        ConsoleBase::Get().Report(eConsoleError, "", text);
        return false;
    }
    s.mpDevice = device;
    s.mCaps = caps;
    s.mbUsable = true;
    return true;
}

// Step 15: the common tail of creation and reset.
void FinishDevice(RenderDeviceState& s) {
    GraphicsDevice& device = *s.mpDevice;
    device.SetRenderState(D3DRS_SRGBWRITEENABLE, s.mbSRGBActive ? 1 : 0);
    device.SetRenderState(D3DRS_LIGHTING, 0);

    GraphicsSurface* backBuffer = nullptr;
    GraphicsSurface* depthStencil = nullptr;
    if (Failed(device.GetRenderTarget(0, &backBuffer)))
        backBuffer = nullptr;
    if (Failed(device.GetDepthStencilSurface(&depthStencil)))
        depthStencil = nullptr;
    WrapDeviceTargets(backBuffer, depthStencil);
    if (backBuffer)
        backBuffer->Release();
    if (depthStencil)
        depthStencil->Release();

    if (HasRenderCapability(eRenderCap_ShaderModel3) &&
        (s.mCaps.TextureFilterCaps & D3DPTFILTERCAPS_MINFANISOTROPIC))
        SetRenderCapability(eRenderCap_Anisotropic);
    if (s.mCaps.TextureFilterCaps & D3DPTFILTERCAPS_MIPFLINEAR)
        SetRenderCapability(eRenderCap_MipLinearFilter);
    if (HasRenderCapability(eRenderCap_Anisotropic)) {
        const uint32_t anisotropy = std::min(s.mCaps.MaxAnisotropy, RenderDevice::kMaxAnisotropy);
        for (uint32_t sampler = 0; sampler < kGraphicsSamplerCount; ++sampler)
            device.SetSamplerState(sampler, D3DSAMP_MAXANISOTROPY, anisotropy);
    }
    FillVertexTypeTable();
    EffectTypeTable::Init();
    if (!s.mbQualityLevelChosen) {
        s.mbQualityLevelChosen = true;
        SetRenderQualityLevel(platform::GetProcessorCount() < 2 ? kSingleProcessorQualityLevel
                                                                : kDefaultQualityLevel);
    }
    gRenderDeviceHooks.CreateAfterEffects();
    gRenderDeviceHooks.UpdateFixedRenderTargetSizes();
    gRenderDeviceHooks.CreateStaticTextures();
    RenderSurfaceMetrics& metrics = GetRenderSurfaceMetrics();
    const bool windowed = metrics.mbWindowed;
    // The window's operations go to the one game window there is now; the device keeps only the handle
    // it presents to.
    GameWindow* const window = GameWindow::Get();
    if (windowed && window) {
        window->RestorePosition();
        window->SetClientSize(SizeComponent(metrics.mWindowSize.x), SizeComponent(metrics.mWindowSize.y));
    }
    if (const GameEngine* engine = GameEngine::Get(); engine && engine->GetFileSys())
        engine->GetFileSys()->SetCurrentDirectoryFromLocation(kCurrentDirectoryLocation);
    device.EvictManagedResources();
    if (window) {
        if (!windowed)
            window->SetFullScreenStyle();
        // Brought to the front: the window the device presents to takes the keyboard.
        window->SetFocus();
    }
    gRenderDeviceHooks.MarkCameraProjectionsDirty();
    metrics.mCurrentViewport = RenderViewport{};
    RenderDevice::ResetRenderStateCache();
    C3HlslEffect_D3D::ResetDeviceCaches();
    ClearDeviceResetRequest();
    s.mbReady = true;
    SetRenderDeviceReady(true);
    RenderDevice::BindBackBuffer(RenderClearParams::Full());
}

} // namespace

bool RenderDevice::CreateDevice(GameWindow* window) {
    RenderDeviceState& s = GetRenderDeviceState();
    s.mbReady = false;
    SetRenderDeviceReady(false);
    const bool forceSoftware = ReadPreferences();
    ReadRenderingSystemSettings(s.mSettings);
    if (window)
        s.mpWindowHandle = window->GetWindowHandle();
    if (!s.mpSystem) {
        s.mpSystem = CreateGraphicsSystem(kSdkVersion);
        if (!s.mpSystem)
            return false;
    }
    s.mAdapter = ChooseAdapter(*s.mpSystem);
    if (!GetRenderSurfaceMetrics().mbWindowed)
        CorrectFullscreenSize();
    GraphicsDisplayMode mode;
    if (Failed(s.mpSystem->GetAdapterDisplayMode(s.mAdapter, &mode))) {
        s.mpSystem->Release();
        s.mpSystem = nullptr;
        return false;
    }
    s.mDisplayFormat = mode.Format;
    DropTargets();
    s.mParameters = MakePresentParameters(s);
    s.mbSRGBActive = DecideSRGB(s);
    if (s.mpDevice) {
        if (!ResetDevice(s))
            return false;
    } else {
        if (!MakeDevice(s, forceSoftware))
            return false;
        DetectRenderCapabilities();
        BindRenderKeyCallbacks();
    }
    FinishDevice(s);
    // The render size may have changed: every camera rebuilds its projection with the new aspect.
    gSceneSeams.CameraMarkAllDirty();
    return true;
}
