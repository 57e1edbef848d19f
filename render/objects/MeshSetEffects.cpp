// The blend-mode classes, a triangle set's feature word and the effect type of each effect kind.
#include "render/objects/MeshSetEffects.h"

#include "render/effects/EffectTypeTable.h"

namespace {

// Texture slots whose presence selects features.
constexpr int kLightMapSlot = 1;
constexpr int kBumpSlot = 2;
constexpr int kEnvMapSlot = 3;
constexpr int kDetailSlot = 4;
constexpr int kDetailBumpSlot = 5;
constexpr int kSphereMapSlot = 6;
constexpr int kToonSlot = 8;
constexpr int kStaticShadowSlot = 10;

// Below these a set is neither reflective nor subsurface-scattering.
constexpr float kReflectiveAbove = 0.01f;
constexpr float kSubsurfaceAbove = 1e-6f;

// A negative index means the slot is empty, so index 0 counts as a texture. The slot number is not
// range-checked: callers pass the constants above.
bool Has(const D3DMesh::TriangleSet& set, int slot) {
    return set.mTxIndex[slot] >= 0;
}

bool Flag(const D3DMesh::TriangleSet& set, uint32_t bit) {
    return (set.mFlags.mFlags & bit) != 0;
}

// Asked both for the feature word and for the type of eMeshEffect_Kind8, so the two agree on which
// sets scatter. The radius alone does not decide: the set also needs a bump map and must have no
// light map.
bool IsSubsurface(const D3DMesh::TriangleSet& set) {
    return set.mSubsurfaceScateringRadius > kSubsurfaceAbove && Has(set, kBumpSlot) &&
           !Has(set, kLightMapSlot);
}

} // namespace

bool IsAlphaTestBlendMode(int32_t mode) {
    return mode == eBlendModeAlphaAlphaTest || mode == eBlendModeAlphaTest || mode == eBlendModeInvAlphaTest;
}

// Overlaps IsAlphaTestBlendMode on purpose of neither: eBlendModeAlphaAlphaTest and
// eBlendModeInvAlphaTest answer true to both, while eBlendModeAlphaTest is an alpha test only.
bool IsBlendedBlendMode(int32_t mode) {
    return mode != eBlendModeNormal && mode != eBlendModeAlphaTest;
}

// Relies on the numeric order of the blend modes, and the upper range is open: a mode numbered
// after eBlendModeAlphaAdd counts as alpha without a change here.
bool IsAlphaBlendMode(int32_t mode) {
    return (mode >= eBlendModeAlpha && mode <= eBlendModeInvAlphaTest) || mode >= eBlendModeAlphaAdd;
}

// Does not follow the two classes above exactly: eBlendModeInvAlphaTest sorts as 1 although it
// counts as blended, and eBlendModeAlphaAlphaTest sorts as 2 although it is an alpha test.
int32_t BlendModeSortClass(int32_t mode) {
    if (mode == eBlendModeAlphaTest || mode == eBlendModeInvAlphaTest)
        return 1;
    if (mode == eBlendModeAlpha || mode == eBlendModeAlphaAlphaTest ||
        (mode >= eBlendModeAdd && mode <= eBlendModeAlphaSubtract))
        return 2;
    return 0;
}

uint32_t ComputeMeshSetFeatures(const D3DMesh::TriangleSet& set, const MeshSetFeatureInputs& in) {
    uint32_t f = 0;
    // A toon set gets exactly one of the two bits. With a toon texture, the environment-lighting
    // flag and mToonShades 3 it gets TOON; with mToonShades 0 it gets TENV.
    if (Has(set, kToonSlot) || Flag(set, D3DMesh::TriangleSet::eFlagToonRendering))
        f |= set.mToonShades == 0 && Flag(set, D3DMesh::TriangleSet::eFlagToonEnvLighting)
                 ? eEffectFeature_TENV
                 : eEffectFeature_TOON;
    if (set.mUVGenMode == D3DMesh::TriangleSet::eUVGENPositionCameraSpace)
        f |= eEffectFeature_SSUV;
    // The static shadow texture counts only beside a light map; without one its slot is ignored.
    if (Has(set, kLightMapSlot)) {
        f |= eEffectFeature_LGT;
        if (Has(set, kStaticShadowSlot))
            f |= eEffectFeature_SDW;
    }
    if (Flag(set, eMeshSetFlag_VertexColors) || in.mbVertexLighting)
        f |= eEffectFeature_VCOL;
    // A palette index on the set is not enough, the mesh instance must be deformable too. The
    // single-bone bit comes on top of SKN, never alone.
    if (in.mbDeformable && (set.mBonePaletteIndex >= 0 || set.mLocalTransformPaletteIndex >= 0)) {
        f |= eEffectFeature_SKN;
        if (Flag(set, eMeshSetFlag_SingleBoneSkin))
            f |= eEffectFeature_1SKN;
    }
    if (Has(set, kBumpSlot))
        f |= eEffectFeature_BMP;
    const bool reflective = set.mfReflectivity > kReflectiveAbove;
    if (Has(set, kEnvMapSlot) && reflective)
        f |= eEffectFeature_ENV;
    const bool subsurface = IsSubsurface(set);
    if (subsurface)
        f |= eEffectFeature_SSS;
    // The other detail bits need the detail map. Detail bump also needs the base bump map and
    // gives way to subsurface scattering.
    if (Has(set, kDetailSlot)) {
        f |= eEffectFeature_DTL;
        if (Has(set, kDetailBumpSlot) && Has(set, kBumpSlot) && !subsurface)
            f |= eEffectFeature_DBMP;
        if (Flag(set, eMeshSetFlag_TintedDetail))
            f |= eEffectFeature_TDTL;
        if (Flag(set, eMeshSetFlag_ShadowDetail))
            f |= eEffectFeature_SDTL;
    }
    // The fixed outline wins when both flags are set, as it does in ChooseMeshSetEffectTypes,
    // where it takes an effect type of its own.
    if (Flag(set, eMeshSetFlag_Outline) && !Flag(set, eMeshSetFlag_FixedOutline))
        f |= eEffectFeature_OUT;
    if (reflective && Has(set, kSphereMapSlot))
        f |= eEffectFeature_SCM;
    // Colour correction needs the switch of the object and that of the scene. Tone mapping brings
    // CC with it, so TONE is never set without CC.
    const bool colorCorrection = in.mbObjectFXColor && in.mbHasScene && in.mbSceneFXColor;
    const bool tonemap = in.mbHasScene && in.mbSceneTonemap;
    if (colorCorrection || tonemap)
        f |= eEffectFeature_CC;
    if (tonemap)
        f |= eEffectFeature_TONE;
    return f;
}

void ChooseMeshSetEffectTypes(const D3DMesh::TriangleSet& set, bool movie, int32_t shadingMode,
                              int32_t types[kMeshEffectKindCount]) {
    // Each entry gets a value first, so a kind that no branch below touches, such as the outline
    // of a set without outline flags, reads as kKeepEffectType and not as leftover data.
    for (int32_t kind = 0; kind < kMeshEffectKindCount; ++kind)
        types[kind] = kKeepEffectType;
    const bool alphaTest = IsAlphaTestBlendMode(set.mAlphaMode);
    types[eMeshEffect_Main] = movie ? eEffect_Movie : eEffect_Mesh;
    types[eMeshEffect_PrePass] = alphaTest ? eEffect_SceneGBufferAlphaTest : eEffect_SceneGBuffer;
    types[eMeshEffect_AlphaDepth] = eEffect_ScenePreZ;
    // The fixed outline is the one case that also sets the shadow-depth type; otherwise that kind
    // keeps its effect.
    if (Flag(set, eMeshSetFlag_FixedOutline)) {
        types[eMeshEffect_Outline] = eEffect_SceneToonOutline2;
        types[eMeshEffect_ShadowDepth] = eEffect_SceneToonOutline2_GBuffer;
    } else if (Flag(set, eMeshSetFlag_Outline)) {
        types[eMeshEffect_Outline] = eEffect_SceneToonOutline;
    }
    types[eMeshEffect_ShadowCaster] = alphaTest ? eEffect_SceneShadowMapAlpha : eEffect_SceneShadowMap;
    types[eMeshEffect_Velocity] = alphaTest ? eEffect_SceneVelocityAlpha : eEffect_SceneVelocity;
    // Compares exact modes instead of using alphaTest: eBlendModeInvAlphaTest takes the alpha
    // variants for shadow and velocity but the plain glow here.
    types[eMeshEffect_Glow] = set.mAlphaMode == eBlendModeAlpha       ? eEffect_SceneGlowAlphaBlend
                              : set.mAlphaMode == eBlendModeAlphaTest ? eEffect_SceneGlowAlphaTest
                                                                      : eEffect_SceneGlow;
    if (IsSubsurface(set) && shadingMode == 0)
        types[eMeshEffect_Kind8] = eEffect_DynamicLightMap;
}
