// The texture block: which texture each setter stores, what the key covers, the texture-coordinate
// transform composition, and what the handler binds and sets again.
#include "tests/render/ParameterSinkRecorder.h"
#include "tests/render/RenderTestSupport.h"

#include "app/window/GameWindow_Native.h"
#include "platform/graphics/recording/CapsProfile.h"
#include "render/C3Texture.h"
#include "render/effects/TextureParameterBlock.h"

#include <gtest/gtest.h>
#include <cmath>

namespace cvtest {
namespace {

using Values = std::vector<float>;

// Exercises a texture parameter block at three points: the pointers its setters store, the key
// ComputeKey makes from them, and what ApplyTextureParameters writes into a recording sink. The
// fixture supplies two textures with a device texture, one without, and the installed built-ins
// the setters fall back on. Stored textures are compared by pointer, so the fixture's objects must
// outlive the blocks. A key is compared only after ComputeKey has run on the changed block. The
// transform composition is plain matrix arithmetic and runs without the fixture.
class TextureBlock : public RenderDeviceTest {
protected:
    // The device comes first because CreateTexture needs it.
    void SetUp() override {
        RenderDeviceTest::SetUp();
        CreateWindowedDevice(platform::CapsProfileKind::eShaderModel3);
        TextureCreateParams params;
        params.mFormat = eSurface_ARGB8;
        // Width and height differ so that Handler, which expects a texture size of 16, 8, would
        // notice the two being swapped.
        params.mWidth = 16;
        params.mHeight = 8;
        params.mNumMips = 1;
        ASSERT_TRUE(mLoaded.CreateTexture(params));
        ASSERT_TRUE(mOther.CreateTexture(params));
        mpBuiltIns = std::make_unique<InstalledBuiltInTextures>();
    }
    // Everything made on the device is let go before the base fixture is torn down. mUnloaded
    // needs no reset, as CreateTexture is not called on it.
    void TearDown() override {
        mpBuiltIns.reset();
        mLoaded.Reset();
        mOther.Reset();
        RenderDeviceTest::TearDown();
    }
    static C3Texture* White() { return InstalledBuiltInTextures::Get(eBuiltInTexture_White); }

    C3Texture mLoaded;   // has a device texture
    C3Texture mOther;    // has one too
    // Its address is not null, which lets SetterRules tell "no texture" from "a texture that
    // cannot be sampled yet".
    C3Texture mUnloaded; // has none
    std::unique_ptr<InstalledBuiltInTextures> mpBuiltIns;
};

// Most slots take the white default for no texture or one that cannot be sampled yet; the normal maps
// only for no texture. A wrong rule samples garbage or drops a normal map while it loads.
TEST_F(TextureBlock, SetterRules) {
    using Setter = void (TextureParameterBlock::*)(C3Texture*);
    using Slot = C3Texture* TextureParameterBlock::*;
    // Member pointers pair each setter with the field it should fill, so one loop checks every
    // slot; keepsUnloaded marks the slots that store a texture even before it has a device
    // texture.
    struct Case {
        const char* name;
        Setter setter;
        Slot slot;
        bool keepsUnloaded;
    };
    const Case cases[] = {
        {"diffuse", &TextureParameterBlock::SetDiffuseTexture, &TextureParameterBlock::mpDiffuse, false},
        {"specular", &TextureParameterBlock::SetSpecularMap, &TextureParameterBlock::mpSpecularMap, false},
        {"reflection", &TextureParameterBlock::SetReflectionMap, &TextureParameterBlock::mpReflectionMap,
         false},
        {"light map", &TextureParameterBlock::SetLightMap, &TextureParameterBlock::mpLightMap, false},
        {"static shadow", &TextureParameterBlock::SetStaticShadowMap,
         &TextureParameterBlock::mpStaticShadowMap, false},
        {"detail", &TextureParameterBlock::SetDetailMap, &TextureParameterBlock::mpDetailMap, false},
        {"toon", &TextureParameterBlock::SetToonTexture, &TextureParameterBlock::mpToonTexture, false},
        {"extra", &TextureParameterBlock::SetExtraTexture, &TextureParameterBlock::mpExtraTexture, false},
        {"subsurface", &TextureParameterBlock::SetSubsurfaceScatteringMap,
         &TextureParameterBlock::mpSubsurfaceScatteringMap, false},
        {"normal", &TextureParameterBlock::SetNormalMap, &TextureParameterBlock::mpNormalMap, true},
        {"detail normal", &TextureParameterBlock::SetDetailNormalMap,
         &TextureParameterBlock::mpDetailNormalMap, true},
    };
    for (const Case& c : cases) {
        // A fresh block for each slot. The loaded texture goes in first, so the null step that
        // follows has to replace a real pointer with the white default.
        TextureParameterBlock block;
        (block.*c.setter)(&mLoaded);
        EXPECT_EQ(block.*c.slot, &mLoaded) << c.name;
        (block.*c.setter)(nullptr);
        EXPECT_EQ(block.*c.slot, White()) << c.name;
        (block.*c.setter)(&mUnloaded);
        EXPECT_EQ(block.*c.slot, c.keepsUnloaded ? &mUnloaded : White()) << c.name;
    }
    // The diffuse texture and the movie exclude each other; a toon key picks its gradient.
    struct Movie final : RenderMoviePlayer {
        // Returning no planes is enough here, because only the stored movie pointer is looked at.
        C3Texture* GetPlaneTexture(int32_t) override { return nullptr; }
    } movie;
    TextureParameterBlock block;
    block.SetDiffuseTexture(&mLoaded);
    block.SetMovie(&movie);
    // The slot is null here, not the white default that SetDiffuseTexture(nullptr) would store.
    // The next call checks the other direction, where a diffuse texture drops the movie.
    EXPECT_EQ(block.mpDiffuse, nullptr);
    block.SetDiffuseTexture(&mLoaded);
    EXPECT_EQ(block.mpMovie, nullptr);
    // A non-zero key selects the built-in gradient of that number; key 0 selects none and falls
    // back to white.
    block.SetToonTextureByKey(3);
    EXPECT_EQ(block.mpToonTexture, InstalledBuiltInTextures::Toon(3));
    block.SetToonTextureByKey(0);
    EXPECT_EQ(block.mpToonTexture, White());
}

// What changes the key: textures but the static shadow map, the transforms in mode 0, the zoom in mode 1.
// A change the key missed would batch a draw with another's textures.
TEST_F(TextureBlock, Key) {
    FixedCamera camera;
    FixedAgent agent;
    // The common starting point. Each case changes a copy of it, so a different key can only come
    // from that one change.
    TextureParameterBlock base;
    base.SetDiffuseTexture(&mLoaded);
    base.ComputeKey();
    struct Case {
        const char* what;
        // Plain function pointers can hold only lambdas without captures, so the texture, camera
        // and agent are handed in as arguments.
        void (*change)(TextureParameterBlock&, C3Texture*, RenderCamera*, RenderAgent*);
        bool keyChanges;
    };
    // The base block never had its specular map set, so SetSpecularMap(nullptr), which stores the
    // white texture, still moves the key.
    const Case cases[] = {
        {"nothing", [](TextureParameterBlock&, C3Texture*, RenderCamera*, RenderAgent*) {}, false},
        {"static shadow map",
         [](TextureParameterBlock& b, C3Texture* t, RenderCamera*, RenderAgent*) { b.SetStaticShadowMap(t); },
         false},
        {"shadow-map transform in mode 1",
         [](TextureParameterBlock& b, C3Texture*, RenderCamera* c, RenderAgent* a) {
             // The zoom is set and keyed first, so that the second key differs from the first only
             // by the shadow-map transform.
             b.SetScreenSpaceZoom(c, a, 1.5f, 0.5f, Vector3(1, 2, 3), false);
             b.ComputeKey();
             const uint32_t zoomKey = b.mKey;
             const float t[4] = {9, 9, 9, 9};
             b.SetShadowmapTransform(t);
             b.ComputeKey();
             b.mKey = b.mKey == zoomKey ? 0 : 1; // marks whether the key moved
         },
         true},
        {"diffuse",
         [](TextureParameterBlock& b, C3Texture* t, RenderCamera*, RenderAgent*) { b.SetDiffuseTexture(t); },
         true},
        {"none becomes the default",
         [](TextureParameterBlock& b, C3Texture*, RenderCamera*, RenderAgent*) { b.SetSpecularMap(nullptr); },
         true},
        {"light-map transform",
         [](TextureParameterBlock& b, C3Texture*, RenderCamera*, RenderAgent*) {
             // Differs from the default 0, 0, 1, 1 that Handler reads back, otherwise the key
             // would have no reason to move.
             const float t[4] = {0, 0, 2, 2};
             b.SetLightmapTransform(t);
         },
         true},
        {"zoom mode",
         [](TextureParameterBlock& b, C3Texture*, RenderCamera* c, RenderAgent* a) {
             b.SetScreenSpaceZoom(c, a, 1.5f, 0.5f, Vector3(1, 2, 3), false);
         },
         true},
    };
    for (const Case& c : cases) {
        TextureParameterBlock block = base;
        // The cases get mOther because the base already holds mLoaded as its diffuse texture;
        // setting that again would change nothing.
        c.change(block, &mOther, &camera, &agent);
        // This case has already compared its own two keys and left 0 in mKey for "equal". Calling
        // ComputeKey again would overwrite that result, so the loop leaves early and the case's
        // keyChanges is not read. The text must match the case's name exactly.
        if (std::string(c.what) == "shadow-map transform in mode 1") {
            EXPECT_EQ(block.mKey, 0u) << "a transform does not key a zoom";
            continue;
        }
        block.ComputeKey();
        EXPECT_EQ(block.mKey != base.mKey, c.keyChanges) << c.what;
        EXPECT_EQ(block.mVariantBits, 0u);
    }
    // Objects key by their identity, not by their address: two cameras differ.
    FixedCamera second;
    // The blocks differ only in which camera object they name. Both cameras are left as
    // constructed, so a key built from camera values alone would come out equal.
    TextureParameterBlock a = base, b = base;
    a.SetScreenSpaceZoom(&camera, &agent, 1, 1, Vector3(), true);
    b.SetScreenSpaceZoom(&second, &agent, 1, 1, Vector3(), true);
    a.ComputeKey();
    b.ComputeKey();
    EXPECT_NE(a.mKey, b.mKey);
}

// The composition of the transform pieces, as texture coordinates see it.
TEST(TextureTransform, Composition) {
    // The expected numbers are the 2x2 part and the translation row, for coordinates multiplied
    // from the left: u' = u x m00 + v x m10 + m30 and v' = u x m01 + v x m11 + m31.
    struct Case {
        const char* what;
        TextureTransformParams params;
        float m00, m01, m10, m11, m30, m31;
    };
    // Edits a default parameter set, so each case states only the pieces that differ from the
    // identity.
    const auto with = [](auto edit) {
        TextureTransformParams p;
        edit(p);
        return p;
    };
    const Case cases[] = {
        {"identity", TextureTransformParams(), 1, 0, 0, 1, 0, 0},
        {"scale", with([](auto& p) { p.mScale = Vector2(2, 3); }), 2, 0, 0, 3, 0, 0},
        {"scale about (1, 0)", with([](auto& p) {
             p.mScale = Vector2(2, 2);
             // A pivot must map to itself: u' = 2 x 1 - 1 = 1, which is where the expected -1
             // comes from.
             p.mScalePivot = Vector2(1, 0);
         }),
         2, 0, 0, 2, -1, 0},
        {"translation", with([](auto& p) { p.mTranslation = Vector2(0.25f, -0.5f); }), 1, 0, 0, 1, 0.25f,
         -0.5f},
        {"quarter turn", with([](auto& p) { p.mAngleDegrees = 90; }), 0, 1, -1, 0, 0, 0},
        {"quarter turn about (1, 1)", with([](auto& p) {
             p.mAngleDegrees = 90;
             // The point (1, 1) stays put: u' = -1 + 2 = 1 and v' = 1 + 0 = 1.
             p.mRotationPivot = Vector2(1, 1);
         }),
         0, 1, -1, 0, 2, 0},
        {"shear", with([](auto& p) {
             p.mShear = Vector2(0.5f, 0.25f);
             // The pivot stays put here too: u' = 2 + 0.5 x 4 - 2 = 2 and v' = 0.25 x 2 + 4 - 0.5
             // = 4.
             p.mShearPivot = Vector2(2, 4);
         }),
         1, 0.25f, 0.5f, 1, -2, -0.5f},
    };
    for (const Case& c : cases) {
        Matrix4 m;
        ComposeTextureTransform(m, c.params);
        const float want[6] = {c.m00, c.m01, c.m10, c.m11, c.m30, c.m31};
        const float got[6] = {m.m[0][0], m.m[0][1], m.m[1][0], m.m[1][1], m.m[3][0], m.m[3][1]};
        // Compared with a tolerance because the sine and cosine of 90 degrees are not exact in
        // floating point.
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(got[i], want[i], 1e-5f) << c.what << " " << i;
    }
    TextureParameterBlock block;
    // Both transforms share mTranslations: transform 0 owns the first pair and transform 1 the
    // second. Setting transform 1 first shows that setting transform 0 afterwards leaves 3, 4
    // alone.
    block.SetTextureTransform1(with([](auto& p) { p.mTranslation = Vector2(3, 4); }));
    block.SetTextureTransform0(with([](auto& p) {
        p.mScale = Vector2(2, 3);
        p.mTranslation = Vector2(1, 2);
    }));
    EXPECT_EQ(Values(block.mTransform0, block.mTransform0 + 4), (Values{2, 0, 0, 3}));
    EXPECT_EQ(Values(block.mTranslations, block.mTranslations + 4), (Values{1, 2, 3, 4}));
    EXPECT_EQ(block.mMode, eTexCoordMode_Transforms);
}

// A following block with equal transforms sets none of them again; a pass that does not read the
// diffuse map gets a zero size; bindings follow the pass's parameters.
TEST_F(TextureBlock, Handler) {
    TextureParameterBlock block;
    block.SetDiffuseTexture(&mLoaded);
    block.SetLightMap(&mOther);
    block.SetNormalMap(&mOther);
    // The block has a normal map but this set does not list it, so it must stay unbound. Of the
    // matrices only the first is listed.
    const C3EffectParameters used = ParameterSet(
        {eParam_sDiffuseMap, eParam_sLightMap, eParam_sBumpLightmapLookup, eParam_sTextureMatrix0});
    ParameterSinkRecorder first(used);
    // With a null previous block there is nothing to compare with, so the transforms are written,
    // including the light-map and third texture matrices that the set does not list.
    ApplyTextureParameters(first, used, block, nullptr);
    EXPECT_EQ(first.Values(eParam_sTextureSize0), (Values{16, 8, 0, 0}));
    EXPECT_EQ(first.Texture(eParam_sDiffuseMap), &mLoaded);
    EXPECT_EQ(first.Texture(eParam_sLightMap), &mOther);
    EXPECT_EQ(first.Values(eParam_sLightmapMatrix), (Values{0, 0, 1, 1}));
    // No setter supplied this texture; the handler takes it from the built-ins.
    EXPECT_EQ(first.Texture(eParam_sBumpLightmapLookup),
              InstalledBuiltInTextures::Get(eBuiltInTexture_BumpLightmapLookup));
    EXPECT_FALSE(first.WasSet(eParam_sNormalMap)) << "the pass does not read it";
    EXPECT_TRUE(first.WasSet(eParam_sTextureMatrix2));

    ParameterSinkRecorder second(used);
    TextureParameterBlock next = block;
    // Only a texture changes, so the transforms equal those of the previous block and must be
    // skipped. The new recorder starts empty, so WasSet reports this call alone.
    next.SetStaticShadowMap(&mLoaded);
    ApplyTextureParameters(second, used, next, &block);
    for (const int32_t p : {eParam_sTextureMatrix0, eParam_sTextureMatrix1, eParam_sTextureMatrix2,
                            eParam_sLightmapMatrix, eParam_sShadowmapMatrix})
        EXPECT_FALSE(second.WasSet(p)) << GetEffectParameterName(p);

    // The block still holds a diffuse texture, but a pass with no parameters does not read it. The
    // size is written as zeros all the same, so no earlier size stays in force.
    ParameterSinkRecorder noDiffuse(C3EffectParameters{});
    ApplyTextureParameters(noDiffuse, C3EffectParameters{}, block, nullptr);
    EXPECT_EQ(noDiffuse.Values(eParam_sTextureSize0), (Values{0, 0, 0, 0}));
    EXPECT_FALSE(noDiffuse.WasSet(eParam_sDiffuseMap));
}

// The screen-space zoom: the point projected through the object's node and the camera; without depth
// scaling the depth value is 1; the matrices read (1, 1, 1, 1) unless the transforms are set after.
TEST_F(TextureBlock, ScreenSpaceZoom) {
    FixedCamera camera;
    Matrix4::Translation(camera.mView, Vector3(0, 0, 4));
    FixedAgent agent;
    agent.mWorld.mTrans = Vector3(1, 0, 0);
    struct Case {
        bool depthScaling;
        float depth;
        Values translation;
    };
    // Point (1, 2, 0) + object (1, 0, 0) + view (0, 0, 4) = (2, 2, 4), w 1; k = (1 - 0.5) x depth.
    const Case cases[] = {{false, 1.0f, {1.0f, 0.5f, 0, 0}}, {true, 4.0f, {4.0f, 2.0f, 0, 0}}};
    for (const Case& c : cases) {
        TextureParameterBlock block;
        block.SetScreenSpaceZoom(&camera, &agent, 2.0f, 0.5f, Vector3(1, 2, 0), c.depthScaling);
        ParameterSinkRecorder sink(AllParameters());
        // An equal previous block keeps the transforms from being written, so the ones put into
        // the matrices stay visible to the last check. The zoom values are expected even though
        // nothing changed.
        TextureParameterBlock previous = block;
        ApplyTextureParameters(sink, AllParameters(), block, &previous);
        EXPECT_EQ(sink.Values(eParam_sScreenSpaceUVDepthScaling), Values{c.depth});
        EXPECT_EQ(sink.Values(eParam_sScreenSpaceUVScaling), Values{0.5f});
        EXPECT_EQ(sink.Values(eParam_sScreenAspectRatio), Values{2.0f});
        EXPECT_EQ(sink.Values(eParam_sScreenSpaceUVTranslation), c.translation);
        EXPECT_EQ(sink.Values(eParam_sTextureMatrix0), (Values{1, 1, 1, 1})) << "transforms unchanged";
    }
}

// A movie binds the planes its player has.
TEST_F(TextureBlock, MoviePlanes) {
    struct Movie final : RenderMoviePlayer {
        C3Texture* mpPlanes[3] = {};
        // The index is not checked, so this player can only be asked for planes 0 to 2.
        C3Texture* GetPlaneTexture(int32_t plane) override { return mpPlanes[plane]; }
    } movie;
    movie.mpPlanes[0] = &mLoaded;
    // The gap at plane 1 shows that a missing plane is left unbound without stopping the planes
    // after it.
    movie.mpPlanes[2] = &mOther;
    TextureParameterBlock block;
    block.SetMovie(&movie);
    ParameterSinkRecorder sink(AllParameters());
    ApplyTextureParameters(sink, AllParameters(), block, nullptr);
    EXPECT_EQ(sink.Texture(eParam_sMovieTex0), &mLoaded);
    EXPECT_FALSE(sink.WasSet(eParam_sMovieTex1));
    EXPECT_EQ(sink.Texture(eParam_sMovieTex2), &mOther);
    EXPECT_EQ(sink.Values(eParam_sTextureSize0), (Values{0, 0, 0, 0})) << "a movie has no diffuse size";
}

} // namespace
} // namespace cvtest
