// The device's loss and reset cycle, the key callbacks that survive resets bound once, and a leaked
// default-pool resource caught at the reset.
#include "tests/render/RenderTestSupport.h"

#include "app/window/GameWindow_Native.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/Color.h"
#include "foundation/Console.h"
#include "foundation/Vector.h"
#include "object/CacheServices.h"
#include "platform/graphics/GraphicsDevice.h"
#include "platform/graphics/recording/RecordingDevice.h"
#include "render/C3RenderResource.h"
#include "render/RenderDevice.h"
#include "render/RenderDeviceHooks.h"

#include <gtest/gtest.h>

using namespace platform;

namespace cvtest {
namespace {

using RenderDeviceLoss = RenderDeviceTest;

// A resource with a render target in the default pool: it gives the target up before a reset (unless
// told to leak it) and makes it again after.
class TargetResource final : public C3RenderResource {
public:
    explicit TargetResource(bool leak) : mbLeak(leak) { Make(); }
    ~TargetResource() override { Drop(); }
    void ReleaseDeviceObjects() override {
        ++mReleases;
        if (!mbLeak)
            Drop();
    }
    void RecreateDeviceObjects() override {
        ++mRecreates;
        if (!mpTexture)
            Make();
    }
    void Make() {
        RenderDevice::GetDevice()->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                                 D3DPOOL_DEFAULT, &mpTexture);
    }
    void Drop() {
        if (mpTexture)
            mpTexture->Release();
        mpTexture = nullptr;
    }

    bool mbLeak;
    int mReleases = 0;
    int mRecreates = 0;
    GraphicsTexture* mpTexture = nullptr;
};

// Present reports the loss: frames go on without drawing; once the device can be reset, Present raises
// the reset request and ResetIfNeeded resets it, resources giving up and remaking their device objects
// around the Reset.
TEST_F(RenderDeviceLoss, LossCycle) {
    SetWindowed(true);
    ASSERT_TRUE(RenderDevice::CreateDevice(&Window()));
    TargetResource resource(false);
    Backend().LoseDeviceAtPresent(1, 1);

    RenderDevice::Present();
    EXPECT_FALSE(RenderDevice::IsUsable());
    EXPECT_FALSE(IsDeviceResetRequested());
    RenderDevice::ResetIfNeeded();
    RenderDevice::Present(); // still lost
    EXPECT_FALSE(RenderDevice::IsUsable());
    const size_t before = Backend().GetLog().GetSize();
    RenderDevice::Present(); // resettable now
    EXPECT_TRUE(RenderDevice::IsUsable());
    EXPECT_TRUE(IsDeviceResetRequested());
    EXPECT_EQ(CallNames(Backend().GetLog(), before), (std::vector<std::string>{"TestCooperativeLevel"}));

    RenderDevice::ResetIfNeeded();
    EXPECT_FALSE(IsDeviceResetRequested());
    EXPECT_TRUE(RenderDevice::IsReady());
    EXPECT_TRUE(IsRenderDeviceReady());
    EXPECT_EQ(resource.mReleases, 1);
    EXPECT_EQ(resource.mRecreates, 1);
    // The wrappers of the old back buffer and depth-stencil surface let go before the Reset.
    const std::vector<std::string> resetCalls = CallNames(Backend().GetLog(), before + 1, 14);
    EXPECT_EQ(resetCalls,
              (std::vector<std::string>{"TestCooperativeLevel", "GetAdapterCount", "GetAdapterIdentifier",
                                        "GetDeviceCaps", "GetAdapterDisplayMode", "Release", "Release",
                                        "Release", "Reset", "CreateTexture", "SetRenderState",
                                        "SetRenderState", "GetRenderTarget", "GetDepthStencilSurface"}));
    EXPECT_EQ(CountCalls(Backend().GetLog(), GraphicsCall::CreateDevice), 1u) << "a reset, not a new device";
    EXPECT_FALSE(Backend().GetLastDevice()->IsLost());
    RenderDevice::Present();
    EXPECT_EQ(Backend().GetLastDevice()->GetPresentCount(), 1u);
}

// Nothing requested, nothing done; a request raised while the device is fine (the window changed
// mode) resets at once.
TEST_F(RenderDeviceLoss, ResetOnRequest) {
    ASSERT_TRUE(RenderDevice::CreateDevice(&Window()));
    size_t before = Backend().GetLog().GetSize();
    RenderDevice::ResetIfNeeded();
    EXPECT_EQ(Backend().GetLog().GetSize(), before);

    SetWindowed(true);
    RequestDeviceReset();
    RenderDevice::ResetIfNeeded();
    const auto resets = Backend().GetLog().Filter(GraphicsCall::Reset);
    ASSERT_EQ(resets.size(), 1u);
    EXPECT_EQ(resets[0].mResult, D3D_OK);
    EXPECT_TRUE(Backend().GetLastDevice()->GetPresentParameters().Windowed);
    EXPECT_EQ(Backend().GetLastDevice()->GetPresentParameters().BackBufferWidth, 800u);
}

// Strict mode catches a resource that keeps its default-pool target through a reset: the reset is
// refused, the request stays, the device is not ready, the failure is reported once; when the
// resource lets go, the next frame's attempt succeeds.
TEST_F(RenderDeviceLoss, LeakedDefaultPoolResourceIsCaughtAtReset) {
    ASSERT_TRUE(RenderDevice::CreateDevice(&Window()));
    TargetResource leaker(true);
    RequestDeviceReset();
    RenderDevice::ResetIfNeeded();
    EXPECT_EQ(Backend().GetLog().Filter(GraphicsCall::Reset).back().mResult, D3DERR_INVALIDCALL);
    EXPECT_TRUE(IsDeviceResetRequested());
    EXPECT_FALSE(RenderDevice::IsReady());
    EXPECT_FALSE(IsRenderDeviceReady());
    EXPECT_EQ(leaker.mRecreates, 0);
    const uint64_t lines = ConsoleBase::Get().GetTotalLines();
    EXPECT_EQ(ConsoleBase::Get().GetLastLine().mChannel, "Render");

    RenderDevice::ResetIfNeeded();
    EXPECT_EQ(CountCalls(Backend().GetLog(), GraphicsCall::Reset), 2u);
    EXPECT_EQ(ConsoleBase::Get().GetTotalLines(), lines) << "reported once";

    leaker.mbLeak = false;
    RenderDevice::ResetIfNeeded();
    EXPECT_EQ(Backend().GetLog().Filter(GraphicsCall::Reset).back().mResult, D3D_OK);
    EXPECT_FALSE(IsDeviceResetRequested());
    EXPECT_TRUE(RenderDevice::IsReady());
    EXPECT_EQ(leaker.mRecreates, 1);
}

// The six key callbacks are bound once at creation and stay bound once through resets and a second
// creation; the current values are applied while binding (the clear colour, the texture quality and the
// anti-aliasing switches), except "Windowed" and "Fullscreen Size", whose callbacks are bound after, so
// that applying them does not make the device again. Once bound, a change of either raises the
// device-reset request through the window's own setters.
TEST_F(RenderDeviceLoss, KeyCallbacksBoundOnce) {
    TestPreferences& prefs = Preferences();
    prefs.Set("Background Color", Color(0.25f, 0.5f, 1.0f, 1.0f));
    prefs.Set("Texture Quality", int32_t(2));
    prefs.Set("FX anti-aliasing", true);
    prefs.Set("FX anti-aliasing Type", int32_t(3));
    prefs.Set("Windowed", false);
    ASSERT_TRUE(RenderDevice::CreateDevice(&Window()));
    EXPECT_EQ(GetRenderSurfaceMetrics().mClearColor, (Color(0.25f, 0.5f, 1.0f, 0.0f))) << "alpha stays 0";
    EXPECT_EQ(GetRenderSurfaceMetrics().mTextureQuality, 2);
    EXPECT_TRUE(RenderDevice::GetFXAntiAliasing());
    EXPECT_EQ(RenderDevice::GetFXAntiAliasingType(), 3);
    for (const char* key :
         {"FX anti-aliasing", "FX anti-aliasing Type", "Background Color", "Texture Quality"})
        EXPECT_EQ(prefs.GetCallbackCountWhenAllRan(key), 1) << key;
    for (const char* key : {"Windowed", "Fullscreen Size"})
        EXPECT_EQ(prefs.GetCallbackCountWhenAllRan(key), 0) << key << " bound after the values were applied";

    const char* const keys[] = {"Windowed",         "FX anti-aliasing", "FX anti-aliasing Type",
                                "Background Color", "Fullscreen Size",  "Texture Quality"};
    const auto expectOnce = [&](const char* when) {
        for (const char* key : keys)
            EXPECT_EQ(prefs.GetCallbackCount(key), 1) << key << " " << when;
    };
    expectOnce("after creation");
    RequestDeviceReset();
    RenderDevice::ResetIfNeeded();
    expectOnce("after a reset");
    RenderDevice::Shutdown();
    ASSERT_TRUE(RenderDevice::CreateDevice(&Window()));
    expectOnce("after a second creation");
    EXPECT_FALSE(IsDeviceResetRequested());

    prefs.Set("Windowed", true);
    EXPECT_TRUE(GetRenderSurfaceMetrics().mbWindowed);
    EXPECT_TRUE(IsDeviceResetRequested());
    ClearDeviceResetRequest();
    prefs.Set("Fullscreen Size", Vector2{1280.0f, 720.0f});
    EXPECT_TRUE(IsDeviceResetRequested());
    EXPECT_EQ(GetRenderSurfaceMetrics().mFullscreenSize, (Vector2{1280.0f, 720.0f}));
    ClearDeviceResetRequest();
    prefs.Set("Windowed", int32_t(0));
    EXPECT_TRUE(GetRenderSurfaceMetrics().mbWindowed) << "a value of another type is not read";
    EXPECT_FALSE(IsDeviceResetRequested());
}

} // namespace
} // namespace cvtest
