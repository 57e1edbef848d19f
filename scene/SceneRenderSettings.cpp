// Scene render settings: the clamped tone-map setters, the active camera's colour filter, the
// renderer's views of the scene (SceneRenderValues and SceneFrameValues) and the flag and audio keys.
#include "app/SceneAudioLevels.h"
#include "render/frame/FrameSeams.h"
#include "scene/RenderObjectInterface.h"
#include "scene/Scene.h"
#include "scene/SceneRenderDirty.h"
#include "scene/SoundReverbPreset.h"

namespace {

// A tone-map value clamped from below; a NaN stays NaN, so it still counts as a change.
float AtLeast(float value, float minimum) {
    // The order of the comparison matters: any comparison with NaN is false, so NaN falls through
    // to value, whereas testing value > minimum first would replace it with the minimum. With a
    // minimum of 0, -0.5 gives 0 and 0.5 stays 0.5.
    return value <= minimum ? minimum : value;
}

} // namespace

// The copy in mRenderValues is renewed before the render objects are invalidated, so anything that
// reacts to the mask finds the new values there.
void Scene::RenderSettingChanged(uint32_t mask) {
    RefreshRenderValues();
    InvalidateRenderObjects(mask);
}

// Copies the whole block whichever setting changed. mRenderValues is a snapshot: a member written
// without a refresh afterwards leaves the old value in it.
void Scene::RefreshRenderValues() {
    SceneRenderValues& v = mRenderValues;
    v.mAmbientColor = mAmbientColor;
    v.mShadowColor = mShadowColor;
    v.mbFXTonemapEnabled = mbFXTonemapEnabled;
    v.mFXTonemapIntensity = mFXTonemapIntensity;
    v.mFXTonemapWhitePoint = mFXTonemapWhitePoint;
    v.mFXTonemapBlackPoint = mFXTonemapBlackPoint;
    v.mFXAmbientOcclusionIntensity = mFXAmbientOcclusionIntensity;
    v.mFXAmbientOcclusionFalloff = mFXAmbientOcclusionFalloff;
    v.mFXAmbientOcclusionLightmap = mFXAmbientOcclusionLightmap;
    v.mbSpecularMultiplierEnabled = mbSpecularMultiplierEnabled;
    // One factor for the three channels; the light block multiplies colour by colour.
    v.mSpecularColorMultiplier =
        Color(mSpecularColorMultiplier, mSpecularColorMultiplier, mSpecularColorMultiplier, 1.0f);
    v.mSpecularIntensityMultiplier = mSpecularIntensityMultiplier;
    v.mSpecularExponentMultiplier = mSpecularExponentMultiplier;
    v.mFXColorActive = mFXColorActive;
    v.mFXColor = mFXColor;
    v.mFXColorOpacity = mFXColorOpacity;
    // The camera's filter travels beside the scene's own mFXColor values instead of overwriting
    // them, so switching it off needs no restoring.
    v.mbFXColorOverrideActive = mbCameraFXColorActive;
    v.mFXColorOverride = mCameraFXColor;
    v.mFXColorOverrideOpacity = mCameraFXColorOpacity;
}

void Scene::SetFXTonemapIntensity(float value) {
    SetRenderSetting<&Scene::mFXTonemapIntensity, SceneRenderDirty::kParameters>(AtLeast(value, 0.0f));
}

// The lower bound is kMinTonemapWhitePoint here, not zero as for the intensity and the black
// point.
void Scene::SetFXTonemapWhitePoint(float value) {
    SetRenderSetting<&Scene::mFXTonemapWhitePoint, SceneRenderDirty::kParameters>(
        AtLeast(value, kMinTonemapWhitePoint));
}

void Scene::SetFXTonemapBlackPoint(float value) {
    SetRenderSetting<&Scene::mFXTonemapBlackPoint, SceneRenderDirty::kParameters>(AtLeast(value, 0.0f));
}

// Writes the camera's flag; the scene's own mFXColorActive is untouched. Unlike the colour and
// opacity setters, the mask also carries the effect bit.
void Scene::SetFXColorActive(bool active) {
    SetRenderSetting<&Scene::mbCameraFXColorActive, SceneRenderDirty::kParametersAndEffect>(active);
}

void Scene::SetFXColor(const Color& color) {
    SetRenderSetting<&Scene::mCameraFXColor, SceneRenderDirty::kParameters>(color);
}

void Scene::SetFXColorOpacity(float opacity) {
    SetRenderSetting<&Scene::mCameraFXColorOpacity, SceneRenderDirty::kParameters>(opacity);
}

// Reads the members directly rather than mRenderValues, so these settings show up at the next call
// without a refresh.
void Scene::GetFrameValues(SceneFrameValues& out) const {
    out.mbHidden = mbHidden;
    out.mbAfterEffectEnabled = mbAfterEffectEnabled;
    out.mGlowClearColor = mGlowClearColor;
    out.mb2DShadowEnabled = mb2DShadowEnabled;
    out.mFXLevelsActive = mFXLevelsActive;
    out.mbAmbientOcclusionEnabled = mbFXAmbientOcclusionEnabled;
    out.mbSharpShadowsEnabled = mbFXSharpShadowsEnabled;
    out.mAmbientOcclusionRadius = mFXAmbientOcclusionRadius;
}

// Changes only its own bit of mSceneFlags, so repeating a call has no further effect.
void Scene::SetExcludeFromSaveGames(bool exclude) {
    if (exclude)
        mSceneFlags |= eSceneFlag_ExcludeFromSaveGames;
    else
        mSceneFlags &= ~eSceneFlag_ExcludeFromSaveGames;
}

void Scene::SetAudioReverb(const SoundReverbPreset& preset) {
    SetSceneReverbPreset(preset.mPreset);
}
