// A skeleton driving a mesh render object: its bone palettes bound to the skeleton's bones by name, the
// skinned box around the posed bones' spheres once a frame, and the mesh bounds rebuilt from set-up
// instances.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "render/RenderMetaTypes.h"
#include "anim/Skeleton.h"
#include "anim/SkeletonInstance.h"
#include "foundation/Callbacks.h"
#include "foundation/FrameTiming.h"
#include "object/HandleObjectInfo.h"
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

    // The agent's mesh object made ready to draw, with a skeleton instance of the fixture's skeleton
    // whose box was taken in a new frame; null when either is missing.
    SkeletonInstance* PosedInANewFrame(Agent* agent, RenderObject_Mesh*& mesh) {
        mesh = MeshOf(agent);
        if (!mesh)
            return nullptr;
        mesh->PrepareToDraw();
        SkeletonInstance* const skeleton = SkeletonInstance::Create(agent, agent->GetNode(), mSkeleton);
        if (!skeleton)
            return nullptr;
        AdvanceFrameCounter();
        mesh->UpdateSkinnedBounds(*skeleton);
        return skeleton;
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

uint32_t BoundsFloatBits(float f) {
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof(bits));
    return bits;
}

// Each of the six axes with the bits of the expected box's.
void ExpectBoxBits(const BoundingBox& got, const BoundingBox& want, const std::string& where) {
    const float gotAxes[6] = {got.mMin.x, got.mMin.y, got.mMin.z, got.mMax.x, got.mMax.y, got.mMax.z};
    const float wantAxes[6] = {want.mMin.x, want.mMin.y, want.mMin.z, want.mMax.x, want.mMax.y, want.mMax.z};
    for (int a = 0; a < 6; ++a)
        EXPECT_EQ(BoundsFloatBits(gotAxes[a]), BoundsFloatBits(wantAxes[a])) << where << " axis " << a;
}

// The skinned box is worked out with the three axes side by side; it must keep the bits of each sphere's
// centre put through its bone's matrix and the box extended by the centre minus and plus the radius, one
// sphere after another: two palettes, a bone used twice, a sphere of radius 0, centres with -0, turned and
// moved bones, over 300 poses. An axis taking another axis's row, or a sum in another order, differs.
TEST_F(MeshSkinnedBoundsTest, TheBoxIsEachSpheresPointThroughItsBoneInTurn) {
    struct Sphere {
        const char* mBone;
        Vector3 mCentre;
        float mRadius;
    };
    const Sphere palettes[2][4] = {{{"bone0", Vector3(0.25f, -0.0f, 1.5f), 0.75f},
                                    {"bone1", Vector3(-0.0f, 0.0f, -0.0f), 0.0f},
                                    {"bone2", Vector3(3.0f, 1.0f, -2.0f), 0.125f},
                                    {"ghost", Vector3(), 4.0f}},
                                   {{"bone2", Vector3(-1.0f, 0.5f, 0.0f), 1.0f},
                                    {"bone1", Vector3(0.3f, 0.7f, -0.1f), 0.3f},
                                    {"bone0", Vector3(-0.0f, -2.0f, 0.5f), 2.5f},
                                    {"bone1", Vector3(1e-30f, -1e-30f, 0.0f), 0.0f}}};
    D3DMesh* const resource = new D3DMesh();
    resource->mFlags.mFlags = D3DMesh::eDeformable;
    resource->mBoundingBox = BoundingBox(Vector3(-1.0f, 0.0f, -1.0f), Vector3(1.0f, 2.0f, 1.0f));
    for (const auto& palette : palettes) {
        DCArray<D3DMesh::PaletteEntry>& entries = resource->mBonePalettes.PushBackDefault();
        for (const Sphere& sphere : palette)
            entries.PushBack(PaletteEntryOf(sphere.mBone, sphere.mCentre, sphere.mRadius, 3));
    }
    mCache.AddObject(String("spheres.d3dmesh"), resource, GetMetaClassDescription<D3DMesh>());
    Agent* const agent = MakeRenderableAgent("spheres", "spheres.d3dmesh");
    RenderObject_Mesh* const mesh = MeshOf(agent);
    ASSERT_NE(mesh, nullptr);
    mesh->PrepareToDraw();
    SkeletonInstance* const skeleton = SkeletonInstance::Create(agent, agent->GetNode(), mSkeleton);
    ASSERT_NE(skeleton, nullptr);
    uint32_t state = 4242u;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return float(state >> 8) * (2.0f / 16777216.0f) - 1.0f;
    };
    for (int pose = 0; pose < 300; ++pose) {
        for (int32_t b = 0; b < skeleton->GetBoneCount(); ++b) {
            Quaternion q(next(), next(), next(), next() + 1.5f);
            q.Normalize();
            skeleton->GetBone(b)->SetLocalTransform(
                Transform(q, Vector3(next() * 3, next() * 3, next() * 3)));
        }
        AdvanceFrameCounter();
        mesh->UpdateSkinnedBounds(*skeleton);
        const DCArray<SkinningMatrix>& matrices = skeleton->GetSkinningMatrices();
        ASSERT_EQ(matrices.GetSize(), 3);
        BoundingBox expected = BoundingBox::Empty();
        for (const auto& palette : palettes)
            for (const Sphere& sphere : palette) {
                const int32_t bone = sphere.mBone[4] == '0' ? 0 : sphere.mBone[4] == '1' ? 1 : 2;
                if (sphere.mBone[0] == 'g')
                    continue;
                const Vector3 p = matrices[bone].TransformPoint(sphere.mCentre);
                const float r = sphere.mRadius;
                expected.Extend(p - Vector3(r, r, r));
                expected.Extend(p + Vector3(r, r, r));
            }
        ExpectBoxBits(mesh->mSkinnedBoundingBox, expected, "pose " + std::to_string(pose));
    }
}

// A sphere of a positive finite radius takes its low point into the minimum and its high point into the
// maximum only; every other radius both points into both sides. Either way the box keeps the bits of
// extending it by both points in turn. Each case is a mesh of its own, the case's sphere after an
// ordinary one, so that the case decides the box: radii below, at and above the float range's ends, not
// a number, negative and zero, centres far larger than their radius (both points the same float), zero
// and infinite and not-a-number centres; at rest and over 30 poses. No sum meets two not-a-numbers of
// different bits: which of them a sum keeps is the compiler's choice of operand order.
TEST_F(MeshSkinnedBoundsTest, EveryRadiusGivesTheBoxOfBothPointsInTurn) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Sphere {
        Vector3 mCentre;
        float mRadius;
    };
    const Sphere ordinary = {Vector3(0.75f, -0.5f, 0.25f), 0.375f};
    const Sphere cases[] = {{Vector3(0.5f, -0.25f, 2.0f), 1e-45f},
                            {Vector3(1e30f, -1e30f, 1e25f), 1e-10f},
                            {Vector3(-0.125f, 0.125f, 0.0f), 0.125f},
                            {Vector3(1.0f, 2.0f, 3.0f), -0.5f},
                            {Vector3(0.5f, 0.5f, 0.5f), -3.0f},
                            {Vector3(-2.0f, 0.0f, 1.0f), nan},
                            {Vector3(0.0f, 1.0f, 0.0f), inf},
                            {Vector3(0.0f, 1.0f, 0.0f), -inf},
                            {Vector3(3e38f, -3e38f, 1.0f), 3.4028235e38f},
                            {Vector3(-0.0f, 0.0f, -0.0f), 0.0f},
                            {Vector3(-0.0f, 4.0f, -1.0f), -0.0f},
                            {Vector3(inf, -inf, 0.0f), 0.25f},
                            {Vector3(nan, 1.0f, 0.5f), 2.0f}};
    const char* const bones[] = {"bone0", "bone1", "bone2"};
    uint32_t state = 77u;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return float(state >> 8) * (2.0f / 16777216.0f) - 1.0f;
    };
    int32_t index = 0;
    for (const Sphere& sphere : cases) {
        const int32_t bone = index % 3;
        const std::string name = "radius" + std::to_string(index++);
        D3DMesh* const resource = new D3DMesh();
        resource->mFlags.mFlags = D3DMesh::eDeformable;
        resource->mBoundingBox = BoundingBox(Vector3(-1.0f, 0.0f, -1.0f), Vector3(1.0f, 2.0f, 1.0f));
        DCArray<D3DMesh::PaletteEntry>& entries = resource->mBonePalettes.PushBackDefault();
        entries.PushBack(PaletteEntryOf("bone0", ordinary.mCentre, ordinary.mRadius, 1));
        entries.PushBack(PaletteEntryOf(bones[bone], sphere.mCentre, sphere.mRadius, 1));
        mCache.AddObject(String(name + ".d3dmesh"), resource, GetMetaClassDescription<D3DMesh>());
        Agent* const agent = MakeRenderableAgent(name.c_str(), (name + ".d3dmesh").c_str());
        RenderObject_Mesh* const mesh = MeshOf(agent);
        ASSERT_NE(mesh, nullptr);
        mesh->PrepareToDraw();
        SkeletonInstance* const skeleton = SkeletonInstance::Create(agent, agent->GetNode(), mSkeleton);
        ASSERT_NE(skeleton, nullptr);
        for (int pose = 0; pose < 31; ++pose) {
            for (int32_t b = 0; b < skeleton->GetBoneCount() && pose > 0; ++b) {
                Quaternion q(next(), next(), next(), next() + 1.5f);
                q.Normalize();
                skeleton->GetBone(b)->SetLocalTransform(Transform(q, Vector3(next(), next(), next())));
            }
            AdvanceFrameCounter();
            mesh->UpdateSkinnedBounds(*skeleton);
            const DCArray<SkinningMatrix>& matrices = skeleton->GetSkinningMatrices();
            ASSERT_EQ(matrices.GetSize(), 3);
            BoundingBox expected = BoundingBox::Empty();
            for (const auto& [s, b] : {std::pair{ordinary, 0}, std::pair{sphere, bone}}) {
                const Vector3 p = matrices[b].TransformPoint(s.mCentre);
                const float r = s.mRadius;
                expected.Extend(p - Vector3(r, r, r));
                expected.Extend(p + Vector3(r, r, r));
            }
            ExpectBoxBits(mesh->mSkinnedBoundingBox, expected, name + " pose " + std::to_string(pose));
        }
    }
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
    RenderObject_Mesh* mesh = nullptr;
    ASSERT_NE(PosedInANewFrame(MakeRenderableAgent("flat", "flat.d3dmesh"), mesh), nullptr);
    EXPECT_EQ(mesh->mBaseMeshInstance.mBoneIndices.GetSize(), 1) << "bound all the same";
    ExpectBox(mesh->mSkinnedBoundingBox, Vector3(-1.0f, 0.0f, -1.0f), Vector3(1.0f, 2.0f, 1.0f));
}

TEST_F(MeshSkinnedBoundsTest, AMeshThatDoesNotLoadLeavesEmptyBounds) {
    Agent* const agent = MakeRenderableAgent("nobody", "missing.d3dmesh");
    RenderObject_Mesh* const mesh = MeshOf(agent);
    ASSERT_NE(mesh, nullptr);
    mesh->PrepareToDraw();
    EXPECT_FALSE(mesh->mBaseMeshInstance.mbSetUp);
    EXPECT_GT(mesh->mBoundingBox.mMin.x, mesh->mBoundingBox.mMax.x) << "empty: minimum above maximum";
    EXPECT_EQ(mesh->mBoundingBox.mMin, Vector3(3.4028235e38f, 3.4028235e38f, 3.4028235e38f));
    EXPECT_EQ(mesh->mBoundingSphere.mRadius, 0.0f);
    EXPECT_EQ(mesh->mBoundingSphere.mCenter, Vector3());
    // Binding an instance without a mesh changes nothing; a later call may try again.
    const SkeletonInstance* const skeleton = SkeletonInstance::Create(agent, agent->GetNode(), mSkeleton);
    ASSERT_NE(skeleton, nullptr);
    mesh->BindSkeleton(mesh->mBaseMeshInstance, *skeleton);
    EXPECT_TRUE(mesh->mBaseMeshInstance.mhSkeleton.IsEmpty());
}

// A mesh changed under the same skeleton binds again, even in a frame whose pose was taken already
// (a bounds query before the change): its palettes name its own bones (other ones, and more of them),
// never the old mesh's, and from the next frame the box follows those bones' spheres.
TEST_F(MeshSkinnedBoundsTest, AnotherMeshUnderTheSameSkeletonBindsItsOwnBones) {
    D3DMesh* const resource = new D3DMesh();
    resource->mFlags.mFlags = D3DMesh::eDeformable;
    resource->mBoundingBox = BoundingBox(Vector3(-1.0f, 0.0f, -1.0f), Vector3(1.0f, 2.0f, 1.0f));
    DCArray<D3DMesh::PaletteEntry>& palette = resource->mBonePalettes.PushBackDefault();
    palette.PushBack(PaletteEntryOf("bone2", Vector3(0.0f, 1.0f, 0.0f), 0.25f, 4));
    palette.PushBack(PaletteEntryOf("bone0", Vector3(), 0.5f, 6));
    resource->mBonePalettes.PushBackDefault().PushBack(PaletteEntryOf("bone1", Vector3(), 0.125f, 2));
    resource->mBoneData.PushBackDefault().mBoneName = Symbol("bone0");
    mCache.AddObject(String("other.d3dmesh"), resource, GetMetaClassDescription<D3DMesh>());
    RenderObject_Mesh* mesh = nullptr;
    SkeletonInstance* const skeleton = PosedInANewFrame(MakeRenderableAgent("hero", "skinned.d3dmesh"), mesh);
    ASSERT_NE(skeleton, nullptr);
    ExpectBox(mesh->mSkinnedBoundingBox, Vector3(0.5f, -0.5f, -0.5f), Vector3(1.5f, 0.5f, 0.5f));

    mesh->SetD3DMesh(Handle<D3DMesh>(String("other.d3dmesh")));
    const RenderObject_Mesh::MeshInstance& instance = mesh->mBaseMeshInstance;
    EXPECT_TRUE(instance.mBoneIndices.IsEmpty()) << "the old mesh's palettes went with it";
    EXPECT_TRUE(instance.mBoneMap.IsEmpty());
    mesh->PrepareToDraw();
    mesh->UpdateSkinnedBounds(*skeleton);
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_EQ(instance.mBoneIndices.GetSize(), 2) << frame;
        ASSERT_EQ(instance.mBoneIndices[0].GetSize(), 2);
        EXPECT_EQ(instance.mBoneIndices[0][0], 2);
        EXPECT_EQ(instance.mBoneIndices[0][1], 0);
        ASSERT_EQ(instance.mBoneIndices[1].GetSize(), 1);
        EXPECT_EQ(instance.mBoneIndices[1][0], 1);
        ASSERT_EQ(instance.mBoneMap.GetSize(), 1);
        EXPECT_EQ(instance.mBoneMap[0], 0);
        if (frame == 0) {
            // The pose of this frame was taken: the box is the new mesh's own until the next frame.
            ExpectBox(mesh->mSkinnedBoundingBox, Vector3(-1.0f, 0.0f, -1.0f), Vector3(1.0f, 2.0f, 1.0f));
            skeleton->GetBone(1)->SetLocalPosition(Vector3(1.0f, 2.0f, 0.0f));
            AdvanceFrameCounter();
            mesh->UpdateSkinnedBounds(*skeleton);
        }
    }
    // bone0 at rest (radius 0.5 about the origin); bone1 lifted by 2 and bone2 with it: bone2's sphere
    // about (0, 3, 0), bone1's about (0, 2, 0).
    ExpectBox(mesh->mSkinnedBoundingBox, Vector3(-0.5f, -0.5f, -0.5f), Vector3(0.5f, 3.25f, 0.5f));
}

// The skeleton read again under the same handle with a bone above the others ("Revert" with another
// file): once the instance has the new skeleton's bones, the palettes bind to them again, so bone1's
// sphere follows bone1 and not the bone now at bone1's old index.
TEST_F(MeshSkinnedBoundsTest, PalettesBindAgainToTheBonesOfASkeletonReadAgain) {
    RenderObject_Mesh* mesh = nullptr;
    SkeletonInstance* const skeleton = PosedInANewFrame(MakeRenderableAgent("hero", "skinned.d3dmesh"), mesh);
    ASSERT_NE(skeleton, nullptr);
    ExpectBox(mesh->mSkinnedBoundingBox, Vector3(0.5f, -0.5f, -0.5f), Vector3(1.5f, 0.5f, 0.5f));

    Skeleton contents = MakeChainSkeleton(3);
    Skeleton::Entry spine;
    spine.mJointName = Symbol("spine");
    contents.mEntries.AddElement(0, nullptr, &spine, nullptr);
    for (int i = 1; i < contents.GetEntryCount(); ++i)
        contents.GetEntry(i).mParentIndex = i - 1;
    HandleObjectInfo* const record = mSkeleton.GetHandleObjectInfo();
    // The old object stays alive, as a locked record keeps what it replaces.
    const std::unique_ptr<Skeleton> old(static_cast<Skeleton*>(record->mpObject));
    record->SetObject(new Skeleton(contents));

    AdvanceFrameCounter();
    mesh->UpdateSkinnedBounds(*skeleton);
    ASSERT_EQ(skeleton->GetBoneCount(), 4);
    const RenderObject_Mesh::MeshInstance& instance = mesh->mBaseMeshInstance;
    ASSERT_EQ(instance.mBoneIndices.GetSize(), 1);
    ASSERT_EQ(instance.mBoneIndices[0].GetSize(), 3);
    EXPECT_EQ(instance.mBoneIndices[0][0], 2);
    EXPECT_EQ(instance.mBoneIndices[0][1], 3);
    EXPECT_EQ(instance.mBoneIndices[0][2], -1);
    ASSERT_EQ(instance.mBoneMap.GetSize(), 2);
    EXPECT_EQ(instance.mBoneMap[0], 3);
    ExpectBox(mesh->mSkinnedBoundingBox, Vector3(0.5f, -0.5f, -0.5f), Vector3(1.5f, 0.5f, 0.5f));

    // bone1 lifted by 2: its sphere goes up with it.
    skeleton->FindNode(Symbol("bone1"))->SetLocalPosition(Vector3(1.0f, 2.0f, 0.0f));
    AdvanceFrameCounter();
    mesh->UpdateSkinnedBounds(*skeleton);
    ExpectBox(mesh->mSkinnedBoundingBox, Vector3(0.5f, 1.5f, -0.5f), Vector3(1.5f, 2.5f, 0.5f));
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
