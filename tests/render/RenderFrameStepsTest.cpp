// The frame driver's paths beyond the basic frames: viewports inside the main scene's steps, ambient
// occlusion and shadows after the G-buffer step, a device without readable depth, the bottom scene's
// camera and its stillness countdown, the depth clears between scenes, the viewport between scenes, and
// a main scene followed by another scene before anti-aliasing.
#include "tests/render/FrameDriverFixture.h"
#include "tests/render/RenderTestSupport.h"

#include "app/window/GameWindow_Native.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "platform/graphics/recording/CallLog.h"
#include "render/C3RenderTarget.h"
#include "render/FixedRenderTargets.h"
#include "render/RenderTargetPool.h"
#include "render/effects/RenderQuality.h"
#include "object/Handle.h"
#include "render/frame/AfterEffects.h"
#include "render/frame/C3AfterEffect.h"
#include "render/frame/FramePasses.h"
#include "render/frame/FrameSeams.h"
#include "render/frame/RenderFrame.h"
#include "render/frame/ShadowPasses.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace platform;

namespace cvtest {
namespace {

constexpr int32_t kHighQualityLevel = 9;
constexpr int32_t kLowQualityLevel = 1;

using Texts = std::vector<std::string>;

// A frame's events followed by the cursor overlay drawn onto the back buffer.
Texts WithCursorsOnTop(Texts events) {
    events.push_back("draw cursors-area 0x8 -> back");
    events.push_back("draw cursors-target 0x8 -> back");
    return events;
}

// "x,y,w,h" of the device's current viewport.
std::string CurrentViewport() {
    const RenderViewport& v = GetCurrentViewport();
    return std::to_string(v.mX) + "," + std::to_string(v.mY) + "," + std::to_string(v.mWidth) + "," +
           std::to_string(v.mHeight);
}

// The events from the first that starts with `from` up to (not including) the first after it that starts
// with `to`.
Texts Between(const Texts& events, const std::string& from, const std::string& to) {
    auto starts = [](const std::string& text, const std::string& prefix) {
        return text.rfind(prefix, 0) == 0;
    };
    auto begin =
        std::find_if(events.begin(), events.end(), [&](const std::string& e) { return starts(e, from); });
    if (begin == events.end())
        return {};
    auto end = std::find_if(begin + 1, events.end(), [&](const std::string& e) { return starts(e, to); });
    return Texts(begin, end);
}

// The main scene holding items of the kinds given, with one viewport of the rectangle holding the same.
FakeScene MainWithViewport(uint32_t items, bool levels, const SceneViewport& rect) {
    FakeScene main = MakeMain(items);
    main.mValues.mFXLevelsActive = levels;
    FakeViewport viewport;
    viewport.mViewport = rect;
    viewport.mLists = {"viewport", items};
    main.mViewports = {viewport};
    return main;
}

class FrameSteps : public FrameDriver {
protected:
    // Draws are logged with the device viewport they land in: "draw first 0xA -> back @x,y,w,h".
    static void LogViewports() {
        gShadowPassSeams.DrawLists = [](void* lists, uint32_t mask) {
            const FakeLists* const l = static_cast<FakeLists*>(lists);
            if (l && (l->mItems & mask))
                gFrame->mEvents.push_back("draw " + l->mName + " " + Hex(mask) + " -> " + BoundTargets() +
                                          " @" + CurrentViewport());
        };
    }
};

// A viewport of the main scene draws each step's mask into the step's targets after the scene, cleared
// to the step's colour; its depth and stencil are cleared only in the first step drawn, where the
// scene's own depth was cleared. When the G-buffer step has no items (or in low quality, where only the
// colour step draws), a viewport that kept the scene's depth would be hidden behind the scene.
TEST_F(FrameSteps, MainSceneViewports) {
    CreateDevice(CapsProfileKind::eShaderModel3);
    int32_t width = 0, height = 0;
    GetRenderViewportSize(width, height);
    const SceneViewport inside = {true, 10, 20, 100, 50};
    // Low quality with colour levels: the colour step alone, then the levels onto the back buffer.
    const Texts levelsDrawn = {"draw main 0xA -> 0", "draw viewport 0xA -> 0", "fx_levels -> back"};
    const Texts levelsOnly = {"draw main 0xA -> 0", "fx_levels -> back"};
    const std::string back = "Clear(0x7, 0xFF00, 1, 0) = OK";
    struct Case {
        const char* what;
        int32_t level;
        uint32_t items;
        bool levels;
        SceneViewport rect;
        Texts events;
        Texts clears;
    };
    const Texts glowChain = {"fx_gaussianblurx1 -> 2", "fx_gaussianblurx2 -> 3", "fx_gaussianblurx3 -> 4",
                             "fx_gaussianblurx4 -> 5", "fx_glow -> back"};
    auto withGlow = [&](Texts events) {
        events.insert(events.end(), glowChain.begin(), glowChain.end());
        return events;
    };
    const Case cases[] = {
        {"every step",
         kHighQualityLevel,
         0x1 | 0x8 | 0xA0,
         false,
         inside,
         withGlow({"draw main 0x1 -> 13", "draw viewport 0x1 -> 13", "fx_createlineardepth -> 14",
                   "draw main 0xA0 -> 7", "draw viewport 0xA0 -> 7", "draw main 0x8 -> 0",
                   "draw viewport 0x8 -> 0"}),
         {"Clear(0x7, 0x0, 1, 0) = OK", "Clear(0x7, 0x0, 1, 0) = OK", "Clear(0x1, 0xFF0000FF, 1, 0) = OK",
          "Clear(0x1, 0xFF0000FF, 1, 0) = OK", "Clear(0x1, 0xFF00, 1, 0) = OK",
          "Clear(0x1, 0xFF00, 1, 0) = OK", "Clear(0x7, 0xFF00, 1, 0) = OK"}},
        {"no G-buffer items",
         kHighQualityLevel,
         0x8 | 0xA0,
         false,
         inside,
         withGlow({"draw main 0xA0 -> 7", "draw viewport 0xA0 -> 7", "draw main 0x8 -> 0",
                   "draw viewport 0x8 -> 0"}),
         {"Clear(0x7, 0xFF0000FF, 1, 0) = OK", "Clear(0x7, 0xFF0000FF, 1, 0) = OK",
          "Clear(0x1, 0xFF00, 1, 0) = OK", "Clear(0x1, 0xFF00, 1, 0) = OK", "Clear(0x7, 0xFF00, 1, 0) = OK"}},
        {"low quality with levels", kLowQualityLevel, 0x8, true, inside, levelsDrawn, {back, back, back}},
        // A rectangle that leaves the targets is one the device refuses, keeping the whole target: the
        // viewport is passed over, so that neither its clear nor its draws land on all of the scene.
        {"in the far corner",
         kLowQualityLevel,
         0x8,
         true,
         {true, width - 100, height - 50, 100, 50},
         levelsDrawn,
         {back, back, back}},
        {"past the right edge",
         kLowQualityLevel,
         0x8,
         true,
         {true, width - 50, 0, 100, 50},
         levelsOnly,
         {back, back}},
        {"below the bottom",
         kLowQualityLevel,
         0x8,
         true,
         {true, 0, height, 100, 50},
         levelsOnly,
         {back, back}},
        {"left of the target",
         kLowQualityLevel,
         0x8,
         true,
         {true, -10, 0, 100, 50},
         levelsOnly,
         {back, back}},
    };
    for (const Case& c : cases) {
        SetRenderQualityLevel(c.level);
        mFrame.mEvents.clear();
        FakeScene main = MainWithViewport(c.items, c.levels, c.rect);
        mFrame.mScenes = {&main};
        Backend().GetLog().Clear();
        ASSERT_TRUE(RenderFrame::Draw());
        EXPECT_EQ(mFrame.mEvents, WithCursorsOnTop(c.events)) << c.what;
        EXPECT_EQ(Clears(), c.clears) << c.what;
    }
}

// A viewport of the main scene draws in a step also where the scene's own lists hold nothing of the
// step's kinds (its camera sees nothing of them, the viewport's does): with nothing of its own in any
// step the scene's viewport would not be drawn at all, and the frame would show the background alone.
TEST_F(FrameSteps, MainSceneViewportDrawsWhereTheSceneHasNothing) {
    CreateDevice(CapsProfileKind::eShaderModel3);
    struct Case {
        const char* what;
        int32_t level;
        uint32_t sceneItems, viewportItems;
        Texts events;
    };
    const Case cases[] = {
        {"nothing of its own", kLowQualityLevel, 0, 0x8, {"draw viewport 0xA -> 0", "fx_levels -> back"}},
        {"no G-buffer items of its own",
         kHighQualityLevel,
         0x8,
         0x1 | 0x8,
         // High quality glows (the glow source left with its clear colour): the glow, then the levels.
         {"draw viewport 0x1 -> 13", "fx_createlineardepth -> 14", "draw main 0x8 -> 0",
          "draw viewport 0x8 -> 0", "fx_gaussianblurx1 -> 2", "fx_gaussianblurx2 -> 3",
          "fx_gaussianblurx3 -> 4", "fx_gaussianblurx4 -> 5", "fx_glow -> 0", "fx_levels -> back"}},
    };
    for (const Case& c : cases) {
        SetRenderQualityLevel(c.level);
        mFrame.mEvents.clear();
        FakeScene main = MainWithViewport(c.sceneItems, true, {true, 10, 20, 100, 50});
        main.mViewports[0].mLists.mItems = c.viewportItems;
        mFrame.mScenes = {&main};
        ASSERT_TRUE(RenderFrame::Draw());
        EXPECT_EQ(mFrame.mEvents, WithCursorsOnTop(c.events)) << c.what;
    }
}

// In low quality the mesh lists the render mask it writes in kind 1 (the main scene's mask has no kind 0
// for a pre-pass). With colour levels the main scene goes through the steps, whose colour step then draws
// kind 1 before kind 3, as the scene draws without levels: a masked mesh looks the same either way.
TEST_F(FrameSteps, LowQualityMaskWritesWithLevels) {
    struct Case {
        const char* what;
        bool levels;
        Texts events;
    };
    const Case cases[] = {
        {"levels", true, {"draw main 0xA -> 0", "draw viewport 0xA -> 0", "fx_levels -> back"}},
        {"no levels", false, {"draw main 0xA -> back", "draw viewport 0xA -> back"}},
    };
    CreateDevice(CapsProfileKind::eShaderModel3);
    SetRenderQualityLevel(kLowQualityLevel);
    for (const Case& c : cases) {
        mFrame.mEvents.clear();
        FakeScene main = MainWithViewport(0x2 | 0x8, c.levels, {true, 10, 20, 100, 50});
        mFrame.mScenes = {&main};
        ASSERT_TRUE(RenderFrame::Draw());
        EXPECT_EQ(mFrame.mEvents, WithCursorsOnTop(c.events)) << c.what;
    }
}

// After the G-buffer step: ambient occlusion pulls in the depth down-sampling and the occlusion pass and
// leaves the occlusion mask (23) bound for the shadows; without it the shadows bind the mask themselves,
// cleared to black; the filter runs over the mask when either wrote it, and nothing runs without both.
TEST_F(FrameSteps, OcclusionAndShadows) {
    struct Case {
        bool ao, shadows;
        Texts events;
        size_t clears;
    };
    const Case cases[] = {
        {false, false, {"draw main 0x1 -> 13", "fx_createlineardepth -> 14"}, 4},
        {false,
         true,
         {"draw main 0x1 -> 13", "fx_createlineardepth -> 14", "shadows -> 23", "fx_occlusionfilter -> 23"},
         5},
        {true,
         false,
         {"draw main 0x1 -> 13", "fx_createlineardepth -> 14", "fx_downsampledepth -> 15", "fx_ssao -> 24",
          "fx_occlusionupsample -> 23", "fx_occlusionfilter -> 23"},
         4},
        {true,
         true,
         {"draw main 0x1 -> 13", "fx_createlineardepth -> 14", "fx_downsampledepth -> 15", "fx_ssao -> 24",
          "fx_occlusionupsample -> 23", "shadows -> 23", "fx_occlusionfilter -> 23"},
         4},
    };
    CreateDevice(CapsProfileKind::eShaderModel3);
    gFrameSeams.GetShadowInputs = [](Scene*, SceneShadowInputs&) {
        gFrame->mEvents.push_back("shadows -> " + BoundTargets());
    };
    for (const Case& c : cases) {
        mFrame.mEvents.clear();
        FakeScene main = MakeMain(0x1 | 0x8 | 0xA0);
        main.mValues.mbAmbientOcclusionEnabled = c.ao;
        main.mValues.mbHasShadowLights = c.shadows;
        mFrame.mScenes = {&main};
        Backend().GetLog().Clear();
        ASSERT_TRUE(RenderFrame::Draw());
        EXPECT_EQ(Between(mFrame.mEvents, "draw main 0x1", "draw main 0xA0"), c.events) << c.ao << c.shadows;
        // The three steps and the glow to the back buffer; the shadows' own binding of the mask adds its
        // clear to black (the occlusion pass draws over the whole mask and clears nothing).
        const Texts clears = Clears();
        EXPECT_EQ(clears.size(), c.clears) << c.ao << c.shadows;
        if (c.shadows && !c.ao && clears.size() > 1) {
            EXPECT_EQ(clears[1], "Clear(0x1, 0x0, 1, 0) = OK");
        }
    }
}

// The G-buffer step writes the linear depth itself as a second target where the device cannot read its
// depth buffer back, and the linear-depth pass does not run; with read-back the pass makes it.
TEST_F(FrameSteps, LinearDepthByDevice) {
    struct Case {
        CapsProfileKind kind;
        Texts events;
    };
    const Case cases[] = {
        {CapsProfileKind::eShaderModel3, {"draw main 0x1 -> 13", "fx_createlineardepth -> 14"}},
        {CapsProfileKind::eShaderModel3DepthFetch, {"draw main 0x1 -> 13,14"}},
    };
    for (const Case& c : cases) {
        CreateDevice(c.kind);
        mFrame.mEvents.clear();
        FakeScene main = MakeMain(0x1 | 0x8);
        mFrame.mScenes = {&main};
        ASSERT_TRUE(RenderFrame::Draw());
        EXPECT_EQ(Between(mFrame.mEvents, "draw main 0x1", "draw main 0x8"), c.events) << int(c.kind);
        FixedRenderTargets::Destroy();
    }
}

// The stillness test and the overlay take the camera of the bottom scene, the first one not hidden: a
// hidden scene's camera is never asked for. A new bottom camera restarts the countdown.
TEST_F(FrameSteps, BottomSceneCamera) {
    CreateDevice(CapsProfileKind::eShaderModel3);
    static MovingCamera cameras[3];
    FakeScene a = MakeScene("a", 0xA);
    a.mValues.mbHidden = true;
    FakeScene b = MakeScene("b", 0xA);
    FakeScene c = MakeScene("c", 0xA);
    mFrame.mScenes = {&a, &b, &c};
    gFrameSeams.GetActiveCamera = [](Scene* s) -> RenderCamera* {
        const FakeScene* const scene = reinterpret_cast<FakeScene*>(s);
        gFrame->mEvents.push_back("camera " + scene->mLists.mName);
        return &cameras[scene->mLists.mName[0] - 'a'];
    };
    ASSERT_TRUE(RenderFrame::Draw());
    EXPECT_EQ(std::count(mFrame.mEvents.begin(), mFrame.mEvents.end(), "camera b"), 2);
    EXPECT_EQ(std::count(mFrame.mEvents.begin(), mFrame.mEvents.end(), "camera a"), 0);
    EXPECT_EQ(RenderFrame::GetStillnessCountdown(), CameraStillness::kCountdownFrames) << "a new camera";
    ASSERT_TRUE(RenderFrame::Draw());
    EXPECT_EQ(RenderFrame::GetStillnessCountdown(), CameraStillness::kCountdownFrames - 1) << "still";
    b.mValues.mbHidden = true;
    mFrame.mEvents.clear();
    ASSERT_TRUE(RenderFrame::Draw());
    EXPECT_EQ(mFrame.mEvents.front(), "camera c");
    EXPECT_EQ(RenderFrame::GetStillnessCountdown(), CameraStillness::kCountdownFrames)
        << "the bottom camera changed";
}

// The countdown clears the motion-blur bit before the decision, which rebuilds the flag word from the
// camera: motion blur keeps its velocity step and its pass while the countdown runs, and a delay request
// on the camera is taken (set back) and restarts the countdown.
TEST_F(FrameSteps, CountdownAndMotionBlur) {
    CreateDevice(CapsProfileKind::eShaderModel3);
    static MovingCamera camera;
    gFrameSeams.GetActiveCamera = [](Scene*) -> RenderCamera* { return &camera; };
    // The post effects see the same camera, with motion blur on.
    camera.mbMotionBlur = true;
    struct Frame {
        bool delay;
        int32_t countdown;
    };
    const Frame frames[] = {{false, 10}, {false, 9}, {false, 8}, {true, 10}, {false, 9}};
    for (const Frame& f : frames) {
        camera.mbDelay = f.delay;
        mFrame.mEvents.clear();
        FakeScene main = MakeMain(0x1 | 0x8 | 0x10);
        mFrame.mScenes = {&main};
        ASSERT_TRUE(RenderFrame::Draw());
        EXPECT_EQ(RenderFrame::GetStillnessCountdown(), f.countdown);
        EXPECT_FALSE(camera.mbDelay) << "the delay request is taken";
        EXPECT_EQ(main.mPreparedMask & 0x10u, 0x10u) << f.countdown;
        EXPECT_EQ(std::count(mFrame.mEvents.begin(), mFrame.mEvents.end(), "draw main 0x10 -> 25"), 1)
            << f.countdown;
        EXPECT_EQ(std::count(mFrame.mEvents.begin(), mFrame.mEvents.end(), "fx_motionblur -> back"), 1)
            << f.countdown;
    }
}

// The scenes drawn after the main scene's path clear depth and stencil before drawing, except the first
// scene visited in the frame: a hidden scene is not visited, an empty one is, and the main scene counts.
TEST_F(FrameSteps, FirstVisitedScene) {
    struct SceneSetup {
        const char* name;
        uint32_t items;
        bool hidden, afterEffects;
    };
    struct Case {
        const char* what;
        std::vector<SceneSetup> scenes;
        Texts clears;
    };
    const std::string back = "Clear(0x7, 0xFF00, 1, 0) = OK";
    const std::string depth = "Clear(0x6, 0xFF00, 1, 0) = OK";
    const Case cases[] = {
        {"hidden first", {{"h", 0xA, true, false}, {"s", 0xA, false, false}}, {back}},
        {"empty first", {{"e", 0, false, false}, {"s", 0xA, false, false}}, {back, depth}},
        {"drawn first", {{"f", 0xA, false, false}, {"s", 0xA, false, false}}, {back, depth}},
        {"hidden then empty",
         {{"h", 0xA, true, false}, {"e", 0, false, false}, {"s", 0xA, false, false}},
         {back, depth}},
        {"main scene first",
         {{"m", 0x8 | 0xA0, false, true}, {"s", 0xA, false, false}},
         {"Clear(0x7, 0x0, 1, 0) = OK", "Clear(0x1, 0xFF00, 1, 0) = OK", back, depth}},
    };
    CreateDevice(CapsProfileKind::eShaderModel3);
    SetRenderQualityLevel(kHighQualityLevel);
    SetClearColor(Color(0.0f, 1.0f, 0.0f, 1.0f));
    for (const Case& c : cases) {
        std::vector<FakeScene> scenes;
        for (const SceneSetup& s : c.scenes) {
            scenes.push_back(MakeScene(s.name, s.items));
            scenes.back().mValues.mbHidden = s.hidden;
            scenes.back().mValues.mbAfterEffectEnabled = s.afterEffects;
        }
        mFrame.mScenes.clear();
        for (FakeScene& s : scenes)
            mFrame.mScenes.push_back(&s);
        Backend().GetLog().Clear();
        ASSERT_TRUE(RenderFrame::Draw());
        EXPECT_EQ(Clears(), c.clears) << c.what;
    }
}

// A scene's viewports leave the device viewport as they found it: the next scene draws, and clears its
// depth, over the whole game area rather than inside the last viewport's rectangle.
TEST_F(FrameSteps, ViewportRestoredBetweenScenes) {
    CreateDevice(CapsProfileKind::eShaderModel3);
    LogViewports();
    FakeScene first = MakeScene("first", 0xA);
    FakeViewport viewport;
    viewport.mViewport = {true, 10, 20, 100, 50};
    viewport.mLists = {"viewport", 0xA};
    first.mViewports = {viewport};
    FakeScene second = MakeScene("second", 0xA);
    mFrame.mScenes = {&first, &second};
    Backend().GetLog().Clear();
    ASSERT_TRUE(RenderFrame::Draw());
    ASSERT_GE(mFrame.mEvents.size(), 3u);
    const std::string whole = mFrame.mEvents[0].substr(mFrame.mEvents[0].find('@'));
    EXPECT_NE(whole, "@10,20,100,50");
    EXPECT_EQ(mFrame.mEvents[1], "draw viewport 0xA -> back @10,20,100,50");
    EXPECT_EQ(mFrame.mEvents[2], "draw second 0xA -> back " + whole);
    // The second scene's depth clear comes after the viewport was given back to the device.
    const Texts calls = CallTexts(Backend().GetLog());
    const auto depthClear = std::find(calls.begin(), calls.end(), "Clear(0x6, 0x0, 1, 0) = OK");
    ASSERT_NE(depthClear, calls.end());
    const auto lastViewport =
        std::find_if(std::make_reverse_iterator(depthClear), calls.rend(),
                     [](const std::string& t) { return t.rfind("SetViewport(", 0) == 0; });
    ASSERT_NE(lastViewport, calls.rend());
    EXPECT_EQ(lastViewport->find("10, 20"), std::string::npos) << *lastViewport;
}

// Two scenes with the post effects: the scene before the main one is not drawn, the main scene's chain
// writes the main image, the next scene draws over it with its depth cleared, and anti-aliasing brings
// both to the back buffer.
TEST_F(FrameSteps, MainSceneThenAnotherBeforeAntiAliasing) {
    CreateDevice(CapsProfileKind::eShaderModel3);
    SetRenderQualityLevel(kHighQualityLevel);
    Preferences().Set("FX anti-aliasing", true);
    FakeScene before = MakeScene("before", 0xA);
    FakeScene main = MakeMain(0x1 | 0x8 | 0xA0);
    FakeScene after = MakeScene("after", 0xA);
    mFrame.mScenes = {&before, &main, &after};
    Backend().GetLog().Clear();
    ASSERT_TRUE(RenderFrame::Draw());
    EXPECT_EQ(before.mPreparedMask, 0xAu);
    EXPECT_EQ(after.mPreparedMask, 0xAu);
    EXPECT_EQ(mFrame.mEvents, (Texts{
                                  "draw main 0x1 -> 13",
                                  "fx_createlineardepth -> 14",
                                  "draw main 0xA0 -> 7",
                                  "draw main 0x8 -> 0",
                                  "fx_gaussianblurx1 -> 2",
                                  "fx_gaussianblurx2 -> 3",
                                  "fx_gaussianblurx3 -> 4",
                                  "fx_gaussianblurx4 -> 5",
                                  "fx_glow -> 0",
                                  "draw after 0xA -> 0",
                                  "fx_smaa_edgedetect -> 19",
                                  "fx_smaa_blendweight -> 20",
                                  "fx_smaa_final -> back",
                                  "draw cursors-area 0x8 -> back",
                                  "draw cursors-target 0x8 -> back",
                              }));
    const Texts clears = Clears();
    EXPECT_EQ(std::count(clears.begin(), clears.end(), "Clear(0x6, 0xFF00, 1, 0) = OK"), 1)
        << "under the scene after";
    EXPECT_EQ(before.mClearedLists, 1);
    EXPECT_EQ(after.mClearedLists, 1);
}

// With the anti-aliasing switch on but no anti-aliasing instance (the post-effect nodes are missing),
// nothing is held back for after the scenes: they draw into the back buffer, not into a main image that
// no instance would bring there.
TEST_F(FrameSteps, AntiAliasingSwitchWithoutInstance) {
    CreateDevice(CapsProfileKind::eShaderModel3);
    Preferences().Set("FX anti-aliasing", true);
    C3AfterEffect::DestroyAll();
    FakeScene scene = MakeScene("plain", 0xA);
    mFrame.mScenes = {&scene};
    ASSERT_TRUE(RenderFrame::Draw());
    EXPECT_EQ(mFrame.mEvents, (Texts{"draw plain 0xA -> back", "draw cursors-area 0x8 -> back",
                                     "draw cursors-target 0x8 -> back"}));
}

// A hidden scene is not drawn to the screen, but its render-to-texture views are prepared and drawn: a
// scene kept off screen is how a picture-in-a-texture is made.
TEST_F(FrameSteps, HiddenSceneTextureView) {
    CreateDevice(CapsProfileKind::eShaderModel3);
    C3RenderTarget* const target = RenderTargetPool::Acquire(64, 32, eTargetKind_Color);
    ASSERT_NE(target, nullptr);
    mFrame.mpViewTarget = target;
    FakeScene hidden = MakeScene("hidden", 0xA);
    hidden.mValues.mbHidden = true;
    SceneTextureView view;
    view.mpTarget = target;
    hidden.mViews = {view};
    hidden.mViewLists = {{"view", 0x8}};
    mFrame.mScenes = {&hidden};
    ASSERT_TRUE(RenderFrame::Draw());
    EXPECT_EQ(hidden.mPreparedMask, 0u);
    EXPECT_EQ(hidden.mPreparedViews, 1);
    EXPECT_EQ(mFrame.mEvents, (Texts{"draw view 0x8 -> view", "draw cursors-area 0x8 -> back",
                                     "draw cursors-target 0x8 -> back"}));
    EXPECT_EQ(hidden.mClearedLists, 1);
    RenderTargetPool::Release(target);
}

// A post effect that reads the glow source (the glow through its blurs, the selection dimming) still
// brings a main scene without glow items to the back buffer: the glow step binds and clears its target to
// the scene's glow clear colour instead of leaving it unwritten, which failed the last instance and left
// the previous frame on the screen. With no item in any step, no step is drawn, the glow's included.
TEST_F(FrameSteps, GlowSourceWithoutGlowItems) {
    struct Case {
        const char* what;
        uint32_t items;
        float dim;
        Texts events;
        Texts clears;
    };
    const std::string back = "Clear(0x7, 0xFF00, 1, 0) = OK";
    const Case cases[] = {
        {"glow",
         0x1 | 0x8,
         0.0f,
         {"draw main 0x1 -> 13", "fx_createlineardepth -> 14", "draw main 0x8 -> 0", "fx_gaussianblurx1 -> 2",
          "fx_gaussianblurx2 -> 3", "fx_gaussianblurx3 -> 4", "fx_gaussianblurx4 -> 5", "fx_glow -> back"},
         {"Clear(0x7, 0x0, 1, 0) = OK", "Clear(0x1, 0xFF0000FF, 1, 0) = OK", "Clear(0x1, 0xFF00, 1, 0) = OK",
          back}},
        {"glow, colour only",
         0x8,
         0.0f,
         {"draw main 0x8 -> 0", "fx_gaussianblurx1 -> 2", "fx_gaussianblurx2 -> 3", "fx_gaussianblurx3 -> 4",
          "fx_gaussianblurx4 -> 5", "fx_glow -> back"},
         {"Clear(0x7, 0xFF0000FF, 1, 0) = OK", "Clear(0x1, 0xFF00, 1, 0) = OK", back}},
        {"dim selection",
         0x1 | 0x8,
         0.5f,
         {"draw main 0x1 -> 13", "fx_createlineardepth -> 14", "draw main 0x8 -> 0",
          "fx_dimselection -> back"},
         {"Clear(0x7, 0x0, 1, 0) = OK", "Clear(0x1, 0xFF0000FF, 1, 0) = OK", "Clear(0x1, 0xFF00, 1, 0) = OK",
          back}},
        {"no items", 0, 0.0f, {}, {back}},
    };
    CreateDevice(CapsProfileKind::eShaderModel3);
    SetRenderQualityLevel(kHighQualityLevel);
    for (const Case& c : cases) {
        AfterEffects::SetDimAmount(c.dim);
        mFrame.mEvents.clear();
        FakeScene main = MakeMain(c.items);
        mFrame.mScenes = {&main};
        Backend().GetLog().Clear();
        ASSERT_TRUE(RenderFrame::Draw());
        EXPECT_EQ(mFrame.mEvents, WithCursorsOnTop(c.events)) << c.what;
        EXPECT_EQ(Clears(), c.clears) << c.what;
    }
    AfterEffects::SetDimAmount(0.0f);
}

// The 2D shadow's source is drawn by no pass, so its instance cannot run. Queued last (the selection
// dimmed instead of the glow, anti-aliasing off), the instance before it writes the back buffer: the frame
// reaches the screen and the cursors are drawn over it, not into a blur target.
TEST_F(FrameSteps, BackBufferInstanceFindsItsInputs) {
    CreateDevice(CapsProfileKind::eShaderModel3);
    SetRenderQualityLevel(kHighQualityLevel);
    AfterEffects::SetDimAmount(0.5f);
    FakeScene main = MakeMain(0x1 | 0x8);
    main.mValues.mb2DShadowEnabled = true;
    mFrame.mScenes = {&main};
    Backend().GetLog().Clear();
    ASSERT_TRUE(RenderFrame::Draw());
    EXPECT_EQ(mFrame.mEvents, WithCursorsOnTop({"draw main 0x1 -> 13", "fx_createlineardepth -> 14",
                                                "draw main 0x8 -> 0", "fx_dimselection -> back"}));
    EXPECT_EQ(Clears(), (Texts{"Clear(0x7, 0x0, 1, 0) = OK", "Clear(0x1, 0xFF0000FF, 1, 0) = OK",
                               "Clear(0x1, 0xFF00, 1, 0) = OK", "Clear(0x7, 0xFF00, 1, 0) = OK"}));
    AfterEffects::SetDimAmount(0.0f);
}

// The G-buffer goes back to the pool after the occlusion and shadows, except when the depth of field,
// which reads it in the chain, is queued: the effect then finds its texture, and the frame's end releases
// it with the other ids.
TEST_F(FrameSteps, GBufferKeptForDepthOfField) {
    CreateDevice(CapsProfileKind::eShaderModel3);
    SetRenderQualityLevel(kHighQualityLevel);
    static MovingCamera camera;
    gFrameSeams.GetActiveCamera = [](Scene*) -> RenderCamera* { return &camera; };
    gFrameSeams.DrawFullScreenEffect = [](const Handle<C3EffectBinary>& effect, RenderCamera*, int32_t,
                                          const FullScreenDrawParameters*) {
        const std::string name = effect.GetObjectName().c_str();
        const bool gbuffer = FixedRenderTargets::GetReadTexture(eFixedTarget_GBuffer0) != nullptr;
        gFrame->mEvents.push_back(name.substr(0, name.find('.')) + (gbuffer ? " with g-buffer" : ""));
    };
    for (const bool dof : {false, true}) {
        camera.mbDepthOfField = dof;
        mFrame.mEvents.clear();
        FakeScene main = MakeMain(0x1 | 0x8 | 0xA0);
        mFrame.mScenes = {&main};
        ASSERT_TRUE(RenderFrame::Draw());
        const Texts glowAndAfter = Between(mFrame.mEvents, "fx_glow", "draw cursors");
        const Texts expected = dof ? Texts{"fx_glow with g-buffer", "fx_gaussianblurx1 with g-buffer",
                                           "fx_gaussianblurx2 with g-buffer", "fx_depthoffield with g-buffer"}
                                   : Texts{"fx_glow"};
        EXPECT_EQ(glowAndAfter, expected) << dof;
        EXPECT_EQ(FixedRenderTargets::GetPrimary(eFixedTarget_GBuffer0), nullptr) << dof;
    }
}

} // namespace
} // namespace cvtest
