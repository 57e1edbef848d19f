// What a mesh instance keeps of the device: the animated vertex buffers its set-up makes, the vertex
// arrays built over the mesh's streams and dropped when the mesh lets its buffers go, what copies and
// moves of an instance own, and the drawn textures the preparation loads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim/mixers/AnimationMixer.h"
#include "foundation/Quaternion.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaHandle.h"
#include "object/PropertySet.h"
#include "render/C3IndexBuffer.h"
#include "render/C3RenderResource.h"
#include "render/C3Texture.h"
#include "render/C3VertexArray.h"
#include "render/C3VertexBuffer.h"
#include "render/RenderMetaTypes.h"
#include "render/objects/BuiltInDrawResources.h"
#include "render/objects/RenderObject_Mesh.h"
#include "tests/renderobj/MeshRenderObjectTestSupport.h"

namespace cvtest {
namespace {

using MeshInstance = RenderObject_Mesh::MeshInstance;

// A stream of four vertices carrying one attribute slot.
C3VertexBuffer* Stream(int32_t slot, int32_t floats) {
    C3VertexBuffer* const buffer = new C3VertexBuffer;
    buffer->Create(4, floats * 4, eVertexStream_Other, eVertexUsage_Static);
    buffer->SetComponent(slot, 0, floats, eVTypeFloat);
    return buffer;
}

class MeshDeviceDataTest : public MeshRenderObjectTest {
protected:
    MeshDeviceDataTest() { BuiltInDrawResources::Create(); }
    ~MeshDeviceDataTest() override { BuiltInDrawResources::Release(); }

    // A mesh "body.d3dmesh" in the cache with an index buffer and separate position, normal, blend-weight
    // and (optionally) colour streams, the given flags and animated vertex count.
    D3DMesh* AddBody(uint32_t flags, int32_t animatedVertices, bool colors) {
        D3DMesh* const mesh = new D3DMesh();
        mesh->mName = String("body.d3dmesh");
        mesh->mFlags.mFlags = flags;
        mesh->mAnimatedVertexCount = animatedVertices;
        mesh->mTriangleSets.PushBackDefault();
        C3IndexBuffer* const indices = new C3IndexBuffer;
        indices->Create(6, C3IndexBuffer::kFormatIndex16, 0);
        mesh->SetIndexBuffer(indices);
        mesh->SetStream(D3DMesh::eStreamPositions, Stream(eVertexSlot_Position, 3));
        mesh->SetStream(D3DMesh::eStreamNormals, Stream(eVertexSlot_Normal, 3));
        mesh->SetStream(D3DMesh::eStreamBlendWeights, Stream(eVertexSlot_BlendWeights, 3));
        if (colors)
            mesh->SetStream(D3DMesh::eStreamColors, Stream(eVertexSlot_Color0, 4));
        mCache.AddObject(String("body.d3dmesh"), mesh, GetMetaClassDescription<D3DMesh>());
        return mesh;
    }
    // The hero agent showing body.d3dmesh, prepared: its base instance is set up.
    RenderObject_Mesh* ShowBody() {
        Agent* const agent = MakeRenderableAgent("hero", "body.d3dmesh");
        RenderObject_Mesh* const mesh = MeshOf(agent);
        if (mesh)
            mesh->PrepareToDraw();
        return mesh;
    }
    static C3VertexBuffer* DefaultColor() { return BuiltInDrawResources::GetDefaultStream(0); }
    static C3VertexBuffer* DefaultFloat() { return BuiltInDrawResources::GetDefaultStream(1); }
};

// A mesh with animated vertices gives its instance a dynamic buffer of positions (slot 0) and one of
// normals (slot 2), three floats a vertex; one without gets none. Tearing the instance down frees them.
TEST_F(MeshDeviceDataTest, AnimatedBuffersFollowTheMesh) {
    AddBody(0, 7, false);
    const int32_t before = C3RenderResource::GetLiveCount();
    RenderObject_Mesh* const mesh = ShowBody();
    ASSERT_NE(mesh, nullptr);
    const MeshInstance& body = mesh->mBaseMeshInstance;
    ASSERT_TRUE(body.mbSetUp);
    struct Expected {
        const C3VertexBuffer* buffer;
        int32_t slot, kind;
    };
    for (const Expected& e :
         {Expected{body.mpAnimatedPositions, 0, 1}, Expected{body.mpAnimatedNormals, 2, 2}}) {
        ASSERT_NE(e.buffer, nullptr);
        EXPECT_EQ(e.buffer->mNumVerts, 7);
        EXPECT_EQ(e.buffer->mVertSize, 12);
        EXPECT_EQ(e.buffer->mUsage, 1);
        EXPECT_EQ(e.buffer->mType, e.kind);
        EXPECT_EQ(e.buffer->mVertexComponents[e.slot], (C3VertexComponent{0, 3, eVTypeFloat}));
    }
    EXPECT_EQ(C3RenderResource::GetLiveCount(), before + 2);

    mesh->SetD3DMesh(Handle<D3DMesh>(String("hero.d3dmesh")));
    EXPECT_EQ(body.mpAnimatedPositions, nullptr);
    EXPECT_EQ(body.mpAnimatedNormals, nullptr);
    EXPECT_EQ(C3RenderResource::GetLiveCount(), before);
    mesh->PrepareToDraw();
    EXPECT_TRUE(body.mbSetUp);
    EXPECT_EQ(body.mpAnimatedPositions, nullptr);
}

// Array 0 binds the mesh's index buffer and streams (the skinning streams only for a deformable mesh, the
// interleaved stream alone when there is one), the default streams standing in for missing colours and
// blend weights; array 1 swaps in the constant colours for a mesh with zero vertex alpha, array 2 the
// animated positions and normals, array 3 both.
TEST_F(MeshDeviceDataTest, VertexArraysOverTheMeshStreams) {
    struct Case {
        const char* name;
        uint32_t flags;
        int32_t animated;
        bool colors;
        bool interleaved;
        std::vector<int> built;
    };
    const Case cases[] = {
        {"rigid", 0, 0, false, false, {0}},
        {"deformable", D3DMesh::eDeformable, 0, false, false, {0}},
        {"colours, zero alpha", D3DMesh::eHasZeroVertexAlpha, 0, true, false, {0, 1}},
        {"animated", 0, 4, false, false, {0, 2}},
        {"animated, zero alpha", D3DMesh::eHasZeroVertexAlpha, 4, true, false, {0, 1, 2, 3}},
        {"interleaved", D3DMesh::eHasInterleavedStream, 0, false, true, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        D3DMesh* const body = AddBody(c.flags, c.animated, c.colors);
        C3VertexBuffer* interleaved = nullptr;
        if (c.interleaved) {
            interleaved = new C3VertexBuffer;
            interleaved->Create(4, 40, eVertexStream_Other, eVertexUsage_Static);
            interleaved->SetComponent(eVertexSlot_Position, 0, 3, eVTypeFloat);
            interleaved->SetComponent(eVertexSlot_Normal, 12, 3, eVTypeFloat);
            interleaved->SetComponent(eVertexSlot_Color0, 24, 4, eVTypeFloat);
            body->SetStream(D3DMesh::eStreamInterleaved, interleaved);
        }
        RenderObject_Mesh* const mesh = ShowBody();
        ASSERT_NE(mesh, nullptr);
        MeshInstance& instance = mesh->mBaseMeshInstance;
        ASSERT_TRUE(instance.mbNeedsVertexArrays);
        mesh->BuildVertexArrays(instance, *body);
        EXPECT_FALSE(instance.mbNeedsVertexArrays);
        std::vector<int> built;
        for (int i = 0; i < 5; ++i)
            if (instance.mVertexArrays[i])
                built.push_back(i);
        EXPECT_EQ(built, c.built);
        const C3VertexArray* const own = instance.mVertexArrays[0];
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->GetIndexBuffer(), body->GetIndexBuffer());
        C3VertexBuffer* const positions =
            c.interleaved ? interleaved : body->GetStream(D3DMesh::eStreamPositions);
        EXPECT_EQ(own->GetVertexBuffer(eVertexSlot_Position), positions);
        EXPECT_EQ(own->GetVertexBuffer(eVertexSlot_Color0), c.interleaved ? interleaved
                                                            : c.colors
                                                                ? body->GetStream(D3DMesh::eStreamColors)
                                                                : DefaultColor());
        EXPECT_EQ(own->GetVertexBuffer(eVertexSlot_BlendWeights),
                  c.flags & D3DMesh::eDeformable ? body->GetStream(D3DMesh::eStreamBlendWeights)
                                                 : DefaultFloat());
        if (const C3VertexArray* const colorless = instance.mVertexArrays[1]) {
            EXPECT_EQ(colorless->GetVertexBuffer(eVertexSlot_Color0), DefaultColor());
            EXPECT_EQ(colorless->GetVertexBuffer(eVertexSlot_Position), positions);
            EXPECT_EQ(colorless->GetIndexBuffer(), body->GetIndexBuffer());
        }
        for (const int animated : {2, 3}) {
            const C3VertexArray* const array = instance.mVertexArrays[animated];
            if (!array)
                continue;
            EXPECT_EQ(array->GetVertexBuffer(eVertexSlot_Position), instance.mpAnimatedPositions);
            EXPECT_EQ(array->GetVertexBuffer(eVertexSlot_Normal), instance.mpAnimatedNormals);
            EXPECT_EQ(array->GetVertexBuffer(eVertexSlot_Color0),
                      animated == 3 ? DefaultColor() : own->GetVertexBuffer(eVertexSlot_Color0));
        }
        mpScene->DeleteAgent(Symbol("hero"));
        Handle<D3DMesh> gone(String("body.d3dmesh"));
        mCache.RemoveByHandle(gone);
    }
}

// The arrays follow the mesh: when it lets its buffers go they go first, and the next build makes them
// again; building again, tearing down or ending the object leaves no callback on the mesh.
TEST_F(MeshDeviceDataTest, MeshChangeDropsTheArrays) {
    D3DMesh* const body = AddBody(0, 4, false);
    RenderObject_Mesh* const mesh = ShowBody();
    ASSERT_NE(mesh, nullptr);
    MeshInstance& instance = mesh->mBaseMeshInstance;
    mesh->BuildVertexArrays(instance, *body);
    mesh->BuildVertexArrays(instance, *body);
    EXPECT_EQ(body->GetReleaseCallbacks().GetCount(), 1);

    body->ReleaseBuffers();
    EXPECT_TRUE(instance.mbNeedsVertexArrays);
    for (const C3VertexArray* array : instance.mVertexArrays)
        EXPECT_EQ(array, nullptr);
    mesh->BuildVertexArrays(instance, *body);
    EXPECT_FALSE(instance.mbNeedsVertexArrays);
    EXPECT_NE(instance.mVertexArrays[2], nullptr);
    EXPECT_EQ(body->GetReleaseCallbacks().GetCount(), 1);

    // Another mesh's arrays are not built for this instance.
    D3DMesh stranger;
    mesh->BuildVertexArrays(instance, stranger);
    EXPECT_EQ(stranger.GetReleaseCallbacks().GetCount(), 0);

    mesh->SetD3DMesh(Handle<D3DMesh>(String("hero.d3dmesh")));
    EXPECT_EQ(body->GetReleaseCallbacks().GetCount(), 0);
    EXPECT_EQ(instance.mVertexArrays[0], nullptr);

    mesh->SetD3DMesh(Handle<D3DMesh>(String("body.d3dmesh")));
    mesh->PrepareToDraw();
    mesh->BuildVertexArrays(mesh->mBaseMeshInstance, *body);
    EXPECT_EQ(body->GetReleaseCallbacks().GetCount(), 1);
    mpScene->DeleteAgent(Symbol("hero"));
    EXPECT_EQ(body->GetReleaseCallbacks().GetCount(), 0);
}

// Arrays built for an instance whose mesh loaded after the last preparation go when the instance is set
// up: the mesh keeps no callback to an instance that has ended.
TEST_F(MeshDeviceDataTest, ArraysBuiltBeforeSetUpLeaveNoCallback) {
    D3DMesh* const body = AddBody(0, 0, true);
    Agent* const agent = MakeRenderableAgent("hero", "body.d3dmesh");
    RenderObject_Mesh* const mesh = MeshOf(agent);
    ASSERT_NE(mesh, nullptr);
    mesh->BuildVertexArrays(mesh->mBaseMeshInstance, *body);
    EXPECT_EQ(body->GetReleaseCallbacks().GetCount(), 1);
    mesh->PrepareToDraw();
    EXPECT_EQ(body->GetReleaseCallbacks().GetCount(), 0);
    EXPECT_TRUE(mesh->mBaseMeshInstance.mbNeedsVertexArrays);
    mpScene->DeleteAgent(Symbol("hero"));
    body->ReleaseBuffers();
}

// A copy holds the same mesh with animated buffers of its own and no arrays yet (it builds them before it
// draws); a move takes the buffers, drops the arrays and takes their callback off the mesh.
TEST_F(MeshDeviceDataTest, CopiesAndMovesOwnTheirData) {
    D3DMesh* const body = AddBody(0, 4, false);
    RenderObject_Mesh* const mesh = ShowBody();
    ASSERT_NE(mesh, nullptr);
    MeshInstance& source = mesh->mBaseMeshInstance;
    mesh->BuildVertexArrays(source, *body);
    C3VertexBuffer* const positions = source.mpAnimatedPositions;
    ASSERT_NE(positions, nullptr);
    {
        const MeshInstance copy(source);
        EXPECT_EQ(copy.mhD3DMesh, source.mhD3DMesh);
        EXPECT_TRUE(copy.mbSetUp);
        EXPECT_TRUE(copy.mbNeedsVertexArrays);
        ASSERT_NE(copy.mpAnimatedPositions, nullptr);
        EXPECT_NE(copy.mpAnimatedPositions, positions);
        EXPECT_EQ(copy.mpAnimatedPositions->mNumVerts, 4);
        ASSERT_NE(copy.mpAnimatedNormals, nullptr);
        EXPECT_EQ(copy.mpAnimatedNormals->mVertexComponents[2], (C3VertexComponent{0, 3, eVTypeFloat}));
        EXPECT_EQ(copy.mVertexArrays[0], nullptr);
        EXPECT_EQ(copy.mTriangleSets.GetSize(), 1);
    }
    EXPECT_EQ(source.mpAnimatedPositions, positions);
    EXPECT_NE(source.mVertexArrays[0], nullptr);
    EXPECT_EQ(body->GetReleaseCallbacks().GetCount(), 1);

    DCArray<MeshInstance> moved;
    moved.PushBackDefault() = std::move(source);
    moved.PushBackDefault(); // growth moves the first again
    EXPECT_EQ(moved[0].mpAnimatedPositions, positions);
    EXPECT_TRUE(moved[0].mbNeedsVertexArrays);
    EXPECT_EQ(moved[0].mVertexArrays[0], nullptr);
    EXPECT_EQ(source.mpAnimatedPositions, nullptr);
    EXPECT_EQ(source.mVertexArrays[0], nullptr);
    EXPECT_EQ(body->GetReleaseCallbacks().GetCount(), 0);
    mesh->BuildVertexArrays(moved[0], *body);
    EXPECT_EQ(moved[0].mVertexArrays[2]->GetVertexBuffer(eVertexSlot_Position), positions);
    moved.Clear();
    EXPECT_EQ(body->GetReleaseCallbacks().GetCount(), 0);
}

// A vertex-animation instance owns its mixers alone: a copy holds none, assigning over one ends its own,
// and removing an entry from an array of them ends each mixer once.
TEST_F(MeshDeviceDataTest, VertexAnimationMixersHaveOneOwner) {
    using Animation = RenderObject_Mesh::VertexAnimationInstance;
    DCArray<Animation> animations;
    for (int i = 0; i < 3; ++i) {
        Animation& made = animations.PushBackDefault();
        made.mpPositionMixer = new AnimationMixer<float>();
        made.mpNormalMixer = new AnimationMixer<float>();
    }
    const Animation copy(animations[1]);
    EXPECT_EQ(copy.mpPositionMixer, nullptr);
    EXPECT_EQ(copy.mpNormalMixer, nullptr);
    Animation assigned;
    assigned.mpPositionMixer = new AnimationMixer<float>();
    assigned = animations[2];
    EXPECT_EQ(assigned.mpPositionMixer, nullptr);
    AnimationMixerBase* const last = animations[2].mpPositionMixer;
    Animation moved(std::move(animations[2]));
    EXPECT_EQ(moved.mpPositionMixer, last);
    EXPECT_EQ(animations[2].mpPositionMixer, nullptr);
    animations.RemoveElement(0);
    EXPECT_EQ(animations.GetSize(), 2);
}

// The preparation asks for the drawn texture of every texture instance a visible instance uses; an
// instance hidden by its "Visible" key asks for none.
TEST_F(MeshDeviceDataTest, PreparationLoadsTheDrawnTextures) {
    for (const bool visible : {true, false}) {
        SCOPED_TRACE(visible ? "visible" : "hidden");
        const Handle<C3Texture> skin(String("skin.d3dtx"));
        const Handle<C3Texture> cloth(String("cloth.d3dtx"));
        for (const Handle<C3Texture>* texture : {&skin, &cloth})
            texture->GetHandleObjectInfo()->ResetLocateState();
        const Handle<PropertySet> base = MakeSet("hero_class.prop", {"module_renderable.prop"});
        base.GetObject()->SetKeyValue(Symbol("D3D Mesh"), Handle<D3DMesh>(String("hero.d3dmesh")));
        base.GetObject()->SetKeyValue(Symbol("hero.d3dmesh - Visible"), visible);
        Agent* const agent = mpScene->CreateAgent(String("hero"), base, Vector3(), Quaternion(), true);
        RenderObject_Mesh* const mesh = MeshOf(agent);
        ASSERT_NE(mesh, nullptr);
        for (const Handle<C3Texture>* texture : {&skin, &cloth})
            EXPECT_FALSE(texture->GetHandleObjectInfo()->HasFlags(HandleObjectInfo::eObjInfo_LoadFailed));
        mesh->PrepareToDraw();
        EXPECT_EQ(mesh->mBaseMeshInstance.mbVisible, visible);
        for (const Handle<C3Texture>* texture : {&skin, &cloth})
            EXPECT_EQ(texture->GetHandleObjectInfo()->HasFlags(HandleObjectInfo::eObjInfo_LoadFailed),
                      visible);
        mpScene->DeleteAgent(Symbol("hero"));
    }
}

} // namespace
} // namespace cvtest
