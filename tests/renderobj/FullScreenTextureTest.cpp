// The full-screen texture draw on the recording device: every pass of the effect draws the unit quad as
// a fan of two triangles with the texture bound, through an orthographic camera that shows a 16:9
// picture when asked to keep the aspect, upside down when flipped.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/window/GameWindow_Native.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/Color.h"
#include "platform/graphics/recording/CapsProfile.h"
#include "render/C3Texture.h"
#include "render/RenderDevice.h"
#include "render/effects/C3EffectBinary.h"
#include "render/effects/C3HlslEffect_D3D.h"
#include "render/objects/BuiltInDrawResources.h"
#include "render/objects/FullScreenTexture.h"
#include "tests/render/EffectBinaryBytes.h"
#include "platform/graphics/recording/RecordingBackend.h"
#include "platform/graphics/recording/RecordingDevice.h"
#include "tests/render/RenderTestSupport.h"

using namespace platform;

namespace cvtest {
namespace {

class FullScreenTexture : public RenderDeviceTest {
protected:
    void SetUp() override {
        RenderDeviceTest::SetUp();
        UseProfile(CapsProfileKind::eShaderModel3);
        ResetRenderSurfaceMetrics();
        SetWindowed(true);
        ASSERT_TRUE(RenderDevice::CreateDevice(&Window()));
        BuiltInDrawResources::Create();
        RegisterEffectBinaryTypes();
        C3HlslEffect_D3D::ResetDeviceCaches();
        C3EffectBinary stored;
        FillSampleBinary(stored);
        ASSERT_TRUE(ReadEffectBinary(WriteEffectBinary(stored), *mBinary));
        mpEffect = static_cast<C3HlslEffect_D3D*>(mBinary->GetEffect(0));
        ASSERT_NE(mpEffect, nullptr);
        mpTexture->FillSolidColor(Color(1.0f, 0.0f, 0.0f, 1.0f));
    }
    void TearDown() override {
        mpTexture.reset();
        mBinary.reset();
        BuiltInDrawResources::Release();
        RenderDeviceTest::TearDown();
    }
    std::unique_ptr<C3EffectBinary> mBinary = std::make_unique<C3EffectBinary>();
    C3HlslEffect_D3D* mpEffect = nullptr;
    std::unique_ptr<C3Texture> mpTexture = std::make_unique<C3Texture>();
};

// Each of the effect's two passes binds the texture and draws the quad as a fan of two triangles; on a
// 4:3 viewport a kept 16:9 aspect shows x from 0.125 to 0.875 of the quad, so its sides are cut.
TEST_F(FullScreenTexture, KeptAspectOnANarrowViewport) {
    SetAspectRatioLock(false);
    SetRenderDeviceSize(640, 480);
    Backend().GetLog().Clear();
    RenderDevice::BeginScene();
    EXPECT_TRUE(DrawFullScreenTextureWith(mpEffect, mpTexture.get(), Color(1, 1, 1, 1), true, false));
    RenderDevice::EndScene();
    std::vector<std::string> draws;
    for (const std::string& text : CallTexts(Backend().GetLog()))
        if (text.rfind("DrawPrimitive", 0) == 0 || text.rfind("SetTexture(0, #", 0) == 0)
            draws.push_back(text.substr(0, text.find(',')));
    EXPECT_EQ(draws, (std::vector<std::string>{"SetTexture(0", "DrawPrimitive(6", "SetTexture(0",
                                               "DrawPrimitive(6"}));
    // The world-view-projection (row vectors, translation in the last row): x' = 2.6666667 x - 1.3333334,
    // y' = -2 y + 1 (the picture's top at the top of the screen).
    const float* const m = Backend().GetLastDevice()->GetVertexShaderConstants();
    EXPECT_FLOAT_EQ(m[0], 2.6666667f);
    EXPECT_FLOAT_EQ(m[12], -1.3333334f);
    EXPECT_FLOAT_EQ(m[5], -2.0f);
    EXPECT_FLOAT_EQ(m[13], 1.0f);
    EXPECT_FLOAT_EQ(0.125f * m[0] + m[12], -1.0f) << "the left edge";
    EXPECT_FLOAT_EQ(0.875f * m[0] + m[12], 1.0f) << "the right edge";
}

// Flipped and stretched: the whole quad across, its top at the bottom.
TEST_F(FullScreenTexture, FlippedAndStretched) {
    SetAspectRatioLock(false);
    SetRenderDeviceSize(640, 480);
    RenderDevice::BeginScene();
    EXPECT_TRUE(DrawFullScreenTextureWith(mpEffect, mpTexture.get(), Color(1, 1, 1, 1), false, true));
    RenderDevice::EndScene();
    const float* const m = Backend().GetLastDevice()->GetVertexShaderConstants();
    EXPECT_FLOAT_EQ(m[0], 2.0f);
    EXPECT_FLOAT_EQ(m[12], -1.0f);
    EXPECT_FLOAT_EQ(m[5], 2.0f);
    EXPECT_FLOAT_EQ(m[13], -1.0f);
}

// Without an effect nothing reaches the device; the public draw finds no "SceneSimple_Texture" here.
TEST_F(FullScreenTexture, NoEffectDrawsNothing) {
    Backend().GetLog().Clear();
    EXPECT_FALSE(DrawFullScreenTextureWith(nullptr, mpTexture.get(), Color(1, 1, 1, 1), true, false));
    EXPECT_FALSE(DrawFullScreenTexture(mpTexture.get(), Color(1, 1, 1, 1), true, false));
    for (const std::string& text : CallTexts(Backend().GetLog()))
        EXPECT_EQ(text.rfind("DrawPrimitive", 0), std::string::npos) << text;
}

} // namespace
} // namespace cvtest
