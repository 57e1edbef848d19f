// A scene's frame drawing: its post-effect values, the draw lists its render objects and viewports
// fill, its light list and the shadow layers of its light groups.
#include "scene/Scene.h"

#include "foundation/Console.h"
#include "render/effects/PostEffectInputs.h"
#include "scene/Camera.h"
#include "scene/RenderObjectInterface.h"
#include "scene/SceneDrawTargets.h"
#include "scene/SceneLightGroup.h"

#include <cstdio>

namespace {

// What the post effects read when the drawing camera gives no radial blur of its own.
constexpr float kDefaultRadialBlurOuter = 1.0f;
constexpr float kDefaultRadialBlurScale = 0.5f;

} // namespace

void Scene::PublishPostEffects(Camera* camera) const {
    PostEffectFrameValues& post = GetPostEffectFrameValues();
    post.mBackgroundStrength = m2DShadowBIntensity;
    post.mContourStrength = m2DShadowCIntensity;
    // Without after effects the values stay as the last scene that had them left them.
    if (!mbAfterEffectEnabled)
        return;
    // The drawing camera's own filter and levels when it turns them on; otherwise the scene's (its
    // filter getters follow the active camera's copy while that copy is on).
    if (camera && camera->mFXColorActive) {
        post.mColorPlaneAlpha = camera->mFXColorOpacity;
        post.mColorPlaneColor = camera->mFXColor;
    } else {
        post.mColorPlaneAlpha = GetFXColorOpacity();
        post.mColorPlaneColor = GetFXColor();
    }
    const bool cameraLevels = camera && camera->mFXLevelsActive;
    post.mLevelsBlack = cameraLevels ? camera->mFXLevelsBlack : mFXLevelsBlack;
    post.mLevelsWhite = cameraLevels ? camera->mFXLevelsWhite : mFXLevelsWhite;
    post.mLevelsIntensity = cameraLevels ? camera->mFXLevelsIntensity : mFXLevelsIntensity;
    post.mLevelsSaturationR = cameraLevels ? camera->mFXLevelsSaturationR : mFXLevelsSaturationR;
    post.mLevelsSaturationG = cameraLevels ? camera->mFXLevelsSaturationG : mFXLevelsSaturationG;
    post.mLevelsSaturationB = cameraLevels ? camera->mFXLevelsSaturationB : mFXLevelsSaturationB;
    post.mLevelsSaturationRGB = cameraLevels ? camera->mFXLevelsSaturationRGB : mFXLevelsSaturationRGB;

    // The camera publishes its radial and motion blur; without a camera, or with the blur off, the
    // defaults apply.
    CameraPostEffectValues values;
    if (camera)
        values = camera->GetPostEffectValues();
    if (values.mFXRadialBlurActive) {
        post.mRadialBlurIntensity = values.mRadialBlurIntensity;
        post.mRadialBlurInnerRadius = values.mRadialBlurInnerRadius;
        post.mRadialBlurOuterRadius = values.mRadialBlurOuterRadius;
        post.mRadialBlurTint = values.mRadialBlurTint;
        post.mRadialBlurTintIntensity = values.mRadialBlurTintIntensity;
        post.mRadialBlurScale = values.mRadialBlurScale;
    } else {
        post.mRadialBlurIntensity = 0.0f;
        post.mRadialBlurInnerRadius = 0.0f;
        post.mRadialBlurOuterRadius = kDefaultRadialBlurOuter;
        post.mRadialBlurTint = Color(0.0f, 0.0f, 0.0f, 1.0f);
        post.mRadialBlurTintIntensity = 0.0f;
        post.mRadialBlurScale = kDefaultRadialBlurScale;
    }
    post.mMotionBlurIntensity = values.mbFXMotionBlurEnabled ? values.mMotionBlurIntensity : 0.0f;
    post.mbCartoonOutlinesEnabled = mbFXCartoonEnabled;
}

void Scene::DrawRenderObjects(DrawContext& context) {
    for (RenderObjectInterface* object = mRenderObjects.GetHead(); object;
         object = LinkedList<RenderObjectInterface>::GetNext(object))
        if (object->IsAgentVisible())
            object->Draw(context);
}

void Scene::BuildDrawLists(Camera* camera, uint32_t passMask) {
    if (mbHidden)
        return;
    PublishPostEffects(camera);
    if (camera) {
        DrawContext context;
        context.mpLists = &mDrawLists;
        context.mPassMask = passMask;
        context.mpCamera = camera;
        DrawRenderObjects(context);
        mDrawLists.SortPasses(passMask);
    }
    // Viewports draw through their own cameras, so they build their lists without the scene's too.
    for (ViewportInterface* viewport = mViewports.GetHead(); viewport;
         viewport = LinkedList<ViewportInterface>::GetNext(viewport))
        if (viewport->IsAgentVisible())
            viewport->BuildDrawLists(passMask);
    if (!mbDrawListsReported) {
        mbDrawListsReported = true;
        char mask[16];
        std::snprintf(mask, sizeof mask, "0x%X", passMask);
        ConsoleLine(eConsoleInfo, "Render")
            << mName << " builds its draw lists for pass kinds " << mask << ": "
            << mDrawLists.CountItems(passMask) << " items" << (camera ? "" : " (no camera)");
    }
    mPendingRenderDirty = 0;
}

void Scene::AddLightInstance(RenderLight* light) {
    ResetShadowLayers();
    if (light && mLightInstances.Find(light) < 0)
        mLightInstances.PushBack(light);
}

void Scene::RemoveLightInstance(RenderLight* light) {
    ResetShadowLayers();
    const int32_t index = mLightInstances.Find(light);
    if (index >= 0)
        mLightInstances.RemoveElement(index);
    for (SceneLightGroup* group = mLightGroups.GetHead(); group;
         group = LinkedList<SceneLightGroup>::GetNext(group))
        if (group->ContainsLight(light))
            group->RemoveLight(light);
}

void Scene::BuildShadowLayers() {
    DCArray<LightGroup*> groups;
    for (SceneLightGroup* group = mLightGroups.GetHead(); group;
         group = LinkedList<SceneLightGroup>::GetNext(group))
        groups.PushBack(group);
    mShadowLayers.Rebuild(groups.GetData(), groups.GetSize());
}

bool Scene::EnsureShadowLayers() {
    if (mShadowLayers.IsStale())
        BuildShadowLayers();
    return !mShadowLayers.GetLayers().IsEmpty();
}
