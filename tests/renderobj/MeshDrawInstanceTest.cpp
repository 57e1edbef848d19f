// A mesh instance in the draw: its vertex arrays are built at its first draw over the mesh's own
// streams, the renderer's default streams standing in for what the mesh lacks, an alternate array with
// the constant colour stream drawn while the object's constant alpha is on, and the arrays built again
// over the mesh's new buffers once the mesh let its old ones go.
#include <gtest/gtest.h>

#include <utility>

#include "object/PropertySet.h"
#include "render/C3IndexBuffer.h"
#include "render/C3VertexArray.h"
#include "render/C3VertexBuffer.h"
#include "render/RenderMetaTypes.h"
#include "render/objects/BuiltInDrawResources.h"
#include "tests/renderobj/MeshDrawTestSupport.h"

namespace cvtest {
namespace {

class MeshDrawInstanceTest : public MeshDrawTest {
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

TEST_F(MeshDrawInstanceTest, ArraysAreBuiltAtTheFirstDrawAndAgainAfterTheMeshChanged) {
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

} // namespace
} // namespace cvtest
