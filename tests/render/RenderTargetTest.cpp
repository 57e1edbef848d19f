// Render targets: the formats and sampler words of the creation kinds, the pool's exact-match reuse and
// idle purge, its surviving a device reset with nothing left behind, and target binding (dummy colour
// surfaces, clear flags by depth format, colour-only binding, the target stack).
#include "tests/render/RenderTestSupport.h"

#include "app/window/GameWindow_Native.h"

#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/FrameTiming.h"
#include "object/CacheServices.h"
#include "platform/graphics/GraphicsDevice.h"
#include "platform/graphics/recording/CapsProfile.h"
#include "render/C3RenderTarget.h"
#include "render/RenderBindingTypes.h"
#include "render/RenderDevice.h"
#include "render/RenderTargetPool.h"
#include "render/RenderTargetSet.h"

#include <gtest/gtest.h>
#include <tuple>

using namespace platform;

namespace cvtest {
namespace {

class RenderTargets : public RenderDeviceTest {
protected:
    void Create(CapsProfileKind kind = CapsProfileKind::eShaderModel3) { CreateWindowedDevice(kind); }
    static void AdvanceFrames(int32_t frames) {
        for (int32_t i = 0; i < frames; ++i)
            FrameClock::Get().UpdateFrameTime();
    }
};

// Sampler words: the default (U, V wrap, filtered) with U and V clamped, then filtering and sRGB reads.
constexpr uint32_t kFiltered = 0x100;
constexpr uint32_t kFilteredSRGB = 0x2100;
constexpr uint32_t kPoint = 0x000;

// Each creation kind's engine surface format, surface role and sampler word; the shadow depth kinds
// follow the hardware shadow-map capability.
TEST_F(RenderTargets, CreationKinds) {
    struct Case {
        int32_t kind;
        int32_t format;
        uint32_t sampler;
        int32_t role;
    };
    const Case withShadowMaps[] = {
        {0, eSurface_ARGB8, kFiltered, eSurfaceRole_RenderTarget},
        {1, eSurface_ARGB8, kFilteredSRGB, eSurfaceRole_RenderTarget},
        {2, eSurface_RGB565, kFilteredSRGB, eSurfaceRole_RenderTarget},
        {3, eSurface_DepthPCF16, kFiltered, eSurfaceRole_RenderTarget},
        {4, eSurface_DepthPCF24, kFiltered, eSurfaceRole_RenderTarget},
        {5, eSurface_Depth24, kPoint, eSurfaceRole_RenderTarget},
        {6, eSurface_DepthStencil32, kPoint, eSurfaceRole_RenderTarget},
        {7, eSurface_DepthStencil32, kPoint, eSurfaceRole_Device},
        {8, eSurface_RGBA16F, kFiltered, eSurfaceRole_RenderTarget},
        {9, eSurface_R32F, kPoint, eSurfaceRole_RenderTarget},
        {10, eSurface_RGBA16F, kFiltered, eSurfaceRole_RenderTarget},
        {11, eSurface_ARGB8, kFiltered, eSurfaceRole_RenderTarget},
        {-3, eSurface_ARGB8, kFiltered, eSurfaceRole_RenderTarget},
    };
    Create();
    for (const Case& c : withShadowMaps) {
        C3RenderTarget* const t = RenderTargetPool::Acquire(32, 16, c.kind);
        ASSERT_NE(t, nullptr) << c.kind;
        EXPECT_EQ(t->GetTexture().mSurfaceFormat, c.format) << c.kind;
        EXPECT_EQ(t->GetTexture().mSamplerState.mData, c.sampler) << c.kind;
        EXPECT_EQ(t->GetTexture().mSurfaceRole, c.role) << c.kind;
        EXPECT_EQ(t->GetTexture().mNumMipLevels, 1u) << c.kind;
        EXPECT_EQ(t->GetFormatKind(), c.kind);
        EXPECT_EQ(t->GetWidth(), 32u);
        EXPECT_EQ(t->GetHeight(), 16u);
        EXPECT_NE(t->GetSurface(), nullptr) << c.kind;
        RenderTargetPool::Release(t);
    }
    RenderDevice::Shutdown();

    // Without hardware shadow maps the shadow kinds are plain depth, point sampled.
    Create(CapsProfileKind::eShaderModel2Minimum);
    const Case withoutShadowMaps[] = {
        {3, eSurface_Depth16, kPoint, eSurfaceRole_RenderTarget},
        {4, eSurface_Depth24, kPoint, eSurfaceRole_RenderTarget},
    };
    for (const Case& c : withoutShadowMaps) {
        C3RenderTarget* const t = RenderTargetPool::Acquire(32, 16, c.kind);
        ASSERT_NE(t, nullptr) << c.kind;
        EXPECT_EQ(t->GetTexture().mSurfaceFormat, c.format) << c.kind;
        EXPECT_EQ(t->GetTexture().mSamplerState.mData, c.sampler) << c.kind;
        EXPECT_NE(t->GetSurface(), nullptr) << "bindable though not sampled";
        RenderTargetPool::Release(t);
    }
}

// A target the device refuses to make is no target: Acquire answers null and nothing is pooled.
TEST_F(RenderTargets, RefusedCreation) {
    Create();
    const int64_t memory = GetGraphicsMemoryInUse();
    Backend().GetFailures().Fail(GraphicsCall::CreateTexture, 0, 1, D3DERR_INVALIDCALL);
    EXPECT_EQ(RenderTargetPool::Acquire(32, 16, eTargetKind_HalfFloat), nullptr);
    EXPECT_EQ(RenderTargetPool::GetCount(), 0);
    EXPECT_EQ(GetGraphicsMemoryInUse(), memory);
    C3RenderTarget* const t = RenderTargetPool::Acquire(32, 16, eTargetKind_HalfFloat);
    EXPECT_NE(t, nullptr) << "the next request tries again";
    EXPECT_EQ(GetGraphicsMemoryInUse(), memory + 32 * 16 * 8) << "64 bits a pixel";
    RenderTargetPool::Release(t);
}

// Only a free target of exactly the same size and kind is reused; two requests without a release in
// between get two targets.
TEST_F(RenderTargets, ExactMatchReuse) {
    Create();
    C3RenderTarget* const a = RenderTargetPool::Acquire(64, 64, eTargetKind_Color);
    C3RenderTarget* const b = RenderTargetPool::Acquire(64, 64, eTargetKind_Color);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_TRUE(a->IsInUse());
    EXPECT_TRUE(RenderTargetPool::Release(a));
    EXPECT_FALSE(RenderTargetPool::Release(a)) << "no longer in use";
    EXPECT_FALSE(RenderTargetPool::Release(nullptr));
    EXPECT_FALSE(a->Acquire() && a->Acquire()) << "a target in use is refused";
    a->Release();

    const size_t creations = CountCalls(Backend().GetLog(), GraphicsCall::CreateTexture);
    EXPECT_EQ(RenderTargetPool::Acquire(64, 64, eTargetKind_Color), a);
    RenderTargetPool::Release(a);
    EXPECT_EQ(CountCalls(Backend().GetLog(), GraphicsCall::CreateTexture), creations) << "no texture made";

    // No best fit: another size or kind makes a new target.
    for (const auto& [width, height, kind] :
         {std::tuple{64u, 32u, 0}, std::tuple{32u, 64u, 0}, std::tuple{64u, 64u, 1}}) {
        C3RenderTarget* const t = RenderTargetPool::Acquire(width, height, kind);
        EXPECT_NE(t, a);
        EXPECT_NE(t, b);
        RenderTargetPool::Release(t);
    }
    EXPECT_EQ(RenderTargetPool::GetCount(), 5);
    RenderTargetPool::Release(b);
}

// A free target goes in the first frame whose number lies kIdleFrames past its last use; one in use
// stays, and the per-frame purge reports it.
TEST_F(RenderTargets, IdlePurge) {
    Create();
    C3RenderTarget* const idle = RenderTargetPool::Acquire(16, 16, eTargetKind_Color);
    C3RenderTarget* const held = RenderTargetPool::Acquire(16, 16, eTargetKind_Color);
    RenderTargetSet set(idle);
    RenderTargetPool::Release(idle);
    AdvanceFrames(RenderTargetPool::kIdleFrames - 1);
    EXPECT_FALSE(RenderTargetPool::EndFramePurge()) << "a target is in use";
    EXPECT_EQ(RenderTargetPool::GetCount(), 2);
    AdvanceFrames(1);
    EXPECT_FALSE(RenderTargetPool::EndFramePurge());
    EXPECT_EQ(RenderTargetPool::GetCount(), 1);
    EXPECT_EQ(set.GetColorTarget(0), nullptr) << "the set's weak reference sees the target go";
    EXPECT_EQ(set.GetWidth(), 16u);

    AdvanceFrames(50);
    RenderTargetPool::PurgeUnused(1);
    EXPECT_EQ(RenderTargetPool::GetCount(), 1) << "a target in use is never purged";
    RenderTargetPool::Release(held);
    EXPECT_TRUE(RenderTargetPool::EndFramePurge());
    EXPECT_EQ(RenderTargetPool::GetCount(), 0);
}

// The object cache's call for memory frees every target idle for one frame.
TEST_F(RenderTargets, PurgeForMemory) {
    Create();
    C3RenderTarget* const t = RenderTargetPool::Acquire(16, 16, eTargetKind_Color);
    RenderTargetPool::Release(t);
    RenderTargetPool::PurgeUnused(1);
    EXPECT_EQ(RenderTargetPool::GetCount(), 1) << "used this frame";
    AdvanceFrames(1);
    RenderTargetPool::PurgeUnused(1);
    EXPECT_EQ(RenderTargetPool::GetCount(), 0);
}

// A reset lets every pooled target go, in use or not, so the device accepts the reset (the recording
// device refuses one while default-pool objects live); the pool fills again afterwards, and the device's
// own surfaces are wrapped anew.
TEST_F(RenderTargets, PoolSurvivesReset) {
    Create();
    RenderTargetPool::Acquire(128, 64, eTargetKind_DepthStencil);
    RenderTargetPool::Release(RenderTargetPool::Acquire(128, 64, eTargetKind_HalfFloat));
    RequestDeviceReset();
    RenderDevice::ResetIfNeeded();
    EXPECT_TRUE(RenderDevice::IsReady());
    EXPECT_EQ(CountCalls(Backend().GetLog(), GraphicsCall::CreateDevice), 0u) << "a reset, not a new device";
    EXPECT_EQ(RenderTargetPool::GetCount(), 0);
    C3RenderTarget* const t = RenderTargetPool::Acquire(128, 64, eTargetKind_HalfFloat);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(RenderDevice::GetCurrentRenderTargetSet().GetWidth(), 800u) << "the back buffer bound again";
    // TearDown: the shutdown leaves no object of the graphics layer alive.
}

// A set whose colour slot 0 is empty binds a dummy colour surface of its size, made once per size.
TEST_F(RenderTargets, DummyColorSurface) {
    Create();
    C3RenderTarget* const depth = RenderTargetPool::Acquire(256, 128, eTargetKind_DepthStencil);
    RenderTargetSet set;
    set.SetDepthTarget(depth);
    EXPECT_EQ(set.GetWidth(), 256u);
    RenderDevice::BindRenderTargets(set, RenderClearParams::Full());
    RenderDevice::BindRenderTargets(set, RenderClearParams::Full());
    EXPECT_EQ(CountCalls(Backend().GetLog(), GraphicsCall::CreateRenderTarget), 1u);
    const std::vector<CallRecord> creations = Backend().GetLog().Filter(GraphicsCall::CreateRenderTarget);
    EXPECT_EQ(creations[0].mArgs[0].mValue, 256u);
    EXPECT_EQ(creations[0].mArgs[1].mValue, 128u);
    EXPECT_EQ(creations[0].mArgs[2].mValue, RenderDevice::GetDummyColorFormat());
    const uint32_t dummy = creations[0].mReturned;
    const std::vector<CallRecord> binds = Backend().GetLog().Filter(GraphicsCall::SetRenderTarget);
    ASSERT_EQ(binds.size(), 8u);
    EXPECT_EQ(binds[0].mArgs[1].mValue, dummy);
    EXPECT_EQ(binds[4].mArgs[1].mValue, dummy);
    EXPECT_EQ(RenderDevice::GetDummyColorSurface(256, 128), RenderDevice::GetDummyColorSurface(256, 128));
    EXPECT_FALSE(GetRenderSurfaceMetrics().mbBackBufferBound);
    EXPECT_EQ(GetCurrentViewport(), (RenderViewport{256, 128, 0, 0, 0.0f, 1.0f}));
    RenderTargetPool::Release(depth);
}

// The clear flags follow what was bound and the depth surface's format: stencil only where the format
// has one (a D24X8 surface clears depth only), nothing at all for a set of size 0.
TEST_F(RenderTargets, ClearFlags) {
    struct Case {
        const char* what;
        CapsProfileKind profile;
        int32_t colorKind; // -1: none
        int32_t depthKind; // -1: none
        bool colorOnly;
        uint32_t flags; // 0: no Clear call
    };
    const Case cases[] = {
        {"colour and depth-stencil", CapsProfileKind::eShaderModel3, eTargetKind_Color,
         eTargetKind_DepthStencil, false, 0x7},
        {"depth without stencil (D24X8)", CapsProfileKind::eShaderModel2Minimum, eTargetKind_Color,
         eTargetKind_Depth24, false, 0x3},
        {"colour only", CapsProfileKind::eShaderModel3, eTargetKind_Color, eTargetKind_DepthStencil, true,
         0x1},
        {"colour without depth", CapsProfileKind::eShaderModel3, eTargetKind_Color, -1, false, 0x1},
    };
    for (const Case& c : cases) {
        Create(c.profile);
        C3RenderTarget* const color =
            c.colorKind >= 0 ? RenderTargetPool::Acquire(64, 64, c.colorKind) : nullptr;
        C3RenderTarget* const depth =
            c.depthKind >= 0 ? RenderTargetPool::Acquire(64, 64, c.depthKind) : nullptr;
        RenderTargetSet set(color);
        set.SetDepthTarget(depth);
        Backend().GetLog().Clear();
        if (c.colorOnly)
            RenderDevice::BindColorTargets(set, RenderClearParams::Full());
        else
            RenderDevice::BindRenderTargets(set, RenderClearParams::Full());
        const std::vector<CallRecord> clears = Backend().GetLog().Filter(GraphicsCall::Clear);
        ASSERT_EQ(clears.size(), 1u) << c.what;
        EXPECT_EQ(clears[0].mArgs[0].mValue, c.flags) << c.what;
        EXPECT_EQ(CountCalls(Backend().GetLog(), GraphicsCall::SetDepthStencilSurface), c.colorOnly ? 0u : 1u)
            << c.what << ": colour-only binding leaves the depth surface alone";
        RenderTargetPool::PurgeAll();
        RenderDevice::Shutdown();
    }

    Create();
    RenderDevice::BindRenderTargets(RenderTargetSet(), RenderClearParams::Full());
    EXPECT_EQ(Backend().GetLog().GetSize(), 0u) << "a set of size 0 is ignored";
}

// A set of size 0 is not bound, so the back buffer stays bound: the overlay's game area keeps its
// letterbox offset rather than moving to the corner of the screen.
TEST_F(RenderTargets, RefusedBindKeepsBackBuffer) {
    Create();
    RenderDevice::BindBackBuffer(RenderClearParams::Full());
    ASSERT_TRUE(GetRenderSurfaceMetrics().mbBackBufferBound);
    C3RenderTarget* const backBuffer = RenderDevice::GetCurrentRenderTargetSet().GetColorTarget(0);
    Backend().GetLog().Clear();
    RenderDevice::BindRenderTargets(RenderTargetSet(), RenderClearParams::Full());
    EXPECT_EQ(Backend().GetLog().GetSize(), 0u);
    EXPECT_TRUE(GetRenderSurfaceMetrics().mbBackBufferBound);
    EXPECT_EQ(RenderDevice::GetCurrentRenderTargetSet().GetColorTarget(0), backBuffer);

    // A set that is bound still clears the mark.
    C3RenderTarget* const t = RenderTargetPool::Acquire(64, 32, eTargetKind_Color);
    RenderDevice::BindRenderTargets(RenderTargetSet(t), RenderClearParams::Full());
    EXPECT_FALSE(GetRenderSurfaceMetrics().mbBackBufferBound);
    RenderTargetPool::Release(t);
}

// Push saves the current binding and viewport; pop binds them again without clearing; an empty stack
// pops nothing.
TEST_F(RenderTargets, TargetStack) {
    Create();
    RenderDevice::BindBackBuffer(RenderClearParams::Full());
    const RenderViewport backBufferViewport = GetCurrentViewport();
    EXPECT_TRUE(GetRenderSurfaceMetrics().mbBackBufferBound);
    C3RenderTarget* const t = RenderTargetPool::Acquire(64, 32, eTargetKind_Color);
    RenderDevice::PushRenderTargetSet(RenderTargetSet(t), RenderClearParams::Full());
    EXPECT_EQ(RenderDevice::GetCurrentRenderTargetSet().GetColorTarget(0), t);
    EXPECT_EQ(GetCurrentViewport(), (RenderViewport{64, 32, 0, 0, 0.0f, 1.0f}));

    Backend().GetLog().Clear();
    EXPECT_TRUE(RenderDevice::PopRenderTargetSet());
    EXPECT_EQ(CountCalls(Backend().GetLog(), GraphicsCall::Clear), 0u);
    EXPECT_EQ(CountCalls(Backend().GetLog(), GraphicsCall::SetDepthStencilSurface), 1u);
    EXPECT_EQ(RenderDevice::GetCurrentRenderTargetSet().GetWidth(), 800u);
    EXPECT_EQ(GetCurrentViewport(), backBufferViewport);

    Backend().GetLog().Clear();
    EXPECT_FALSE(RenderDevice::PopRenderTargetSet());
    EXPECT_EQ(Backend().GetLog().GetSize(), 0u);
    RenderTargetPool::Release(t);
}

} // namespace
} // namespace cvtest
