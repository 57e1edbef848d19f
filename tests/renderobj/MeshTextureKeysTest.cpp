// The "<texture> - <suffix>" keys of a mesh render object's texture instances: which slots bind which keys,
// what each key stores and marks, and the render texture made only for a value other than its default.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "object/MetaHandle.h"
#include "object/PropertySet.h"
#include "render/C3Texture.h"
#include "render/RenderMetaTypes.h"
#include "render/objects/RenderObject_Mesh.h"
#include "render/objects/RenderTexture.h"
#include "tests/renderobj/MeshRenderObjectTestSupport.h"

namespace cvtest {
namespace {

using TextureInstance = RenderObject_Mesh::TextureInstance;

class MeshTextureKeysTest : public MeshRenderObjectTest {
protected:
    MeshTextureKeysTest() {
        // A mesh with one texture in each of the slots that bind keys differently.
        D3DMesh* const mesh = new D3DMesh();
        mesh->mName = String("props.d3dmesh");
        mesh->mTextures[0].PushBack(MeshTexture("wood.d3dtx", "wood"));
        mesh->mTextures[1].PushBack(MeshTexture("wood_lm.d3dtx", "wood_lm"));
        mesh->mTextures[2].PushBack(MeshTexture("wood_bump.d3dtx", "wood_bump"));
        mesh->mTextures[4].PushBack(MeshTexture("grain.d3dtx", "grain"));
        mesh->mTextures[5].PushBack(MeshTexture("grain_bump.d3dtx", "grain_bump"));
        mesh->mTextures[8].PushBack(MeshTexture("ramp.d3dtx", "ramp"));
        mesh->mTriangleSets.PushBackDefault();
        mCache.AddObject(String("props.d3dmesh"), mesh, GetMetaClassDescription<D3DMesh>());
        mpHero = MakeRenderableAgent("hero");
        mpMesh = MeshOf(mpHero);
        mpProps = mpHero ? mpHero->GetAgentProps().GetObject() : nullptr;
    }

public:
    template <class T> void Write(const char* key, const T& value) {
        mpProps->SetKeyValue(Symbol(key), value);
        mpProps->RunPendingCallbacks(false);
    }
    TextureInstance& Skin() { return mpMesh->mTextureInstances[0][0]; }

protected:
    Agent* mpHero = nullptr;
    RenderObject_Mesh* mpMesh = nullptr;
    PropertySet* mpProps = nullptr;
};

// Light maps bind nothing; every other slot binds "Texture"; diffuse and detail the UV transform and
// alpha; bump and detail bump "Bump Scale"; the diffuse slot alone the blending, lighting, visibility
// and render-texture keys.
TEST_F(MeshTextureKeysTest, EachSlotBindsItsKeys) {
    Agent* const props = MakeRenderableAgent("crate", "props.d3dmesh");
    RenderObject_Mesh* const mesh = MeshOf(props);
    ASSERT_NE(mesh, nullptr);
    mesh->PrepareToDraw();
    PropertySet* const set = props->GetAgentProps().GetObject();
    ASSERT_NE(set, nullptr);
    const struct {
        const char* key;
        int callbacks;
    } cases[] = {
        {"wood - Texture", 1},     {"wood - Move U", 1},       {"wood - Rotate Origin V", 1},
        {"wood - Alpha Mode", 1},  {"wood - Visible", 1},      {"wood - Render Clear Color", 1},
        {"wood - Bump Scale", 0},  {"WOOD - move u", 1},       {"wood_lm - Texture", 0},
        {"wood_lm - Move U", 0},   {"wood_bump - Texture", 1}, {"wood_bump - Bump Scale", 1},
        {"wood_bump - Move U", 0}, {"grain - Shear U", 1},     {"grain - Alpha", 1},
        {"grain - Alpha Mode", 0}, {"grain - Visible", 0},     {"grain_bump - Bump Scale", 1},
        {"grain_bump - Alpha", 0}, {"ramp - Texture", 1},      {"ramp - Alpha", 0},
        {"ramp - Bump Scale", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(set->GetKeyCallbackCount(Symbol(c.key)), c.callbacks) << c.key;
}

// A key write stores its value and marks exactly its dirty bits on the mesh; an equal write marks nothing.
TEST_F(MeshTextureKeysTest, KeysStoreAndMark) {
    ASSERT_NE(mpMesh, nullptr);
    mpMesh->PrepareToDraw();
    ASSERT_EQ(Skin().mName, Symbol("skin"));
    const struct {
        const char* key;
        std::function<void(MeshTextureKeysTest&, const char*)> write;
        std::function<bool(const TextureInstance&)> stored;
        uint32_t dirty;
    } cases[] = {
        {"skin - Move U", [](auto& t, auto k) { t.Write(k, 0.25f); },
         [](const TextureInstance& i) { return i.mMoveU == 0.25f; }, 0x02},
        {"skin - Move U", [](auto& t, auto k) { t.Write(k, 0.25f); },
         [](const TextureInstance& i) { return i.mMoveU == 0.25f; }, 0x00},
        {"skin - Scale Origin V", [](auto& t, auto k) { t.Write(k, 0.5f); },
         [](const TextureInstance& i) { return i.mScaleOriginV == 0.5f; }, 0x02},
        {"skin - Rotate", [](auto& t, auto k) { t.Write(k, 90.0f); },
         [](const TextureInstance& i) { return i.mRotate == 90.0f; }, 0x02},
        {"skin - Alpha", [](auto& t, auto k) { t.Write(k, 0.5f); },
         [](const TextureInstance& i) { return i.mAlpha == 0.5f; }, 0x01},
        {"skin - Alpha Ref", [](auto& t, auto k) { t.Write(k, 0.3f); },
         [](const TextureInstance& i) { return i.mAlphaRef == 0.3f; }, 0x09},
        {"skin - Alpha Mode", [](auto& t, auto k) { t.Write(k, BlendMode{eBlendModeAlpha}); },
         [](const TextureInstance& i) { return i.mAlphaMode.mVal == 1; }, 0x28},
        {"skin - Alpha Mode", [](auto& t, auto k) { t.Write(k, BlendMode{eBlendModeAlpha}); },
         [](const TextureInstance& i) { return i.mAlphaMode.mVal == 1; }, 0x00},
        {"skin - Glow Intensity", [](auto& t, auto k) { t.Write(k, 2.0f); },
         [](const TextureInstance& i) { return i.mGlowIntensity == 2.0f; }, 0x01},
        {"skin - Light Intensity Specular", [](auto& t, auto k) { t.Write(k, 0.0f); },
         [](const TextureInstance& i) { return i.mLightIntensitySpecular == 0.0f; }, 0x04},
        // Only the alpha differs: still a change, but the stored alpha stays 1.
        {"skin - Light Color Diffuse", [](auto& t, auto k) { t.Write(k, Color(1.0f, 1.0f, 1.0f, 0.5f)); },
         [](const TextureInstance& i) { return i.mLightColorDiffuse == Color(1.0f, 1.0f, 1.0f, 1.0f); },
         0x04},
        {"skin - Visible", [](auto& t, auto k) { t.Write(k, false); },
         [](const TextureInstance& i) { return i.mbHidden; }, 0x00},
        {"skin - Visible", [](auto& t, auto k) { t.Write(k, true); },
         [](const TextureInstance& i) { return !i.mbHidden; }, 0x00},
        // A value of another type is passed over.
        {"skin - Move V", [](auto& t, auto k) { t.Write(k, String("0.5")); },
         [](const TextureInstance& i) { return i.mMoveV == 0.0f; }, 0x00},
        {"skin - Alpha Mode", [](auto& t, auto k) { t.Write(k, 5); },
         [](const TextureInstance& i) { return i.mAlphaMode.mVal == 1; }, 0x00},
    };
    for (const auto& c : cases) {
        mpMesh->ClearRenderDirty(0xFFu);
        c.write(*this, c.key);
        EXPECT_TRUE(c.stored(Skin())) << c.key;
        EXPECT_EQ(mpMesh->GetRenderDirty(), c.dirty) << c.key;
    }
}

// A NaN is never equal to the stored value, so every write of one marks again.
TEST_F(MeshTextureKeysTest, NaNAlwaysMarks) {
    ASSERT_NE(mpMesh, nullptr);
    mpMesh->PrepareToDraw();
    for (int i = 0; i < 2; ++i) {
        mpMesh->ClearRenderDirty(0xFFu);
        Skin().SetMoveU(std::numeric_limits<float>::quiet_NaN());
        EXPECT_TRUE(std::isnan(Skin().mMoveU));
        EXPECT_EQ(mpMesh->GetRenderDirty(), 0x02u);
    }
}

// The scripting layer's render scale ignores changes below 1e-4 per axis; its hiding survives the
// overrides' restore step, and showing again lets the overrides act.
TEST_F(MeshTextureKeysTest, RenderScaleAndScriptHiding) {
    ASSERT_NE(mpMesh, nullptr);
    mpMesh->PrepareToDraw();
    const struct {
        Vector3 scale;
        Vector3 stored;
        uint32_t dirty;
    } cases[] = {{Vector3(1.00005f, 1.0f, 1.0f), Vector3(1.0f, 1.0f, 1.0f), 0x00},
                 {Vector3(2.0f, 1.0f, 1.0f), Vector3(2.0f, 1.0f, 1.0f), 0x09},
                 {Vector3(2.0f, 1.0f, 1.0f), Vector3(2.0f, 1.0f, 1.0f), 0x00}};
    for (const auto& c : cases) {
        mpMesh->ClearRenderDirty(0xFFu);
        Skin().SetRenderScale(c.scale);
        EXPECT_EQ(Skin().mRenderScale, c.stored);
        EXPECT_EQ(mpMesh->GetRenderDirty(), c.dirty);
    }

    Skin().SetHidden(true);
    Write("Render Texture Overrides", Map<String, String>());
    EXPECT_TRUE(Skin().mbHidden);
    Skin().SetHidden(false);
    Map<String, String> hide;
    hide[String("skin.d3dtx")] = String("");
    Write("Render Texture Overrides", hide);
    EXPECT_TRUE(Skin().mbHidden);
    Write("Render Texture Overrides", Map<String, String>());
    EXPECT_FALSE(Skin().mbHidden);
}

// A render texture is made for the first render value that is not its default and then takes every
// value; defaults alone never make one.
TEST_F(MeshTextureKeysTest, RenderTextureOnlyForValuesOtherThanItsDefaults) {
    ASSERT_NE(mpMesh, nullptr);
    mpMesh->PrepareToDraw();
    Write("skin - Render Size", 512);
    Write("skin - Render Clear Color", Color(0.0f, 0.0f, 0.0f, 1.0f));
    Write("skin - Render Scene", Symbol());
    Write("skin - Render Camera", Symbol());
    EXPECT_EQ(Skin().mpRenderTexture, nullptr);

    // A clear colour with alpha asks for one.
    Write("skin - Render Clear Color", Color(0.0f, 0.0f, 0.0f, 0.5f));
    ASSERT_NE(Skin().mpRenderTexture, nullptr);
    EXPECT_EQ(Skin().mpRenderTexture->GetClearColor(), Color(0.0f, 0.0f, 0.0f, 0.5f));
    EXPECT_EQ(Skin().mpRenderTexture->GetSize(), 512);
    EXPECT_EQ(mpMesh->mTextureInstances[0][1].mpRenderTexture, nullptr);

    // Once made, default values are passed on too.
    Write("skin - Render Size", 256);
    EXPECT_EQ(Skin().mpRenderTexture->GetSize(), 256);
    Write("skin - Render Size", 512);
    EXPECT_EQ(Skin().mpRenderTexture->GetSize(), 512);
    Write("skin - Render Camera", Symbol("cam_mirror"));
    EXPECT_EQ(Skin().mpRenderTexture->GetCameraName(), Symbol("cam_mirror"));
}

TEST_F(MeshTextureKeysTest, RenderSizeAloneMakesOne) {
    ASSERT_NE(mpMesh, nullptr);
    mpMesh->PrepareToDraw();
    Write("cloth - Render Size", 256);
    RenderTexture* const texture = mpMesh->mTextureInstances[0][1].mpRenderTexture;
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetSize(), 256);
    EXPECT_EQ(texture->GetClearColor(), Color(0.0f, 0.0f, 0.0f, 1.0f));
}

// A render texture in its scene's registry: a join adds it once, another scene name takes it out at
// once, and so does its end.
TEST_F(MeshTextureKeysTest, RenderTextureLeavesItsSceneOnRenameAndEnd) {
    const auto registered = [](Scene& scene) { return scene.GetRenderTextures().GetCount(); };
    {
        RenderTexture texture;
        texture.SetSceneName(Symbol("mirror.scene"));
        texture.JoinScene(mpScene);
        texture.JoinScene(mpScene);
        texture.SetSceneName(Symbol("mirror.scene"));
        EXPECT_EQ(registered(*mpScene), 1);
        EXPECT_EQ(texture.GetScene(), mpScene);
        texture.SetSceneName(Symbol("other.scene"));
        EXPECT_EQ(texture.GetScene(), nullptr);
        EXPECT_EQ(registered(*mpScene), 0);
        texture.JoinScene(mpScene);
        EXPECT_EQ(registered(*mpScene), 1);
    }
    EXPECT_EQ(registered(*mpScene), 0) << "the texture's end leaves the registry";

    // A scene that ends first lets the texture go.
    {
        RenderTexture texture;
        {
            Scene mirror;
            texture.JoinScene(&mirror);
            EXPECT_EQ(texture.GetScene(), &mirror);
            EXPECT_EQ(registered(mirror), 1);
        }
        EXPECT_EQ(texture.GetScene(), nullptr);
    }
}

} // namespace
} // namespace cvtest
