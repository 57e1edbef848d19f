// The benchmarks' recording device, made and given back in the order the engine's start and end keep.
#include "RecordingDeviceRig.h"

#include "app/seams/Seams.h"
#include "app/window/GameWindow_Native.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "platform/HeadlessWindowSystem.h"
#include "platform/graphics/recording/CapsProfile.h"
#include "platform/graphics/recording/RecordingBackend.h"
#include "render/InstallRenderSeams.h"
#include "render/RenderDevice.h"
#include "render/RenderDeviceHooks.h"
#include "render/RenderMetaTypes.h"

// Global state left by an earlier rig is reset before anything is installed, so each rig starts
// the same; the device comes last because it is created on the window, with the seams and backend
// already in place.
RecordingDeviceRig::RecordingDeviceRig(const platform::RecordingOptions& options) {
    RegisterMetaClassDescriptions();
    RegisterRenderMetaClassDescriptions();
    ResetAllSeams();
    ResetRenderSurfaceMetrics();
    platform::GetHeadlessWindowSystem().Reset();
    gRenderDeviceHooks = RenderDeviceHooks{};
    InstallRenderSeams();
    mpBackend = std::make_unique<platform::RecordingBackend>(
        platform::MakeCapsProfile(platform::CapsProfileKind::eShaderModel3), options);
    mpBackend->Install();
    mpWindow = std::make_unique<GameWindow_Native>();
    GetRenderSurfaceMetrics().mbWindowed = true;
    // A failed creation does not throw: it leaves mbReady false, and the destructor then skips the
    // device shutdown.
    mbReady = RenderDevice::CreateDevice(mpWindow.get());
}

RecordingDeviceRig::~RecordingDeviceRig() {
    // Shut down by hand while the device still exists; the member's own destructor runs only after
    // this body.
    mCache.Shutdown();
    if (mbReady)
        RenderDevice::Shutdown();
    // Released explicitly so that both are gone before the resets below, not after them as
    // implicit member destruction would have it.
    mpWindow.reset();
    mpBackend.reset();
    platform::GetHeadlessWindowSystem().Reset();
    ResetRenderSurfaceMetrics();
    gRenderDeviceHooks = RenderDeviceHooks{};
    ResetAllSeams();
}
