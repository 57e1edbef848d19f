// Fixed render targets: sizes and creation kinds per id, the ping-pong endings, the read-side redirects,
// the release of derived images after a chained post effect and at the end of a frame, the texel size.
#include "tests/render/RenderTestSupport.h"

#include "app/window/GameWindow_Native.h"

#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/FrameTiming.h"
#include "platform/graphics/GraphicsDevice.h"
#include "platform/graphics/recording/CapsProfile.h"
#include "render/C3RenderTarget.h"
#include "render/FixedRenderTargets.h"
#include "render/RenderDevice.h"
#include "render/RenderDeviceHooks.h"
#include "render/RenderTargetPool.h"
#include "render/effects/EffectParameters.h"
#include "render/effects/RenderQuality.h"

#include <gtest/gtest.h>

using namespace platform;

namespace cvtest {
namespace {

class FixedTargets : public RenderDeviceTest {
protected:
    // A device whose letterboxed game area is width x height (no aspect lock), the table sized for it.
    void Create(int32_t width, int32_t height) {
        CreateWindowedDevice(CapsProfileKind::eShaderModel3);
        SetRenderDeviceSize(width, height);
        FixedRenderTargets::UpdateSizes();
    }
    void TearDown() override {
        SetRenderQualityLevel(mSavedQualityLevel);
        FixedRenderTargets::Destroy();
        FixedRenderTargets::SetGlowSwitch(false);
        FixedRenderTargets::Set2DShadowSwitch(false);
        RenderDeviceTest::TearDown();
    }
    static void ExpectSize(int32_t id, int32_t width, int32_t height) {
        int32_t w = -1;
        int32_t h = -1;
        FixedRenderTargets::GetSize(id, w, h);
        EXPECT_EQ(w, width) << "id " << id;
        EXPECT_EQ(h, height) << "id " << id;
    }

    // The quality level is the process's: tests that change it put it back.
    const int32_t mSavedQualityLevel = GetRenderQualityLevel();
};

// The blur chain's square follows a quarter of the larger side, compared strictly (1024 / 4 = 256 is
// not above 256); ids 15 and 24 are half the area, rounded toward zero; the rest the whole area.
TEST_F(FixedTargets, SizesPerId) {
    struct Case {
        int32_t width, height;
        int32_t blurSide;
    };
    const Case cases[] = {
        {1024, 768, 256}, {1028, 768, 512}, {512, 300, 128}, {516, 300, 256},
        {1025, 769, 256}, {769, 1028, 512}, {0, 0, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        Create(c.width, c.height);
        for (int32_t id = 0; id < FixedRenderTargets::kCount; ++id) {
            if (id >= 2 && id <= 5)
                ExpectSize(id, c.blurSide >> (id - 2), c.blurSide >> (id - 2));
            else if (id == 15 || id == 24)
                ExpectSize(id, c.width / 2, c.height / 2);
            else
                ExpectSize(id, c.width, c.height);
        }
        ExpectSize(27, 0, 0);
        ExpectSize(-1, 0, 0);
        RenderDevice::Shutdown();
    }
}

// Each id is borrowed as its kind: scene depth as depth-stencil, the linear depths as R32F, ids 21 and
// 22 half float, the velocities the velocity kind, every other id sRGB colour.
TEST_F(FixedTargets, KindsPerId) {
    Create(640, 360);
    SetRenderQualityLevel(4); // shadow quality low: the outline image is not doubled
    for (int32_t id = 0; id < FixedRenderTargets::kCount; ++id) {
        int32_t kind = eTargetKind_ColorSRGB;
        if (id == 1)
            kind = eTargetKind_DepthStencil;
        else if (id == 14 || id == 15 || id == 16)
            kind = eTargetKind_FloatR32;
        else if (id == 21 || id == 22)
            kind = eTargetKind_HalfFloat;
        else if (id == 25 || id == 26)
            kind = eTargetKind_HalfFloatVelocity;
        C3RenderTarget* const t = FixedRenderTargets::GetWriteTarget(id);
        ASSERT_NE(t, nullptr) << id;
        EXPECT_EQ(t->GetFormatKind(), kind) << id;
        int32_t w = 0;
        int32_t h = 0;
        FixedRenderTargets::GetSize(id, w, h);
        EXPECT_EQ(t->GetWidth(), uint32_t(w)) << id;
        EXPECT_EQ(t->GetHeight(), uint32_t(h)) << id;
        EXPECT_EQ(FixedRenderTargets::GetWriteTarget(id), t) << "borrowed once per frame";
    }
    FixedRenderTargets::EndFrame();
    EXPECT_TRUE(RenderTargetPool::EndFramePurge()) << "the end of the frame gives every target back";
}

// The outline image is twice the area in high and medium shadow quality, and the area itself when the
// doubled target cannot be made or in the other qualities.
TEST_F(FixedTargets, OutlineSize) {
    struct Case {
        int32_t level;
        bool failDoubled;
        uint32_t width, height;
    };
    const Case cases[] = {
        {9, false, 1280, 720}, // shadow quality 0
        {8, false, 1280, 720}, // 1
        {4, false, 640, 360},  // 2
        {3, false, 640, 360},  // off
        {9, true, 640, 360},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << (c.failDoubled ? ", doubled refused" : ""));
        Create(640, 360);
        SetRenderQualityLevel(c.level);
        if (c.failDoubled)
            Backend().GetFailures().Fail(GraphicsCall::CreateTexture, 0, 1, D3DERR_INVALIDCALL);
        C3RenderTarget* const t = FixedRenderTargets::GetWriteTarget(eFixedTarget_Outline);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->GetWidth(), c.width);
        EXPECT_EQ(t->GetHeight(), c.height);
        RenderDevice::Shutdown();
    }
}

// Ids outside 0..26 borrow nothing and answer null; so does every id before the table is sized.
TEST_F(FixedTargets, OutOfRange) {
    CreateWindowedDevice(CapsProfileKind::eShaderModel3);
    FixedRenderTargets::Destroy();
    EXPECT_EQ(FixedRenderTargets::GetWriteTarget(0), nullptr) << "not sized";
    FixedRenderTargets::UpdateSizes();
    for (int32_t id : {27, 28, -1}) {
        EXPECT_EQ(FixedRenderTargets::GetWriteTarget(id), nullptr) << id;
        EXPECT_EQ(FixedRenderTargets::GetReadTexture(id), nullptr) << id;
        FixedRenderTargets::MarkValid(id, true);
        EXPECT_FALSE(FixedRenderTargets::IsValid(id)) << id;
        FixedRenderTargets::AllocatePingPong(id, 2);
    }
    EXPECT_EQ(RenderTargetPool::GetCount(), 0);
}

// With a swap between passes, the last of passCount passes writes the primary whatever the count; the
// target read in a pass is the one written by the pass before.
TEST_F(FixedTargets, PingPongEndings) {
    Create(320, 180);
    for (int32_t passes = 1; passes <= 5; ++passes) {
        SCOPED_TRACE(testing::Message() << passes << " passes");
        const int32_t id = eFixedTarget_Outline;
        FixedRenderTargets::AllocatePingPong(id, passes);
        C3RenderTarget* const primary = FixedRenderTargets::GetPrimary(id);
        C3RenderTarget* const second = FixedRenderTargets::GetSecond(id);
        ASSERT_TRUE(primary && second);
        EXPECT_NE(primary, second);
        EXPECT_EQ(FixedRenderTargets::GetWriteTarget(id), passes % 2 ? primary : second);
        C3RenderTarget* written = nullptr;
        for (int32_t pass = 0; pass < passes; ++pass) {
            if (pass > 0) {
                FixedRenderTargets::Swap(id);
                EXPECT_EQ(FixedRenderTargets::GetReadTexture(id), written) << "pass " << pass;
            }
            written = FixedRenderTargets::GetWriteTarget(id);
        }
        EXPECT_EQ(written, primary);
        FixedRenderTargets::ReleasePingPong(id);
        EXPECT_FALSE(second->IsInUse()) << "the second went back to the pool";
        EXPECT_EQ(FixedRenderTargets::GetWriteTarget(id), primary);
        EXPECT_EQ(FixedRenderTargets::GetReadTexture(id), primary);
    }
    // Without a second a swap changes nothing.
    FixedRenderTargets::Swap(eFixedTarget_Outline);
    EXPECT_EQ(FixedRenderTargets::GetWriteTarget(eFixedTarget_Outline),
              FixedRenderTargets::GetPrimary(eFixedTarget_Outline));
    // The blurred linear depth's partner is a float image like itself.
    FixedRenderTargets::AllocatePingPong(eFixedTarget_BlurredLinearDepth, 2);
    EXPECT_EQ(FixedRenderTargets::GetSecond(eFixedTarget_BlurredLinearDepth)->GetFormatKind(),
              eTargetKind_FloatR32);
    FixedRenderTargets::EndFrame();
    EXPECT_TRUE(RenderTargetPool::EndFramePurge());
}

// Under the glow switch id 0 reads as the glow source, under the 2D-shadow switch as the 2D-shadow
// image, even while id 0 holds this frame's image; other ids are not redirected.
TEST_F(FixedTargets, ReadRedirects) {
    Create(320, 180);
    C3RenderTarget* const main = FixedRenderTargets::GetWriteTarget(eFixedTarget_MainColor);
    C3RenderTarget* const glow = FixedRenderTargets::GetWriteTarget(eFixedTarget_GlowSource);
    C3RenderTarget* const shadow = FixedRenderTargets::GetWriteTarget(eFixedTarget_2DShadow);
    FixedRenderTargets::MarkValid(eFixedTarget_MainColor, true);
    struct Case {
        bool glowSwitch, shadowSwitch;
        C3RenderTarget* read;
    };
    const Case cases[] = {
        {false, false, main},
        {true, false, glow},
        {false, true, shadow},
        {true, true, glow},
    };
    for (const Case& c : cases) {
        FixedRenderTargets::SetGlowSwitch(c.glowSwitch);
        FixedRenderTargets::Set2DShadowSwitch(c.shadowSwitch);
        EXPECT_EQ(FixedRenderTargets::GetReadTexture(eFixedTarget_MainColor), c.read)
            << c.glowSwitch << c.shadowSwitch;
        EXPECT_EQ(FixedRenderTargets::GetReadTexture(eFixedTarget_GlowSource), glow);
    }
    // Reading borrows nothing.
    EXPECT_EQ(FixedRenderTargets::GetReadTexture(eFixedTarget_Velocity), nullptr);
    EXPECT_EQ(FixedRenderTargets::GetPrimary(eFixedTarget_Velocity), nullptr);
}

// Effects sample through the render device's hook what the read side answers, redirects included; an
// uninstalled hook would leave every post effect without its images.
TEST_F(FixedTargets, EffectsSampleTheReadSide) {
    Create(320, 180);
    FixedRenderTargets::GetWriteTarget(eFixedTarget_MainColor);
    FixedRenderTargets::GetWriteTarget(eFixedTarget_GlowSource);
    FixedRenderTargets::AllocatePingPong(eFixedTarget_Outline, 2);
    for (const bool glowSwitch : {false, true}) {
        FixedRenderTargets::SetGlowSwitch(glowSwitch);
        for (int32_t id : {0, 7, 11, 14, 27}) {
            EXPECT_EQ(gRenderDeviceHooks.GetFixedReadTarget(id), FixedRenderTargets::GetReadTexture(id))
                << id;
            EXPECT_EQ(gRenderDeviceHooks.GetFixedReadTarget(id) != nullptr, id == 0 || id == 7 || id == 11)
                << id;
        }
    }
    EXPECT_EQ(gRenderDeviceHooks.GetFixedReadTarget(eFixedTarget_MainColor),
              FixedRenderTargets::GetPrimary(eFixedTarget_GlowSource));
    FixedRenderTargets::EndFrame();
}

// After a chained post effect the images the scene produced stay (with their validity); every derived
// image goes back to the pool and is invalid; id 0's ping-pong turns only when the effect wrote it.
TEST_F(FixedTargets, SwapMainAndInvalidate) {
    Create(320, 180);
    const int32_t kept[] = {0, 7, 8, 10, 11, 12, 13, 21, 22, 25, 26};
    C3RenderTarget* held[FixedRenderTargets::kCount] = {};
    for (int32_t id = 0; id < FixedRenderTargets::kCount; ++id) {
        held[id] = FixedRenderTargets::GetWriteTarget(id);
        FixedRenderTargets::MarkValid(id, true);
    }
    FixedRenderTargets::AllocatePingPong(eFixedTarget_MainColor, 2);
    C3RenderTarget* const firstWrite = FixedRenderTargets::GetWriteTarget(eFixedTarget_MainColor);

    FixedRenderTargets::SwapMainAndInvalidate(false);
    EXPECT_EQ(FixedRenderTargets::GetWriteTarget(eFixedTarget_MainColor), firstWrite)
        << "not written: no swap";
    FixedRenderTargets::SwapMainAndInvalidate(true);
    EXPECT_EQ(FixedRenderTargets::GetWriteTarget(eFixedTarget_MainColor), held[0]) << "written: swapped";
    EXPECT_EQ(FixedRenderTargets::GetReadTexture(eFixedTarget_MainColor), firstWrite);

    for (int32_t id = 0; id < FixedRenderTargets::kCount; ++id) {
        const bool keep = std::find(std::begin(kept), std::end(kept), id) != std::end(kept);
        EXPECT_EQ(FixedRenderTargets::IsValid(id), keep) << id;
        EXPECT_EQ(FixedRenderTargets::GetPrimary(id) != nullptr, keep) << id;
        EXPECT_EQ(held[id]->IsInUse(), keep) << id;
    }
    FixedRenderTargets::InvalidateAll();
    for (int32_t id = 0; id < FixedRenderTargets::kCount; ++id)
        EXPECT_FALSE(FixedRenderTargets::IsValid(id)) << id;
}

// The end of a frame gives everything back, a running ping-pong included; the next frame gets the same
// textures from the pool and makes none.
TEST_F(FixedTargets, EndFrameReuse) {
    Create(320, 180);
    C3RenderTarget* const main = FixedRenderTargets::GetWriteTarget(eFixedTarget_MainColor);
    FixedRenderTargets::AllocatePingPong(eFixedTarget_MainColor, 2);
    C3RenderTarget* const depth = FixedRenderTargets::GetWriteTarget(eFixedTarget_SceneDepth);
    FixedRenderTargets::EndFrame();
    EXPECT_TRUE(RenderTargetPool::EndFramePurge()) << "nothing left in use";
    EXPECT_EQ(FixedRenderTargets::GetPrimary(eFixedTarget_MainColor), nullptr);

    FrameClock::Get().UpdateFrameTime();
    const size_t creations = CountCalls(Backend().GetLog(), GraphicsCall::CreateTexture);
    EXPECT_EQ(FixedRenderTargets::GetWriteTarget(eFixedTarget_MainColor), main);
    EXPECT_EQ(FixedRenderTargets::GetWriteTarget(eFixedTarget_SceneDepth), depth);
    EXPECT_EQ(CountCalls(Backend().GetLog(), GraphicsCall::CreateTexture), creations);
    FixedRenderTargets::Release(eFixedTarget_MainColor);
    EXPECT_FALSE(main->IsInUse());

    // Destroy empties the pool and the table.
    FixedRenderTargets::Destroy();
    EXPECT_EQ(RenderTargetPool::GetCount(), 0);
    EXPECT_EQ(FixedRenderTargets::GetWriteTarget(eFixedTarget_MainColor), nullptr);
}

// The texel size of the write side, square for the blur chain; an empty game area gives 0, not
// infinity; an id out of range leaves the last value.
TEST_F(FixedTargets, TexelSize) {
    struct Case {
        int32_t width, height, id;
        float u, v;
    };
    const Case cases[] = {
        {1024, 768, 0, 1.0f / 1024, 1.0f / 768},
        {1024, 768, 3, 1.0f / 128, 1.0f / 128},
        {1024, 768, 15, 1.0f / 512, 1.0f / 384},
        {0, 0, 0, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        Create(c.width, c.height);
        FixedRenderTargets::GetWriteTarget(c.id);
        FixedRenderTargets::SetTexelSize(c.id);
        FixedRenderTargets::SetTexelSize(27);
        float u = -1.0f;
        float v = -1.0f;
        FixedRenderTargets::GetTexelSize(u, v);
        EXPECT_FLOAT_EQ(u, c.u) << c.width << " id " << c.id;
        EXPECT_FLOAT_EQ(v, c.v) << c.width << " id " << c.id;
        RenderDevice::Shutdown();
    }
}

// Effects sample the ids through their texture parameters.
TEST_F(FixedTargets, TextureParameters) {
    struct Case {
        int32_t parameter, id;
    };
    const Case cases[] = {
        {eParam_sRenderTargetMap, 0},  {eParam_sDepthBufferMap, 1},   {eParam_sGaussX4Map, 5},
        {eParam_sGlowMap, 7},          {eParam_sDepthtTargetMap, 12}, {eParam_sSMAABlend, 20},
        {eParam_sVelocityMapPrev, 26}, {eParam_sTempTextureMap, -1},  {eParam_sDiffuseMap, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FixedRenderTargets::GetTargetIdOfParameter(c.parameter), c.id) << c.parameter;
}

} // namespace
} // namespace cvtest
