// A mesh render object's texture instances as the draw and the scripting layer reach them: the drawn
// texture resolved once and forgotten when it is reset, released with the instance; look-ups by texture
// and by slot.
#include <gtest/gtest.h>

#include <utility>

#include "object/HandleObjectInfo.h"
#include "object/MetaHandle.h"
#include "object/PropertySet.h"
#include "render/C3Texture.h"
#include "render/RenderMetaTypes.h"
#include "render/objects/RenderObject_Mesh.h"
#include "render/objects/RenderTexture.h"
#include "tests/renderobj/MeshRenderObjectTestSupport.h"

namespace cvtest {
namespace {

class MeshTextureInstancesTest : public MeshRenderObjectTest {
protected:
    MeshTextureInstancesTest() {
        // The hero's textures are named by its mesh already: their records get the objects.
        for (const char* name : {"skin.d3dtx", "cloth.d3dtx", "stone.d3dtx"})
            mCache.FindOrCreate(String(name), GetMetaClassDescription<C3Texture>())
                ->SetObject(new C3Texture());
        // A mesh without textures.
        D3DMesh* const bare = new D3DMesh();
        bare->mName = String("bare.d3dmesh");
        bare->mTriangleSets.PushBackDefault();
        mCache.AddObject(String("bare.d3dmesh"), bare, GetMetaClassDescription<D3DMesh>());
        mpHero = MakeRenderableAgent("hero");
        mpMesh = MeshOf(mpHero);
    }
    static C3Texture* Texture(const char* name) { return Handle<C3Texture>(String(name)).GetObject(); }
    RenderObject_Mesh::TextureInstance& Skin() { return mpMesh->mTextureInstances[0][0]; }

    Agent* mpHero = nullptr;
    RenderObject_Mesh* mpMesh = nullptr;
};

// The drawn texture is resolved once and listened to; its reset makes the instance resolve it again and
// the mesh redo its texture block; a swap stops listening to the old texture.
TEST_F(MeshTextureInstancesTest, DrawnTextureIsListenedToUntilResetOrSwap) {
    ASSERT_NE(mpMesh, nullptr);
    mpMesh->PrepareToDraw();
    C3Texture* const skin = Texture("skin.d3dtx");
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(Skin().GetTexture(), skin);
    EXPECT_EQ(Skin().GetTexture(), skin);
    EXPECT_EQ(skin->mResetListeners.GetCount(), 1);

    mpMesh->ClearRenderDirty(0xFFu);
    skin->Reset();
    EXPECT_EQ(Skin().mpBoundTexture, nullptr);
    EXPECT_EQ(mpMesh->GetRenderDirty(), 0x02u);
    EXPECT_EQ(Skin().GetTexture(), skin);
    EXPECT_EQ(skin->mResetListeners.GetCount(), 1);

    Skin().SetTexture(Handle<C3Texture>(String("stone.d3dtx")));
    EXPECT_EQ(skin->mResetListeners.GetCount(), 0);
    EXPECT_EQ(Skin().GetTexture(), Texture("stone.d3dtx"));
}

// Instances that go (the drawn mesh changed, or the object ended) stop listening: a later reset of the
// texture reaches no instance.
TEST_F(MeshTextureInstancesTest, ReleasedInstancesStopListening) {
    ASSERT_NE(mpMesh, nullptr);
    mpMesh->PrepareToDraw();
    C3Texture* const skin = Texture("skin.d3dtx");
    C3Texture* const cloth = Texture("cloth.d3dtx");
    ASSERT_NE(Skin().GetTexture(), nullptr);
    ASSERT_NE(mpMesh->mTextureInstances[0][1].GetTexture(), nullptr);
    mpMesh->SetD3DMesh(Handle<D3DMesh>(String("bare.d3dmesh")));
    mpMesh->PrepareToDraw();
    EXPECT_EQ(mpMesh->mTextureInstances[0].GetSize(), 0);
    EXPECT_EQ(skin->mResetListeners.GetCount(), 0);

    mpMesh->SetD3DMesh(Handle<D3DMesh>(String("hero.d3dmesh")));
    mpMesh->PrepareToDraw();
    ASSERT_NE(mpMesh->mTextureInstances[0][1].GetTexture(), nullptr);
    EXPECT_EQ(cloth->mResetListeners.GetCount(), 1);
    mpScene->DeleteAgent(Symbol("hero"));
    EXPECT_EQ(cloth->mResetListeners.GetCount(), 0);
    cloth->Reset();
}

// A copy takes the values but not the animation record, the render texture or the binding to the drawn
// texture (each has one holder: sharing them would free them twice or leave a listener behind); a move
// hands the owned objects over and binds again from its new place.
TEST_F(MeshTextureInstancesTest, CopiesOwnNothingMovesTakeTheOwnedObjects) {
    ASSERT_NE(mpMesh, nullptr);
    mpMesh->PrepareToDraw();
    C3Texture* const skin = Texture("skin.d3dtx");
    Skin().SetMoveU(0.5f);
    Skin().SetRenderSize(256);
    Skin().mpAnimationMixers = new RenderObject_Mesh::TextureInstance::AnimationMixers();
    ASSERT_EQ(Skin().GetTexture(), skin);
    {
        RenderObject_Mesh::TextureInstance copy(Skin());
        EXPECT_EQ(copy.mMoveU, 0.5f);
        EXPECT_EQ(copy.mName, Symbol("skin"));
        EXPECT_EQ(copy.mpOwner, mpMesh);
        EXPECT_EQ(copy.mpAnimationMixers, nullptr);
        EXPECT_EQ(copy.mpRenderTexture, nullptr);
        EXPECT_EQ(copy.mpBoundTexture, nullptr);
        RenderObject_Mesh::TextureInstance assigned;
        assigned = Skin();
        EXPECT_EQ(assigned.mMoveU, 0.5f);
        EXPECT_EQ(assigned.mpRenderTexture, nullptr);
        EXPECT_EQ(skin->mResetListeners.GetCount(), 1);

        RenderObject_Mesh::TextureInstance moved(std::move(copy));
        EXPECT_EQ(moved.mMoveU, 0.5f);
    }
    RenderObject_Mesh::TextureInstance taken(std::move(Skin()));
    EXPECT_NE(taken.mpAnimationMixers, nullptr);
    ASSERT_NE(taken.mpRenderTexture, nullptr);
    EXPECT_EQ(taken.mpRenderTexture->GetSize(), 256);
    EXPECT_EQ(Skin().mpAnimationMixers, nullptr);
    EXPECT_EQ(Skin().mpRenderTexture, nullptr);
    EXPECT_EQ(skin->mResetListeners.GetCount(), 0);
    EXPECT_EQ(taken.GetTexture(), skin);
    EXPECT_EQ(skin->mResetListeners.GetCount(), 1);
    Skin() = std::move(taken);
    EXPECT_EQ(Skin().mpRenderTexture->GetSize(), 256);
    EXPECT_EQ(skin->mResetListeners.GetCount(), 0);
}

// Look-ups for the scripting layer: by the drawn texture among the diffuse instances, and by slot and
// index, with nothing for a slot or index outside.
TEST_F(MeshTextureInstancesTest, LookUps) {
    ASSERT_NE(mpMesh, nullptr);
    mpMesh->PrepareToDraw();
    EXPECT_EQ(mpMesh->FindTextureInstanceByTexture(Handle<C3Texture>(String("cloth.d3dtx"))),
              &mpMesh->mTextureInstances[0][1]);
    EXPECT_EQ(mpMesh->FindTextureInstanceByTexture(Handle<C3Texture>(String("stone.d3dtx"))), nullptr);
    EXPECT_EQ(mpMesh->FindTextureInstance(Symbol("skin.d3dtx")), &Skin());
    const struct {
        int slot;
        int count;
    } counts[] = {{0, 2}, {1, 0}, {10, 0}, {11, 0}, {-1, 0}};
    for (const auto& c : counts)
        EXPECT_EQ(mpMesh->GetTextureInstanceCount(c.slot), c.count) << c.slot;
    EXPECT_EQ(mpMesh->GetTextureInstanceOfSlot(0, 1), &mpMesh->mTextureInstances[0][1]);
    EXPECT_EQ(mpMesh->GetTextureInstanceOfSlot(0, 2), nullptr);
    EXPECT_EQ(mpMesh->GetTextureInstanceOfSlot(0, -1), nullptr);
    EXPECT_EQ(mpMesh->GetTextureInstanceOfSlot(11, 0), nullptr);
    EXPECT_EQ(mpMesh->GetTextureInstanceOfSlot(-1, 0), nullptr);
    EXPECT_EQ(mpMesh->GetTextureInstance(0), &Skin());
    EXPECT_EQ(mpMesh->GetTextureInstance(2), nullptr);
    EXPECT_EQ(mpMesh->GetLightMapInstanceCount(), 0);
    EXPECT_EQ(mpMesh->GetLightMapInstance(0), nullptr);
}

} // namespace
} // namespace cvtest
