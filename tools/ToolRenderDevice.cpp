// A headless recording device for the tools that write resources.
#include "tools/ToolRenderDevice.h"

#include "app/GameEngine.h"
#include "app/window/GameWindow_Native.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "platform/graphics/recording/RecordingBackend.h"
#include "render/InstallRenderSeams.h"
#include "render/RenderDevice.h"
#include "render/RenderMetaTypes.h"

ToolRenderDevice::ToolRenderDevice() {
    RegisterMetaClassDescriptions();
    RegisterRenderMetaClassDescriptions();
    // The descriptions above are registered even when a device exists; returning here leaves
    // mpBackend null, which tells the destructor that nothing was made.
    if (RenderDevice::GetDevice())
        return;
    mbOwnEngine = GameEngine::CreateBare() != nullptr;
    InstallRenderSeams();
    platform::RecordingOptions options;
    options.mbLogging = false;
    mpBackend = std::make_unique<platform::RecordingBackend>(
        platform::MakeCapsProfile(platform::CapsProfileKind::eShaderModel3), options);
    // The backend has to be in place before CreateDevice, so that the device is made over it.
    mpBackend->Install();
    mpWindow = std::make_unique<GameWindow_Native>();
    GetRenderSurfaceMetrics().mbWindowed = true;
    RenderDevice::CreateDevice(mpWindow.get());
}

ToolRenderDevice::~ToolRenderDevice() {
    if (!mpBackend)
        return;
    // Taken down in reverse order of making: device, window, backend, and last the engine, if
    // CreateBare gave one here.
    RenderDevice::Shutdown();
    mpWindow.reset();
    mpBackend.reset();
    if (mbOwnEngine)
        GameEngine::DestroyBare();
}

// The constructor does not report whether CreateDevice worked, so callers learn it here.
bool ToolRenderDevice::IsReady() const {
    return RenderDevice::GetDevice() != nullptr;
}
