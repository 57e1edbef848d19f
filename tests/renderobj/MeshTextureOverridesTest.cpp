// Overriding a mesh render object's textures by name through "Render Texture Overrides" and
// "Render LightMap Overrides".
#include <gtest/gtest.h>

#include <string>

#include "object/MetaHandle.h"
#include "object/PropertySet.h"
#include "render/C3Texture.h"
#include "render/RenderMetaTypes.h"
#include "render/objects/RenderObject_Mesh.h"
#include "tests/renderobj/MeshRenderObjectTestSupport.h"

namespace cvtest {
namespace {

class MeshTextureOverridesTest : public MeshRenderObjectTest {
protected:
    MeshTextureOverridesTest() {
        mCache.AddObject(String("stone.d3dtx"), new C3Texture(), GetMetaClassDescription<C3Texture>());
        mpHero = MakeRenderableAgent("hero");
        mpMesh = MeshOf(mpHero);
    }
    void SetOverrides(const char* key, const Map<String, String>& overrides) {
        PropertySet* const props = mpHero->GetAgentProps().GetObject();
        ASSERT_NE(props, nullptr);
        props->SetKeyValue(Symbol(key), overrides);
        props->RunPendingCallbacks(false);
    }
    const RenderObject_Mesh::TextureInstance& Diffuse(int i) const { return mpMesh->mTextureInstances[0][i]; }

    Agent* mpHero = nullptr;
    RenderObject_Mesh* mpMesh = nullptr;
};

// An override names the texture by its file name: a texture that loads replaces it, an empty name hides
// it, a texture that does not load leaves it; a later map without the entry gives the mesh's own back.
TEST_F(MeshTextureOverridesTest, ReplaceHideAndRestore) {
    ASSERT_NE(mpMesh, nullptr);
    mpMesh->PrepareToDraw();
    ASSERT_EQ(mpMesh->mTextureInstances[0].GetSize(), 2);
    ASSERT_EQ(Diffuse(0).mTextureName, Symbol("skin.d3dtx"));
    mpMesh->ClearRenderDirty(0xFFu);

    Map<String, String> overrides;
    overrides[String("skin.d3dtx")] = String("stone.d3dtx");
    overrides[String("cloth.d3dtx")] = String("");
    SetOverrides("Render Texture Overrides", overrides);
    EXPECT_EQ(Diffuse(0).mhCurrentTexture.GetObjectName(), String("stone.d3dtx"));
    EXPECT_FALSE(Diffuse(0).mbHidden);
    EXPECT_TRUE(Diffuse(1).mbHidden);
    EXPECT_EQ(Diffuse(1).mhCurrentTexture.GetObjectName(), String("cloth.d3dtx"));
    EXPECT_EQ(mpMesh->GetRenderDirty(), 0x0Eu);

    Map<String, String> missing;
    missing[String("cloth.d3dtx")] = String("nowhere.d3dtx");
    SetOverrides("Render Texture Overrides", missing);
    EXPECT_EQ(Diffuse(0).mhCurrentTexture.GetObjectName(), String("skin.d3dtx"));
    EXPECT_FALSE(Diffuse(1).mbHidden);
    EXPECT_EQ(Diffuse(1).mhCurrentTexture.GetObjectName(), String("cloth.d3dtx"));
}

// The preparation applies the diffuse overrides again to the texture instances it builds.
TEST_F(MeshTextureOverridesTest, PreparationAppliesTheOverrides) {
    ASSERT_NE(mpMesh, nullptr);
    Map<String, String> overrides;
    overrides[String("cloth.d3dtx")] = String("");
    SetOverrides("Render Texture Overrides", overrides); // before the instances exist: no effect yet
    mpMesh->PrepareToDraw();
    ASSERT_EQ(mpMesh->mTextureInstances[0].GetSize(), 2);
    EXPECT_FALSE(Diffuse(0).mbHidden);
    EXPECT_TRUE(Diffuse(1).mbHidden);
}

// The "<texture> - Texture" key of a diffuse texture draws a texture that loads instead, and the overrides
// keep it; a name that does not load, or a value of another type, leaves the mesh's own texture.
TEST_F(MeshTextureOverridesTest, TextureKeySwapsTheTexture) {
    ASSERT_NE(mpMesh, nullptr);
    mpMesh->PrepareToDraw();
    PropertySet* const props = mpHero->GetAgentProps().GetObject();
    ASSERT_NE(props, nullptr);
    EXPECT_EQ(props->GetKeyCallbackCount(Symbol("skin - Texture")), 1);
    props->SetKeyValue(Symbol("skin - Texture"), Handle<C3Texture>(String("stone.d3dtx")));
    props->RunPendingCallbacks(false);
    EXPECT_EQ(Diffuse(0).mhCurrentTexture.GetObjectName(), String("stone.d3dtx"));
    EXPECT_TRUE(Diffuse(0).mbTextureSet);
    SetOverrides("Render Texture Overrides", Map<String, String>());
    EXPECT_EQ(Diffuse(0).mhCurrentTexture.GetObjectName(), String("stone.d3dtx"));

    props->SetKeyValue(Symbol("skin - Texture"), String("stone.d3dtx"));
    props->RunPendingCallbacks(false);
    EXPECT_EQ(Diffuse(0).mhCurrentTexture.GetObjectName(), String("stone.d3dtx"));
    props->SetKeyValue(Symbol("skin - Texture"), Handle<C3Texture>(String("nowhere.d3dtx")));
    props->RunPendingCallbacks(false);
    EXPECT_EQ(Diffuse(0).mhCurrentTexture.GetObjectName(), String("skin.d3dtx"));
    EXPECT_FALSE(Diffuse(0).mbTextureSet);
}

} // namespace
} // namespace cvtest
