// Shadow passes: layers and their stencil codes, the stencil marking states, cascade splits, texel
// snapping, the clipped caster depth range, light camera fitting and the shadow constants.
#include "tests/render/ParameterSinkRecorder.h"

#include "foundation/LinearHeap.h"
#include "foundation/ScratchBuffer.h"
#include "foundation/Thread.h"
#include "render/BuiltInTextures.h"
#include "render/C3Texture.h"
#include "render/LightGroup.h"
#include "render/effects/RenderInputs.h"
#include "render/frame/ShadowCasters.h"
#include "render/frame/ShadowLayer.h"
#include "render/frame/ShadowMath.h"
#include "render/frame/ShadowParameters.h"
#include "render/frame/ShadowStencil.h"
#include "render/frame/SpotLightParameters.h"

#include <cfloat>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace cvtest {
namespace {

using RS = C3RenderStateBlock;

// The single-bit layer count leaves room for the other layers' numbers in the six code bits.
TEST(ShadowLayers, SingleBitLayerCount) {
    const int32_t cases[][2] = {{0, 6},  {6, 6},  {7, 4},  {8, 3},  {10, 3}, {11, 2},
                                {17, 2}, {18, 1}, {32, 1}, {33, 0}, {62, 0}, {63, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ComputeSingleBitLayerCount(c[0]), c[1]) << c[0] << " layers";
}

// A code must never reach bit 7, the shadow passes' own mark: a layer past 63 gets none.
TEST(ShadowLayers, StencilCodes) {
    struct Case {
        int32_t index, b;
        uint32_t code;
    };
    const Case cases[] = {{-1, 6, 0}, {0, 6, 1},  {5, 6, 32}, {3, 4, 8},   {4, 4, 16},
                          {5, 4, 32}, {6, 4, 48}, {0, 0, 1},  {62, 0, 63}, {63, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ComputeShadowStencilCode(c.index, c.b), c.code) << c.index << " / " << c.b;
}

// Scene lights and groups for the layer tests.
struct LayerScene {
    RenderLight mLights[8];
    MeshRenderValues mReceiver{.mbReceiveShadowsNew = true};
    MeshRenderValues mNonReceiver;
    LightGroup mGroups[8];
    SceneShadowLayers mLayers;

    LayerScene() {
        for (RenderLight& light : mLights)
            light.mLightType = eLightType_DirectionalShadows;
    }
    void Group(int g, std::initializer_list<int> lights, bool receives = true) {
        for (int l : lights)
            mGroups[g].AddLight(&mLights[l]);
        mGroups[g].AddRenderObject(receives ? &mReceiver : &mNonReceiver);
    }
    void Rebuild(int count) {
        LightGroup* groups[8];
        for (int g = 0; g < count; ++g)
            groups[g] = &mGroups[g];
        mLayers.Rebuild(groups, count);
    }
};

// Groups with the same turned-on shadow lights share a layer whatever else they hold; groups that
// receive no shadow get none; layers are numbered in group order.
TEST(ShadowLayers, Rebuild) {
    LayerScene scene;
    RenderLight point; // not a shadow light
    scene.mLights[2].mbTurnedOn = false;
    scene.Group(0, {0});
    scene.Group(1, {0});
    scene.mGroups[1].AddLight(&point);
    scene.Group(2, {1});
    scene.Group(3, {2}); // its only shadow light is off
    scene.Group(4, {0, 1});
    scene.Group(5, {0}, false); // no mesh receives shadows
    scene.Group(6, {1, 2});     // the switched-off light does not count: same as group 2
    LightGroup* groups[7];
    for (int g = 0; g < 7; ++g)
        groups[g] = &scene.mGroups[g];
    EXPECT_TRUE(scene.mLayers.IsStale()) << "a new scene starts stale";
    EXPECT_TRUE(scene.mLayers.HasShadowLights(groups, 7));
    EXPECT_FALSE(scene.mLayers.IsStale());
    const int32_t expectedIndex[] = {0, 0, 1, -1, 2, -1, 1};
    const uint32_t expectedCode[] = {1, 1, 2, 0, 4, 0, 2};
    for (int g = 0; g < 7; ++g) {
        EXPECT_EQ(scene.mGroups[g].GetShadowLayerIndex(), expectedIndex[g]) << g;
        EXPECT_EQ(scene.mGroups[g].GetShadowStencilCode(), expectedCode[g]) << g;
    }
    ASSERT_EQ(scene.mLayers.GetLayers().GetSize(), 3);
    EXPECT_EQ(scene.mLayers.GetLayers()[2].GetLights().GetSize(), 2);
    EXPECT_EQ(scene.mLayers.GetLayers()[0].GetMeshes().GetSize(), 1) << "a mesh is held once";

    // Once the only receiving groups lose their shadow lights, the scene has no shadow lights left.
    scene.mLights[0].mbTurnedOn = scene.mLights[1].mbTurnedOn = false;
    for (LightGroup& group : scene.mGroups)
        group.SetDirty();
    scene.mLayers.MarkStale();
    EXPECT_FALSE(scene.mLayers.HasShadowLights(groups, 7));
    EXPECT_EQ(scene.mGroups[0].GetShadowStencilCode(), 0u);
}

// Seven layers: the first four take a bit each, the others the numbers 1..3 above them.
TEST(ShadowLayers, SeventhLayerNumbersTheRest) {
    LayerScene scene;
    for (int g = 0; g < 7; ++g)
        scene.Group(g, {g});
    scene.Rebuild(7);
    EXPECT_EQ(scene.mLayers.GetSingleBitLayerCount(), 4);
    const uint32_t expected[] = {1, 2, 4, 8, 16, 32, 48};
    for (int g = 0; g < 7; ++g)
        EXPECT_EQ(scene.mGroups[g].GetShadowStencilCode(), expected[g]) << g;
}

// Marking: one NOTEQUAL pass over the light's single-bit layers, an EQUAL pass per numbered layer
// (the first pass clears bit 7 where it fails, later ones keep it); a light no layer lists clears bit 7.
TEST(ShadowStencil, MarkingPasses) {
    LayerScene scene;
    for (int g = 0; g < 7; ++g)
        scene.Group(g, {g});
    scene.Group(7, {7});
    scene.mGroups[1].AddLight(&scene.mLights[7]);
    scene.mGroups[5].AddLight(&scene.mLights[7]);
    scene.mGroups[6].AddLight(&scene.mLights[7]);
    scene.Rebuild(7); // light 7 is in layers 1, 5 and 6
    struct Expected {
        uint32_t compare, readMask, reference, fail;
    };
    const Expected expected[] = {
        {eCompare_NotEqual, 0x2, 0x80, eStencilOp_Zero},
        {eCompare_Equal, 0x30, 0x80 | (2 << 4), eStencilOp_Keep},
        {eCompare_Equal, 0x30, 0x80 | (3 << 4), eStencilOp_Keep},
    };
    DCArray<C3RenderStateBlock> passes;
    BuildShadowStencilPasses(scene.mLayers, &scene.mLights[7], -1.0f, passes);
    ASSERT_EQ(passes.GetSize(), 3);
    for (int i = 0; i < 3; ++i) {
        const RS& p = passes[i];
        EXPECT_EQ(RS::GetField(p, eRS_StencilCompare), expected[i].compare) << i;
        EXPECT_EQ(RS::GetField(p, eRS_StencilReadMask), expected[i].readMask) << i;
        EXPECT_EQ(RS::GetField(p, eRS_StencilReference), expected[i].reference) << i;
        EXPECT_EQ(RS::GetField(p, eRS_StencilFail), expected[i].fail) << i;
        EXPECT_EQ(RS::GetField(p, eRS_StencilDepthFail), expected[i].fail) << i;
        EXPECT_EQ(RS::GetField(p, eRS_StencilPass), uint32_t(eStencilOp_Replace));
        EXPECT_EQ(RS::GetField(p, eRS_StencilWriteMask), 0x80u);
        EXPECT_EQ(RS::GetField(p, eRS_ColorWriteMask), 0u);
        EXPECT_EQ(RS::GetField(p, eRS_DepthTest), 0u) << "no depth limit";
    }

    RenderLight unlisted;
    unlisted.mLightType = eLightType_DirectionalShadows;
    BuildShadowStencilPasses(scene.mLayers, &unlisted, 0.5f, passes);
    ASSERT_EQ(passes.GetSize(), 1);
    EXPECT_EQ(RS::GetField(passes[0], eRS_StencilCompare), uint32_t(eCompare_Never));
    EXPECT_EQ(RS::GetField(passes[0], eRS_StencilFail), uint32_t(eStencilOp_Zero));
    EXPECT_EQ(RS::GetField(passes[0], eRS_DepthTest), 1u);
    EXPECT_EQ(RS::GetField(passes[0], eRS_DepthCompare), uint32_t(eCompare_GreaterEqual));

    const RS apply = GetShadowApplyState();
    EXPECT_EQ(RS::GetField(apply, eRS_StencilCompare), uint32_t(eCompare_NotEqual));
    EXPECT_EQ(RS::GetField(apply, eRS_StencilReadMask), 0x80u);
    EXPECT_EQ(RS::GetField(apply, eRS_StencilWriteMask), 0u);
}

// Layers stop at 63: a group past them has no layer and its meshes write 0, like meshes that receive no
// shadow: marking it would compare against 0 and shade every pixel outside all layers.
TEST(ShadowStencil, LayersPastTheCodesAreNotMarked) {
    constexpr int kGroups = 64;
    std::vector<RenderLight> lights(kGroups + 1);
    for (RenderLight& light : lights)
        light.mLightType = eLightType_DirectionalShadows;
    RenderLight& shared = lights[kGroups];
    MeshRenderValues receiver{.mbReceiveShadowsNew = true};
    std::vector<LightGroup> groups(kGroups);
    std::vector<LightGroup*> pointers;
    for (int g = 0; g < kGroups; ++g) {
        groups[g].AddLight(&lights[g]);
        groups[g].AddRenderObject(&receiver);
        pointers.push_back(&groups[g]);
    }
    groups[62].AddLight(&shared); // the last layer with a code (63)
    groups[63].AddLight(&shared); // no code left
    SceneShadowLayers layers;
    layers.Rebuild(pointers.data(), kGroups);
    // The 64th group would need a 64th layer: it gets none, so no code can leave the six bits.
    ASSERT_EQ(layers.GetLayers().GetSize(), 63);
    ASSERT_EQ(groups[63].GetShadowLayerIndex(), -1);
    ASSERT_EQ(groups[63].GetShadowStencilCode(), 0u);

    DCArray<C3RenderStateBlock> passes;
    BuildShadowStencilPasses(layers, &shared, -1.0f, passes);
    ASSERT_EQ(passes.GetSize(), 1);
    EXPECT_EQ(RS::GetField(passes[0], eRS_StencilCompare), uint32_t(eCompare_Equal));
    EXPECT_EQ(RS::GetField(passes[0], eRS_StencilReference), 0x80u | 63u);

    // A light only the codeless layer lists marks nothing: its one pass clears bit 7 everywhere.
    BuildShadowStencilPasses(layers, &lights[63], -1.0f, passes);
    ASSERT_EQ(passes.GetSize(), 1);
    EXPECT_EQ(RS::GetField(passes[0], eRS_StencilCompare), uint32_t(eCompare_Never));
}

// Splits mix the even and the logarithmic split; the overlap reaches 0.5 % into the next cascade; a
// near clip of 0 stays finite.
TEST(CascadeSplits, Values) {
    struct Case {
        float nearClip, farClip;
        int32_t cascades;
        std::vector<float> nearSplits, farSplits;
    };
    const Case cases[] = {
        {1.0f, 50.0f, 1, {1.0f, 50.0f}, {50.0f, 50.0f}},
        {0.1f, 100.0f, 3, {0.1f, 20.44f, 44.02f, 100.0f}, {20.542f, 44.24f, 100.0f, 100.0f}},
        {0.0f, 100.0f, 2, {0.0f, 30.0f, 100.0f}, {30.15f, 100.0f, 100.0f}},
    };
    for (const Case& c : cases) {
        float nearSplits[kMaxShadowCascades + 1], farSplits[kMaxShadowCascades + 1];
        ComputeCascadeSplits(c.nearClip, c.farClip, c.cascades, nearSplits, farSplits);
        for (int32_t j = 0; j <= c.cascades; ++j) {
            EXPECT_NEAR(nearSplits[j], c.nearSplits[j], 0.01f) << c.cascades << " near " << j;
            EXPECT_NEAR(farSplits[j], c.farSplits[j], 0.01f) << c.cascades << " far " << j;
        }
    }
}

// Snapped bounds cover the input, lie on whole texels and stay finite for a flat axis.
TEST(SnapShadowBounds, Cases) {
    struct Case {
        Vector3 min, max;
    };
    const Case cases[] = {
        {{-1.3f, 2.2f, -10.0f}, {4.7f, 3.9f, -2.0f}},
        {{5.0f, 5.0f, 5.0f}, {5.0f, 7.0f, 5.0f}}, // flat x and z
    };
    for (const Case& c : cases) {
        Vector3 min = c.min, max = c.max;
        SnapShadowBounds(min, max, kShadowMapSize);
        const float lo[3] = {min.x, min.y, min.z}, hi[3] = {max.x, max.y, max.z};
        const float inLo[3] = {c.min.x, c.min.y, c.min.z}, inHi[3] = {c.max.x, c.max.y, c.max.z};
        for (int axis = 0; axis < 3; ++axis) {
            ASSERT_TRUE(std::isfinite(lo[axis]) && std::isfinite(hi[axis])) << axis;
            if (inHi[axis] == inLo[axis]) {
                EXPECT_EQ(lo[axis], inLo[axis]) << "a flat axis stays";
                continue;
            }
            const float texel = (inHi[axis] - inLo[axis]) * (1.0f + 1.0f / kShadowMapSize) / kShadowMapSize;
            EXPECT_LE(lo[axis], inLo[axis]) << axis;
            EXPECT_NEAR(hi[axis], inHi[axis], texel) << axis;
            EXPECT_NEAR(std::remainder(lo[axis], texel), 0.0f, texel * 1e-2f) << axis;
        }
    }
}

Vector3 BoxCorner(const Vector3& min, const Vector3& max, int i) {
    return {i & 1 ? max.x : min.x, i & 2 ? max.y : min.y, i & 4 ? max.z : min.z};
}

// The casters' depth range counts only what lies over the map: a box reaching past a side is clipped
// there, a box beside the map gives no range.
TEST(ClippedCasterDepthRange, Cases) {
    struct Case {
        Vector3 boxMin, boxMax;
        bool inside;
        float nearClip, farClip;
    };
    const Case cases[] = {
        {{-1, -1, -8}, {1, 1, -3}, true, 3.0f, 8.0f},
        // Reaching past the map's side: the part over the map has the same depths.
        {{0, -1, -8}, {5, 1, -3}, true, 3.0f, 8.0f},
        {{3, 3, -8}, {4, 4, -3}, false, 3.4028235e38f, -3.4028235e38f},
    };
    const Vector3 mapMin{-2, -2, 0}, mapMax{2, 2, 0};
    for (const Case& c : cases) {
        Vector3 corners[8];
        for (int i = 0; i < 8; ++i)
            corners[i] = BoxCorner(c.boxMin, c.boxMax, i);
        float nearClip = 0, farClip = 0;
        EXPECT_EQ(ClippedCasterDepthRange(nearClip, farClip, mapMin, mapMax, corners), c.inside);
        EXPECT_FLOAT_EQ(nearClip, c.nearClip);
        EXPECT_FLOAT_EQ(farClip, c.farClip);
    }

    // A sloped box (corners with x = 5 pushed deeper) cut at x = 2 loses its deepest part.
    Vector3 corners[8];
    for (int i = 0; i < 8; ++i) {
        corners[i] = BoxCorner({0, -1, -4}, {5, 1, -3}, i);
        corners[i].z -= corners[i].x; // z from -3 - 0 down to -4 - 5
    }
    float nearClip, farClip;
    ASSERT_TRUE(ClippedCasterDepthRange(nearClip, farClip, mapMin, mapMax, corners));
    EXPECT_FLOAT_EQ(nearClip, 3.0f);
    EXPECT_FLOAT_EQ(farClip, 6.0f);
}

// Without hardware shadow maps a thin caster still gets a depth range of 5 from its near plane.
TEST(FitShadowCamera, DepthRange) {
    Vector3 corners[8];
    for (int i = 0; i < 8; ++i)
        corners[i] = BoxCorner({-1, -1, -0.5f}, {1, 1, 0.5f}, i);
    for (const bool hardware : {true, false}) {
        ShadowCamera camera;
        FitShadowCamera({0, 0, 0}, {0, 0, -1}, corners, hardware, camera);
        const float range = camera.mFarClip - camera.mNearClip;
        if (hardware)
            EXPECT_NEAR(range, 1.0f, 0.01f);
        else
            EXPECT_FLOAT_EQ(range, 5.0f);
        // The eye sits 0.7 diagonals behind the centre: the box's near face is that far minus 0.5.
        EXPECT_NEAR(camera.mNearClip, 0.7f * std::sqrt(9.0f) - 0.5f, 0.01f) << hardware;
    }
}

// The shadow constants: the filter kernel, the texel size and fade, the bias, and a key that follows the
// values but not the addresses.
TEST(ShadowParameters, Constants) {
    float kernel[8];
    GetShadowPCFKernel(kernel);
    const float expected[8] = {0.0f, 0.375f / 1024,  -0.75f / 1024, 0.0f,
                               0.0f, -1.125f / 1024, 1.5f / 1024,   0.0f};
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(kernel[i], expected[i], 1e-9f) << i;

    EXPECT_FLOAT_EQ(ComputeShadowBias(1.0f, 11.0f), 0.02f);
    EXPECT_TRUE(std::isfinite(ComputeShadowBias(3.0f, 3.0f))) << "a zero depth range";

    C3Texture map;
    map.mWidth = 1024;
    ShadowParameters block;
    block.mpShadowTexture = &map;
    block.mIntensity = 0.8f;
    block.mFadeStart = 0.25f;
    block.mFadeEnd = 0.5f;
    ParameterSinkRecorder sink(AllParameters());
    ApplyShadowParameters(sink, AllParameters(), block);
    EXPECT_EQ(sink.Values(eParam_sShadowLightParams), (std::vector<float>{1.0f / 1024, 0.25f, 4.0f, 0.8f}));
    EXPECT_EQ(sink.Texture(eParam_sShadowMap), &map);
    EXPECT_EQ(sink.Values(eParam_sShadowPCFKernel).size(), 8u);

    block.mFadeEnd = block.mFadeStart; // no fade: the slope stays finite
    ApplyShadowParameters(sink, AllParameters(), block);
    EXPECT_NEAR(sink.Values(eParam_sShadowLightParams)[2], 1000.0f, 0.01f);

    block.ComputeKey();
    ShadowParameters moved = block;
    C3Texture other;
    moved.mpShadowTexture = &other;
    moved.ComputeKey();
    EXPECT_EQ(moved.mKey, block.mKey);
    moved.mIntensity = 0.5f;
    moved.ComputeKey();
    EXPECT_NE(moved.mKey, block.mKey);
}

// The shadow matrix takes a point in front of the view camera into the light's map: the light looks at
// the point, so it lands at the map's centre.
TEST(ShadowParameters, MatrixMapsIntoTheShadowMap) {
    FixedCamera view; // at the origin looking down -z
    ShadowCamera light;
    light.LookAt({0, 10, -5}, {0, 0, -5});
    light.SetOrthographic(-4, 4, -4, 4, 1, 20);
    ShadowParameters block;
    block.mpViewCamera = &view;
    block.mpShadowCamera = &light;
    ParameterSinkRecorder sink(AllParameters());
    ApplyShadowParameters(sink, AllParameters(), block);
    Matrix4 m;
    const int32_t rows[4] = {eParam_sShadowMatrixRow0, eParam_sShadowMatrixRow1, eParam_sShadowMatrixRow2,
                             eParam_sShadowMatrixRow3};
    for (int i = 0; i < 4; ++i) {
        const std::vector<float> row = sink.Values(rows[i]);
        ASSERT_EQ(row.size(), 4u);
        for (int j = 0; j < 4; ++j)
            m.m[i][j] = row[j];
    }
    const Vector4 p = Vector4{0, 0, -5, 1} * m;
    EXPECT_NEAR(p.x / p.w, 0.5f, 1e-5f);
    EXPECT_NEAR(p.y / p.w, 0.5f, 1e-5f);
}

// Spot lights: filled slots send their matrices, vectors, intensity and texture (sampled with wrapping);
// empty slots up to the fourth get intensity 0 and the white texture.
TEST(SpotLightParameters, FilledAndEmptySlots) {
    const InstalledBuiltInTextures builtIns;
    C3Texture* const white = InstalledBuiltInTextures::Get(eBuiltInTexture_White);
    C3Texture* const mask = InstalledBuiltInTextures::Get(eBuiltInTexture_SpotLight);
    C3Texture pattern;
    C3SamplerStateBlock::SetField(pattern.mSamplerState, eSS_AddressU, eAddress_Clamp);
    SpotLightParameters block;
    block.mCount = 1;
    block.mSpots[0].mIntensity = 0.7f;
    block.mSpots[0].mTextureMatrix1 = {1, 2, 3, 4};
    block.mSpots[0].mMatrix.m[3][0] = 5.0f;
    block.mSpots[0].mpTexture = &pattern;
    ParameterSinkRecorder sink(AllParameters());
    ApplySpotLightParameters(sink, AllParameters(), block);
    EXPECT_EQ(sink.Values(eParam_sLightSpot0Intensity), (std::vector<float>{0.7f}));
    EXPECT_EQ(sink.Values(eParam_sSpotTextureMatrix1_0), (std::vector<float>{1, 2, 3, 4}));
    ASSERT_EQ(sink.Values(eParam_sLightSpot0Matrix).size(), 16u);
    EXPECT_EQ(sink.Values(eParam_sLightSpot0Matrix)[12], 5.0f);
    EXPECT_EQ(sink.Texture(eParam_sSpotLight1Map), &pattern);
    EXPECT_EQ(C3SamplerStateBlock::GetField(pattern.mSamplerState, eSS_AddressU), uint32_t(eAddress_Wrap));
    for (const int32_t empty :
         {eParam_sLightSpot1Intensity, eParam_sLightSpot2Intensity, eParam_sLightSpot3Intensity})
        EXPECT_EQ(sink.Values(empty), (std::vector<float>{0.0f})) << empty;
    EXPECT_EQ(sink.Texture(eParam_sSpotLight4Map), white);
    EXPECT_FALSE(sink.WasSet(eParam_sLightSpot3Matrix));
    EXPECT_EQ(sink.Texture(eParam_sSpotMaskTexture), mask);
}

// Casters: shown meshes that cast shadows and that the light lights, in scene order; from the scratch
// buffer, or from the frame's linear heap while the scratch buffer is lent out or full.
TEST(ShadowCasters, CollectAndFallBack) {
    RecordMainThread();
    RenderLight light, other;
    LightGroup lit, unlit;
    lit.AddLight(&light);
    unlit.AddLight(&other);
    const LightGroup* litGroups[] = {&unlit, &lit};
    const LightGroup* unlitGroups[] = {&unlit};
    MeshRenderValues meshes[5];
    for (MeshRenderValues& mesh : meshes) {
        mesh.mbCastShadow = true;
        mesh.mpLightGroups = litGroups;
        mesh.mLightGroupCount = 2;
    }
    meshes[1].mbCastShadow = false;
    meshes[2].mbHidden = true;
    meshes[3].mpLightGroups = unlitGroups;
    meshes[3].mLightGroupCount = 1;
    const MeshRenderValues* scene[5] = {&meshes[0], &meshes[1], &meshes[2], &meshes[3], &meshes[4]};

    enum { eFree, eLocked, eFull };
    for (const int state : {eFree, eLocked, eFull}) {
        LinearHeap::GetFrameRenderingHeap().FreeAll(); // a fallback then takes a page of its own
        const int mark = FastTempBuffer::GetMark();
        if (state == eLocked) {
            ASSERT_NE(FastTempBuffer::Lock(), nullptr);
        }
        if (state == eFull) { // room for fewer than the six pointers the list needs
            ASSERT_NE(FastTempBuffer::Alloc(FastTempBuffer::kMainBytes - mark - 8, 1), nullptr);
        }
        const int scratchMark = FastTempBuffer::GetMark();
        const int heapBytes = LinearHeap::GetFrameRenderingHeap().GetTotalBytes();
        const MeshRenderValues** casters = CollectShadowCasters(scene, 5, &light);
        ASSERT_NE(casters, nullptr) << state;
        EXPECT_EQ(casters[0], &meshes[0]);
        EXPECT_EQ(casters[1], &meshes[4]);
        EXPECT_EQ(casters[2], nullptr);
        EXPECT_EQ(FastTempBuffer::GetMark() > scratchMark, state == eFree) << state;
        EXPECT_EQ(LinearHeap::GetFrameRenderingHeap().GetTotalBytes() > heapBytes, state != eFree) << state;
        if (state == eLocked)
            FastTempBuffer::Unlock();
        FastTempBuffer::Release(mark);
    }
    LinearHeap::GetFrameRenderingHeap().FreeAll();
}

} // namespace
} // namespace cvtest
