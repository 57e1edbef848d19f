// Vertex animation of a mesh render object: position and normal values aimed at a mesh's vertex
// animations by name, blended over the rest samples in the mesh's order into the instance's animated
// buffers, uploaded only when something contributes, runs that do not fit skipped with one console line,
// and the draw of a deformable mesh running it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "anim/AnimationPlay.h"
#include "anim/PlaybackController.h"
#include "anim/mixers/AnimationMixer.h"
#include "anim/mixers/ComputedValue.h"
#include "anim/values/SingleValue.h"
#include "anim/values/VertexSampleValueMeta.h"
#include "foundation/Console.h"
#include "foundation/Thread.h"
#include "foundation/Vector.h"
#include "object/MetaHandle.h"
#include "platform/graphics/recording/RecordingBackend.h"
#include "render/C3VertexBuffer.h"
#include "render/C3VertexSampleData.h"
#include "render/RenderMetaTypes.h"
#include "render/objects/RenderObject_Mesh.h"
#include "scene/SceneDrawLists.h"
#include "tests/renderobj/MeshDrawTestSupport.h"

namespace cvtest {
namespace {

using MeshInstance = RenderObject_Mesh::MeshInstance;
using Points = std::vector<Vector3>;

constexpr int32_t kPositionKind = 65;
constexpr int32_t kNormalKind = 66;
constexpr int32_t kFaceVertices = 6;

C3PositionSamples PositionSamples(const Points& points) {
    C3PositionSamples samples;
    C3VertexSampleDataBase* const block = GetOrCreateVertexSampleData(samples.mpData);
    EXPECT_TRUE(block->Resize(int32_t(points.size())));
    for (size_t i = 0; i < points.size(); ++i)
        *block->GetSample(int32_t(i)) = points[i];
    return samples;
}

C3NormalSamples NormalSamples(const Points& points) {
    C3NormalSamples samples;
    samples.mpData = PositionSamples(points).mpData;
    return samples;
}

// An additive value: its samples as the additive part, counted whole.
class OffsetSamples final : public AnimatedValueInterface<C3PositionSamples> {
public:
    OffsetSamples() { mFlags |= eValueAdditive; }
    void ComputeValue(void* result, PlaybackController*, float, const float*) override {
        auto& record = *static_cast<ComputedValue<C3PositionSamples>*>(result);
        record.mAdditiveValue = mOffset;
        record.mContribution = 1.0f;
    }
    C3PositionSamples mOffset;
};

class MeshVertexAnimationTest : public MeshDrawTest {
protected:
    MeshVertexAnimationTest() {
        RecordMainThread();
        RegisterAnimMixerOperations();
        AddFace("face.d3dmesh", {{"smile", 1, 3}, {"grin", 2, 3}, {"squint", 4, 3}});
        mpAgent = MakeRenderableAgent("face", "face.d3dmesh");
        mpMesh = MeshOf(mpAgent);
        if (mpMesh)
            mpMesh->PrepareToDraw();
    }
    ~MeshVertexAnimationTest() override {
        mpScene->DeleteAgent(Symbol("face"));
        mValues.clear();
        mControllers.clear();
        PlaybackController::FlushPending();
    }

    struct Run {
        const char* mName;
        int32_t mStart;
        int32_t mCount;
    };
    // A deformable mesh of six vertices at (i, 0, 0) with normals (0, 1, 0), the given runs and (by
    // default all six) animated vertices.
    void AddFace(const char* name, const std::vector<Run>& runs, int32_t animated = kFaceVertices) {
        D3DMesh* const mesh = new D3DMesh();
        mesh->mName = String(name);
        mesh->mFlags.mFlags = D3DMesh::eDeformable;
        mesh->mAnimatedVertexCount = animated;
        mesh->mBoundingBox = BoundingBox(Vector3(-1.0f, -1.0f, -1.0f), Vector3(6.0f, 1.0f, 1.0f));
        mesh->mBoundingSphere = Sphere(Vector3(2.5f, 0.0f, 0.0f), 4.0f);
        for (const Run& run : runs) {
            D3DMesh::VertexAnimation& animation = mesh->mVertexAnimations.PushBackDefault();
            animation.mName = Symbol(run.mName);
            animation.mStartIndex = run.mStart;
            animation.mNumVertices = run.mCount;
        }
        Points positions, normals;
        for (int32_t i = 0; i < kFaceVertices; ++i) {
            positions.emplace_back(float(i), 0.0f, 0.0f);
            normals.emplace_back(0.0f, 1.0f, 0.0f);
        }
        mesh->SetStream(D3DMesh::eStreamPositions, Stream(eVertexSlot_Position, positions));
        mesh->SetStream(D3DMesh::eStreamNormals, Stream(eVertexSlot_Normal, normals));
        mesh->UpdateAnimatedVertexSamples();
        mCache.AddObject(String(name), mesh, GetMetaClassDescription<D3DMesh>());
    }
    static C3VertexBuffer* Stream(int32_t slot, const Points& points) {
        C3VertexBuffer* const buffer = new C3VertexBuffer;
        buffer->Create(int32_t(points.size()), 12, eVertexStream_Other, eVertexUsage_Static);
        buffer->SetComponent(slot, 0, 3, eVTypeFloat);
        EXPECT_TRUE(buffer->Lock(false));
        std::memcpy(buffer->GetLockedData(), points.data(), points.size() * 12);
        buffer->Unlock();
        return buffer;
    }
    // What an animated buffer holds on the device.
    static Points Contents(C3VertexBuffer* buffer) {
        Points out;
        if (!buffer || !buffer->Lock(true))
            return out;
        out.resize(size_t(buffer->mNumVerts));
        std::memcpy(out.data(), buffer->GetLockedData(), out.size() * 12);
        buffer->Unlock();
        return out;
    }
    size_t Locks() { return mpBackend->GetLog().Filter(platform::GraphicsCall::Lock).size(); }

    template <class S> SingleValue<S>* Value(const char* animation, int32_t kind, const S& samples) {
        auto* const value = new SingleValue<S>();
        value->mName = Symbol(animation);
        value->SetFlagsTopByte(kind);
        value->mValue = samples;
        mValues.emplace_back(value);
        return value;
    }
    PlaybackController* Playing(float contribution) { return PlayingController(contribution, mControllers); }
    MeshInstance& Face() { return mpMesh->mBaseMeshInstance; }

    Agent* mpAgent = nullptr;
    RenderObject_Mesh* mpMesh = nullptr;
    std::vector<Ptr<PlaybackController>> mControllers;
    std::vector<std::unique_ptr<AnimationValueInterfaceBase>> mValues;
};

// A whole contribution replaces the animation's run by its samples; the vertices outside keep their
// rest positions, and the normals, which nothing animates, show the rest normals.
TEST_F(MeshVertexAnimationTest, WholeContributionReplacesTheRunOnly) {
    ASSERT_NE(mpMesh, nullptr);
    ASSERT_EQ(Face().mVertexAnimationInstances.GetSize(), 3);
    ASSERT_TRUE(mpMesh->ApplyVertexAnimation(
        Playing(1.0f), Value("smile", kPositionKind, PositionSamples({{10, 1, 0}, {20, 2, 0}, {30, 3, 0}}))));
    mpMesh->UpdateVertexAnimation(Face());
    EXPECT_TRUE(Face().mbPositionsAnimated);
    EXPECT_FALSE(Face().mbNormalsAnimated);
    EXPECT_EQ(Contents(Face().mpAnimatedPositions),
              (Points{{0, 0, 0}, {10, 1, 0}, {20, 2, 0}, {30, 3, 0}, {4, 0, 0}, {5, 0, 0}}));
    EXPECT_EQ(Contents(Face().mpAnimatedNormals), Points(6, Vector3(0, 1, 0)));
    // The mesh's rest samples stay as they were.
    const Ptr<C3VertexSampleDataBase>& rest = Face().mhD3DMesh.GetObject()->GetAnimatedPositionSamples();
    EXPECT_EQ(*rest->GetSampleConst(2), Vector3(2, 0, 0));
}

// A mixer contributing next to nothing changes nothing and uploads nothing: the draw keeps the mesh's
// own streams. Half a contribution moves the run half way.
TEST_F(MeshVertexAnimationTest, ContributionDecidesTheUpload) {
    ASSERT_NE(mpMesh, nullptr);
    PlaybackController* const controller = Playing(0.000001f);
    ASSERT_TRUE(mpMesh->ApplyVertexAnimation(
        controller, Value("smile", kPositionKind, PositionSamples({{10, 0, 0}, {20, 0, 0}, {30, 0, 0}}))));
    ASSERT_TRUE(mpMesh->ApplyVertexAnimation(
        controller, Value("smile", kNormalKind, NormalSamples({{1, 0, 0}, {1, 0, 0}, {1, 0, 0}}))));
    const size_t before = Locks();
    mpMesh->UpdateVertexAnimation(Face());
    EXPECT_EQ(Locks(), before);
    EXPECT_FALSE(Face().mbPositionsAnimated);
    EXPECT_FALSE(Face().mbNormalsAnimated);

    controller->SetContribution(0.5f);
    PlaybackController::UpdateAll(0.01f, 0.01f);
    mpMesh->UpdateVertexAnimation(Face());
    EXPECT_TRUE(Face().mbPositionsAnimated);
    EXPECT_TRUE(Face().mbNormalsAnimated);
    const Points positions = Contents(Face().mpAnimatedPositions);
    ASSERT_EQ(positions.size(), 6u);
    EXPECT_FLOAT_EQ(positions[1].x, 5.5f); // 1 + (10 - 1) x 0.5
    EXPECT_FLOAT_EQ(positions[3].x, 16.5f);
    EXPECT_FLOAT_EQ(positions[4].x, 4.0f);
    const Points normals = Contents(Face().mpAnimatedNormals);
    ASSERT_EQ(normals.size(), 6u);
    EXPECT_EQ(normals[2], Vector3(0.5f, 0.5f, 0.0f));
    EXPECT_EQ(normals[0], Vector3(0, 1, 0));
}

// Overlapping runs blend in the mesh's order: "grin" (vertices 2 to 4) at half over the result of
// "smile" (1 to 3) at whole.
TEST_F(MeshVertexAnimationTest, OverlappingRunsBlendInMeshOrder) {
    ASSERT_NE(mpMesh, nullptr);
    // Bound in the other order: the mesh's order decides, not the order of binding.
    ASSERT_TRUE(mpMesh->ApplyVertexAnimation(
        Playing(0.5f), Value("grin", kPositionKind, PositionSamples({{40, 0, 0}, {40, 0, 0}, {40, 0, 0}}))));
    ASSERT_TRUE(mpMesh->ApplyVertexAnimation(
        Playing(1.0f), Value("smile", kPositionKind, PositionSamples({{10, 0, 0}, {20, 0, 0}, {30, 0, 0}}))));
    mpMesh->UpdateVertexAnimation(Face());
    const Points positions = Contents(Face().mpAnimatedPositions);
    ASSERT_EQ(positions.size(), 6u);
    const float expected[] = {0.0f, 10.0f, 30.0f, 35.0f, 22.0f, 5.0f};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(positions[size_t(i)].x, expected[i]) << i;
}

// The mixed additive samples are added from the run's first vertex after the blend: an offset played
// under a base whose controller mixes additive parts at half.
TEST_F(MeshVertexAnimationTest, AdditivePartFollowsTheBlend) {
    ASSERT_NE(mpMesh, nullptr);
    PlaybackController* const base = Playing(1.0f);
    base->SetPriority(10);
    base->SetAdditiveMix(0.5f);
    PlaybackController* const under = Playing(1.0f);
    under->SetPriority(5);
    auto* const offset = new OffsetSamples();
    offset->mName = Symbol("smile");
    offset->SetFlagsTopByte(kPositionKind);
    offset->mOffset = PositionSamples({{0, 2, 0}, {0, 4, 0}, {0, 6, 0}});
    mValues.emplace_back(offset);
    ASSERT_TRUE(mpMesh->ApplyVertexAnimation(
        base, Value("smile", kPositionKind, PositionSamples({{10, 0, 0}, {20, 0, 0}, {30, 0, 0}}))));
    ASSERT_TRUE(mpMesh->ApplyVertexAnimation(under, offset));
    mpMesh->UpdateVertexAnimation(Face());
    const Points positions = Contents(Face().mpAnimatedPositions);
    ASSERT_EQ(positions.size(), 6u);
    EXPECT_EQ(positions[1], Vector3(10, 1, 0));
    EXPECT_EQ(positions[3], Vector3(30, 3, 0));
    EXPECT_EQ(positions[4], Vector3(4, 0, 0));
}

// Which values are taken: a name no mesh has is not; a matching name of another kind is taken but bound
// to no mixer; a sample value of another type than the kind's is taken but not bound either.
TEST_F(MeshVertexAnimationTest, TakenByNameAndKind) {
    ASSERT_NE(mpMesh, nullptr);
    PlaybackController* const controller = Playing(1.0f);
    const C3PositionSamples samples = PositionSamples({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}});
    EXPECT_FALSE(mpMesh->ApplyVertexAnimation(controller, Value("frown", kPositionKind, samples)));
    EXPECT_FALSE(mpMesh->ApplyVertexAnimation(controller, nullptr));
    EXPECT_TRUE(mpMesh->ApplyVertexAnimation(controller, Value("smile", 70, samples)));
    EXPECT_TRUE(mpMesh->ApplyVertexAnimation(controller, Value("smile", kNormalKind, samples)));
    EXPECT_TRUE(mpMesh->ApplyVertexAnimation(controller, Value<float>("grin", kPositionKind, 1.0f)));
    for (const RenderObject_Mesh::VertexAnimationInstance& animation : Face().mVertexAnimationInstances) {
        EXPECT_EQ(animation.mpPositionMixer, nullptr);
        EXPECT_EQ(animation.mpNormalMixer, nullptr);
    }
    mpMesh->UpdateVertexAnimation(Face());
    EXPECT_FALSE(Face().mbPositionsAnimated);
}

// Every mesh instance whose mesh has an animation of the name gets the value; the route of the animation
// binder sends kinds 64 to 96 here, and the controller's removal lets them go.
TEST_F(MeshVertexAnimationTest, EveryInstanceWithTheNameAndTheRoute) {
    ASSERT_NE(mpMesh, nullptr);
    AddFace("mask.d3dmesh", {{"wink", 0, 2}, {"smile", 3, 3}});
    DCArray<Handle<D3DMesh>> list;
    list.PushBack(Handle<D3DMesh>(String("mask.d3dmesh")));
    mpMesh->SetD3DMeshList(list);
    mpMesh->PrepareToDraw();
    ASSERT_EQ(mpMesh->mMeshInstanceList.GetSize(), 1);
    MeshInstance& mask = mpMesh->mMeshInstanceList[0];
    PlaybackController* const controller = Playing(1.0f);
    ASSERT_NE(gAnimatedValueRoutes.BindToMesh, nullptr);
    EXPECT_TRUE(
        BindAnimatedValue(*mpAgent, controller,
                          Value("smile", kPositionKind, PositionSamples({{9, 9, 9}, {9, 9, 9}, {9, 9, 9}})),
                          eAnimTarget_Mesh, nullptr));
    EXPECT_NE(Face().mVertexAnimationInstances[0].mpPositionMixer, nullptr);
    EXPECT_EQ(mask.mVertexAnimationInstances[0].mpPositionMixer, nullptr);
    EXPECT_NE(mask.mVertexAnimationInstances[1].mpPositionMixer, nullptr);
    mpMesh->UpdateVertexAnimation(mask);
    EXPECT_EQ(Contents(mask.mpAnimatedPositions),
              (Points{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {9, 9, 9}, {9, 9, 9}, {9, 9, 9}}));

    gAnimatedValueRoutes.RemoveFromMesh(*mpAgent, controller);
    mpMesh->UpdateVertexAnimation(mask);
    EXPECT_FALSE(mask.mbPositionsAnimated);
}

// A run past the mesh's animated vertices ("squint", 4 to 7 of 6) and mixed samples of another count
// than the run's are skipped with one console line each; the other animations still play.
TEST_F(MeshVertexAnimationTest, RunsThatDoNotFitAreSkippedOnce) {
    ASSERT_NE(mpMesh, nullptr);
    PlaybackController* const controller = Playing(1.0f);
    ASSERT_TRUE(mpMesh->ApplyVertexAnimation(
        controller, Value("squint", kPositionKind, PositionSamples({{7, 7, 7}, {7, 7, 7}, {7, 7, 7}}))));
    ASSERT_TRUE(mpMesh->ApplyVertexAnimation(
        controller,
        Value("grin", kPositionKind, PositionSamples({{8, 8, 8}, {8, 8, 8}, {8, 8, 8}, {8, 8, 8}}))));
    ASSERT_TRUE(mpMesh->ApplyVertexAnimation(
        controller, Value("smile", kPositionKind, PositionSamples({{10, 0, 0}, {20, 0, 0}, {30, 0, 0}}))));
    const uint64_t mark = ConsoleBase::Get().GetTotalLines();
    for (int frame = 0; frame < 3; ++frame)
        mpMesh->UpdateVertexAnimation(Face());
    EXPECT_EQ(ConsoleBase::Get().CountErrorsSince(mark), 2u);
    EXPECT_EQ(Contents(Face().mpAnimatedPositions),
              (Points{{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}, {4, 0, 0}, {5, 0, 0}}));
}

// A mesh without animated vertices (no rest samples) whose file still names an empty run: a value of
// that name without samples plays, nothing is animated and nothing is uploaded.
TEST_F(MeshVertexAnimationTest, EmptyRunOfAMeshWithoutRestSamplesAnimatesNothing) {
    ASSERT_NE(mpMesh, nullptr);
    AddFace("still.d3dmesh", {{"blink", 0, 0}}, 0);
    DCArray<Handle<D3DMesh>> list;
    list.PushBack(Handle<D3DMesh>(String("still.d3dmesh")));
    mpMesh->SetD3DMeshList(list);
    mpMesh->PrepareToDraw();
    ASSERT_EQ(mpMesh->mMeshInstanceList.GetSize(), 1);
    MeshInstance& instance = mpMesh->mMeshInstanceList[0];
    ASSERT_EQ(instance.mVertexAnimationInstances.GetSize(), 1);
    ASSERT_TRUE(
        mpMesh->ApplyVertexAnimation(Playing(1.0f), Value("blink", kPositionKind, C3PositionSamples())));
    const size_t before = Locks();
    mpMesh->UpdateVertexAnimation(instance);
    EXPECT_FALSE(instance.mbPositionsAnimated);
    EXPECT_EQ(Locks(), before);
}

// The draw of a deformable mesh runs the frame's vertex animation before its sets.
TEST_F(MeshVertexAnimationTest, DrawRunsTheVertexAnimation) {
    ASSERT_NE(mpMesh, nullptr);
    ASSERT_TRUE(mbDevice);
    ASSERT_TRUE(mpMesh->ApplyVertexAnimation(
        Playing(1.0f), Value("smile", kPositionKind, PositionSamples({{10, 0, 0}, {20, 0, 0}, {30, 0, 0}}))));
    Draw(*mpMesh, 0x08, &mCamera);
    EXPECT_TRUE(Face().mbPositionsAnimated);
    EXPECT_FLOAT_EQ(Contents(Face().mpAnimatedPositions)[2].x, 20.0f);
}

} // namespace
} // namespace cvtest
