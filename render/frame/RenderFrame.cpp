// The frame driver: decisions, draw-list preparation, the main scene's steps, the post-effect chain,
// the other scenes, render-to-texture views, the overlay and the end of frame.
#include "render/frame/RenderFrame.h"

#include "app/GameEngine.h"
#include "app/window/GameWindow.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "filesys/FileSysBase.h"
#include "foundation/EngineFunctions.h"
#include "foundation/LinearHeap.h"
#include "render/C3RenderTarget.h"
#include "render/DynamicDrawData.h"
#include "render/FixedRenderTargets.h"
#include "render/RenderBindingTypes.h"
#include "render/RenderCapabilities.h"
#include "render/RenderDevice.h"
#include "render/RenderTargetPool.h"
#include "render/RenderTargetSet.h"
#include "render/effects/C3EffectManager.h"
#include "render/effects/EffectTypeTable.h"
#include "render/effects/RenderQuality.h"
#include "render/frame/AfterEffects.h"
#include "render/frame/C3AfterEffect.h"
#include "render/frame/FramePasses.h"
#include "render/frame/FrameSeams.h"
#include "render/frame/ShadowPasses.h"

#include <vector>

namespace {

// The step whose drawing is followed by occlusion and shadows.
constexpr int32_t kGBufferStep = 1;
constexpr int32_t kPingPongPasses = 2;

CameraStillness& Stillness() {
    static CameraStillness sStillness;
    return sStillness;
}

struct SceneEntry {
    Scene* mpScene = nullptr;
    SceneFrameValues mValues;
};

// The bottom scene: the first that is not hidden; null when none.
Scene* BottomScene() {
    const int32_t count = gFrameSeams.GetSceneCount();
    for (int32_t i = 0; i < count; ++i) {
        Scene* const scene = gFrameSeams.GetScene(i);
        SceneFrameValues values;
        if (scene)
            gFrameSeams.GetSceneValues(scene, values);
        if (scene && !values.mbHidden)
            return scene;
    }
    return nullptr;
}

RenderClearParams ClearOf(const Color& colour, bool clearColour, bool clearDepthStencil) {
    RenderClearParams clear;
    clear.mColor[0] = colour.r;
    clear.mColor[1] = colour.g;
    clear.mColor[2] = colour.b;
    clear.mColor[3] = colour.a;
    clear.mbClearColor = clearColour;
    clear.mbClearDepth = clear.mbClearStencil = clearDepthStencil;
    return clear;
}

Color StepClearColour(const FrameStep& step, const SceneFrameValues& values) {
    switch (step.mClear) {
    case eStepClear_Glow:
        return values.mGlowClearColor;
    case eStepClear_Background:
        return GetRenderSurfaceMetrics().mClearColor;
    default:
        return Color(0.0f, 0.0f, 0.0f, 0.0f);
    }
}

bool IsHighQuality() {
    return GetEffectQuality() == 0;
}

void DeliverFileReads() {
    if (const GameEngine* const engine = GameEngine::Get(); engine && engine->GetFileSys())
        engine->GetFileSys()->DispatchAsyncResults();
}

// Whether the rectangle lies in the bound targets. The device refuses a viewport that leaves them and
// keeps the one it has (the whole target): the viewport's clear would then wipe the scene and its lists
// draw over all of it.
bool LiesInside(const SceneViewport& viewport, const RenderTargetSet& targets) {
    return viewport.mX >= 0 && viewport.mY >= 0 && viewport.mWidth >= 0 && viewport.mHeight >= 0 &&
           int64_t(viewport.mX) + viewport.mWidth <= int64_t(targets.GetWidth()) &&
           int64_t(viewport.mY) + viewport.mHeight <= int64_t(targets.GetHeight());
}

// Each enabled viewport of the scene: its rectangle, its clear, its lists for the mask. The viewport
// that was current comes back afterwards: the next scene draws into the same targets without binding
// them again, and would otherwise be confined to (and clear only) the last viewport's rectangle.
void DrawViewports(Scene* scene, uint32_t mask, const RenderClearParams& clear) {
    const RenderViewport whole = GetCurrentViewport();
    const RenderTargetSet& targets = RenderDevice::GetCurrentRenderTargetSet();
    bool moved = false;
    const int32_t count = gFrameSeams.GetViewportCount(scene);
    for (int32_t i = 0; i < count; ++i) {
        SceneViewport viewport;
        gFrameSeams.GetViewport(scene, i, viewport);
        if (!viewport.mbEnabled || !LiesInside(viewport, targets))
            continue;
        SetViewportRect(viewport.mX, viewport.mY, viewport.mWidth, viewport.mHeight, 0.0f, 1.0f);
        moved = true;
        RenderDevice::ClearCurrentTargets(clear);
        gShadowPassSeams.DrawLists(viewport.mpDrawLists, mask);
    }
    if (moved)
        RenderDevice::SetViewport(whole);
}

// After the G-buffer step: linear depth, ambient occlusion and the scene's shadows into the occlusion
// mask (id 23), then the filter over it.
void RenderOcclusionAndShadows(Scene* scene, bool sceneShadows) {
    SceneFrameValues values;
    gFrameSeams.GetSceneValues(scene, values);
    const bool ao = values.mbAmbientOcclusionEnabled && IsHighQuality();
    if (HasRenderCapability(eRenderCap_DepthReadBack))
        AfterEffects::RunInScene(eEffect_FX_CreateLinearDepth);
    // A successful up-sampling leaves the occlusion mask bound. One that drew nothing (its quarter-size
    // images could not be made) leaves the linear depth or the G-buffer bound: the shadows then need the
    // mask bound and cleared as without ambient occlusion.
    const bool occlusionDrawn = ao && AfterEffects::RunInScene(eEffect_FX_OcclusionUpSample);
    if (!occlusionDrawn && sceneShadows) {
        RenderTargetSet set(FixedRenderTargets::GetWriteTarget(eFixedTarget_Occlusion));
        RenderDevice::BindColorTargets(set, ClearOf(Color(0.0f, 0.0f, 0.0f, 0.0f), true, false));
    }
    if (sceneShadows) {
        SceneShadowInputs inputs;
        gFrameSeams.GetShadowInputs(scene, inputs);
        inputs.mpViewCamera = gFrameSeams.GetActiveCamera(scene);
        RenderShadows(inputs);
    }
    if (ao || sceneShadows)
        AfterEffects::RunInScene(eEffect_FX_OcclusionFilter);
    // The G-buffer goes back to the pool now, unless the depth of field reads it in the chain after the
    // scene: a released id keeps its valid mark but has no texture, so the effect would sample nothing.
    // It then goes back with every other id at the end of the frame.
    if (!AfterEffects::TestFlag(eAfterEffect_DepthOfField))
        FixedRenderTargets::Release(eFixedTarget_GBuffer0);
}

// Whether a queued post effect reads the glow source: the glow itself (through its blurs) and the
// selection dimming.
bool GlowSourceRead() {
    return AfterEffects::TestFlag(eAfterEffect_Glow) || AfterEffects::TestFlag(eAfterEffect_DimSelection);
}

bool WritesGlowSource(const FrameStep& step) {
    for (const int32_t id : step.mTargets)
        if (id == eFixedTarget_GlowSource)
            return true;
    return false;
}

// Whether an enabled viewport of the scene holds items of the mask.
bool ViewportsHaveItems(Scene* scene, uint32_t mask) {
    const int32_t count = gFrameSeams.GetViewportCount(scene);
    for (int32_t i = 0; i < count; ++i) {
        SceneViewport viewport;
        gFrameSeams.GetViewport(scene, i, viewport);
        if (viewport.mbEnabled && gFrameSeams.DrawListsHaveItems(viewport.mpDrawLists, mask))
            return true;
    }
    return false;
}

// The main scene's steps; whether any step drew. A step draws when the scene's lists or those of one of
// its viewports hold items of its kinds: the viewports draw only inside the steps, so a viewport whose
// camera sees what the scene's does not would otherwise be lost (all of it, when the scene's own lists
// hold nothing a step draws).
bool DrawMainSceneSteps(const SceneEntry& main, bool sceneShadows) {
    void* const lists = gFrameSeams.GetDrawLists(main.mpScene);
    const bool depthReadBack = HasRenderCapability(eRenderCap_DepthReadBack);
    const bool hq = IsHighQuality();
    bool hasItems[kFrameStepCount] = {};
    bool anyItems = false;
    for (int32_t i = 0; i < kFrameStepCount; ++i) {
        const uint32_t mask = GetFrameStep(i, depthReadBack, hq).mMask;
        hasItems[i] = mask != 0 &&
                      (gFrameSeams.DrawListsHaveItems(lists, mask) || ViewportsHaveItems(main.mpScene, mask));
        anyItems = anyItems || hasItems[i];
    }
    // A step without items is skipped, binding and clear included, except the glow step when a queued
    // effect reads its target: left unwritten, that target would fail the effect, and when the effect is
    // the one aimed at the back buffer the frame would never reach the screen. The step then leaves its
    // clear colour, what it holds wherever nothing glows. A scene with no items in any step still draws
    // no step, so the chain waits for the scenes after it as before.
    const bool fillGlowSource = anyItems && GlowSourceRead();
    bool first = true;
    for (int32_t i = 0; i < kFrameStepCount; ++i) {
        const FrameStep step = GetFrameStep(i, depthReadBack, hq);
        if (!hasItems[i] && !(fillGlowSource && WritesGlowSource(step)))
            continue;
        RenderFrame::SetupStep(i, main.mpScene, first);
        gShadowPassSeams.DrawLists(lists, step.mMask);
        // A viewport clears its depth and stencil where the scene's depth was cleared: in the first step
        // drawn (the G-buffer step when it has items; in low quality the colour step). Later steps test
        // against what it drew there.
        DrawViewports(main.mpScene, step.mMask, ClearOf(StepClearColour(step, main.mValues), true, first));
        first = false;
        if (i == kGBufferStep)
            RenderOcclusionAndShadows(main.mpScene, sceneShadows);
    }
    return !first;
}

// Whether the chain ends with the anti-aliasing instance. The switch alone is not enough: when its node
// is missing or the build stopped before it, holding back the last instance would move another effect
// after the scenes, and with no instance at all the scenes would draw into a main image that nothing
// brings to the back buffer.
bool HoldsAntiAliasingLast(int32_t total) {
    if (total <= 0 || !AfterEffects::TestFlag(eAfterEffect_AntiAliasing))
        return false;
    const AfterEffectInstance* const last = AfterEffects::GetChainInstance(total - 1);
    if (!last || !last->GetNode())
        return false;
    const int32_t type = last->GetNode()->GetEffectType();
    return type == eEffect_FX_SMAA_Final || type == eEffect_FX_FXAA;
}

// The chain instance aimed at the back buffer: the last of those that run (from `first` on) that can find
// its inputs. One that cannot (the 2D shadow reads a source no pass produces) would fail there, leaving
// the frame off the screen and the overlay drawn into a post-effect target. With none that can, the last.
int32_t BackBufferInstance(int32_t first, int32_t total) {
    for (int32_t i = total - 1; i >= first; --i)
        if (AfterEffects::CanRunChained(i))
            return i;
    return total - 1;
}

// The instances after the one aimed at the back buffer cannot run: they are not started.
void RunChain(int32_t from, int32_t to, int32_t backBuffer) {
    for (int32_t i = from; i < to && i <= backBuffer; ++i) {
        bool wroteMain = false;
        AfterEffects::RunChained(i, i == backBuffer, wroteMain);
        FixedRenderTargets::SwapMainAndInvalidate(wroteMain);
    }
}

// A scene drawn for the other scenes' mask into whatever is bound: depth and stencil cleared unless it
// is the first scene of the frame, then its viewports.
void DrawOtherScene(Scene* scene, bool& firstVisited) {
    void* const lists = gFrameSeams.GetDrawLists(scene);
    if (gFrameSeams.DrawListsHaveItems(lists, kOtherSceneMask)) {
        if (!firstVisited)
            ClearDepthStencil();
        gShadowPassSeams.DrawLists(lists, kOtherSceneMask);
    }
    firstVisited = false;
    DrawViewports(scene, kOtherSceneMask, ClearOf(GetRenderSurfaceMetrics().mClearColor, true, true));
}

// The cursors: two list sets handed to the window, drawn in the game area and over the whole target.
void DrawOverlay() {
    FrameOverlayContext overlay;
    overlay.mpGameAreaLists = gFrameSeams.CreateDrawLists();
    overlay.mpTargetLists = gFrameSeams.CreateDrawLists();
    if (Scene* const bottom = BottomScene())
        overlay.mpCamera = gFrameSeams.GetActiveCamera(bottom);
    if (GameWindow* const window = GameWindow::Get())
        window->DrawCursors(&overlay);
    SetViewportToLetterbox();
    gFrameSeams.SortDrawLists(overlay.mpGameAreaLists);
    gShadowPassSeams.DrawLists(overlay.mpGameAreaLists, kMainColorMask);
    SetViewportToTarget();
    gFrameSeams.SortDrawLists(overlay.mpTargetLists);
    gShadowPassSeams.DrawLists(overlay.mpTargetLists, kMainColorMask);
    gShadowPassSeams.ReleaseDrawLists(overlay.mpGameAreaLists);
    gShadowPassSeams.ReleaseDrawLists(overlay.mpTargetLists);
}

} // namespace

bool RenderFrame::Draw() {
    CameraStillTest();
    if (C3EffectManagerImpl* const effects = C3EffectManagerImpl::Get())
        effects->Update();
    RenderTargetPool::EndFramePurge();

    const bool hq = IsHighQuality();
    const bool shadowsAllowed = hq && HasRenderCapability(eRenderCap_DepthTexture);
    // The decision below rebuilds the flag word, so this only matters to a reader in between.
    if (Stillness().GetCountdown() > 0)
        AfterEffects::SetFlag(eAfterEffect_MotionBlur, false);

    // The scene list as it stands this frame.
    const int32_t sceneCount = gFrameSeams.GetSceneCount();
    // Kept from frame to frame, so that a steady frame asks nothing of the heap; a draw reached from
    // inside a draw lists its scenes in a list of its own.
    static std::vector<SceneEntry> keptScenes;
    static bool keptInUse = false;
    std::vector<SceneEntry> nestedScenes;
    const bool nested = keptInUse;
    std::vector<SceneEntry>& scenes = nested ? nestedScenes : keptScenes;
    struct KeptRelease {
        bool mbOwns;
        ~KeptRelease() {
            if (mbOwns)
                keptInUse = false;
        }
    } const keptRelease{!nested};
    keptInUse = true;
    scenes.clear();
    scenes.reserve(size_t(sceneCount > 0 ? sceneCount : 0));
    int32_t mainIndex = -1;
    for (int32_t i = 0; i < sceneCount; ++i) {
        SceneEntry entry;
        entry.mpScene = gFrameSeams.GetScene(i);
        if (!entry.mpScene)
            continue;
        gFrameSeams.GetSceneValues(entry.mpScene, entry.mValues);
        if (mainIndex < 0 && !entry.mValues.mbHidden && entry.mValues.mbAfterEffectEnabled)
            mainIndex = int32_t(scenes.size());
        scenes.push_back(entry);
    }

    bool sceneShadows = false;
    if (mainIndex >= 0) {
        sceneShadows = shadowsAllowed && scenes[size_t(mainIndex)].mValues.mbHasShadowLights;
        AfterEffects::Decide(scenes[size_t(mainIndex)].mpScene);
    }
    AfterEffects::DecideAntiAliasing();
    AfterEffects::BuildInstances();

    const int32_t total = AfterEffects::GetChainInstanceCount();
    // The anti-aliasing instance runs last, after every scene.
    const int32_t inScene = total - (HoldsAntiAliasingLast(total) ? 1 : 0);
    if (total > 0)
        FixedRenderTargets::InvalidateAll();

    // Without a chained effect to run before the scenes nothing takes the main scene through the steps: it
    // is drawn as every other scene is, and its lists are made for that mask (made for the steps', its
    // opaque meshes would leave their depth and render mask to a pre-pass nothing draws).
    const uint32_t mainMask =
        inScene > 0 ? ChooseMainSceneMask(hq, AfterEffects::GetFlags()) : kOtherSceneMask;
    for (size_t i = 0; i < scenes.size(); ++i) {
        if (!scenes[i].mValues.mbHidden)
            gFrameSeams.PrepareDrawLists(scenes[i].mpScene,
                                         int32_t(i) == mainIndex ? mainMask : kOtherSceneMask);
    }
    for (const SceneEntry& entry : scenes) {
        const int32_t views = gFrameSeams.GetTextureViewCount(entry.mpScene);
        for (int32_t v = 0; v < views; ++v)
            gFrameSeams.PrepareTextureView(entry.mpScene, v);
    }

    DeliverFileReads();
    RenderDevice::BeginScene();

    for (const SceneEntry& entry : scenes) {
        const int32_t views = gFrameSeams.GetTextureViewCount(entry.mpScene);
        for (int32_t v = 0; v < views; ++v) {
            SceneTextureView view;
            gFrameSeams.GetTextureView(entry.mpScene, v, view);
            RenderTextureView(view);
        }
    }

    // The scenes before the main one are not drawn on the after-effect path.
    size_t remaining = 0;
    bool stepsDrew = false;
    bool firstVisited = true;
    if (inScene > 0 && mainIndex >= 0) {
        stepsDrew = DrawMainSceneSteps(scenes[size_t(mainIndex)], sceneShadows);
        remaining = size_t(mainIndex) + 1;
        firstVisited = false;
    }
    FixedRenderTargets::Release(eFixedTarget_Occlusion);

    const Color& background = GetRenderSurfaceMetrics().mClearColor;
    int32_t backBuffer = total - 1;
    if (!stepsDrew) {
        if (inScene < total) {
            // Instances remain for later: the scenes draw into the main colour image.
            RenderTargetSet set(FixedRenderTargets::GetWriteTarget(eFixedTarget_MainColor));
            set.SetDepthTarget(FixedRenderTargets::GetWriteTarget(eFixedTarget_SceneDepth));
            FixedRenderTargets::MarkValid(eFixedTarget_MainColor, true);
            FixedRenderTargets::MarkValid(eFixedTarget_SceneDepth, true);
            RenderDevice::BindRenderTargets(set, ClearOf(background, true, true));
            FixedRenderTargets::AllocatePingPong(eFixedTarget_MainColor, kPingPongPasses);
            backBuffer = BackBufferInstance(inScene, total);
        } else {
            RenderDevice::BindBackBuffer(ClearOf(background, true, true));
        }
    } else {
        FixedRenderTargets::AllocatePingPong(eFixedTarget_MainColor, kPingPongPasses);
        backBuffer = BackBufferInstance(0, total);
        RunChain(0, inScene, backBuffer);
    }

    for (size_t i = remaining; i < scenes.size(); ++i) {
        if (!scenes[i].mValues.mbHidden)
            DrawOtherScene(scenes[i].mpScene, firstVisited);
    }

    RunChain(inScene, total, backBuffer);
    FixedRenderTargets::EndFrame();
    AfterEffects::EndFrame();

    DrawOverlay();

    RenderDevice::EndScene();
    DeliverFileReads();
    DynamicDrawData::ReleaseUnused();
    for (const SceneEntry& entry : scenes)
        gFrameSeams.ClearDrawLists(entry.mpScene);
    LinearHeap::GetFrameRenderingHeap().Reset();
    return true;
}

void RenderFrame::SetupStep(int32_t step, Scene* scene, bool first) {
    const FrameStep s = GetFrameStep(step, HasRenderCapability(eRenderCap_DepthReadBack), IsHighQuality());
    SceneFrameValues values;
    if (scene)
        gFrameSeams.GetSceneValues(scene, values);
    RenderTargetSet set;
    int32_t slot = 0;
    for (const int32_t id : s.mTargets) {
        if (id < 0)
            continue;
        set.SetColorTarget(FixedRenderTargets::GetWriteTarget(id), slot++);
        FixedRenderTargets::MarkValid(id, true);
    }
    const Color colour = StepClearColour(s, values);
    if (first) {
        set.SetDepthTarget(FixedRenderTargets::GetWriteTarget(eFixedTarget_SceneDepth));
        FixedRenderTargets::MarkValid(eFixedTarget_SceneDepth, true);
        RenderDevice::BindRenderTargets(set, ClearOf(colour, true, true));
    } else {
        RenderDevice::BindColorTargets(set, ClearOf(colour, true, false));
    }
}

void RenderFrame::RenderTextureView(const SceneTextureView& view) {
    if (!view.mpTarget)
        return;
    C3RenderTarget* const depth = RenderTargetPool::Acquire(
        view.mpTarget->GetWidth(), view.mpTarget->GetHeight(), eTargetKind_ViewDepthStencil);
    RenderTargetSet set(view.mpTarget);
    set.SetDepthTarget(depth);
    RenderDevice::BindRenderTargets(
        set, ClearOf(Color(view.mClearColor[0], view.mClearColor[1], view.mClearColor[2], 1.0f), true, true));
    gShadowPassSeams.DrawLists(view.mpDrawLists, kMainColorMask);
    if (depth)
        RenderTargetPool::Release(depth);
}

bool RenderFrame::CameraStillTest() {
    Scene* const bottom = BottomScene();
    return Stillness().Update(bottom ? gFrameSeams.GetActiveCamera(bottom) : nullptr, GetFrameTime());
}

int32_t RenderFrame::GetStillnessCountdown() {
    return Stillness().GetCountdown();
}

void RenderFrame::ResetStillness() {
    Stillness() = CameraStillness();
}
