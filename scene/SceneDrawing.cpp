// A scene's frame drawing: its post-effect values, the draw lists its render objects fill, its light
// list and the shadow layers of its light groups.
#include "scene/Scene.h"

#include "foundation/Console.h"
#include "render/effects/PostEffectInputs.h"
#include "scene/Camera.h"
#include "scene/RenderObjectInterface.h"
#include "scene/SceneLightGroup.h"

#include <cstdio>

namespace {

// What the post effects read when no camera gives a radial blur of its own.
constexpr float kDefaultRadialBlurOuter = 1.0f;
constexpr float kDefaultRadialBlurScale = 0.5f;

} // namespace

void Scene::BuildDrawLists(Camera* camera, uint32_t passMask) {
    if (mbHidden)
        return;
    PostEffectFrameValues& post = GetPostEffectFrameValues();
    post.mBackgroundStrength = m2DShadowBIntensity;
    post.mContourStrength = m2DShadowCIntensity;
    if (mbAfterEffectEnabled) {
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
        post.mRadialBlurStart = 0.0f;
        post.mRadialBlurEnd = kDefaultRadialBlurOuter;
        post.mRadialBlurC = 0.0f;
        post.mRadialBlurD = 0.0f;
        post.mRadialBlurF = kDefaultRadialBlurScale;
        post.mMotionBlurIntensity =
            camera && camera->mFXMotionBlurActive ? camera->mFXMotionBlurIntensity : 0.0f;
    }
    if (camera) {
        DrawContext context;
        context.mpLists = &mDrawLists;
        context.mPassMask = passMask;
        context.mpCamera = camera;
        for (RenderObjectInterface* object = mRenderObjects.GetHead(); object;
             object = LinkedList<RenderObjectInterface>::GetNext(object))
            if (object->IsAgentVisible())
                object->Draw(context);
        mDrawLists.SortPasses(passMask);
    }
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
