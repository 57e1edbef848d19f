// Steps of a mesh's draw on the recording device: a mesh instance's vertex arrays built at its first draw
// over the mesh's own streams (the renderer's default streams standing in for what the mesh lacks, an
// alternate array with the constant colour stream drawn while the object's constant alpha is on) and
// again over the mesh's new buffers once it let its old ones go; the frame options every item carries,
// through which the items' effects get the frame's post-effect values.
#include <gtest/gtest.h>

#include <utility>

#include <memory>

#include "object/PropertySet.h"
#include "render/C3IndexBuffer.h"
#include "render/C3VertexArray.h"
#include "render/C3VertexBuffer.h"
#include "render/RenderMetaTypes.h"
#include "render/effects/C3EffectBinary.h"
#include "render/effects/C3EffectBinaryData.h"
#include "render/effects/EffectFlags.h"
#include "render/effects/EffectParameterGroups.h"
#include "render/effects/EffectParameters.h"
#include "render/effects/PostEffectInputs.h"
#include "render/effects/RenderQuality.h"
#include "render/frame/RenderFrame.h"
#include "render/objects/BuiltInDrawResources.h"
#include "tests/render/EffectBinaryBytes.h"
#include "tests/renderobj/MeshDrawTestSupport.h"

namespace cvtest {
namespace {

class MeshDrawStepsTest : public MeshDrawTest {
protected:
    // A mesh "body.d3dmesh" of one triangle over four vertices with positions and normals only, whose
    // vertex colours have zero alpha.
    D3DMesh* AddBody() {
        D3DMesh* const mesh = new D3DMesh();
        mesh->mName = String("body.d3dmesh");
        mesh->mFlags.mFlags = D3DMesh::eHasZeroVertexAlpha;
        mesh->mBoundingBox = BoundingBox(Vector3(-1.0f, 0.0f, -1.0f), Vector3(1.0f, 2.0f, 1.0f));
        D3DMesh::TriangleSet& set = mesh->mTriangleSets.PushBackDefault();
        set.mMaxVertIndex = 3;
        set.mNumPrimitives = 1;
        GiveBuffers(*mesh);
        mCache.AddObject(String("body.d3dmesh"), mesh, GetMetaClassDescription<D3DMesh>());
        return mesh;
    }
    // New index and vertex buffers, as a mesh loaded again has.
    static void GiveBuffers(D3DMesh& mesh) {
        C3IndexBuffer* const indices = new C3IndexBuffer;
        indices->Create(3, C3IndexBuffer::kFormatIndex16, 0);
        mesh.SetIndexBuffer(indices);
        for (const auto& [stream, slot] : {std::pair{D3DMesh::eStreamPositions, eVertexSlot_Position},
                                          std::pair{D3DMesh::eStreamNormals, eVertexSlot_Normal}}) {
            C3VertexBuffer* const buffer = new C3VertexBuffer;
            buffer->Create(4, 12, eVertexStream_Other, eVertexUsage_Static);
            buffer->SetComponent(slot, 0, 3, eVTypeFloat);
            mesh.SetStream(stream, buffer);
        }
    }
    // The vertex array of the main item of the object's one set.
    const C3VertexArray* MainItemArray(RenderObject_Mesh& mesh) {
        const std::vector<Items> items = Draw(mesh, 0x08, &mCamera);
        return items[3].size() == 1 ? items[3][0]->mpVertexArray : nullptr;
    }
};

TEST_F(MeshDrawStepsTest, ArraysAreBuiltAtTheFirstDrawAndAgainAfterTheMeshChanged) {
    ASSERT_TRUE(mbDevice);
    D3DMesh* const body = AddBody();
    Agent* const agent = MakeRenderableAgent("hero", "body.d3dmesh");
    RenderObject_Mesh* const mesh = MeshOf(agent);
    ASSERT_NE(mesh, nullptr);
    const RenderObject_Mesh::MeshInstance& instance = mesh->mBaseMeshInstance;

    // The first draw builds the plain array over the mesh's streams, the default colour and blend-weight
    // streams standing in, and the array with the constant colour stream.
    const C3VertexArray* const plain = MainItemArray(*mesh);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain, instance.mVertexArrays[0]);
    EXPECT_FALSE(instance.mbNeedsVertexArrays);
    EXPECT_EQ(plain->GetIndexBuffer(), body->GetIndexBuffer());
    EXPECT_EQ(plain->GetVertexBuffer(eVertexSlot_Position), body->GetStream(D3DMesh::eStreamPositions));
    EXPECT_EQ(plain->GetVertexBuffer(eVertexSlot_Color0), BuiltInDrawResources::GetDefaultStream(0));
    EXPECT_EQ(plain->GetVertexBuffer(eVertexSlot_BlendWeights), BuiltInDrawResources::GetDefaultStream(1));
    ASSERT_NE(instance.mVertexArrays[1], nullptr);
    EXPECT_EQ(body->GetReleaseCallbacks().GetCount(), 1) << "the instance hears when the mesh changes";

    // With the constant alpha on, the set draws from the array with the constant colour stream.
    agent->GetAgentProps().GetObject()->SetKeyValue(Symbol("Render Constant Alpha"), 0.5f);
    PropertySet::ProcessModifiedSets();
    EXPECT_EQ(MainItemArray(*mesh), instance.mVertexArrays[1]);

    // The mesh lets its buffers go and gets others: the arrays go at once and the next draw binds the new
    // buffers.
    body->ReleaseBuffers();
    EXPECT_TRUE(instance.mbNeedsVertexArrays);
    EXPECT_EQ(instance.mVertexArrays[0], nullptr);
    GiveBuffers(*body);
    const C3VertexArray* const rebuilt = MainItemArray(*mesh);
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(rebuilt, instance.mVertexArrays[1]);
    EXPECT_EQ(rebuilt->GetIndexBuffer(), body->GetIndexBuffer());
    EXPECT_EQ(rebuilt->GetVertexBuffer(eVertexSlot_Normal), body->GetStream(D3DMesh::eStreamNormals));
    EXPECT_EQ(body->GetReleaseCallbacks().GetCount(), 1);
}

// Every item of a drawn mesh carries the frame options (the post-effect group's block): an effect that
// reads a post-effect value, such as the cartoon outline's fader, receives the frame's value.
TEST_F(MeshDrawStepsTest, ItemsCarryTheFrameOptions) {
    ASSERT_TRUE(mbDevice);
    constexpr int32_t kFaderRegister = 5;
    constexpr uint32_t kPostEffectGroupBit = 1u << eParamGroup_PostEffects;
    RegisterEffectBinaryTypes();
    C3EffectBinary stored;
    stored.mEffectType = 0;
    stored.mEffectFeatures = 0;
    stored.mEffectTechnique = GetEffectQuality();
    C3EffectBinaryDataHlsl_D3D* const payload = SamplePayload(0, 1);
    C3EffectBinaryDataCg::Pass& pass = payload->mPasses[0];
    pass.mFragmentParameters.PushBack({eParam_sOutlineDistFader, kFaderRegister});
    pass.mParameters.Add(eParam_sOutlineDistFader);
    pass.mNeededInterface |= kPostEffectGroupBit;
    stored.AddPayload(payload);
    auto binary = std::make_unique<C3EffectBinary>();
    ASSERT_TRUE(ReadEffectBinary(WriteEffectBinary(stored), *binary));
    const String name = BuildEffectName(String("Mesh"), 0, GetEffectQuality()) + ".c3fxb";
    mCache.AddObject(name, binary.release(), GetMetaClassDescription<C3EffectBinary>());

    RenderObject_Mesh* const mesh = MeshOf(MakeRenderableAgent("hero"));
    ASSERT_NE(mesh, nullptr);
    const std::vector<Items> items = Draw(*mesh, 0x08, &mCamera);
    ASSERT_FALSE(items[3].empty());
    for (const SceneDrawItem* item : items[3])
        EXPECT_NE(item->mBlocks[eParamGroup_PostEffects].mpBlock, nullptr);

    // The frame driver draws the scene: the main item's effect gets the fader the frame holds.
    mpScene->PushCamera(&mCamera);
    GetPostEffectFrameValues().mOutlineDistFader = 0.125f;
    const float zeros[4] = {};
    ASSERT_TRUE(WriteShadowRegisters(eEffectStage_Pixel, kFaderRegister, zeros, 1));
    RenderFrame::Draw();
    const float* const fader = GetShadowRegister(eEffectStage_Pixel, kFaderRegister);
    ASSERT_NE(fader, nullptr);
    EXPECT_EQ(fader[0], 0.125f);
    mpScene->PopCamera(&mCamera);
    GetPostEffectFrameValues() = PostEffectFrameValues();
}

} // namespace
} // namespace cvtest
