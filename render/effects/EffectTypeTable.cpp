// The effect type rows, the effect state hash and the table's start-up.
#include "render/effects/EffectTypeTable.h"

#include "foundation/Console.h"
#include "foundation/ScalarMath.h"
#include "object/Handle.h"
#include "render/C3RenderStateBlock.h"
#include "render/C3SamplerStateBlock.h"
#include "render/RenderDeviceHooks.h"
#include "render/effects/EffectFlags.h"
#include "render/effects/EffectParameters.h"
#include "render/effects/RenderQuality.h"

namespace {

// Name, source file, allowed features, allowed variants, low-quality compilation.
constexpr EffectTypeInfo kTypes[kEffectTypeCount] = {
    {"Mesh", "NormalMap3Lights.fx", 0x7FFFF, 0x1C7F, true},
    {"Movie", "Movie.fx", 0x3, 0, true},
    {"SceneSimple", "SceneSimple.fx", 0x403, 0x200000, true},
    {"SceneSimple_Texture", "SceneSimple.fx", 0x403, 0x200000, true},
    {"ScenePreZ", "ScenePreZ.fx", 0x3, 0, true},
    {"SceneGlowAlphaBlend", "SceneGlow.fx", 0x3, 0, false},
    {"SceneGlowAlphaTest", "SceneGlow.fx", 0x3, 0, false},
    {"SceneGlow", "SceneGlow.fx", 0x3, 0, false},
    {"SceneShadowMap", "SceneShadowMap.fx", 0x40003, 0, false},
    {"SceneShadowMapAlpha", "SceneShadowMap.fx", 0x40003, 0, false},
    {"Scene2DShadow", "Scene2DShadow.fx", 0x3, 0, true},
    {"SceneGBuffer", "SceneGBuffer.fx", 0x203, 0x80000, false},
    {"SceneGBufferAlphaTest", "SceneGBuffer.fx", 0x203, 0x80000, false},
    {"SceneToonOutline", "SceneToonOutline.fx", 0x30003, 0x1C00, true},
    {"SceneToonOutline2", "SceneToonOutline2.fx", 0x30003, 0x1C40, true},
    {"SceneToonOutline2_GBuffer", "SceneGBuffer.fx", 0x3, 0, false},
    {"SceneDepthOfField", "SceneDepthOfField.fx", 0x3, 0, false},
    {"FX_2DShadowDiffMask", "ScreenSpaceFX\\FullScreen2DShadowDiffMask.fx", 0, 0, false},
    {"FX_2DShadowFinal", "ScreenSpaceFX\\FullScreen2DShadowFinal.fx", 0, 0, false},
    {"FX_Glow", "ScreenSpaceFX\\FullScreenGlow.fx", 0, 0, false},
    {"FX_DepthOfField", "ScreenSpaceFX\\FullScreenDepthOfField.fx", 0, 0, false},
    {"FX_DimSelection", "ScreenSpaceFX\\FullScreenDimSelection.fx", 0, 0, false},
    {"FX_GaussianBlurX1", "ScreenSpaceFX\\FullScreenGaussianBlur.fx", 0, 0x20000, false},
    {"FX_GaussianBlurX2", "ScreenSpaceFX\\FullScreenGaussianBlurX2.fx", 0, 0, false},
    {"FX_GaussianBlurX3", "ScreenSpaceFX\\FullScreenGaussianBlurX3.fx", 0, 0, false},
    {"FX_GaussianBlurX4", "ScreenSpaceFX\\FullScreenGaussianBlurX4.fx", 0, 0, false},
    {"FX_Color", "ScreenSpaceFX\\FullScreenColor.fx", 0, 0, true},
    {"FX_Levels", "ScreenSpaceFX\\FullScreenLevels.fx", 0, 0, true},
    {"SceneNormal", "SceneNormal.fx", 0x3, 0, true},
    {"SceneDepth", "SceneDepth.fx", 0x3, 0, true},
    {"SceneDepthVisibility", "SceneDepthVisibility.fx", 0x3, 0, true},
    {"SceneFlatColor", "SceneFlatColor.fx", 0x3, 0, true},
    {"FX_Outline", "ScreenSpaceFX\\FullScreenOutline.fx", 0, 0x380, false},
    {"FX_FinalOutline", "ScreenSpaceFX\\FullScreenFinalOutline.fx", 0, 0, false},
    {"FX_OutlineBlur", "ScreenSpaceFX\\FullScreenOutlineBlur.fx", 0, 0, false},
    {"SceneFlatColorNoAlpha", "SceneFlatColorNoAlpha.fx", 0x3, 0, true},
    {"SceneFlatColorClearAlpha", "SceneFlatColorClearAlpha.fx", 0x3, 0, true},
    {"DynamicLightMap", "DynamicLightMap.fx", 0x407, 0x60, false},
    {"SceneDepthOfFieldAlphaTest", "SceneDepthOfFieldAlphaTest.fx", 0x3, 0, false},
    {"SceneSpotLight", "SceneSpotLight.fx", 0x3, 0x1E400, false},
    {"FX_RadialBlur", "ScreenSpaceFX\\FullScreenRadialBlur.fx", 0, 0, false},
    {"FX_MotionBlur", "ScreenSpaceFX\\FullScreenMotionBlur.fx", 0, 0, false},
    {"SceneVelocity", "SceneVelocity.fx", 0x3, 0, false},
    {"SceneVelocityAlpha", "SceneVelocityAlpha.fx", 0x3, 0, false},
    {"FX_SSAO", "ScreenSpaceFX\\FullScreenSSAO.fx", 0, 0, false},
    {"FX_FXAA", "ScreenSpaceFX\\FullScreenFXAA.fx", 0, 0, true},
    {"FX_SMAA_EdgeDetect", "ScreenSpaceFX\\FullScreenSMAA.fx", 0, 0, false},
    {"FX_SMAA_BlendWeight", "ScreenSpaceFX\\FullScreenSMAA.fx", 0, 0, false},
    {"FX_SMAA_Final", "ScreenSpaceFX\\FullScreenSMAA.fx", 0, 0, false},
    {"FX_CreateLinearDepth", "ScreenSpaceFX\\FullScreenCreateLinearDepth.fx", 0, 0, false},
    {"FX_DownSampleDepth", "ScreenSpaceFX\\FullScreenDownSampleDepth.fx", 0, 0, false},
    {"FX_OcclusionUpSample", "ScreenSpaceFX\\FullScreenOcclusionUpSample.fx", 0, 0, false},
    {"FX_OcclusionFilter", "ScreenSpaceFX\\FullScreenOcclusionFilter.fx", 0, 0x100000, false},
    {"FX_Null", "ScreenSpaceFX\\FullScreenNull.fx", 0, 0, false},
    {"DirectionalLightShadow", "DirectionalLightShadow.fx", 0, 0x140000, false},
    {"CascadeLightShadow", "DirectionalLightShadow.fx", 0, 0x140000, false},
    {"LastCascadeLightShadow", "DirectionalLightShadow.fx", 0, 0x140000, false},
    {"DebugMipUsage_Tool", "DebugMipUsage_Tool.fx", 0x3, 0, false},
};

} // namespace

// Safe to call again: once a manager exists it returns before any hashing or creation. A failed
// attempt leaves nothing recorded here, so a later call tries the creation again.
bool EffectTypeTable::Init() {
    if (gRenderDeviceHooks.EffectManagerExists())
        return true;
    // The result is dropped on purpose: the call fills the cached static, so the hash is ready
    // before the manager is created, and later callers only read it.
    GetStateHash();
    if (!gRenderDeviceHooks.CreateEffectManager()) {
        ConsoleBase::Get().Report(eConsoleError, "Render", "The effect manager failed to initialise\n");
        return false;
    }
    return true;
}

// The type is a direct index into kTypes, so the row order must match the EffectType values: 37
// has to land on the "DynamicLightMap" row. A row inserted in the middle needs the same insertion
// in the enum, and kEffectTypeCount has to follow. The returned pointer refers to constant static
// data and stays valid for the whole run.
const EffectTypeInfo* EffectTypeTable::Get(int32_t effectType) {
    return effectType >= 0 && effectType < kEffectTypeCount ? &kTypes[effectType] : nullptr;
}

bool EffectTypeTable::HasQuality(int32_t effectType, int32_t quality) {
    const EffectTypeInfo* const info = Get(effectType);
    // The null test comes first, so an unknown type gives false without reading a row. For
    // example, quality 1 passes for "Mesh" (1 <= 1) but fails for "SceneGlow" (1 <= 0), while
    // quality 2 fails for both.
    return info && quality <= (info->mbLowQuality ? 1 : 0);
}

// The function-local static is initialised on the first call, and the language makes that
// initialisation happen once even when several threads arrive together.
uint32_t EffectTypeTable::GetStateHash() {
    // The tables never change: computed once.
    static const uint32_t hash = ComputeEffectStateHash();
    return hash;
}

// The hash depends on order: moving a row, or swapping two of the steps below, changes the result
// even when the values stay the same. mpName is not hashed, so renaming an effect's base name
// alone leaves the hash as it was.
uint32_t ComputeEffectStateHash() {
    uint32_t hash = EffectTypeTable::kStateHashBasis;
    for (const EffectTypeInfo& type : kTypes) {
        // The cast through signed char gives the same value whether the platform's plain char is
        // signed or not: a byte of 0x80 is added as 0xFFFFFF80. The terminating zero is not added.
        for (const char* c = type.mpSourceFile; *c; ++c)
            Fnv1AddValue(hash, uint32_t(int32_t(static_cast<signed char>(*c))));
        Fnv1AddWord(hash, type.mAllowedFeatures);
        Fnv1AddWord(hash, type.mAllowedVariants);
        // The bool is widened to an explicit 1 or 0, so its storage in memory has no influence on
        // the hash.
        Fnv1AddWord(hash, type.mbLowQuality ? 1u : 0u);
    }
    // Each of these calls takes the running hash and returns the continued one, so the value must
    // be handed on from call to call. Dropping one result would lose that table's share.
    hash = EffectTableHash(hash);
    hash = C3RenderStateBlock::LayoutHash(hash);
    return C3SamplerStateBlock::LayoutHash(hash);
}

// Checks that a compilation exists before asking for one, so the hook is not called for a type and
// quality that have none.
Handle<C3EffectBinary> GetEffectForType(int32_t effectType, uint32_t features, int32_t quality) {
    // The hook is a function pointer that may still be unset, in which case the caller gets an
    // empty handle, just as for a missing quality.
    if (!EffectTypeTable::HasQuality(effectType, quality) || !gRenderDeviceHooks.GetEffect)
        return Handle<C3EffectBinary>();
    // Normalisation works on both words, so it needs a variant word even though this path has no
    // variants to request. It starts at 0 and is not passed on.
    uint32_t variants = 0;
    // Must run before the lookup: features is this function's own copy, and the adjusted word is
    // what the hook receives, so the caller's value stays untouched.
    NormalizeEffectFlags(effectType, quality, features, variants);
    return gRenderDeviceHooks.GetEffect(effectType, features, quality);
}

Handle<C3EffectBinary> GetEffectForType(int32_t effectType, uint32_t features) {
    // The quality is read on each call, so a changed setting takes effect at the next lookup.
    return GetEffectForType(effectType, features, GetEffectQuality());
}
