// The mesh render object's instances: which listed meshes get one, when a new list keeps them, the
// per-mesh visibility key, and the skeleton that poses the mesh with its root-bone transform.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "anim/Skeleton.h"
#include "anim/SkeletonInstance.h"
#include "object/MetaHandle.h"
#include "object/PropertySet.h"
#include "render/RenderMetaTypes.h"
#include "render/objects/RenderObject_Mesh.h"
#include "scene/Node.h"
#include "scene/NodeLookup.h"
#include "tests/anim/SkeletonCacheSupport.h"
#include "tests/renderobj/MeshRenderObjectTestSupport.h"

namespace cvtest {
namespace {

class MeshInstanceTest : public MeshRenderObjectTest {
protected:
    MeshInstanceTest() {
        for (const char* name : {"arm.d3dmesh", "leg.d3dmesh"}) {
            D3DMesh* const mesh = new D3DMesh();
            mesh->mName = String(name);
            mesh->mTriangleSets.PushBackDefault();
            mCache.AddObject(String(name), mesh, GetMetaClassDescription<D3DMesh>());
        }
    }

    static DCArray<Handle<D3DMesh>> List(const std::vector<const char*>& names) {
        DCArray<Handle<D3DMesh>> list;
        for (const char* name : names)
            list.PushBack(*name ? Handle<D3DMesh>(String(name)) : Handle<D3DMesh>());
        return list;
    }
    static std::vector<std::string> Names(const RenderObject_Mesh& mesh) {
        std::vector<std::string> names;
        for (const RenderObject_Mesh::MeshInstance& instance : mesh.mMeshInstanceList)
            names.push_back(instance.mhD3DMesh.GetObjectName().c_str());
        return names;
    }
};

// A list keeps its instances (set up, the object still prepared) only when it holds the same usable
// meshes, in any order; names without a resource and empty handles get no instance. A repeated mesh
// replaced by another is a change.
TEST_F(MeshInstanceTest, ListKeepsInstancesOnlyForTheSameMeshes) {
    struct Case {
        std::vector<const char*> from, to;
        bool kept;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {{"arm.d3dmesh", "leg.d3dmesh"},
         {"leg.d3dmesh", "arm.d3dmesh"},
         true,
         {"arm.d3dmesh", "leg.d3dmesh"}},
        {{"arm.d3dmesh", "arm.d3dmesh"},
         {"arm.d3dmesh", "leg.d3dmesh"},
         false,
         {"arm.d3dmesh", "leg.d3dmesh"}},
        {{"arm.d3dmesh"}, {"arm.d3dmesh", "ghost.d3dmesh", ""}, true, {"arm.d3dmesh"}},
        {{"arm.d3dmesh"}, {"arm.d3dmesh", "leg.d3dmesh"}, false, {"arm.d3dmesh", "leg.d3dmesh"}},
        {{"arm.d3dmesh"},
         {"ghost.d3dmesh", "leg.d3dmesh", "arm.d3dmesh"},
         false,
         {"leg.d3dmesh", "arm.d3dmesh"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        RenderObject_Mesh* const mesh = MeshOf(MakeRenderableAgent(("agent" + std::to_string(n++)).c_str()));
        ASSERT_NE(mesh, nullptr);
        mesh->SetD3DMeshList(List(c.from));
        mesh->PrepareToDraw();
        ASSERT_TRUE(mesh->mbPreparedToDraw);
        mesh->SetD3DMeshList(List(c.to));
        EXPECT_EQ(mesh->mbPreparedToDraw, c.kept) << n;
        EXPECT_EQ(Names(*mesh), c.names) << n;
        for (const RenderObject_Mesh::MeshInstance& instance : mesh->mMeshInstanceList)
            EXPECT_EQ(instance.mbSetUp, c.kept) << n;
        mesh->PrepareToDraw();
        for (const RenderObject_Mesh::MeshInstance& instance : mesh->mMeshInstanceList)
            EXPECT_TRUE(instance.mbSetUp) << n;
    }
}

// The visibility key of one mesh hides exactly that mesh's instance.
TEST_F(MeshInstanceTest, VisibilityKeyHidesOneMesh) {
    Agent* const hero = MakeRenderableAgent("hero");
    RenderObject_Mesh* const mesh = MeshOf(hero);
    ASSERT_NE(mesh, nullptr);
    mesh->SetD3DMeshList(List({"arm.d3dmesh", "leg.d3dmesh"}));
    mesh->PrepareToDraw();
    PropertySet* const props = hero->GetAgentProps().GetObject();
    ASSERT_NE(props, nullptr);
    props->SetKeyValue(Symbol("leg.d3dmesh - Visible"), false);
    props->RunPendingCallbacks(false);
    ASSERT_EQ(mesh->mMeshInstanceList.GetSize(), 2);
    EXPECT_TRUE(mesh->mBaseMeshInstance.mbVisible);
    EXPECT_TRUE(mesh->mMeshInstanceList[0].mbVisible);
    EXPECT_FALSE(mesh->mMeshInstanceList[1].mbVisible);
}

// Setting the mesh it holds tears nothing down.
TEST_F(MeshInstanceTest, SameMeshKeepsTheBaseInstance) {
    RenderObject_Mesh* const mesh = MeshOf(MakeRenderableAgent("hero"));
    ASSERT_NE(mesh, nullptr);
    mesh->PrepareToDraw();
    ASSERT_TRUE(mesh->mBaseMeshInstance.mbSetUp);
    mesh->SetD3DMesh(Handle<D3DMesh>(String("hero.d3dmesh")));
    EXPECT_TRUE(mesh->mBaseMeshInstance.mbSetUp);
    EXPECT_TRUE(mesh->mbPreparedToDraw);
    mesh->SetD3DMesh(Handle<D3DMesh>(String("arm.d3dmesh")));
    EXPECT_FALSE(mesh->mBaseMeshInstance.mbSetUp);
    EXPECT_FALSE(mesh->mbPreparedToDraw);
}

const Quaternion kQuarterZ(0.0f, 0.0f, 0.70710678f, 0.70710678f); // x axis -> y axis

class MeshSkeletonTest : public MeshRenderObjectTest {
protected:
    MeshSkeletonTest() {
        InstallNodeLookup<SkeletonInstance>();
        MetaClassDescription* const type = GetMetaClassDescription<Skeleton>();
        auto* const skeleton = static_cast<Skeleton*>(type->New());
        Skeleton::Entry root;
        root.mJointName = Symbol("root");
        root.mParentIndex = -1;
        skeleton->mEntries.PushBack(root);
        mSkeleton = Handle<Skeleton>(mCache.AddObject(String("hero.skl"), skeleton, type));
        mSkeleton.GetObject()->PrepareRuntimeData();
    }
    // The renderable "hero" at (5, 0, 0), turned by kQuarterZ.
    Agent* TurnedHero() {
        Agent* const hero = MakeRenderableAgent("hero");
        hero->GetNode()->SetLocalRotation(kQuarterZ);
        hero->GetNode()->SetLocalPosition(Vector3(5.0f, 0.0f, 0.0f));
        return hero;
    }
    Handle<Skeleton> mSkeleton;
};

// A mesh is posed by the skeleton of the agent it shares one with when that agent has one, else by its
// own agent's; without either it has none.
TEST_F(MeshSkeletonTest, SharedSkeletonFallsBackToTheOwnOne) {
    Agent* const hero = MakeRenderableAgent("hero");
    Agent* const plain = MakeRenderableAgent("plain");
    Agent* const rig = MakeRenderableAgent("rig");
    RenderObject_Mesh* const mesh = MeshOf(hero);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetSkeletonInstance(), nullptr);
    SkeletonInstance* const own = SkeletonInstance::Create(hero, hero->GetNode(), mSkeleton);
    SkeletonInstance* const shared = SkeletonInstance::Create(rig, rig->GetNode(), mSkeleton);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(shared, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(mesh->GetSkeletonInstance(), own);
    mesh->mSharedSkeletonAgentName = Symbol("plain");
    EXPECT_EQ(mesh->GetSkeletonInstance(), own);
    mesh->mSharedSkeletonAgentName = Symbol("nobody");
    EXPECT_EQ(mesh->GetSkeletonInstance(), own);
    mesh->mSharedSkeletonAgentName = Symbol("rig");
    EXPECT_EQ(mesh->GetSkeletonInstance(), shared);
}

void ExpectNear(const Vector3& a, const Vector3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

// Without a skeleton, or with the root bone at rest, the result is the agent's own transform; a root
// bone moved 1 along the skeleton agent's x axis moves it 1 along the agent's own rotated x axis.
TEST_F(MeshSkeletonTest, RootBoneMovesTheAgentTransform) {
    Agent* const hero = TurnedHero();
    RenderObject_Mesh* const mesh = MeshOf(hero);
    ASSERT_NE(mesh, nullptr);
    const Quaternion& quarterZ = kQuarterZ;
    ExpectNear(mesh->GetRootBoneAdjustedTransform(nullptr).mTrans, Vector3(5.0f, 0.0f, 0.0f));

    SkeletonInstance* const skeleton = SkeletonInstance::Create(hero, hero->GetNode(), mSkeleton);
    ASSERT_NE(skeleton, nullptr);
    skeleton->UpdatePose(); // posed for this frame: the move below stays
    ExpectNear(mesh->GetRootBoneAdjustedTransform(skeleton).mTrans, Vector3(5.0f, 0.0f, 0.0f));
    SklNodeData* const root = skeleton->FindNode(Symbol("root"));
    ASSERT_NE(root, nullptr);
    const Vector3 rest = root->GetGlobalTransform().mTrans;
    root->SetWorldPosition(rest + quarterZ.Rotate(Vector3(1.0f, 0.0f, 0.0f)));
    const Transform moved = mesh->GetRootBoneAdjustedTransform(skeleton);
    ExpectNear(moved.mTrans, Vector3(5.0f, 1.0f, 0.0f));
    EXPECT_NEAR(std::fabs(moved.mRot.z), 0.70710678f, 1e-5f);
}

// A root bone that rests away from the skeleton agent's origin, turned, has its rest taken off: at rest
// the result is still the agent's own transform, and a move of 1 along the skeleton agent's x axis moves
// it 1 along the agent's own rotated x axis.
TEST_F(MeshSkeletonTest, RootBoneRestingAwayFromTheOriginCountsOnlyItsMove) {
    Skeleton raised;
    Skeleton::Entry& root = raised.mEntries.PushBackDefault();
    root.mJointName = Symbol("root");
    root.mParentIndex = -1;
    root.mLocalPos = Vector3(0.0f, 2.0f, 0.0f);
    root.mLocalQuat = Quaternion(0.70710678f, 0.0f, 0.0f, 0.70710678f); // a quarter about x
    const Handle<Skeleton> handle = AddPreparedSkeleton(mCache, "raised.skl", raised);
    Agent* const hero = TurnedHero();
    RenderObject_Mesh* const mesh = MeshOf(hero);
    ASSERT_NE(mesh, nullptr);
    const Quaternion& quarterZ = kQuarterZ;
    SkeletonInstance* const skeleton = SkeletonInstance::Create(hero, hero->GetNode(), handle);
    ASSERT_NE(skeleton, nullptr);
    skeleton->UpdatePose();
    const Transform atRest = mesh->GetRootBoneAdjustedTransform(skeleton);
    ExpectNear(atRest.mTrans, Vector3(5.0f, 0.0f, 0.0f));
    EXPECT_NEAR(std::fabs(atRest.mRot.Dot(quarterZ)), 1.0f, 1e-5f);
    SklNodeData* const bone = skeleton->FindNode(Symbol("root"));
    ASSERT_NE(bone, nullptr);
    bone->SetWorldPosition(bone->GetGlobalTransform().mTrans + quarterZ.Rotate(Vector3(1.0f, 0.0f, 0.0f)));
    const Transform moved = mesh->GetRootBoneAdjustedTransform(skeleton);
    ExpectNear(moved.mTrans, Vector3(5.0f, 1.0f, 0.0f));
    EXPECT_NEAR(std::fabs(moved.mRot.Dot(quarterZ)), 1.0f, 1e-5f);
}

} // namespace
} // namespace cvtest
