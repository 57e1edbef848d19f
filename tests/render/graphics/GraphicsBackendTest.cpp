// The process's graphics backend: the recording default, an installed backend for as long as it
// lives, a factory that cannot make a system; and the version token of shader code.
#include "platform/graphics/GraphicsBackend.h"
#include "platform/graphics/GraphicsDevice.h"
#include "platform/graphics/recording/RecordingBackend.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

TEST(GraphicsBackend, DefaultInstalledAndMissing) {
    GraphicsSystem* system = CreateGraphicsSystem(kGraphicsSdkVersion);
    ASSERT_NE(system, nullptr) << "the recording default is always there";
    GraphicsAdapterIdentifier id;
    EXPECT_EQ(system->GetAdapterIdentifier(0, 0, &id), D3D_OK);
    system->Release();
    EXPECT_TRUE(CanCreateGraphicsSystem());

    {
        RecordingBackend backend(MakeCapsProfile(CapsProfileKind::eTooOld));
        backend.Install();
        system = CreateGraphicsSystem(kGraphicsSdkVersion);
        ASSERT_NE(system, nullptr);
        EXPECT_EQ(backend.GetLiveCounts().mSystems, 1);
        system->Release();
        EXPECT_EQ(backend.GetLog().Filter(GraphicsCall::CreateSystem).size(), 1u);
    }
    // The backend that went took its installation with it.
    system = CreateGraphicsSystem(kGraphicsSdkVersion);
    ASSERT_NE(system, nullptr);
    system->Release();

    SetGraphicsSystemFactory([](uint32_t) -> GraphicsSystem* { return nullptr; });
    EXPECT_FALSE(CanCreateGraphicsSystem());
    SetGraphicsSystemFactory(nullptr);
    EXPECT_TRUE(CanCreateGraphicsSystem());
}

TEST(GraphicsBackend, ShaderVersionToken) {
    const uint8_t code[] = {0x00, 0x03, 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00};
    EXPECT_EQ(GetShaderVersion(code, sizeof code), VertexShaderVersion(3, 0));
    EXPECT_EQ(GetShaderVersion(code, 3), 0u) << "shorter than a token";
    EXPECT_EQ(GetShaderVersion(nullptr, 8), 0u);
}

} // namespace
