// The render device's hooks and the one default that acts.
#include "render/RenderDeviceHooks.h"

#include "render/RenderBindingTypes.h"
#include "render/RenderDevice.h"

RenderDeviceHooks::RenderDeviceHooks()
    : BindBackBufferAndClear([] { RenderDevice::ClearCurrentTargets(RenderClearParams::Full()); }) {}

RenderDeviceHooks gRenderDeviceHooks;
