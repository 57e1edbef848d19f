// A mesh object's shading as the scripting layer reaches it past the keys: a movie shown on a texture,
// and a texture reset reaching every triangle set (the mean vertex-colour alpha needs a device: with the
// draw tests).
#include <gtest/gtest.h>

#include "object/HandleObjectInfo.h"
#include "object/MetaHandle.h"
#include "render/C3Texture.h"
#include "render/RenderMetaTypes.h"
#include "render/RenderSceneInputs.h"
#include "tests/renderobj/MeshRenderObjectTestSupport.h"

namespace cvtest {
namespace {

// A movie without frames.
class StillMovie : public RenderMoviePlayer {
public:
    C3Texture* GetPlaneTexture(int32_t) override { return nullptr; }
};

using MeshScriptShadingTest = MeshRenderObjectTest;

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

} // namespace
} // namespace cvtest
