// Installation of the render-object library into the seams below it: the built-in render resources
// made and released with the device and reached through the built-in texture hooks, and the splash
// screens of the first frame.
#include "render/objects/InstallRenderObjectSeams.h"

#include "app/seams/SubsystemSeams.h"
#include "render/BuiltInTextures.h"
#include "render/RenderDeviceHooks.h"
#include "render/objects/BuiltInDrawResources.h"
#include "render/objects/SplashScreens.h"

namespace {

// What the device released before the built-ins joined (the dynamic draw buffers): kept and run after.
void (*gReleaseBefore)() = nullptr;

void ReleaseDrawResources() {
    BuiltInDrawResources::Release();
    if (gReleaseBefore)
        gReleaseBefore();
}

} // namespace

void InstallRenderObjectSeams() {
    gRenderDeviceHooks.CreateStaticTextures = &BuiltInDrawResources::Create;
    if (gRenderDeviceHooks.ReleaseDebugDrawResources != &ReleaseDrawResources) {
        gReleaseBefore = gRenderDeviceHooks.ReleaseDebugDrawResources;
        gRenderDeviceHooks.ReleaseDebugDrawResources = &ReleaseDrawResources;
    }
    gBuiltInTextureHooks.GetBuiltInTexture = &BuiltInDrawResources::GetTexture;
    gBuiltInTextureHooks.GetToonTexture = &BuiltInDrawResources::GetToonTexture;
    gRenderSeams.ShowSplashScreens = &ShowSplashScreens;
}
