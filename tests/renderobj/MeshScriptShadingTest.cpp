// A mesh object's shading as the scripting layer reaches it past the keys: the mean vertex-colour alpha
// of its loaded meshes, a movie shown on a texture, a texture reset reaching every triangle set and
// heard again after the next resolve; and a texture's "Visible" key hiding and restoring its sets' draw.
#include <gtest/gtest.h>

#include "object/HandleObjectInfo.h"
#include "object/MetaHandle.h"
#include "object/PropertySet.h"
#include "render/C3Texture.h"
#include "render/RenderMetaTypes.h"
#include "render/RenderSceneInputs.h"
#include "tests/renderobj/MeshDrawTestSupport.h"
#include "tests/renderobj/MeshRenderObjectTestSupport.h"

namespace cvtest {
namespace {

// A movie without frames.
class StillMovie : public RenderMoviePlayer {
public:
    C3Texture* GetPlaneTexture(int32_t) override { return nullptr; }
};

using MeshScriptShadingTest = MeshRenderObjectTest;
// Vertex buffers need a device.
using MeshVertexAlphaTest = MeshDrawTest;
using MeshTextureVisibilityTest = MeshDrawTest;

// Alpha bytes summing to 50 over 100 vertices and to 150 over 300: 200 / 400 = 0.5, whichever mesh holds
// which; a mesh without colours adds its vertices but no alpha.
TEST_F(MeshVertexAlphaTest, AverageVertexAlphaOverTheListedMeshes) {
    ASSERT_TRUE(mbDevice);
    // 50 = 50 bytes of 255 / 255; 150 likewise.
    AddColouredMesh("a.d3dmesh", 100, std::vector<uint8_t>(50, 255));
    AddColouredMesh("b.d3dmesh", 300, std::vector<uint8_t>(150, 255));
    AddColouredMesh("plain.d3dmesh", 100, {});
    RenderObject_Mesh* const mesh = MeshOf(MakeRenderableAgent("crowd", ""));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetAverageVertexAlpha(), 0.0f) << "no mesh: no vertices";

    DCArray<Handle<D3DMesh>> list;
    list.PushBack(Handle<D3DMesh>(String("a.d3dmesh")));
    list.PushBack(Handle<D3DMesh>(String("b.d3dmesh")));
    mesh->SetD3DMeshList(list);
    mesh->PrepareToDraw();
    EXPECT_FLOAT_EQ(mesh->GetAverageVertexAlpha(), 0.5f);

    list.PushBack(Handle<D3DMesh>(String("plain.d3dmesh")));
    mesh->SetD3DMeshList(list);
    mesh->PrepareToDraw();
    EXPECT_FLOAT_EQ(mesh->GetAverageVertexAlpha(), 0.4f);

    // A listed name with no mesh behind it counts nothing.
    list.PushBack(Handle<D3DMesh>(String("ghost.d3dmesh")));
    mesh->SetD3DMeshList(list);
    mesh->PrepareToDraw();
    EXPECT_FLOAT_EQ(mesh->GetAverageVertexAlpha(), 0.4f);
    mesh->AdjustAlphaBuffer(nullptr, nullptr, 1.0f, 2.0f);
    EXPECT_FLOAT_EQ(mesh->GetAverageVertexAlpha(), 0.4f);
}

// A movie shown on a texture redoes the texture block and the effect choice once; the same player again
// marks nothing, and null brings the texture back.
TEST_F(MeshScriptShadingTest, MovieOnATextureMarksTexturesAndEffect) {
    RenderObject_Mesh* const mesh = MeshOf(MakeRenderableAgent("hero"));
    ASSERT_NE(mesh, nullptr);
    mesh->PrepareToDraw();
    ASSERT_GT(mesh->mTextureInstances[0].GetSize(), 0);
    RenderObject_Mesh::TextureInstance& skin = mesh->mTextureInstances[0][0];
    StillMovie player;
    mesh->ClearRenderDirty(0xFFu);
    skin.SetOverrideTexture(&player);
    EXPECT_EQ(skin.mpMoviePlayer, &player);
    EXPECT_EQ(mesh->GetRenderDirty(), 0x12u);
    mesh->ClearRenderDirty(0xFFu);
    skin.SetOverrideTexture(&player);
    EXPECT_EQ(mesh->GetRenderDirty(), 0u);
    skin.SetOverrideTexture(nullptr);
    EXPECT_EQ(skin.mpMoviePlayer, nullptr);
    EXPECT_EQ(mesh->GetRenderDirty(), 0x12u);
}

// A reset of a drawn texture reaches every triangle set's dirty word at once, not only the object's.
TEST_F(MeshScriptShadingTest, TextureResetReachesTheTriangleSets) {
    mCache.FindOrCreate(String("skin.d3dtx"), GetMetaClassDescription<C3Texture>())
        ->SetObject(new C3Texture());
    RenderObject_Mesh* const mesh = MeshOf(MakeRenderableAgent("hero"));
    ASSERT_NE(mesh, nullptr);
    mesh->PrepareToDraw();
    C3Texture* const skin = mesh->mTextureInstances[0][0].GetTexture();
    ASSERT_NE(skin, nullptr);
    mesh->ClearRenderDirty(0xFFu);
    mesh->ForEachMeshInstance([](RenderObject_Mesh::MeshInstance& instance) {
        for (RenderObject_Mesh::TriangleSetInstance& set : instance.mTriangleSets)
            set.mDirty = 0;
    });
    skin->Reset();
    int32_t sets = 0;
    mesh->ForEachMeshInstance([&](RenderObject_Mesh::MeshInstance& instance) {
        for (const RenderObject_Mesh::TriangleSetInstance& set : instance.mTriangleSets) {
            EXPECT_EQ(set.mDirty & 0x02u, 0x02u);
            ++sets;
        }
    });
    EXPECT_EQ(sets, 3);
}

// The reset lets go of the texture: the next resolve listens again, so a second reset marks again; a
// reset while nobody resolved it marks nothing.
TEST_F(MeshScriptShadingTest, TextureResetIsHeardAgainAfterTheNextResolve) {
    mCache.FindOrCreate(String("skin.d3dtx"), GetMetaClassDescription<C3Texture>())
        ->SetObject(new C3Texture());
    RenderObject_Mesh* const mesh = MeshOf(MakeRenderableAgent("hero"));
    ASSERT_NE(mesh, nullptr);
    mesh->PrepareToDraw();
    RenderObject_Mesh::TextureInstance& instance = mesh->mTextureInstances[0][0];
    C3Texture* const skin = instance.GetTexture();
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(instance.mpBoundTexture, skin);
    mesh->ClearRenderDirty(0xFFu);
    skin->Reset();
    EXPECT_EQ(instance.mpBoundTexture, nullptr);
    EXPECT_EQ(mesh->GetRenderDirty(), 0x02u);

    mesh->ClearRenderDirty(0xFFu);
    skin->Reset();
    EXPECT_EQ(mesh->GetRenderDirty(), 0u) << "not listening until resolved again";
    EXPECT_EQ(instance.GetTexture(), skin);
    EXPECT_EQ(instance.mpBoundTexture, skin);
    skin->Reset();
    EXPECT_EQ(mesh->GetRenderDirty(), 0x02u);
}

// "skin - Visible" false: the set drawing "skin" adds no item, the other two still draw, and nothing is
// marked; true brings its item back.
TEST_F(MeshTextureVisibilityTest, VisibleKeyHidesAndRestoresTheTexturesSet) {
    ASSERT_TRUE(mbDevice);
    Agent* const hero = MakeRenderableAgent("hero");
    RenderObject_Mesh* const mesh = MeshOf(hero);
    ASSERT_NE(mesh, nullptr);
    PropertySet* const props = hero->GetAgentProps().GetObject();
    ASSERT_NE(props, nullptr);
    EXPECT_EQ(Draw(*mesh, 0x08, &mCamera)[3].size(), 3u);
    for (const bool visible : {false, true}) {
        mesh->ClearRenderDirty(0xFFu);
        props->SetKeyValue(Symbol("skin - Visible"), visible);
        props->RunPendingCallbacks(false);
        EXPECT_EQ(mesh->GetRenderDirty(), 0u) << visible;
        EXPECT_EQ(Draw(*mesh, 0x08, &mCamera)[3].size(), visible ? 3u : 2u) << visible;
    }
}

} // namespace
} // namespace cvtest
