// A recording backend with one system and one windowed device, for the graphics layer's tests.
#pragma once
#include "platform/graphics/GraphicsDevice.h"
#include "platform/graphics/recording/RecordingBackend.h"
#include "platform/graphics/recording/RecordingDevice.h"

namespace cvtest {

// Windowed parameters with a lockable 64 x 32 back buffer and a D24S8 depth surface.
platform::GraphicsPresentParameters RigParameters(void* window);

struct RecordingRig {
    explicit RecordingRig(const platform::CapsProfile& profile =
                              platform::MakeCapsProfile(platform::CapsProfileKind::eShaderModel3),
                          const platform::RecordingOptions& options = {});
    ~RecordingRig();
    RecordingRig(const RecordingRig&) = delete;
    RecordingRig& operator=(const RecordingRig&) = delete;

    platform::RecordingDevice& Recording() { return *static_cast<platform::RecordingDevice*>(mpDevice); }

    char mWindow = 0; // its address is the window handle
    platform::RecordingBackend mBackend;
    platform::GraphicsSystem* mpSystem = nullptr;
    platform::GraphicsDevice* mpDevice = nullptr;
};

} // namespace cvtest
