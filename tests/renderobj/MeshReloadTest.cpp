// A mesh reloaded by the object cache under the handle a mesh render object draws: contents of another
// layout are set up anew (their sets, textures and bones), the same layout keeps the object's state.
#include <gtest/gtest.h>

#include "object/HandleObjectInfo.h"
#include "render/D3DMesh.h"
#include "render/objects/RenderObject_Mesh.h"
#include "tests/renderobj/MeshDrawTestSupport.h"
#include "tests/renderobj/MeshRenderObjectTestSupport.h"

namespace cvtest {
namespace {

using TextureInstance = RenderObject_Mesh::TextureInstance;

// Main-pass items only.
constexpr uint32_t kMainPass = 0x08;
constexpr size_t kMainKind = 3;

class MeshReloadTest : public MeshDrawTest {
protected:
    // The cache reads the mesh again into a new object, as a revert to another file or a reload after
    // an unload does: the old object goes first (its buffers' listeners hear of it), then the new one
    // arrives under the same record.
    void ReloadHero(D3DMesh* contents) {
        HandleObjectInfo* const record = mCache.FindObject(String("hero.d3dmesh"));
        ASSERT_NE(record, mCache.GetNullObject());
        D3DMesh* const old = static_cast<D3DMesh*>(record->mpObject);
        record->SetObject(nullptr);
        delete old;
        record->SetObject(contents);
    }
};

// A reload that adds a fourth set with a texture of its own draws four sets, and the new texture has its
// instance; the sets are drawn with the textures the new contents give them.
TEST_F(MeshReloadTest, OtherContentsAreSetUpAnew) {
    ASSERT_TRUE(mbDevice);
    RenderObject_Mesh* const mesh = MeshOf(MakeRenderableAgent("hero"));
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(Draw(*mesh, kMainPass, &mCamera)[kMainKind].size(), 3u);

    D3DMesh* const grown = HeroMesh();
    // The scarf comes first in the diffuse slot now: the skin and cloth sets point one further.
    grown->mTextures[0].Clear();
    grown->mTextures[0].PushBack(MeshTexture("scarf.d3dtx", "scarf"));
    grown->mTextures[0].PushBack(MeshTexture("skin.d3dtx", "skin"));
    grown->mTextures[0].PushBack(MeshTexture("cloth.d3dtx", "cloth"));
    grown->mTriangleSets[0].mTxIndex[0] = 1;
    grown->mTriangleSets[1].mTxIndex[0] = 2;
    grown->mTriangleSets.PushBackDefault().mTxIndex[0] = 0;
    ReloadHero(grown);

    EXPECT_EQ(Draw(*mesh, kMainPass, &mCamera)[kMainKind].size(), 4u);
    const RenderObject_Mesh::MeshInstance& instance = mesh->mBaseMeshInstance;
    ASSERT_EQ(instance.mTriangleSets.GetSize(), 4);
    ASSERT_EQ(instance.mTextureIndices[0].GetSize(), 3);
    TextureInstance* const scarf = mesh->FindTextureInstance(Symbol("scarf.d3dtx"));
    TextureInstance* const skin = mesh->FindTextureInstance(Symbol("skin.d3dtx"));
    ASSERT_NE(scarf, nullptr);
    ASSERT_NE(skin, nullptr);
    const DCArray<TextureInstance>& diffuse = mesh->mTextureInstances[0];
    EXPECT_EQ(&diffuse[instance.mTextureIndices[0][0]], scarf);
    EXPECT_EQ(&diffuse[instance.mTextureIndices[0][1]], skin);
    // The scarf's keys reach it.
    PropertySet* const props = mesh->GetAgent()->GetAgentProps().GetObject();
    ASSERT_NE(props, nullptr);
    props->SetKeyValue(Symbol("scarf - Move U"), 0.25f);
    props->RunPendingCallbacks(false);
    EXPECT_FLOAT_EQ(scarf->mMoveU, 0.25f);
}

// A reload of the same layout (the cache let an undrawn mesh go and read it again) keeps the texture
// instances with what drives them, and the sets draw as before.
TEST_F(MeshReloadTest, SameLayoutKeepsTheTextureInstances) {
    ASSERT_TRUE(mbDevice);
    RenderObject_Mesh* const mesh = MeshOf(MakeRenderableAgent("hero"));
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(Draw(*mesh, kMainPass, &mCamera)[kMainKind].size(), 3u);
    TextureInstance* const skin = mesh->FindTextureInstance(Symbol("skin.d3dtx"));
    ASSERT_NE(skin, nullptr);
    skin->mpAnimationMixers = new TextureInstance::AnimationMixers();
    const TextureInstance::AnimationMixers* const mixers = skin->mpAnimationMixers;

    D3DMesh* const again = HeroMesh();
    again->mBoundingBox = BoundingBox(Vector3(-2.0f, 0.0f, -2.0f), Vector3(2.0f, 3.0f, 2.0f));
    again->mTextures[0][0].mBoundingBox = again->mBoundingBox;
    ReloadHero(again);

    EXPECT_EQ(Draw(*mesh, kMainPass, &mCamera)[kMainKind].size(), 3u);
    EXPECT_EQ(mesh->FindTextureInstance(Symbol("skin.d3dtx")), skin);
    EXPECT_EQ(skin->mpAnimationMixers, mixers);
    // The bounds are the new contents', the skin's (which its light group is lit for) among them.
    EXPECT_FLOAT_EQ(mesh->mBoundingBox.mMax.y, 3.0f);
    EXPECT_FLOAT_EQ(skin->mBoundingBox.mMax.y, 3.0f);
    EXPECT_FLOAT_EQ(skin->mBoundingBox.mMin.x, -2.0f);
}

// A query that prepares the object (as the shadow passes' light test does, for hidden agents too) does
// not read back a mesh the cache unloaded; the next draw does, and follows it.
TEST_F(MeshReloadTest, OnlyTheDrawReadsAnUnloadedMeshBack) {
    ASSERT_TRUE(mbDevice);
    RenderObject_Mesh* const mesh = MeshOf(MakeRenderableAgent("hero"));
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(Draw(*mesh, kMainPass, &mCamera)[kMainKind].size(), 3u);
    HandleObjectInfo* const record = mCache.FindObject(String("hero.d3dmesh"));
    ASSERT_NE(record, mCache.GetNullObject());
    ASSERT_TRUE(record->Unload());

    EXPECT_NE(mesh->FindTextureInstance(Symbol("skin.d3dtx")), nullptr);
    EXPECT_EQ(record->mpObject, nullptr);
    EXPECT_FALSE(record->HasFlags(HandleObjectInfo::eObjInfo_LoadFailed)) << "no load was tried";

    // The file is back with a fourth set: the draw reads it and draws all four.
    D3DMesh* const grown = HeroMesh();
    grown->mTriangleSets.PushBackDefault().mTxIndex[0] = 0;
    record->SetObject(grown);
    EXPECT_EQ(Draw(*mesh, kMainPass, &mCamera)[kMainKind].size(), 4u);
    // Set in by hand after the unload, the object is not the record's to free.
    record->SetObject(nullptr);
    delete grown;
}

} // namespace
} // namespace cvtest
