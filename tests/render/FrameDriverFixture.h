// Shared by the frame driver's tests: stand-in scenes whose draw lists log which pass mask is drawn into
// which targets ("draw main 0x1 -> 13"), full-screen post-effect passes logged by effect name and target
// ("fx_glow -> 0"), shadows logged as "shadows", and a fixture with a recording device, its post-effect
// nodes and every stand-in installed in the frame driver's seams.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Matrix4.h"
#include "render/RenderSceneInputs.h"
#include "render/effects/RenderQuality.h"
#include "render/frame/FrameSeams.h"
#include "tests/render/RenderTestSupport.h"

class C3EffectBinary;
template <class T> class Handle;

namespace cvtest {

struct FakeLists {
    std::string mName;
    uint32_t mItems = 0; // the kinds the lists hold items of
};

struct FakeViewport {
    SceneViewport mViewport;
    FakeLists mLists;
};

struct FakeScene {
    SceneFrameValues mValues;
    FakeLists mLists;
    std::vector<FakeViewport> mViewports;
    std::vector<SceneTextureView> mViews;
    std::vector<FakeLists> mViewLists;
    uint32_t mPreparedMask = 0; // 0: not prepared
    int32_t mPreparedViews = 0;
    int32_t mClearedLists = 0;
};

struct FakeFrame {
    std::vector<FakeScene*> mScenes;
    std::vector<std::string> mEvents;
    FakeLists mOverlay[2] = {{"cursors-area", 0x8}, {"cursors-target", 0x8}};
    int32_t mOverlayMade = 0;
    int32_t mOverlayReleased = 0;
    C3RenderTarget* mpViewTarget = nullptr;
};
// The frame the stand-ins log into while a FrameDriver test runs.
extern FakeFrame* gFrame;

// A camera that moves as a test tells it, with the stillness thresholds and the delay request it is given.
class MovingCamera final : public RenderCamera {
public:
    Transform mWorld;
    CameraMotionBlurThresholds mThresholds;
    bool mbDelay = false;
    bool mbMotionBlur = false; // "FX Motion Blur Enabled"
    bool mbDepthOfField = false;

    const Matrix4& GetViewMatrix() override { return mIdentity; }
    const Matrix4& GetProjectionMatrix() override { return mIdentity; }
    Transform GetWorldTransform() override { return mWorld; }
    float GetNearClip() const override { return 1.0f; }
    float GetFarClip() const override { return 100.0f; }
    Vector2 GetFOVRadians() override { return Vector2(1, 1); }
    void GetFrustumCorners(Vector3*) override {}
    CameraPostEffectValues GetPostEffectValues() const override {
        CameraPostEffectValues values;
        values.mbFXMotionBlurEnabled = mbMotionBlur;
        values.mbDOFEnabled = mbDepthOfField;
        values.mMotionBlurThresholds = mThresholds;
        return values;
    }
    bool TakeDelayMotionBlur() override {
        const bool delay = mbDelay;
        mbDelay = false;
        return delay;
    }

private:
    Matrix4 mIdentity;
};

// "0", "13,14", "back", "view" or "none": what colour slots the current set binds.
std::string BoundTargets();
std::string Hex(uint32_t value);

// A scene with the background's kinds; after effects and shadow lights off.
FakeScene MakeScene(const char* name, uint32_t items);
// The main scene: after effects on, the glow clear colour blue; the background green (alpha stays 0).
FakeScene MakeMain(uint32_t items);

class FrameDriver : public RenderDeviceTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A windowed device of the profile (the one before it shut down) with its post-effect nodes, at the
    // highest quality level; anti-aliasing off.
    void CreateDevice(platform::CapsProfileKind kind);
    // The frame's state, the post-effect nodes, the fixed targets and the cached binaries: what must go
    // before the device does.
    static void DropDeviceObjects();
    static void InstallStandIns();
    // A one-pass binary for every type, cached under the type's name.
    static Handle<C3EffectBinary> Binary(int32_t type);
    // The clears the device made: "Clear(...)" texts.
    std::vector<std::string> Clears();

    FakeFrame mFrame;
    const int32_t mSavedQualityLevel = GetRenderQualityLevel();
};

} // namespace cvtest
