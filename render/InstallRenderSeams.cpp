// Installation of the renderer into the application's seams.
#include "render/InstallRenderSeams.h"

#include "app/seams/Seams.h"
#include "render/RenderBindingTypes.h"
#include "render/RenderDevice.h"
#include "render/RenderDeviceHooks.h"
#include "render/RenderSurfaceLink.h"

namespace {

// The frame until the frame driver draws scenes: the scene bracket around a clear of the bound targets
// to the clear colour, so every frame still goes through the device.
void ClearFrame() {
    if (!RenderDevice::BeginScene())
        return;
    const Color color = gRenderSurfaceSeams.GetClearColor();
    RenderClearParams clear = RenderClearParams::Full();
    clear.mColor[0] = color.r;
    clear.mColor[1] = color.g;
    clear.mColor[2] = color.b;
    clear.mColor[3] = color.a;
    RenderDevice::ClearCurrentTargets(clear);
    RenderDevice::EndScene();
}

} // namespace

void InstallRenderSeams() {
    gRenderSeams.CanLoadRenderLibrary = &RenderDevice::CanLoadRenderLibrary;
    gRenderSeams.CreateDevice = &RenderDevice::CreateDevice;
    gRenderSeams.ShutdownDevice = [] { RenderDevice::Shutdown(); };
    gRenderSeams.DestroyAfterEffects = [] { gRenderDeviceHooks.DestroyAfterEffects(); };
    gRenderSeams.CreateAfterEffects = [] { gRenderDeviceHooks.CreateAfterEffects(); };
    gRenderSeams.UpdateFixedRenderTargetSizes = [] { gRenderDeviceHooks.UpdateFixedRenderTargetSizes(); };
    gRenderSeams.DestroyFixedRenderTargets = [] { gRenderDeviceHooks.ReleaseFixedRenderTargets(); };
    gRenderSeams.RenderFrame = &ClearFrame;
    gRenderSeams.Present = &RenderDevice::Present;
    gRenderSeams.ResetIfNeeded = &RenderDevice::ResetIfNeeded;
    gRenderSeams.GetVideoAdapterInfo = &RenderDevice::GetVideoAdapterInfo;
    gWindowSeams.IsDeviceResetRequested = [] { return gRenderSurfaceSeams.IsDeviceResetRequested(); };
}
