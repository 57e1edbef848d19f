// The render device's hooks.
#include "render/RenderDeviceHooks.h"

RenderDeviceHooks gRenderDeviceHooks;
