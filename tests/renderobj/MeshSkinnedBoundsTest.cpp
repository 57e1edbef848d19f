// A skeleton driving a mesh render object: its bone palettes bound to the skeleton's bones by name, the
// skinned box around the posed bones' spheres once a frame, and the mesh bounds rebuilt from set-up
// instances.
#include <gtest/gtest.h>

#include "render/RenderMetaTypes.h"
#include "anim/Skeleton.h"
#include "anim/SkeletonInstance.h"
#include "foundation/Callbacks.h"
#include "foundation/FrameTiming.h"
#include "object/MetaClassDescription.h"
#include "object/PropertySet.h"
#include "tests/anim/SkeletonBytes.h"
#include "tests/renderobj/MeshRenderObjectTestSupport.h"

namespace cvtest {
namespace {

D3DMesh::PaletteEntry PaletteEntryOf(const char* bone, const Vector3& centre, float radius,
                                     int32_t vertices) {
    D3DMesh::PaletteEntry entry;
    entry.mBoneName = Symbol(bone);
    entry.mBoundingSphere.mCenter = centre;
    entry.mBoundingSphere.mRadius = radius;
    entry.mNumVerts = vertices;
    return entry;
}

class MeshSkinnedBoundsTest : public MeshRenderObjectTest {
protected:
    MeshSkinnedBoundsTest() {
        MetaClassDescription* const type = GetMetaClassDescription<Skeleton>();
        auto* const skeleton = static_cast<Skeleton*>(type->New());
        *skeleton = MakeChainSkeleton(3);
        mSkeleton = Handle<Skeleton>(mCache.AddObject(String("hero.skl"), skeleton, type));
        mSkeleton.GetObject()->PrepareRuntimeData();

        // Palette 0: bone1 moves ten vertices around (1, 0, 0); bone2 moves none; "ghost" is no bone.
        D3DMesh* const mesh = new D3DMesh();
        mesh->mName = String("skinned.d3dmesh");
        mesh->mFlags.mFlags = D3DMesh::eDeformable;
        mesh->mBoundingBox = BoundingBox(Vector3(-1.0f, 0.0f, -1.0f), Vector3(1.0f, 2.0f, 1.0f));
        DCArray<D3DMesh::PaletteEntry>& palette = mesh->mBonePalettes.PushBackDefault();
        palette.PushBack(PaletteEntryOf("bone1", Vector3(1.0f, 0.0f, 0.0f), 0.5f, 10));
        palette.PushBack(PaletteEntryOf("bone2", Vector3(), 1.0f, 0));
        palette.PushBack(PaletteEntryOf("ghost", Vector3(), 9.0f, 5));
        for (const char* name : {"bone2", "ghost"})
            mesh->mBoneData.PushBackDefault().mBoneName = Symbol(name);
        mCache.AddObject(String("skinned.d3dmesh"), mesh, GetMetaClassDescription<D3DMesh>());
    }

    static void ExpectBox(const BoundingBox& box, const Vector3& min, const Vector3& max) {
        EXPECT_EQ(box.mMin, min);
        EXPECT_EQ(box.mMax, max);
    }

    Handle<Skeleton> mSkeleton;
};

TEST_F(MeshSkinnedBoundsTest, BonesBindByNameAndTheBoxFollowsThePoseOnceAFrame) {
    Agent* const agent = MakeRenderableAgent("hero", "skinned.d3dmesh");
    RenderObject_Mesh* const mesh = MeshOf(agent);
    ASSERT_NE(mesh, nullptr);
    mesh->PrepareToDraw();
    ASSERT_TRUE(mesh->mBaseMeshInstance.mbSetUp);
    SkeletonInstance* const skeleton = SkeletonInstance::Create(agent, agent->GetNode(), mSkeleton);
    ASSERT_NE(skeleton, nullptr);

    AdvanceFrameCounter();
    mesh->UpdateSkinnedBounds(*skeleton);
    const RenderObject_Mesh::MeshInstance& instance = mesh->mBaseMeshInstance;
    ASSERT_EQ(instance.mBoneIndices.GetSize(), 1);
    ASSERT_EQ(instance.mBoneIndices[0].GetSize(), 3);
    EXPECT_EQ(instance.mBoneIndices[0][0], 1);
    EXPECT_EQ(instance.mBoneIndices[0][1], 2);
    EXPECT_EQ(instance.mBoneIndices[0][2], -1);
    ASSERT_EQ(instance.mBoneMap.GetSize(), 2);
    EXPECT_EQ(instance.mBoneMap[0], 2);
    EXPECT_EQ(instance.mBoneMap[1], -1);
    // At rest only bone1's sphere counts (bone2 moves no vertex, "ghost" is no bone).
    ExpectBox(mesh->mSkinnedBoundingBox, Vector3(0.5f, -0.5f, -0.5f), Vector3(1.5f, 0.5f, 0.5f));

    // bone1 lifted by 2 (its child bone2 with it): nothing changes within the frame, even with another
    // skeleton instance.
    skeleton->GetBone(1)->SetLocalPosition(Vector3(1.0f, 2.0f, 0.0f));
    mesh->UpdateSkinnedBounds(*skeleton);
    ExpectBox(mesh->mSkinnedBoundingBox, Vector3(0.5f, -0.5f, -0.5f), Vector3(1.5f, 0.5f, 0.5f));

    AdvanceFrameCounter();
    mesh->UpdateSkinnedBounds(*skeleton);
    ExpectBox(mesh->mSkinnedBoundingBox, Vector3(0.5f, 1.5f, -0.5f), Vector3(1.5f, 2.5f, 0.5f));
    EXPECT_EQ(mesh->mSkinnedBoundsFrame, GetFrameCounter());
}

TEST_F(MeshSkinnedBoundsTest, WithoutContributingBonesTheBoxStays) {
    mCache.AddObject(
        String("flat.d3dmesh"),
        [] {
            D3DMesh* const mesh = new D3DMesh();
            mesh->mBoundingBox = BoundingBox(Vector3(-1.0f, 0.0f, -1.0f), Vector3(1.0f, 2.0f, 1.0f));
            mesh->mBonePalettes.PushBackDefault().PushBack(PaletteEntryOf("bone1", Vector3(), 1.0f, 0));
            return mesh;
        }(),
        GetMetaClassDescription<D3DMesh>());
    Agent* const agent = MakeRenderableAgent("flat", "flat.d3dmesh");
    RenderObject_Mesh* const mesh = MeshOf(agent);
    ASSERT_NE(mesh, nullptr);
    mesh->PrepareToDraw();
    SkeletonInstance* const skeleton = SkeletonInstance::Create(agent, agent->GetNode(), mSkeleton);
    ASSERT_NE(skeleton, nullptr);
    AdvanceFrameCounter();
    mesh->UpdateSkinnedBounds(*skeleton);
    EXPECT_EQ(mesh->mBaseMeshInstance.mBoneIndices.GetSize(), 1) << "bound all the same";
    ExpectBox(mesh->mSkinnedBoundingBox, Vector3(-1.0f, 0.0f, -1.0f), Vector3(1.0f, 2.0f, 1.0f));
}

TEST_F(MeshSkinnedBoundsTest, AMeshThatDoesNotLoadLeavesEmptyBounds) {
    RenderObject_Mesh* const mesh = MeshOf(MakeRenderableAgent("nobody", "missing.d3dmesh"));
    ASSERT_NE(mesh, nullptr);
    mesh->PrepareToDraw();
    EXPECT_FALSE(mesh->mBaseMeshInstance.mbSetUp);
    EXPECT_GT(mesh->mBoundingBox.mMin.x, mesh->mBoundingBox.mMax.x) << "empty: minimum above maximum";
    EXPECT_EQ(mesh->mBoundingBox.mMin, Vector3(3.4028235e38f, 3.4028235e38f, 3.4028235e38f));
    EXPECT_EQ(mesh->mBoundingSphere.mRadius, 0.0f);
    EXPECT_EQ(mesh->mBoundingSphere.mCenter, Vector3());
    // Binding an instance without a mesh changes nothing; a later call may try again.
    mesh->BindSkeleton(mesh->mBaseMeshInstance, mSkeleton);
    EXPECT_TRUE(mesh->mBaseMeshInstance.mhSkeleton.IsEmpty());
}

// A skeleton instance that goes takes its key callbacks off its agent's properties.
TEST_F(MeshSkinnedBoundsTest, ASkeletonInstanceLeavesNoKeyCallbacksBehind) {
    Agent* const agent = MakeRenderableAgent("hero", "skinned.d3dmesh");
    ASSERT_NE(agent, nullptr);
    SkeletonInstance* const skeleton = SkeletonInstance::Create(agent, agent->GetNode(), mSkeleton);
    ASSERT_NE(skeleton, nullptr);
    PropertySet* const props = agent->GetAgentProps().GetObject();
    ASSERT_NE(props, nullptr);
    ASSERT_TRUE(props->AddKeyCallback(Symbol("Skeleton File"),
                                      NewCallback(skeleton, &SkeletonInstance::ResetHomogenousInfo)));
    agent->GetNode()->DeleteAllObjData();
    EXPECT_FALSE(props->RemoveCallbacksOf(skeleton)) << "nothing bound to the gone instance is left";
}

} // namespace
} // namespace cvtest
