// The frame driver tests' stand-in scenes, draw lists and post-effect passes, and their fixture.
#include "tests/render/FrameDriverFixture.h"

#include "tests/render/EffectBinaryBytes.h"

#include "app/window/GameWindow_Native.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "object/Handle.h"
#include "object/MetaClassDescription.h"
#include "object/ObjCacheManager.h"
#include "platform/graphics/recording/CallLog.h"
#include "render/C3RenderTarget.h"
#include "render/FixedRenderTargets.h"
#include "render/RenderDevice.h"
#include "render/RenderDeviceHooks.h"
#include "render/RenderMetaTypes.h"
#include "render/RenderTargetSet.h"
#include "render/effects/C3EffectBinary.h"
#include "render/effects/C3EffectBinaryData.h"
#include "render/effects/EffectTypeTable.h"
#include "render/frame/AfterEffects.h"
#include "render/frame/C3AfterEffect.h"
#include "render/frame/RenderFrame.h"
#include "render/frame/ShadowPasses.h"

#include <cstdio>

using namespace platform;

namespace cvtest {

// Replaces the scenes, draw lists and effects behind the frame driver with fakes and turns each
// shadow request, draw and full-screen effect into a line of text that a test can compare. The
// lambdas put into the seams capture nothing: they find the running test's state through this one
// pointer, at the time they are called. SetUp therefore points it at the fixture's frame, a test
// then creates its device, and TearDown clears it only after the seams are back to their defaults.
// Draw and effect lines end in the targets bound at that moment, so their order and text record
// the frame's path.
FakeFrame* gFrame = nullptr;

namespace {

FakeScene* AsFake(Scene* scene) {
    return reinterpret_cast<FakeScene*>(scene);
}

} // namespace

// Walks the colour slots in order and skips empty ones, so the text gives the order of the targets
// but not their slot numbers.
std::string BoundTargets() {
    if (GetRenderSurfaceMetrics().mbBackBufferBound)
        return "back";
    const RenderTargetSet& set = RenderDevice::GetCurrentRenderTargetSet();
    std::string text;
    for (int32_t slot = 0; slot < RenderTargetSet::kColorSlots; ++slot) {
        C3RenderTarget* const target = set.GetColorTarget(slot);
        if (!target)
            continue;
        std::string name = "?";
        // Either half of a ping-pong reads as its id. The scan does not stop at a match, and a
        // target in neither half of any id stays "?".
        for (int32_t id = 0; id < FixedRenderTargets::kCount; ++id)
            if (FixedRenderTargets::GetPrimary(id) == target || FixedRenderTargets::GetSecond(id) == target)
                name = std::to_string(id);
        // Tested after the table, so "view" replaces whatever the scan found.
        if (target == gFrame->mpViewTarget)
            name = "view";
        text += (text.empty() ? "" : ",") + name;
    }
    return text.empty() ? "none" : text;
}

std::string Hex(uint32_t value) {
    char text[16];
    // Upper case without padding: 8 gives "0x8". The longest text, "0xFFFFFFFF", takes 11
    // characters with its terminator.
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

FakeScene MakeScene(const char* name, uint32_t items) {
    FakeScene scene;
    scene.mLists = {name, items};
    return scene;
}

FakeScene MakeMain(uint32_t items) {
    FakeScene main = MakeScene("main", items);
    main.mValues.mbAfterEffectEnabled = true;
    main.mValues.mGlowClearColor = Color(0.0f, 0.0f, 1.0f, 1.0f);
    // Set outside the returned scene, so calling MakeMain also changes state that the scene's
    // lifetime does not undo.
    SetClearColor(Color(0.0f, 1.0f, 0.0f, 1.0f));
    return main;
}

void FrameDriver::SetUp() {
    RenderDeviceTest::SetUp();
    gFrame = &mFrame;
    RegisterEffectBinaryTypes();
    InstallStandIns();
}

void FrameDriver::TearDown() {
    SetRenderQualityLevel(mSavedQualityLevel);
    Preferences().Set("FX anti-aliasing", false);
    DropDeviceObjects();
    gFrameSeams = FrameSeams{};
    gShadowPassSeams = ShadowPassSeams{};
    gFrame = nullptr;
    RenderDeviceTest::TearDown();
}

void FrameDriver::DropDeviceObjects() {
    // The last decision's scene values and flags outlive the frame: a decision without a scene forgets them.
    AfterEffects::Decide(nullptr);
    AfterEffects::EndFrame();
    AfterEffects::ClearFlags();
    RenderFrame::ResetStillness();
    C3AfterEffect::DestroyAll();
    FixedRenderTargets::Destroy();
    // Binary() finds its objects by name, so one left in the cache would be handed out again under
    // the next device.
    if (ObjCacheManager* cache = ObjCacheManager::Get())
        cache->UnloadObjectsOfType(GetMetaClassDescription<C3EffectBinary>());
}

void FrameDriver::CreateDevice(platform::CapsProfileKind kind) {
    // A device of another profile is a new one: creating over the live device would only reset it,
    // keeping its capabilities and the first profile's calls.
    if (RenderDevice::GetDevice()) {
        DropDeviceObjects();
        RenderDevice::Shutdown();
    }
    CreateWindowedDevice(kind);
    // The device's anti-aliasing settings outlive a test: SMAA, off until a test turns it on.
    Preferences().Set("FX anti-aliasing Type", int32_t(0));
    Preferences().Set("FX anti-aliasing", false);
    // A failed ASSERT leaves only this function: the failure is recorded, but the calling test's
    // body runs on.
    ASSERT_TRUE(RenderDevice::CreateAfterEffects());
}

void FrameDriver::InstallStandIns() {
    gFrameSeams.GetSceneCount = [] { return int32_t(gFrame->mScenes.size()); };
    gFrameSeams.GetScene = [](int32_t i) { return reinterpret_cast<Scene*>(gFrame->mScenes[size_t(i)]); };
    gFrameSeams.GetSceneValues = [](Scene* s, SceneFrameValues& out) { out = AsFake(s)->mValues; };
    gFrameSeams.GetShadowInputs = [](Scene*, SceneShadowInputs&) { gFrame->mEvents.push_back("shadows"); };
    // Prepared lists hold items of the mask's kinds only.
    gFrameSeams.PrepareDrawLists = [](Scene* s, uint32_t mask) {
        AsFake(s)->mPreparedMask = mask;
        // Narrows the lists in place: items 0x9 prepared with mask 0x1 keep 0x1, and preparing
        // again with 0x8 then leaves 0.
        AsFake(s)->mLists.mItems &= mask;
    };
    gFrameSeams.GetDrawLists = [](Scene* s) -> void* { return &AsFake(s)->mLists; };
    gFrameSeams.DrawListsHaveItems = [](void* lists, uint32_t mask) {
        return lists && (static_cast<FakeLists*>(lists)->mItems & mask) != 0;
    };
    gFrameSeams.GetViewportCount = [](Scene* s) { return int32_t(AsFake(s)->mViewports.size()); };
    gFrameSeams.GetViewport = [](Scene* s, int32_t i, SceneViewport& out) {
        FakeViewport& v = AsFake(s)->mViewports[size_t(i)];
        out = v.mViewport;
        // Must follow the copy, which would overwrite it. The pointer leads into the scene's
        // vector, so adding viewports during a frame could leave it dangling.
        out.mpDrawLists = &v.mLists;
    };
    gFrameSeams.GetTextureViewCount = [](Scene* s) { return int32_t(AsFake(s)->mViews.size()); };
    gFrameSeams.GetTextureView = [](Scene* s, int32_t i, SceneTextureView& out) {
        out = AsFake(s)->mViews[size_t(i)];
        // mViewLists runs parallel to mViews: a test must give it an entry for each view, as the
        // index is not checked.
        out.mpDrawLists = &AsFake(s)->mViewLists[size_t(i)];
    };
    gFrameSeams.PrepareTextureView = [](Scene* s, int32_t) { ++AsFake(s)->mPreparedViews; };
    gFrameSeams.ClearDrawLists = [](Scene* s) { ++AsFake(s)->mClearedLists; };
    // Hands out the two overlays in turn: the first call gets "cursors-area", the second
    // "cursors-target", the third the first again.
    gFrameSeams.CreateDrawLists = []() -> void* { return &gFrame->mOverlay[gFrame->mOverlayMade++ % 2]; };
    gShadowPassSeams.ReleaseDrawLists = [](void* lists) {
        // Counts only the overlay lists; a release of any other lists is ignored.
        if (lists == &gFrame->mOverlay[0] || lists == &gFrame->mOverlay[1])
            ++gFrame->mOverlayReleased;
    };
    // Real lists draw nothing for kinds they hold no items of.
    gShadowPassSeams.DrawLists = [](void* lists, uint32_t mask) {
        const FakeLists* const l = static_cast<FakeLists*>(lists);
        // Logs the mask asked for, not the part that matched: lists holding 0x1 drawn with 0x3 log
        // "0x3".
        if (l && (l->mItems & mask))
            gFrame->mEvents.push_back("draw " + l->mName + " " + Hex(mask) + " -> " + BoundTargets());
    };
    gFrameSeams.DrawFullScreenEffect = [](const Handle<C3EffectBinary>& effect, RenderCamera*, int32_t,
                                          const FullScreenDrawParameters*) {
        const std::string name = effect.GetObjectName().c_str();
        // Cuts at the first dot, so "fx_glow.c3fxb" logs as "fx_glow"; a name without a dot is
        // kept whole.
        gFrame->mEvents.push_back(name.substr(0, name.find('.')) + " -> " + BoundTargets());
    };
    // The other two arguments are ignored, so every variant of a type gets the same binary.
    gRenderDeviceHooks.GetEffect = [](int32_t type, uint32_t, int32_t) { return Binary(type); };
}

// Makes a type's binary on first request and returns the cached one afterwards; a type without a
// table entry gives an empty handle.
Handle<C3EffectBinary> FrameDriver::Binary(int32_t type) {
    const EffectTypeInfo* const info = EffectTypeTable::Get(type);
    if (!info)
        return Handle<C3EffectBinary>();
    const String name = String(info->mpName) + ".c3fxb";
    ObjCacheManager* const cache = ObjCacheManager::Get();
    HandleObjectInfo* record = cache->FindObject(name);
    // Both a null record and the cache's null object count as not found.
    if (!record || record == cache->GetNullObject()) {
        auto* const binary = new C3EffectBinary;
        binary->mEffectType = type;
        C3EffectBinaryDataHlsl_D3D* const payload = SamplePayload(0, 1);
        payload->mPlatform = C3EffectBinary::kPlatform;
        binary->AddPayload(payload);
        record = cache->AddObject(name, binary, GetMetaClassDescription<C3EffectBinary>());
    }
    return Handle<C3EffectBinary>(record);
}

std::vector<std::string> FrameDriver::Clears() {
    std::vector<std::string> clears;
    // Searching backwards from position 0 makes this a prefix test. The whole log is read, so
    // clears of earlier frames still in it are included, in call order.
    for (const std::string& text : CallTexts(Backend().GetLog()))
        if (text.rfind("Clear(", 0) == 0)
            clears.push_back(text);
    return clears;
}

} // namespace cvtest
