// Processor vertex lighting: the per-vertex formula (fall-off, wrapped lambert, ambient bands 0 and 1,
// integer scaling of the bytes), a mesh lit by a settled lamp, and the refresh that resets the colour
// factors when nothing is lit.
#include <gtest/gtest.h>

#include <array>

#include "render/RenderMetaTypes.h"
#include "foundation/Quaternion.h"
#include "render/C3IndexBuffer.h"
#include "render/C3VertexArray.h"
#include "render/C3VertexBuffer.h"
#include "render/objects/LightGroupInstance.h"
#include "render/objects/VertexLighting.h"
#include "tests/renderobj/MeshDrawTestSupport.h"

namespace cvtest {
namespace {

using Bytes = std::array<uint8_t, 4>;

// No light and no ambient term.
VertexLightSetup Dark() {
    VertexLightSetup s;
    for (int i = 0; i < kVertexLightLanes; ++i) {
        s.mRangeStart[i] = s.mRangeScale[i] = s.mWrapScale[i] = s.mWrapBias[i] = 0.0f;
        s.mPositionX[i] = s.mPositionY[i] = s.mPositionZ[i] = 0.0f;
        s.mLightColors[i] = Vector4();
    }
    for (Vector4& c : s.mSH)
        c = Vector4();
    return s;
}

// Lane 0 lights from `position` with a white colour.
VertexLightSetup OneLight(const Vector3& position, float start, float scale, float wrapScale,
                          float wrapBias) {
    VertexLightSetup s = Dark();
    s.mPositionX[0] = position.x;
    s.mPositionY[0] = position.y;
    s.mPositionZ[0] = position.z;
    s.mRangeStart[0] = start;
    s.mRangeScale[0] = scale;
    s.mWrapScale[0] = wrapScale;
    s.mWrapBias[0] = wrapBias;
    s.mLightColors[0] = Vector4(1.0f, 1.0f, 1.0f, 1.0f);
    return s;
}

TEST(VertexLighting, OneVertexTable) {
    VertexLightSetup ambient = Dark();
    ambient.mSH[0] = Vector4(0.2f, 0.2f, 0.2f, 0.0f);
    ambient.mSH[1] = Vector4(0.1f, 0.1f, 0.1f, 0.0f); // along y
    ambient.mSH[3] = Vector4(5.0f, 5.0f, 5.0f, 0.0f); // along x: the normal has none
    VertexLightSetup bright = Dark();
    bright.mSH[0] = Vector4(10.0f, 10.0f, 10.0f, 10.0f);
    struct Case {
        const char* what;
        VertexLightSetup setup;
        Bytes source;
        bool keep;
        Bytes expected;
    };
    const Vector3 up(0.0f, 1.0f, 0.0f);
    const Case cases[] = {
        {"no light, no ambient: source x 63 / 255, alpha 0", Dark(), {10, 20, 30, 200}, false, {2, 4, 7, 0}},
        {"kept alpha", Dark(), {10, 20, 30, 200}, true, {2, 4, 7, 200}},
        {"light at the vertex: the wrap bias alone",
         OneLight(Vector3(), 0.0f, 1.0f, 1.0f, 0.5f),
         {0, 0, 0, 255},
         false,
         {31, 31, 31, 31}},
        {"nearer than its start: no fall-off",
         OneLight(Vector3(0.0f, 2.0f, 0.0f), 5.0f, 1.0f, 1.0f, 0.0f),
         {0, 0, 0, 200},
         true,
         {63, 63, 63, 200}},
        {"beyond its end: nothing",
         OneLight(Vector3(0.0f, 20.0f, 0.0f), 0.0f, 0.1f, 1.0f, 0.0f),
         {10, 20, 30, 0},
         false,
         {2, 4, 7, 0}},
        {"behind the surface: nothing",
         OneLight(Vector3(0.0f, -2.0f, 0.0f), 5.0f, 1.0f, 1.0f, 0.0f),
         {0, 0, 0, 0},
         false,
         {0, 0, 0, 0}},
        {"ambient bands 0 and 1", ambient, {0, 0, 0, 0}, false, {18, 18, 18, 0}},
        {"far above one: clamped", bright, {0, 0, 0, 0}, false, {255, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        Bytes out{};
        LightVertex(c.setup, up, out.data(), Vector3(), c.source.data(), kVertexLightScale, c.keep);
        EXPECT_EQ(out, c.expected) << c.what;
    }
}

TEST(VertexLighting, NewSetupsStartWithOpaqueBlackColours) {
    const VertexLightSetup s;
    EXPECT_EQ(s.mLightColors[2], Vector4(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(s.mSH[8], Vector4(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&s) % 16, 0u);
}

class VertexLightingMeshTest : public MeshRenderObjectTest {};

TEST_F(VertexLightingMeshTest, NothingSettledResetsTheFactors) {
    RenderObject_Mesh* const mesh = MeshOf(MakeRenderableAgent("hero"));
    ASSERT_NE(mesh, nullptr);
    mesh->PrepareToDraw();
    ASSERT_FALSE(mesh->mBaseMeshInstance.mTriangleSets.IsEmpty());
    for (RenderObject_Mesh::TriangleSetInstance& set : mesh->mBaseMeshInstance.mTriangleSets)
        set.mLightingBlock.SetVertexColorParams(Vector4(4.0f, 4.0f, 4.0f, 4.0f));
    mesh->mbVertexLightingValid = true;
    mesh->ClearAllRenderDirty();
    mesh->UpdateVertexLighting();
    EXPECT_FALSE(mesh->mbVertexLightingValid);
    EXPECT_EQ(mesh->GetRenderDirty(), 0x10u) << "every set chooses its vertex state again";
    for (const RenderObject_Mesh::TriangleSetInstance& set : mesh->mBaseMeshInstance.mTriangleSets)
        EXPECT_EQ(set.mLightingBlock.mVertexColorParams, Vector4(1.0f, 1.0f, 1.0f, 0.0f));

    // A mesh without indices, positions or normals cannot be lit: its factors go back too.
    for (RenderObject_Mesh::TriangleSetInstance& set : mesh->mBaseMeshInstance.mTriangleSets)
        set.mLightingBlock.SetVertexColorParams(Vector4(4.0f, 4.0f, 4.0f, 4.0f));
    mesh->LightMeshInstance(mesh->mBaseMeshInstance);
    for (const RenderObject_Mesh::TriangleSetInstance& set : mesh->mBaseMeshInstance.mTriangleSets)
        EXPECT_EQ(set.mLightingBlock.mVertexColorParams, Vector4(1.0f, 1.0f, 1.0f, 0.0f));
    EXPECT_EQ(mesh->mBaseMeshInstance.mpVertexColorBuffer, nullptr);
}

// A mesh under a lamp, drawn on the recording device so that its light group chooses the lamp.
class VertexLitMeshTest : public MeshDrawTest {
protected:
    // One triangle: vertices 0 and 2 face up toward the lamp, vertex 1 faces down; all start from the same
    // colour bytes.
    void AddLitMesh() {
        D3DMesh* const mesh = new D3DMesh();
        mesh->mName = String("lit.d3dmesh");
        mesh->mBoundingBox = BoundingBox(Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 0.1f, 1.0f));
        mesh->mTextures[0].PushBack(MeshTexture("skin.d3dtx", "skin"));
        D3DMesh::TriangleSet& set = mesh->mTriangleSets.PushBackDefault();
        set.mTxIndex[0] = 0;
        set.mStartIndex = 0;
        set.mNumPrimitives = 1;
        set.mMinVertIndex = 0;
        set.mMaxVertIndex = 2;
        const float positions[3][3] = {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
        const float normals[3][3] = {{0.0f, 1.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
        mesh->SetStream(D3DMesh::eStreamPositions, Filled(eVertexStream_Position, eVertexSlot_Position,
                                                          eVTypeFloat, 12, positions, sizeof(positions)));
        mesh->SetStream(D3DMesh::eStreamNormals, Filled(eVertexStream_Normal, eVertexSlot_Normal, eVTypeFloat,
                                                        12, normals, sizeof(normals)));
        const uint8_t colours[3][4] = {{10, 20, 30, 200}, {10, 20, 30, 200}, {10, 20, 30, 200}};
        mesh->SetStream(D3DMesh::eStreamColors, Filled(eVertexStream_Color, eVertexSlot_Color0, eVTypeU8N, 4,
                                                       colours, sizeof(colours)));
        auto* const indices = new C3IndexBuffer;
        indices->Create(3, C3IndexBuffer::kFormatIndex16, 0);
        EXPECT_TRUE(indices->Lock());
        const uint16_t triangle[3] = {0, 1, 2};
        std::memcpy(indices->GetLockedData(), triangle, sizeof(triangle));
        indices->Unlock();
        mesh->SetIndexBuffer(indices);
        mCache.AddObject(String("lit.d3dmesh"), mesh, GetMetaClassDescription<D3DMesh>());
    }
    static C3VertexBuffer* Filled(int32_t stream, int32_t slot, int32_t type, int32_t stride,
                                  const void* data, size_t bytes) {
        auto* const buffer = new C3VertexBuffer;
        buffer->Create(3, stride, stream, eVertexUsage_Static);
        buffer->SetComponent(slot, 0, stride, type);
        EXPECT_TRUE(buffer->Lock(false));
        std::memcpy(buffer->GetLockedData(), data, bytes);
        buffer->Unlock();
        return buffer;
    }
    static Bytes Colour(C3VertexBuffer& buffer, int32_t v) {
        Bytes out{};
        EXPECT_TRUE(buffer.Lock(true));
        std::memcpy(out.data(), static_cast<const uint8_t*>(buffer.GetLockedData()) + v * 4, 4);
        buffer.Unlock();
        return out;
    }
};

// With a chosen light settled the refresh lights every vertex of the set into the instance's own colour
// buffer (made at the first lighting, with the lit vertex array), brighter the nearer and more squarely
// a vertex faces the lamp, and the set's colour factor scales the stored 63/255 back by 4; once nothing
// is settled the factors go back to plain.
TEST_F(VertexLitMeshTest, ASettledLampLightsTheVerticesIntoTheColourBuffer) {
    ASSERT_TRUE(mbDevice);
    AddLitMesh();
    Handle<PropertySet> lampSet = MakeSet("lamp.prop", {"module_light.prop"});
    lampSet.GetObject()->SetKeyValue(Symbol("Light Min Distance"), 1.0f);
    lampSet.GetObject()->SetKeyValue(Symbol("Light Max Distance"), 8.0f);
    ASSERT_NE(mpScene->CreateAgent(String("lamp"), lampSet, Vector3(0.0f, 1.5f, 0.0f), Quaternion(), true),
              nullptr);
    RenderObject_Mesh* const mesh = MeshOf(MakeRenderableAgent("lit", "lit.d3dmesh"));
    ASSERT_NE(mesh, nullptr);
    mpScene->PrepareRenderObjects();
    ASSERT_EQ(mesh->mLightGroupInstances.GetSize(), 1);
    LightGroupInstance& group = mesh->mLightGroupInstances[0];
    group.mRadius = 4.0f; // the lamp is a key light
    Draw(*mesh, 0x08, &mCamera);
    ASSERT_NE(group.mKeyLights[0].mpLight, nullptr);
    RenderObject_Mesh::MeshInstance& instance = mesh->mBaseMeshInstance;
    ASSERT_EQ(instance.mpVertexColorBuffer, nullptr) << "nothing settled yet";

    group.mKeyLights[0].mbSettled = true;
    mesh->UpdateVertexLighting();
    EXPECT_TRUE(mesh->mbVertexLightingValid);
    ASSERT_NE(instance.mpVertexColorBuffer, nullptr);
    EXPECT_EQ(instance.mpVertexColorBuffer->mNumVerts, 3);
    EXPECT_EQ(instance.mVertexArrays[4] != nullptr, instance.mVertexArrays[0] != nullptr);
    // Right under the lamp, facing it; beside it facing away (the source colour alone, at 63/255); a
    // unit further out, facing up (farther and at a slant: dimmer than right under it).
    const Bytes under = Colour(*instance.mpVertexColorBuffer, 0);
    const Bytes away = Colour(*instance.mpVertexColorBuffer, 1);
    const Bytes aside = Colour(*instance.mpVertexColorBuffer, 2);
    EXPECT_EQ((std::array<uint8_t, 3>{away[0], away[1], away[2]}), (std::array<uint8_t, 3>{2, 4, 7}));
    for (int j = 0; j < 3; ++j) {
        EXPECT_GT(under[j], aside[j]) << "channel " << j;
        EXPECT_GT(aside[j], away[j]) << "channel " << j;
    }
    ASSERT_EQ(instance.mTriangleSets.GetSize(), 1);
    EXPECT_EQ(instance.mTriangleSets[0].mLightingBlock.mVertexColorParams, Vector4(4.0f, 4.0f, 4.0f, 4.0f));

    group.mKeyLights[0].mbSettled = false;
    mesh->UpdateVertexLighting();
    EXPECT_FALSE(mesh->mbVertexLightingValid);
    EXPECT_EQ(instance.mTriangleSets[0].mLightingBlock.mVertexColorParams, Vector4(1.0f, 1.0f, 1.0f, 0.0f));
}

} // namespace
} // namespace cvtest
