// The process's graphics backend, and shader versions.
#include "platform/graphics/GraphicsBackend.h"

#include "platform/graphics/GraphicsDevice.h"
#include "platform/graphics/recording/RecordingBackend.h"

namespace platform {
namespace {

GraphicsSystemFactory gFactory = nullptr;

// Without a display the engine still renders every frame, into memory; nobody reads a log there.
RecordingBackend& GetDefaultBackend() {
    static RecordingBackend backend(MakeCapsProfile(CapsProfileKind::eShaderModel3),
                                    RecordingOptions{.mbStrict = true, .mbLogging = false});
    return backend;
}

} // namespace

void SetGraphicsSystemFactory(GraphicsSystemFactory factory) {
    gFactory = factory;
}

GraphicsSystem* CreateGraphicsSystem(uint32_t sdkVersion) {
    return gFactory ? gFactory(sdkVersion) : GetDefaultBackend().CreateSystem(sdkVersion);
}

bool CanCreateGraphicsSystem() {
    GraphicsSystem* const system = CreateGraphicsSystem(kGraphicsSdkVersion);
    if (!system)
        return false;
    system->Release();
    return true;
}

uint32_t GetShaderVersion(const void* byteCode, size_t byteSize) {
    if (!byteCode || byteSize < 4)
        return 0;
    const auto* bytes = static_cast<const uint8_t*>(byteCode);
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

} // namespace platform
