// EffectTypeTable: the 58 effect types every draw chooses from (the mesh effect, shadow maps, full-screen
// post effects ...): per type the base name of its effect files, the shader source it was compiled from,
// the feature and variant bits it honours and whether it has a low-quality compilation; and the effect
// state hash, which identifies these tables, the parameter tables and the state-block layouts in every
// effect binary.
//
// The rows are constant data. Init, at the device's set-up, computes the state hash once and has the
// effect manager made (a hook until the effect manager exists).
#pragma once
#include <cstdint>

class C3EffectBinary;
template <class T> class Handle;

enum EffectType : int32_t {
    eEffect_Mesh = 0,
    eEffect_Movie = 1,
    eEffect_SceneSimple = 2,
    eEffect_SceneSimple_Texture = 3,
    eEffect_ScenePreZ = 4,
    eEffect_SceneGlowAlphaBlend = 5,
    eEffect_SceneGlowAlphaTest = 6,
    eEffect_SceneGlow = 7,
    eEffect_SceneShadowMap = 8,
    eEffect_SceneShadowMapAlpha = 9,
    eEffect_Scene2DShadow = 10,
    eEffect_SceneGBuffer = 11,
    eEffect_SceneGBufferAlphaTest = 12,
    eEffect_SceneToonOutline = 13,
    eEffect_SceneToonOutline2 = 14,
    eEffect_SceneToonOutline2_GBuffer = 15,
    eEffect_SceneDepthOfField = 16,
    eEffect_FX_2DShadowDiffMask = 17,
    eEffect_FX_2DShadowFinal = 18,
    eEffect_FX_Glow = 19,
    eEffect_FX_DepthOfField = 20,
    eEffect_FX_DimSelection = 21,
    eEffect_FX_GaussianBlurX1 = 22,
    eEffect_FX_GaussianBlurX2 = 23,
    eEffect_FX_GaussianBlurX3 = 24,
    eEffect_FX_GaussianBlurX4 = 25,
    eEffect_FX_Color = 26,
    eEffect_FX_Levels = 27,
    eEffect_SceneNormal = 28,
    eEffect_SceneDepth = 29,
    eEffect_SceneDepthVisibility = 30,
    eEffect_SceneFlatColor = 31,
    eEffect_FX_Outline = 32,
    eEffect_FX_FinalOutline = 33,
    eEffect_FX_OutlineBlur = 34,
    eEffect_SceneFlatColorNoAlpha = 35,
    eEffect_SceneFlatColorClearAlpha = 36,
    eEffect_DynamicLightMap = 37,
    eEffect_SceneDepthOfFieldAlphaTest = 38,
    eEffect_SceneSpotLight = 39,
    eEffect_FX_RadialBlur = 40,
    eEffect_FX_MotionBlur = 41,
    eEffect_SceneVelocity = 42,
    eEffect_SceneVelocityAlpha = 43,
    eEffect_FX_SSAO = 44,
    eEffect_FX_FXAA = 45,
    eEffect_FX_SMAA_EdgeDetect = 46,
    eEffect_FX_SMAA_BlendWeight = 47,
    eEffect_FX_SMAA_Final = 48,
    eEffect_FX_CreateLinearDepth = 49,
    eEffect_FX_DownSampleDepth = 50,
    eEffect_FX_OcclusionUpSample = 51,
    eEffect_FX_OcclusionFilter = 52,
    eEffect_FX_Null = 53,
    eEffect_DirectionalLightShadow = 54,
    eEffect_CascadeLightShadow = 55,
    eEffect_LastCascadeLightShadow = 56,
    eEffect_DebugMipUsage_Tool = 57,
};
inline constexpr int32_t kEffectTypeCount = 58;

struct EffectTypeInfo {
    const char* mpName;       // base name of the effect files ("Mesh")
    const char* mpSourceFile; // the shader source ("NormalMap3Lights.fx"); only the state hash reads it
    uint32_t mAllowedFeatures;
    uint32_t mAllowedVariants;
    bool mbLowQuality; // a low-quality (effect quality 1) compilation exists
};

class EffectTypeTable {
public:
    // The FNV-1 start value of the effect state hash.
    static constexpr uint32_t kStateHashBasis = 0x4B95F516u;

    // At the device's set-up: true at once when the effect manager exists; else computes the state
    // hash and has the manager made (its failure: a console line on channel "Render" and false).
    static bool Init();
    // Null for a type outside 0..57.
    static const EffectTypeInfo* Get(int32_t effectType);
    // Whether the type has a compilation for the effect quality: not above 1 with a low-quality
    // compilation, not above 0 without one; false for an unknown type. Types without one draw nothing at
    // effect quality 1.
    static bool HasQuality(int32_t effectType, int32_t quality);
    // ComputeEffectStateHash, computed once: the state CRC written into every effect binary.
    static uint32_t GetStateHash();
};

// FNV-1 from kStateHashBasis over each type's source name (signed characters, sign-extended), allowed
// features, allowed variants and low-quality column (32-bit words, most significant byte first); then
// the parameter tables (EffectTableHash), then the render-state and sampler-state layouts.
uint32_t ComputeEffectStateHash();

// The effect a draw of the type uses: empty when the type has no compilation for the quality (types
// without a low-quality one draw nothing at effect quality 1) or is unknown; otherwise the effect
// manager's effect for the feature word normalised for the type and quality (variant word 0).
Handle<C3EffectBinary> GetEffectForType(int32_t effectType, uint32_t features, int32_t quality);
// The same at the current effect quality (GetEffectQuality).
Handle<C3EffectBinary> GetEffectForType(int32_t effectType, uint32_t features);
