// The engine boots headless on the recording device: the renderer's installation makes the device at
// start-up, every frame goes through the scene bracket, a clear and a present, a lost device is reset
// by the frame step, and the shutdown leaves no object of the graphics layer alive.
#include "tests/app/AppTestSupport.h"

#include "app/GameEngine.h"
#include "platform/graphics/recording/RecordingBackend.h"
#include "platform/graphics/recording/RecordingDevice.h"
#include "render/InstallRenderSeams.h"
#include "render/RenderDevice.h"
#include "render/RenderDeviceHooks.h"

#include <gtest/gtest.h>

using namespace platform;

namespace cvtest {
namespace {

using RenderEngineBoot = EngineTest;

TEST_F(RenderEngineBoot, FramesGoThroughTheDevice) {
    gRenderDeviceHooks = RenderDeviceHooks{};
    RecordingBackend backend(MakeCapsProfile(CapsProfileKind::eShaderModel3));
    backend.Install();
    InstallRenderSeams();

    StartEngine();
    ASSERT_TRUE(RenderDevice::IsReady());
    RecordingDevice* device = backend.GetLastDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_FALSE(device->GetPresentParameters().Windowed)
        << "full screen until the preferences say otherwise";
    EXPECT_EQ(device->GetPresentParameters().BackBufferWidth, 1024u);

    for (int frame = 0; frame < 3; ++frame)
        ASSERT_TRUE(GameEngine::Loop());
    EXPECT_EQ(device->GetPresentCount(), 3u);
    EXPECT_EQ(backend.GetLog().Filter(GraphicsCall::BeginScene).size(), 3u);
    EXPECT_EQ(backend.GetLog().Filter(GraphicsCall::Clear).size(), 4u)
        << "the creation's clear and one a frame";

    backend.LoseDeviceAtPresent(1, 0);
    ASSERT_TRUE(GameEngine::Loop()); // the present reports the loss
    ASSERT_TRUE(GameEngine::Loop()); // the present asks for the reset; it runs at once
    EXPECT_FALSE(device->IsLost());
    EXPECT_EQ(backend.GetLog().Filter(GraphicsCall::Reset).size(), 1u);
    ASSERT_TRUE(GameEngine::Loop());
    EXPECT_EQ(device->GetPresentCount(), 4u);

    GameEngine::Shutdown();
    EXPECT_EQ(RenderDevice::GetDevice(), nullptr);
    EXPECT_EQ(backend.GetLiveCounts().GetTotal(), 0);
}

} // namespace
} // namespace cvtest
