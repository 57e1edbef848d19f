// Installation of the renderer into the application's seams.
#include "render/InstallRenderSeams.h"

#include "app/seams/Seams.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/Color.h"
#include "object/CacheServices.h"
#include "render/DynamicDrawData.h"
#include "render/FixedRenderTargets.h"
#include "render/RenderBindingTypes.h"
#include "render/RenderDevice.h"
#include "render/effects/C3EffectManager.h"
#include "render/effects/LightParameterHandler.h"
#include "render/effects/ParameterBlockHandlers.h"
#include "render/frame/AfterEffects.h"
#include "render/frame/RenderFrame.h"
#include "render/frame/ShadowParameters.h"
#include "render/frame/SpotLightParameters.h"
#include "render/RenderDeviceHooks.h"
#include "render/RenderMetaTypes.h"
#include "render/RenderTargetPool.h"
#include "render/RenderTargetSet.h"

namespace {

// Connects the renderer to the application: the parts of the renderer install their own hooks and
// handlers, then the entries of gRenderSeams are pointed at the device, the frame and the device
// hooks. Two local functions stand between where the signatures differ, one packing loose clear
// values into RenderClearParams, the other reading a width and height out of the current target
// set. Once installed, calls run from a seam straight to RenderDevice or RenderFrame, or through
// gRenderDeviceHooks to whichever part filled that hook.
void ClearCurrentTargets(bool colour, bool depth, bool stencil, const Color& clearColour, float clearDepth,
                         uint32_t clearStencil) {
    RenderClearParams clear;
    clear.mbClearColor = colour;
    clear.mbClearDepth = depth;
    clear.mbClearStencil = stencil;
    clear.mColor[0] = clearColour.r;
    clear.mColor[1] = clearColour.g;
    clear.mColor[2] = clearColour.b;
    clear.mColor[3] = clearColour.a;
    clear.mDepth = clearDepth;
    // The parameter block holds a signed stencil value; the cast leaves values up to 0x7FFFFFFF
    // unchanged.
    clear.mStencil = int32_t(clearStencil);
    RenderDevice::ClearCurrentTargets(clear);
}

void GetCurrentRenderTargetSize(int32_t& width, int32_t& height) {
    // Asked anew on each call, so the size follows whatever target set is bound at that moment.
    const RenderTargetSet& current = RenderDevice::GetCurrentRenderTargetSet();
    width = int32_t(current.GetWidth());
    height = int32_t(current.GetHeight());
}

} // namespace

void InstallRenderSeams() {
    RegisterRenderMetaClassDescriptions();
    InstallEffectManagerHooks();
    FixedRenderTargets::InstallHooks();
    DynamicDrawData::InstallHooks();
    InstallParameterBlockHandlers();
    InstallLightAndMaterialHandlers();
    InstallShadowParameterHandler();
    InstallSpotLightParameterHandler();
    InstallAfterEffectHooks();
    gRenderSeams.CanLoadRenderLibrary = &RenderDevice::CanLoadRenderLibrary;
    gRenderSeams.CreateDevice = &RenderDevice::CreateDevice;
    gRenderSeams.ShutdownDevice = [] { RenderDevice::Shutdown(); };
    // The hook is looked up when the seam is called, not here. Storing the hook's present value
    // instead would miss a part that fills or replaces it later; the next three seams work the
    // same way.
    gRenderSeams.DestroyAfterEffects = [] { gRenderDeviceHooks.DestroyAfterEffects(); };
    gRenderSeams.CreateAfterEffects = [] { gRenderDeviceHooks.CreateAfterEffects(); };
    gRenderSeams.UpdateFixedRenderTargetSizes = [] { gRenderDeviceHooks.UpdateFixedRenderTargetSizes(); };
    gRenderSeams.DestroyFixedRenderTargets = [] { gRenderDeviceHooks.ReleaseFixedRenderTargets(); };
    gRenderSeams.RenderFrame = [] { RenderFrame::Draw(); };
    gRenderSeams.Present = &RenderDevice::Present;
    gRenderSeams.ResetIfNeeded = &RenderDevice::ResetIfNeeded;
    gRenderSeams.GetVideoAdapterInfo = &RenderDevice::GetVideoAdapterInfo;
    gRenderSeams.SetDeviceViewport = &RenderDevice::SetDeviceViewport;
    gRenderSeams.ClearCurrentTargets = &ClearCurrentTargets;
    gRenderSeams.EndPerfEvent = &RenderDevice::EndPerfEvent;
    gRenderSeams.GetDisplayResolutions = &RenderDevice::GetDisplayResolutions;
    gRenderSeams.GetCurrentRenderTargetSize = &GetCurrentRenderTargetSize;
    // The object cache frees the idle pooled targets first when it needs memory.
    SetPooledRenderTargetRelease(&RenderTargetPool::PurgeUnused);
}
