// Processor vertex lighting: the per-vertex formula (fall-off, wrapped lambert, ambient bands 0 and 1,
// integer scaling of the bytes) and the refresh that resets the colour factors when nothing is lit.
#include <gtest/gtest.h>

#include <array>

#include "render/objects/VertexLighting.h"
#include "tests/renderobj/MeshRenderObjectTestSupport.h"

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

} // namespace
} // namespace cvtest
