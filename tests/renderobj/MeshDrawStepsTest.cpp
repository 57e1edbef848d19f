// Steps of a mesh's draw on the recording device: a mesh instance's vertex arrays built at its first draw
// over the mesh's own streams (the renderer's default streams standing in for what the mesh lacks, an
// alternate array with the constant colour stream drawn while the object's constant alpha is on) and
// again over the mesh's new buffers once it let its old ones go; the frame options every item carries,
// through which the items' effects get the frame's post-effect values; a shadow caster drawn through a
// camera placed as the light's shadow camera; and the textures a mesh draws kept in use for the cache and
// listened to.
#include <gtest/gtest.h>

#include <utility>

#include <memory>

#include "object/MetaContainers.h"
#include "foundation/FrameTiming.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassDescription.h"
#include "object/PropertySet.h"
#include "render/C3IndexBuffer.h"
#include "render/C3Texture.h"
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
#include "render/effects/TextureParameterBlock.h"
#include "render/frame/RenderFrame.h"
#include "render/frame/ShadowMath.h"
#include "render/frame/ShadowPasses.h"
#include "render/effects/ViewParameterBlock.h"
#include "scene/SceneDrawSeams.h"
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

// A shadow caster is drawn into a shadow map's lists through a camera placed as the light's shadow camera:
// the camera's view and projection are the shadow camera's (whose orthographic rectangle lies off its
// axis), the caster's sets add their items to the shadow-map pass kind with that camera, and a caster
// outside the rectangle adds none.
TEST_F(MeshDrawStepsTest, ShadowCasterDrawnWithTheLightsCamera) {
    ASSERT_TRUE(mbDevice);
    Agent* const agent = MakeRenderableAgent("hero");
    RenderObject_Mesh* const mesh = MeshOf(agent);
    ASSERT_NE(mesh, nullptr);
    agent->GetAgentProps().GetObject()->SetKeyValue(Symbol("Cast Shadow"), true);
    PropertySet::ProcessModifiedSets();

    // A light 10 units behind the hero looking down +z: its view x runs along the world's -x, so the
    // rectangle x 1..5, y -1..3 around the eye (3, 1) covers the world's x -2..2 and y 0..4.
    struct Case {
        float left, right;
        size_t items;
    };
    const Case cases[] = {{1.0f, 5.0f, 3u}, {-5.0f, -1.0f, 0u}};
    for (const Case& c : cases) {
        ShadowCamera shadow;
        shadow.LookAt(Vector3(3.0f, 1.0f, -10.0f), Vector3(3.0f, 1.0f, 0.0f));
        shadow.SetOrthographic(c.left, c.right, -1.0f, 3.0f, 0.5f, 20.0f);
        Camera camera;
        PlaceAsShadowCamera(camera, shadow);
        Matrix4 expected, placed;
        shadow.mViewMatrix.Multiply(expected, shadow.mProjectionMatrix);
        camera.GetViewMatrix().Multiply(placed, camera.GetProjectionMatrix());
        for (int32_t r = 0; r < 4; ++r)
            for (int32_t k = 0; k < 4; ++k)
                EXPECT_NEAR(placed.m[r][k], expected.m[r][k], 1e-5f) << r << ", " << k;

        mLists.Reset();
        gShadowCasterDrawer.DrawCaster(mesh->GetRenderValues(), camera, mLists, 0x40);
        mLists.SortPasses(SceneDrawLists::kAllPassKinds);
        size_t count = 0;
        if (SceneDrawItem* const* sorted = mLists.GetSorted(6))
            for (; *sorted; ++sorted, ++count) {
                const auto* const view =
                    static_cast<const ViewParameterBlock*>((*sorted)->mBlocks[eParamGroup_View].mpBlock);
                ASSERT_NE(view, nullptr);
                EXPECT_EQ(view->mpCamera, &camera);
            }
        EXPECT_EQ(count, c.items) << c.left;
        EXPECT_EQ(mLists.CountItems(SceneDrawLists::kAllPassKinds & ~(1u << 6)), 0) << c.left;
        mLists.Reset();
    }

    // The shadow passes' lists of the caster hold its items and a camera of their own, which goes with
    // them.
    ShadowCamera shadow;
    shadow.LookAt(Vector3(3.0f, 1.0f, -10.0f), Vector3(3.0f, 1.0f, 0.0f));
    shadow.SetOrthographic(1.0f, 5.0f, -1.0f, 3.0f, 0.5f, 20.0f);
    const int32_t cameras = Camera::GetCameraList().GetCount();
    const MeshRenderValues* const casters[] = {&mesh->GetRenderValues()};
    void* const lists = gShadowPassSeams.BuildDrawLists(casters, 1, shadow, 0x40);
    ASSERT_NE(lists, nullptr);
    EXPECT_EQ(static_cast<SceneDrawLists*>(lists)->CountItems(0x40), 3);
    EXPECT_EQ(Camera::GetCameraList().GetCount(), cameras + 1);
    gShadowPassSeams.ReleaseDrawLists(lists);
    EXPECT_EQ(Camera::GetCameraList().GetCount(), cameras);
}

// Every texture a drawn mesh shows is marked used in the frame it is drawn, not only the diffuse one its
// blend mode reads: the cache's memory pass keeps a light map the object draws in every frame and takes a
// texture that nothing draws.
TEST_F(MeshDrawStepsTest, TexturesDrawnInEveryFrameAreKeptByTheMemoryPass) {
    ASSERT_TRUE(mbDevice);
    MetaClassDescription* const textures = GetMetaClassDescription<C3Texture>();
    HandleObjectInfo* const shade = mCache.AddObject(String("shade.d3dtx"), new C3Texture(), textures);
    HandleObjectInfo* const spare = mCache.AddObject(String("spare.d3dtx"), new C3Texture(), textures);
    // Held here too, so that the pass unloads the spare texture but keeps its record to look at.
    const Handle<C3Texture> spareHandle(spare);
    Mesh().mTextures[1].PushBack(MeshTexture("shade.d3dtx", "shade"));
    Mesh().mTriangleSets[0].mTxIndex[1] = 0;
    RenderObject_Mesh* const mesh = MeshOf(MakeRenderableAgent("hero"));
    ASSERT_NE(mesh, nullptr);
    for (int frame = 0; frame < 3; ++frame) {
        AdvanceFrameCounter();
        Draw(*mesh, 0x08, &mCamera);
    }
    mCache.UnloadToFree(uint64_t(1) << 40, -1, textures, false);
    EXPECT_NE(shade->mpObject, nullptr) << "the light map is drawn in every frame";
    EXPECT_EQ(spare->mpObject, nullptr) << "the spare texture is drawn in none";
}

// Hiding a light map ("Render LightMap Overrides" with an empty name) leaves it drawn, and the draw listens
// to it as to every texture it binds: once the cache unloads it, the next draw binds the freed texture no
// more.
TEST_F(MeshDrawStepsTest, AHiddenLightMapThatIsUnloadedIsNotBoundAgain) {
    ASSERT_TRUE(mbDevice);
    MetaClassDescription* const textures = GetMetaClassDescription<C3Texture>();
    // A light map on the device (the draw binds a texture without one as the default texture).
    auto* const shadeTexture = new C3Texture();
    TextureCreateParams params;
    params.mFormat = eSurface_ARGB8;
    params.mWidth = params.mHeight = 4;
    params.mNumMips = 1;
    ASSERT_TRUE(shadeTexture->CreateTexture(params));
    HandleObjectInfo* const shade = mCache.AddObject(String("shade.d3dtx"), shadeTexture, textures);
    Mesh().mTextures[1].PushBack(MeshTexture("shade.d3dtx", "shade"));
    Mesh().mTriangleSets[0].mTxIndex[1] = 0;
    Agent* const agent = MakeRenderableAgent("hero");
    RenderObject_Mesh* const mesh = MeshOf(agent);
    ASSERT_NE(mesh, nullptr);
    mesh->PrepareToDraw();
    Map<String, String> overrides;
    overrides[String("shade.d3dtx")] = String("");
    agent->GetAgentProps().GetObject()->SetKeyValue(Symbol("Render LightMap Overrides"), overrides);
    PropertySet::ProcessModifiedSets();
    ASSERT_TRUE(mesh->mTextureInstances[1][0].mbHidden);

    const void* const drawn = shade->mpObject;
    ASSERT_NE(drawn, nullptr);
    const auto itemsBinding = [&](const void* texture) {
        int count = 0;
        const std::vector<Items> items = Draw(*mesh, 0x08, &mCamera);
        for (const SceneDrawItem* item : items[3])
            if (const auto* block =
                    static_cast<const TextureParameterBlock*>(item->mBlocks[eParamGroup_Textures].mpBlock))
                count += block->mpLightMap == texture ? 1 : 0;
        return count;
    };
    EXPECT_EQ(itemsBinding(drawn), 1) << "the first set draws the hidden light map";
    mCache.UnloadObjectsOfType(textures);
    ASSERT_EQ(shade->mpObject, nullptr);
    EXPECT_EQ(itemsBinding(drawn), 0);
}

} // namespace
} // namespace cvtest
