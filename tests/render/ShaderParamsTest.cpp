// The material queries of a triangle set as the parameter blocks and the triangle-set draw ask them.
#include <gtest/gtest.h>

#include "render/effects/ShaderParams.h"

namespace {

// A new set: half its stored outline size, no shadow intensity of its own (-1), receiving shadows, no
// light map, a red outline and a black specular colour.
TEST(ShaderParams, NewSetAnswers) {
    const D3DMesh::TriangleSet set;
    const ShaderParams params{set};
    EXPECT_EQ(params.GetToonOutlineSize(), 1.5f);
    EXPECT_EQ(params.GetReceiveShadowIntensity(), -1.0f);
    EXPECT_TRUE(params.ReceivesShadows());
    EXPECT_FALSE(params.HasLightMap());
    EXPECT_EQ(params.GetToonOutlineColor(), Color(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(params.GetToonOutlineInvertColor(), Color(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(params.GetSpecularColor(), Color(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(params.GetToonMaxZConstOutlineSize(), 5.0f);
    EXPECT_EQ(params.GetToonMinZConstOutlineSize(), 2.0f);
    EXPECT_EQ(params.GetBumpHeight(), 1.0f);
    EXPECT_EQ(params.GetAlphaMode(), 0);
    EXPECT_EQ(params.GetSphericalNormalVector(), Vector3(0.0f, 0.0f, 0.0f));
}

// The light map is slot 1 holding a texture index; every negative index means none. Slot 6 likewise.
TEST(ShaderParams, TextureSlotQueries) {
    const struct {
        int lightMap;
        int extra;
        bool hasLightMap;
        bool hasExtra;
    } cases[] = {{0, -1, true, false}, {-1, 0, false, true}, {-5, 3, false, true}, {7, -2, true, false}};
    for (const auto& c : cases) {
        D3DMesh::TriangleSet set;
        set.mTxIndex[1] = c.lightMap;
        set.mTxIndex[6] = c.extra;
        const ShaderParams params{set};
        EXPECT_EQ(params.HasLightMap(), c.hasLightMap) << c.lightMap;
        EXPECT_EQ(params.HasExtraMap6(), c.hasExtra) << c.extra;
    }
}

// Each flag query looks at its one bit only.
TEST(ShaderParams, FlagQueriesReadOneBitEach) {
    D3DMesh::TriangleSet all;
    all.mFlags.mFlags = ~0x20u;
    const ShaderParams allButNormalMap{all};
    EXPECT_FALSE(allButNormalMap.IsBumpAsNormalMap());
    EXPECT_TRUE(allButNormalMap.IsSelfIlluminated());
    EXPECT_TRUE(allButNormalMap.UsesSphericalNormalEnvLight());
    EXPECT_TRUE(allButNormalMap.ReceivesShadows());
    EXPECT_TRUE(allButNormalMap.IsToonRendering());

    D3DMesh::TriangleSet one;
    one.mFlags.mFlags = 0x20u;
    const ShaderParams normalMapOnly{one};
    EXPECT_TRUE(normalMapOnly.IsBumpAsNormalMap());
    EXPECT_FALSE(normalMapOnly.IsSelfIlluminated());
    EXPECT_FALSE(normalMapOnly.UsesSphericalNormalEnvLight());
    EXPECT_FALSE(normalMapOnly.ReceivesShadows());
    EXPECT_FALSE(normalMapOnly.IsToonRendering());
}

// Member queries answer the stored values (the outline size halved).
TEST(ShaderParams, MemberQueries) {
    D3DMesh::TriangleSet set;
    set.mfDetailBumpHeight = 0.25f;
    set.mfEccentricity = 0.3f;
    set.mAmbientColor = Color(0.1f, 0.2f, 0.3f, 1.0f);
    set.mfReflectivity = 0.6f;
    set.mToonOutlineSize = 5.0f;
    set.mSubsurfaceScateringRadius = 2.5f;
    set.mGlowIntensity = 0.75f;
    set.mSpecularOnAlpha = 0.125f;
    set.mAlphaMode = eBlendModeAdd;
    const ShaderParams params{set};
    EXPECT_EQ(params.GetDetailBumpHeight(), 0.25f);
    EXPECT_EQ(params.GetEccentricity(), 0.3f);
    EXPECT_EQ(params.GetAmbientColor(), Color(0.1f, 0.2f, 0.3f, 1.0f));
    EXPECT_EQ(params.GetReflectivity(), 0.6f);
    EXPECT_EQ(params.GetToonOutlineSize(), 2.5f);
    EXPECT_EQ(params.GetSubsurfaceScatteringRadius(), 2.5f);
    EXPECT_EQ(params.GetGlowIntensity(), 0.75f);
    EXPECT_EQ(params.GetSpecularOnAlpha(), 0.125f);
    EXPECT_EQ(params.GetAlphaMode(), 5);
}

// A copied set owns strip storage of its own, of the source's capacity, holding the source's indices.
TEST(TriangleSetCopy, StripsAreCopiedDeeply) {
    D3DMesh::TriangleSet source;
    source.mTriStrips.Reserve(8);
    for (uint16_t index : {3, 1, 4, 1, 5})
        source.mTriStrips.PushBack(index);
    source.mToonOutlineSize = 4.0f;
    D3DMesh::TriangleSet copy(source);
    ASSERT_EQ(copy.mTriStrips.GetSize(), 5);
    EXPECT_EQ(copy.mTriStrips.GetCapacity(), 8);
    EXPECT_NE(copy.mTriStrips.GetData(), source.mTriStrips.GetData());
    EXPECT_EQ(copy.mTriStrips[4], 5);
    EXPECT_EQ(copy.mToonOutlineSize, 4.0f);
    copy.mTriStrips[0] = 9;
    EXPECT_EQ(source.mTriStrips[0], 3);
}

} // namespace
