// Texture animation of a mesh render object: animation values aimed at a diffuse texture by its file
// name join that texture instance's mixers (UV transform, texture, visibility), which are mixed into the
// instance's fields once a frame.
#include "anim/mixers/AnimationMixer.h"
#include "anim/mixers/ComputedValue.h"
#include "foundation/String.h"
#include "object/MetaIntrinsics.h"
#include "render/C3Texture.h"
#include "render/RenderMetaTypes.h"
#include "render/objects/MeshAnimationMixers.h"
#include "render/objects/RenderObject_Mesh.h"
#include "render/objects/StringAnimatedValue.h"

namespace {

using TextureInstance = RenderObject_Mesh::TextureInstance;

// Value kinds that drive texture instances, and the record's mixer slot for each: the 13 float fields
// in the record's order, then the texture (by file name), then the visibility.
constexpr int32_t kFirstTextureKind = 17;
constexpr int32_t kLastTextureKind = 31;
constexpr int kFloatMixerCount = 13;
constexpr int kTextureMixer = 13;
constexpr int kVisibilityMixer = 14;
constexpr int kMixerOfKind[kLastTextureKind - kFirstTextureKind + 1] = {
    0,  // 17 move U
    1,  // 18 move V
    2,  // 19 scale U
    3,  // 20 scale V
    10, // 21 rotate
    kTextureMixer,
    kVisibilityMixer,
    6,  // 24 shear U
    7,  // 25 shear V
    8,  // 26 shear origin U
    9,  // 27 shear origin V
    11, // 28 rotate origin U
    12, // 29 rotate origin V
    4,  // 30 scale origin U
    5,  // 31 scale origin V
};

// A visibility result acts once its contribution reaches this.
constexpr float kVisibilitySwitchContribution = 0.5f;

// The 13 mixed float fields of an instance, in the record's mixer order.
float* FloatField(TextureInstance& instance, int mixer) {
    float* const fields[kFloatMixerCount] = {
        &instance.mMoveU,        &instance.mMoveV,        &instance.mScaleU, &instance.mScaleV,
        &instance.mScaleOriginU, &instance.mScaleOriginV, &instance.mShearU, &instance.mShearV,
        &instance.mShearOriginU, &instance.mShearOriginV, &instance.mRotate, &instance.mRotateOriginU,
        &instance.mRotateOriginV};
    return fields[mixer];
}

// The value type each mixer slot reads its results as: a value of another type would be read wrongly.
MetaClassDescription* MixedType(int mixer) {
    if (mixer == kTextureMixer)
        return GetMetaClassDescription<String>();
    if (mixer == kVisibilityMixer)
        return GetMetaClassDescription<bool>();
    return GetMetaClassDescription<float>();
}

// Mixes the float fields; answers whether any was mixed.
bool MixFloats(TextureInstance& instance) {
    bool mixed = false;
    for (int i = 0; i < kFloatMixerCount; ++i) {
        AnimationMixerBase* const mixer = instance.mpAnimationMixers->mpMixers[i];
        if (!mixer)
            continue;
        ComputedValue<float> result;
        mixer->ComputeValue(&result, nullptr, 0.0f, &kMeshMixerWholeContribution);
        // Each frame blends from the field's current value, so the approach depends on the frame rate.
        float& field = *FloatField(instance, i);
        field += (result.mValue - field) * result.mContribution + result.mAdditiveValue;
        mixed = true;
    }
    return mixed;
}

void MixTexture(TextureInstance& instance) {
    AnimationMixerBase* const mixer = instance.mpAnimationMixers->mpMixers[kTextureMixer];
    if (!mixer)
        return;
    const String current = instance.mhCurrentTexture.GetObjectName();
    String name;
    SampleStringAnimatedValue(*mixer, name, current, 0.0f);
    if (name.empty() || name.EqualsIgnoreCase(current))
        return;
    const Handle<C3Texture> texture{name};
    if (texture.GetObject())
        instance.SetTexture(texture);
}

void MixVisibility(TextureInstance& instance) {
    AnimationMixerBase* const mixer = instance.mpAnimationMixers->mpMixers[kVisibilityMixer];
    if (!mixer)
        return;
    const bool visible = !instance.mbHidden;
    ComputedValue<bool> result;
    result.mValue = visible;
    mixer->ComputeValue(&result, nullptr, 0.0f, &kMeshMixerWholeContribution);
    if (result.mContribution >= kVisibilitySwitchContribution && result.mValue != visible)
        instance.mbHidden = !result.mValue;
}

} // namespace

void SampleStringAnimatedValue(AnimationValueInterfaceBase& value, String& out, const String& current,
                               float time) {
    ComputedValue<String> result;
    result.mContribution = 0.0f;
    result.mPassThrough = 1.0f;
    value.ComputeValue(&result, nullptr, time, &kMeshMixerWholeContribution);
    out = result.mContribution >= kStringAnimationTakeover ? result.mValue : current;
}

bool RenderObject_Mesh::ApplyTextureAnimation(PlaybackController* controller,
                                              AnimationValueInterfaceBase* value) {
    if (!value || value->mName == Symbol())
        return false;
    const int32_t kind = value->GetKind();
    if (kind < kFirstTextureKind || kind > kLastTextureKind)
        return false;
    TextureInstance* const instance = FindTextureInstance(value->mName);
    if (!instance)
        return false;
    const int slot = kMixerOfKind[kind - kFirstTextureKind];
    MetaClassDescription* const type = value->GetValueDescription();
    if (type != MixedType(slot))
        return false;
    if (!instance->mpAnimationMixers)
        instance->mpAnimationMixers = new TextureInstance::AnimationMixers();
    AnimationMixerBase*& mixer = instance->mpAnimationMixers->mpMixers[slot];
    if (!mixer)
        mixer = NewMixerForValueType(type);
    return mixer && mixer->AddEntry(controller, value, &kMeshMixerFullWeight);
}

void RenderObject_Mesh::UpdateTextureAnimations() {
    bool floatsMixed = false;
    for (TextureInstance& instance : mTextureInstances[kDiffuseSlot]) {
        if (!instance.mpAnimationMixers)
            continue;
        floatsMixed = MixFloats(instance) || floatsMixed;
        MixTexture(instance);
        MixVisibility(instance);
    }
    if (floatsMixed)
        SetRenderDirty(eRenderDirty_Textures);
}

void RenderObject_Mesh::RemovePlaybackController(PlaybackController* controller) {
    for (TextureInstance& instance : mTextureInstances[kDiffuseSlot])
        if (instance.mpAnimationMixers)
            for (AnimationMixerBase* mixer : instance.mpAnimationMixers->mpMixers)
                if (mixer)
                    mixer->RemoveController(controller);
    ForEachMeshInstance([controller](MeshInstance& mesh) {
        for (VertexAnimationInstance& animation : mesh.mVertexAnimationInstances) {
            if (animation.mpPositionMixer)
                animation.mpPositionMixer->RemoveController(controller);
            if (animation.mpNormalMixer)
                animation.mpNormalMixer->RemoveController(controller);
        }
    });
}
