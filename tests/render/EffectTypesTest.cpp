// Effect types: the type rows and their qualities, feature and variant normalisation, the suffix order
// of effect names, the render quality levels and the state hash that stored effect binaries carry.
#include "tests/render/RenderTestSupport.h"

#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/Console.h"
#include "foundation/String.h"
#include "object/Handle.h"
#include "render/RenderDeviceHooks.h"
#include "render/RenderCapabilities.h"
#include "render/effects/EffectFlags.h"
#include "render/effects/EffectTypeTable.h"
#include "render/effects/RenderQuality.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace cvtest {
namespace {

// Some rows as the renderer names them; ids outside 0..57 have none.
TEST(EffectTypeTable, Rows) {
    // The two masks list the feature and variant bits a type honours; requests are cut down to
    // them later, so a wrong bit here changes which effects get asked for. The flag low tells
    // whether the type has a compilation at effect quality 1.
    struct Case {
        int32_t type;
        const char* name;
        const char* source;
        uint32_t features, variants;
        bool low;
    };
    // Ids 0 and 57 are the two ends of the table, and 14 and 15 are neighbours. A row inserted or
    // removed in the middle shifts the ones after it, which shows up here as a wrong name for a
    // later id.
    const Case cases[] = {
        {0, "Mesh", "NormalMap3Lights.fx", 0x7FFFF, 0x1C7F, true},
        {14, "SceneToonOutline2", "SceneToonOutline2.fx", 0x30003, 0x1C40, true},
        {15, "SceneToonOutline2_GBuffer", "SceneGBuffer.fx", 0x3, 0, false},
        {39, "SceneSpotLight", "SceneSpotLight.fx", 0x3, 0x1E400, false},
        {45, "FX_FXAA", "ScreenSpaceFX\\FullScreenFXAA.fx", 0, 0, true},
        {57, "DebugMipUsage_Tool", "DebugMipUsage_Tool.fx", 0x3, 0, false},
    };
    // The null check is an ASSERT because the lines after it dereference the row; a missing row
    // ends the test instead of crashing it.
    for (const Case& c : cases) {
        const EffectTypeInfo* const info = EffectTypeTable::Get(c.type);
        ASSERT_NE(info, nullptr);
        EXPECT_STREQ(info->mpName, c.name);
        EXPECT_STREQ(info->mpSourceFile, c.source);
        EXPECT_EQ(info->mAllowedFeatures, c.features) << c.name;
        EXPECT_EQ(info->mAllowedVariants, c.variants) << c.name;
        EXPECT_EQ(info->mbLowQuality, c.low) << c.name;
    }
    // Both ids next to the table's ends must give null rather than a neighbouring row, since
    // callers pass ids such as -1 for a draw without a type.
    EXPECT_EQ(EffectTypeTable::Get(-1), nullptr);
    EXPECT_EQ(EffectTypeTable::Get(kEffectTypeCount), nullptr);
}

// Types without a low-quality compilation have none at effect quality 1; every type has quality 0.
TEST(EffectTypeTable, Qualities) {
    struct Case {
        int32_t type, quality;
        bool has;
    };
    // Quality 0 is high and 1 is low. Mesh has both and still nothing at 2, so the quality is
    // range-checked as well as looked up, and the id just past the last row has no compilation
    // even at 0.
    const Case cases[] = {
        {eEffect_FX_Glow, 1, false},  {eEffect_FX_Glow, 0, true},       {eEffect_FX_Color, 1, true},
        {eEffect_FX_Levels, 1, true}, {eEffect_FX_FXAA, 1, true},       {eEffect_Mesh, 1, true},
        {eEffect_Mesh, 2, false},     {eEffect_SceneGBuffer, 1, false}, {kEffectTypeCount, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EffectTypeTable::HasQuality(c.type, c.quality), c.has) << c.type << " at " << c.quality;
}

// Requested combinations reduced to the compiled ones, each case the rule it shows.
TEST(EffectFlags, Normalisation) {
    // The first pair of words is the request and the want pair is what must remain. Both words
    // matter in every case, because a feature can add or drop variants and a variant can drop a
    // feature.
    struct Case {
        const char* what;
        int32_t type, quality;
        uint32_t features, variants;
        uint32_t wantFeatures, wantVariants;
    };
    using F = EffectFeatureFlags;
    using V = EffectVariantFlags;
    // Normalising can add bits as well as remove them. _TENV with no variants requested comes back
    // with 0xF, and _AO alone at high quality comes back with _SHDW too. In the other direction,
    // _VNDL among the variants removes _TOON from the features. The bump case runs at quality 1
    // because high quality without _VNSSH would already have dropped _VNSL, hiding the rule being
    // tested.
    const Case cases[] = {
        {"_1SKN without _SKN is dropped", eEffect_Mesh, 0, F::eEffectFeature_1SKN, 0, 0, 0},
        {"both skin bits stay", eEffect_Mesh, 0, kEffectSkinFeatures, 0, kEffectSkinFeatures, 0},
        {"Movie keeps only the skin bits", eEffect_Movie, 0, 0x7FFFF, 0, kEffectSkinFeatures, 0},
        {"_OUT with _TOON: skin, toon and outline only", eEffect_Mesh, 0,
         F::eEffectFeature_SKN | F::eEffectFeature_TOON | F::eEffectFeature_OUT | F::eEffectFeature_BMP |
             F::eEffectFeature_SCM,
         0, F::eEffectFeature_SKN | F::eEffectFeature_TOON | F::eEffectFeature_OUT,
         V::eEffectVariant_VNSL | V::eEffectVariant_VNSSH},
        {"_OUT without _TOON or _TENV is dropped", eEffect_Mesh, 0,
         F::eEffectFeature_BMP | F::eEffectFeature_OUT, 0, F::eEffectFeature_BMP, 0},
        {"_TENV wipes all but the skin bits", eEffect_Mesh, 0,
         F::eEffectFeature_SKN | F::eEffectFeature_TENV | F::eEffectFeature_BMP | F::eEffectFeature_ENV |
             F::eEffectFeature_LGT,
         0, F::eEffectFeature_SKN | F::eEffectFeature_TENV, 0xF},
        {"_SSUV drops the light-count variants", eEffect_Mesh, 0,
         F::eEffectFeature_SSUV | F::eEffectFeature_BMP, 0xF, F::eEffectFeature_SSUV, 0},
        {"high without _VNSSH drops _VNSL and _VNSH, then _VNDL", eEffect_Mesh, 0, 0,
         V::eEffectVariant_VNDL | V::eEffectVariant_VNSL | V::eEffectVariant_VNSH, 0, 0},
        {"low drops _VNSSH", eEffect_Mesh, 1, 0, 0xF, 0, 0x7},
        {"high keeps all four", eEffect_Mesh, 0, 0, 0xF, 0, 0xF},
        {"bump without _VNSH drops _VNDL", eEffect_Mesh, 1, F::eEffectFeature_BMP,
         V::eEffectVariant_VNDL | V::eEffectVariant_VNSL, F::eEffectFeature_BMP, V::eEffectVariant_VNSL},
        {"_VNDL drops _V1L and _TOON", eEffect_Mesh, 1, F::eEffectFeature_TOON,
         V::eEffectVariant_VNDL | V::eEffectVariant_VNSL | V::eEffectVariant_V1L, 0,
         V::eEffectVariant_VNDL | V::eEffectVariant_VNSL},
        {"high: ambient occlusion and shadow go together", eEffect_Mesh, 0, 0, V::eEffectVariant_AO, 0,
         V::eEffectVariant_AO | V::eEffectVariant_SHDW},
        {"low: neither", eEffect_Mesh, 1, 0, V::eEffectVariant_SHDW | V::eEffectVariant_V1L, 0,
         V::eEffectVariant_V1L},
        {"detail bump needs detail and bump", eEffect_Mesh, 0, F::eEffectFeature_DBMP | F::eEffectFeature_DTL,
         0, F::eEffectFeature_DTL, 0},
        {"detail bump stays", eEffect_Mesh, 0,
         F::eEffectFeature_DBMP | F::eEffectFeature_DTL | F::eEffectFeature_BMP, 0,
         F::eEffectFeature_DBMP | F::eEffectFeature_DTL | F::eEffectFeature_BMP, 0},
        {"_SDTL drops detail bump", eEffect_Mesh, 0,
         F::eEffectFeature_DBMP | F::eEffectFeature_DTL | F::eEffectFeature_BMP | F::eEffectFeature_SDTL, 0,
         F::eEffectFeature_DTL | F::eEffectFeature_BMP | F::eEffectFeature_SDTL, 0},
        {"low: detail bump drops the environment map", eEffect_Mesh, 1,
         F::eEffectFeature_DBMP | F::eEffectFeature_DTL | F::eEffectFeature_BMP | F::eEffectFeature_ENV, 0,
         F::eEffectFeature_DBMP | F::eEffectFeature_DTL | F::eEffectFeature_BMP, 0},
        {"subsurface scattering needs bump", eEffect_Mesh, 0, F::eEffectFeature_SSS, 0, 0, 0},
        {"subsurface scattering drops light map and environment", eEffect_Mesh, 0,
         F::eEffectFeature_SSS | F::eEffectFeature_BMP | F::eEffectFeature_LGT | F::eEffectFeature_ENV, 0,
         F::eEffectFeature_SSS | F::eEffectFeature_BMP, 0},
        {"static shadow needs the light map", eEffect_Mesh, 0, F::eEffectFeature_SDW, 0, 0, 0},
        {"_TDTL needs detail and a shadow", eEffect_Mesh, 0, F::eEffectFeature_TDTL | F::eEffectFeature_DTL,
         0, F::eEffectFeature_DTL, 0},
        {"_TDTL with the dynamic shadow", eEffect_Mesh, 0, F::eEffectFeature_TDTL | F::eEffectFeature_DTL,
         V::eEffectVariant_SHDW, F::eEffectFeature_TDTL | F::eEffectFeature_DTL,
         V::eEffectVariant_AO | V::eEffectVariant_SHDW},
        {"tone mapping needs colour correction", eEffect_Mesh, 0, F::eEffectFeature_TONE, 0, 0, 0},
        {"tone mapping with colour correction", eEffect_Mesh, 0,
         F::eEffectFeature_TONE | F::eEffectFeature_CC, 0, F::eEffectFeature_TONE | F::eEffectFeature_CC, 0},
        {"bits the type does not honour", eEffect_SceneSimple, 0, 0x7FFFF, 0xFFFFFFFF, 0x403, 0x200000},
        {"an unknown type keeps nothing", kEffectTypeCount, 0, 0x7FFFF, 0xFFFFFFFF, 0, 0},
    };
    for (const Case& c : cases) {
        // The function rewrites both words in place through references, so it gets copies and the
        // constant table keeps the request intact.
        uint32_t f = c.features;
        uint32_t v = c.variants;
        NormalizeEffectFlags(c.type, c.quality, f, v);
        EXPECT_EQ(f, c.wantFeatures) << c.what;
        EXPECT_EQ(v, c.wantVariants) << c.what;
    }
}

// Names follow the suffix order, not the bit order; the quality suffix closes a file name.
TEST(EffectFlags, Names) {
    struct Case {
        const char* base;
        uint32_t features;
        int32_t quality;
        const char* name;
    };
    // With both skin bits set only _1SKN is written, so the full word of 19 bits gives 18
    // suffixes. Building a name does not normalise: the last case keeps _DBMP beside _SDTL, a pair
    // normalisation would reduce. Callers therefore normalise first if they want the name of a
    // compiled effect. Qualities other than 0 and 1 add no suffix.
    const Case cases[] = {
        {"Mesh", eEffectFeature_SKN | eEffectFeature_BMP, 0, "Mesh_SKN_BMP_QHi"},
        {"Mesh", kEffectSkinFeatures, 0, "Mesh_1SKN_QHi"},
        {"Movie", 0, 0, "Movie_QHi"},
        {"FX_Color", 0, 1, "FX_Color_QLo"},
        {"Mesh", eEffectFeature_BMP, 2, "Mesh_BMP"},
        {"Mesh", eEffectFeature_BMP, -1, "Mesh_BMP"},
        {"Mesh", 0x7FFFF, 0,
         "Mesh_1SKN_BMP_ENV_SCM_LGT_SDW_SSS_DTL_TDTL_TOON_TENV_DBMP_OUT_VCOL_SSUV_CC_TONE_SDTL_QHi"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(BuildEffectName(String(c.base), c.features, c.quality).c_str(), c.name);

    // The mask 0x3FFFFF has 22 bits and each yields its own suffix; unlike the skin features, no
    // variant stands in for another. The suffixes are appended to the string passed in, here an
    // empty one.
    String variants;
    AppendEffectVariantSuffixes(variants, 0x3FFFFF);
    EXPECT_STREQ(variants.c_str(),
                 "_VNDL_V1L_VNSL_VNSH_VNSSH_1SPL_2SPL_3SPL_MUL_FOG_HQ_MQ_LQ_A_ATST_DPT_CLP_PCF_DEPTH_"
                 "SHARP_AO_SHDW");
    // This mask is the exact complement of the previous one, so the two calls together cover all
    // 32 bits.
    String none;
    AppendEffectVariantSuffixes(none, 0xFFC00000u);
    EXPECT_STREQ(none.c_str(), "") << "bits above 0x200000 name nothing";
}

// Each render quality level's shadow and effect quality, with and without shader model 3; setting the
// current level again changes nothing.
TEST(RenderQuality, Levels) {
    // Effect quality has two expected columns because it depends on shader model 3 as well as on
    // the level; shadow quality depends on the level alone.
    struct Case {
        int32_t level;
        int32_t shadow;
        int32_t effectSM3, effectSM2;
    };
    // Only levels 7 to 9 reach effect quality 0, and only with shader model 3. Shadow quality does
    // not follow the level steadily: it is 1 at level 7 but 0 at 6 and 5. Levels outside 0..9,
    // such as 10 and -4, get the same qualities as level 0, yet the level itself is stored as
    // given.
    const Case cases[] = {
        {9, 0, 0, 1}, {8, 1, 0, 1}, {7, 1, 0, 1}, {6, 0, 1, 1}, {5, 0, 1, 1},  {4, 2, 1, 1},
        {3, 3, 1, 1}, {2, 3, 1, 1}, {1, 3, 1, 1}, {0, 3, 1, 1}, {10, 3, 1, 1}, {-4, 3, 1, 1},
    };
    // The reset takes the capability away again, so the second round really runs without shader
    // model 3. It has to come before the levels are set, since effect quality is worked out at the
    // moment the level changes.
    for (bool sm3 : {true, false}) {
        ResetRenderSurfaceMetrics();
        if (sm3)
            SetRenderCapability(eRenderCap_ShaderModel3);
        for (const Case& c : cases) {
            SetRenderQualityLevel(c.level == 1 ? 2 : 1); // another level first: the same one does nothing
            SetRenderQualityLevel(c.level);
            EXPECT_EQ(GetRenderQualityLevel(), c.level);
            EXPECT_EQ(GetShadowQuality(), c.shadow) << c.level;
            EXPECT_EQ(GetEffectQuality(), sm3 ? c.effectSM3 : c.effectSM2) << c.level << " sm3 " << sm3;
        }
    }
    // Level 9 chosen without shader model 3 keeps its low effects when the capability appears later.
    ResetRenderSurfaceMetrics();
    // Here the capability is still absent, so level 9 settles on effect quality 1. The second call
    // with 9 finds the level unchanged and leaves that value; only a move to another level and
    // back would raise it to 0.
    SetRenderQualityLevel(9);
    SetRenderCapability(eRenderCap_ShaderModel3);
    SetRenderQualityLevel(9);
    EXPECT_EQ(GetEffectQuality(), 1);
    ResetRenderSurfaceMetrics();
}

// Scripts are offered levels 1..9 with shader model 3, else 1..6.
TEST(RenderQuality, OfferedLevels) {
    // Capabilities are shared by the whole process. The reset at the start makes the first
    // expectation independent of earlier tests, and the one at the end keeps shader model 3 from
    // leaking into later ones.
    ResetRenderSurfaceMetrics();
    EXPECT_EQ(GetMaxOfferedRenderQualityLevel(), 6);
    SetRenderCapability(eRenderCap_ShaderModel3);
    EXPECT_EQ(GetMaxOfferedRenderQualityLevel(), 9);
    ResetRenderSurfaceMetrics();
}

// The index is an effect quality. Anything outside 0 and 1 gives a printable placeholder rather
// than null, so the result can go straight into a message.
TEST(RenderQuality, TechniqueNames) {
    EXPECT_STREQ(GetEffectTechniqueName(0), "DefaultTechnique");
    EXPECT_STREQ(GetEffectTechniqueName(1), "DefaultTechnique_Medium2");
    EXPECT_STREQ(GetEffectTechniqueName(2), "Unknown");
    EXPECT_STREQ(GetEffectTechniqueName(-1), "Unknown");
}

// Every stored effect binary carries this value: any change to a type row, a parameter name, kind,
// array count or group, or to a state-block layout changes it and makes every binary stale.
TEST(EffectTypeTable, StateHash) {
    EXPECT_EQ(ComputeEffectStateHash(), EffectTypeTable::GetStateHash());
    // The comparison above only shows that the stored and computed values agree, and an edit to a
    // row could move both together. The literal catches that; update it only along with rebuilt
    // effect binaries.
    EXPECT_EQ(EffectTypeTable::GetStateHash(), 0x8194f35eu);
}

// The table's start-up has the effect manager made once; a manager that fails its initialisation is
// reported on the "Render" channel and the start-up fails.
TEST(EffectTypeTable, InitMakesTheManager) {
    // The lambdas below capture nothing, so they reach these counters only because they are
    // static. Statics keep their values when the test is repeated in one process, hence the
    // explicit resets.
    static int sCreated = 0;
    static bool sExists = false;
    sCreated = 0;
    sExists = false;
    gRenderDeviceHooks.EffectManagerExists = [] { return sExists; };
    gRenderDeviceHooks.CreateEffectManager = [] {
        ++sCreated;
        return false;
    };
    // The console's line count is cumulative, so the test compares it with the count before the
    // call and expects exactly one new line.
    const uint64_t lines = ConsoleBase::Get().GetTotalLines();
    EXPECT_FALSE(EffectTypeTable::Init());
    EXPECT_EQ(ConsoleBase::Get().GetTotalLines(), lines + 1);
    EXPECT_EQ(ConsoleBase::Get().GetLastLine().mChannel, "Render");
    EXPECT_EQ(ConsoleBase::Get().GetLastLine().mLevel, 0);

    // This version also sets sExists, so the next Init finds a manager and does not ask for
    // another. The count goes to 1 with the failed attempt, to 2 with the successful one, and
    // stays at 2 on the last call.
    gRenderDeviceHooks.CreateEffectManager = [] {
        ++sCreated;
        sExists = true;
        return true;
    };
    EXPECT_TRUE(EffectTypeTable::Init());
    EXPECT_TRUE(EffectTypeTable::Init());
    EXPECT_EQ(sCreated, 2) << "made once it succeeded";
    // The hooks are global. Putting the defaults back removes these lambdas, and the next test
    // relies on that when it expects an empty handle before any manager exists.
    gRenderDeviceHooks = RenderDeviceHooks{};
}

// A draw's effect: none where the type has no compilation of the quality; otherwise the manager's effect
// for the feature word normalised for the type (the short form at the current effect quality).
TEST(EffectTypeTable, EffectForType) {
    struct Request {
        int32_t type;
        uint32_t features;
        int32_t quality;
    };
    static std::vector<Request> sRequests;
    sRequests.clear();
    EXPECT_TRUE(GetEffectForType(eEffect_Mesh, 0, 0).IsEmpty()) << "no effect manager yet";
    gRenderDeviceHooks.GetEffect = [](int32_t type, uint32_t features, int32_t quality) {
        sRequests.push_back({type, features, quality});
        return Handle<C3EffectBinary>();
    };
    struct Case {
        int32_t type;
        uint32_t features;
        int32_t quality;
        bool asked;
        uint32_t normalised;
    };
    // Mesh with _1SKN, _BMP and _OUT is asked for as _BMP alone: _1SKN goes without _SKN, and _OUT
    // goes without _TOON or _TENV. Where a type or quality has no compilation, the manager must
    // not be asked at all.
    const Case cases[] = {
        {eEffect_FX_Glow, 0, 1, false, 0},
        {eEffect_FX_Glow, 0, 0, true, 0},
        {eEffect_FX_FXAA, 0, 1, true, 0},
        {eEffect_Mesh, eEffectFeature_1SKN | eEffectFeature_BMP | eEffectFeature_OUT, 0, true,
         eEffectFeature_BMP},
        {eEffect_Movie, 0x7FFFF, 1, true, kEffectSkinFeatures},
        {eEffect_Mesh, 0, 2, false, 0},
        {-1, 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        sRequests.clear();
        GetEffectForType(c.type, c.features, c.quality);
        // This must stop the test on a mismatch, because the checks below index the first request.
        ASSERT_EQ(sRequests.size(), c.asked ? 1u : 0u) << c.type << " at " << c.quality;
        if (!c.asked)
            continue;
        EXPECT_EQ(sRequests[0].type, c.type);
        EXPECT_EQ(sRequests[0].features, c.normalised) << c.type;
        EXPECT_EQ(sRequests[0].quality, c.quality);
    }
    sRequests.clear();
    // Going through level 9 first makes the step to level 2 a real change whatever level an
    // earlier test left. Level 2 gives effect quality 1 with or without shader model 3, so the
    // capability need not be set up.
    SetRenderQualityLevel(9);
    SetRenderQualityLevel(2); // effect quality 1
    GetEffectForType(eEffect_SceneToonOutline, eEffectFeature_SKN);
    ASSERT_EQ(sRequests.size(), 1u);
    EXPECT_EQ(sRequests[0].quality, 1);
    gRenderDeviceHooks = RenderDeviceHooks{};
}

} // namespace
} // namespace cvtest
