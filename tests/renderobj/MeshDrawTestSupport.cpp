// The mesh draw tests' fixture.
#include "tests/renderobj/MeshDrawTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/MessageQueue.h"
#include "app/window/GameWindow_Native.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/LinearHeap.h"
#include "object/MetaHandle.h"
#include "platform/HeadlessWindowSystem.h"
#include "platform/graphics/recording/CapsProfile.h"
#include "platform/graphics/recording/RecordingBackend.h"
#include "render/C3VertexBuffer.h"
#include "render/InstallRenderSeams.h"
#include "render/RenderDevice.h"
#include "render/RenderDeviceHooks.h"
#include "render/RenderMetaTypes.h"

namespace cvtest {

// Sets up a headless window and a recording device for each test, gathers a mesh's draw items by
// pass kind, and puts meshes with chosen vertex alphas into the cache. Constructor and destructor
// reset the same global state, so nothing in it carries over between tests. Draw returns bare
// pointers, so read them before the next Draw resets the lists.
MeshDrawTest::MeshDrawTest() {
    ResetRenderSurfaceMetrics();
    MessageQueue::Clear();
    platform::GetHeadlessWindowSystem().Reset();
    gRenderDeviceHooks = RenderDeviceHooks{};
    // Must follow the reset of the hooks, which would wipe anything already installed in them.
    InstallRenderSeams();
    mpWindow = std::make_unique<GameWindow_Native>();
    mpBackend = std::make_unique<platform::RecordingBackend>(
        platform::MakeCapsProfile(platform::CapsProfileKind::eShaderModel3));
    mpBackend->Install();
    GetRenderSurfaceMetrics().mbWindowed = true;
    // ASSERT_TRUE can't be used in a constructor, so the result is kept for the tests to check.
    mbDevice = RenderDevice::CreateDevice(mpWindow.get());
    // The camera sees the origin from 5 units behind it, looking down +z.
    mCamera.SetWorldPosition(Vector3(0.0f, 1.0f, -5.0f));
    mCamera.SetFOV(50.0f);
    mCamera.SetNearClip(0.1f);
    mCamera.SetFarClip(100.0f);
}

MeshDrawTest::~MeshDrawTest() {
    mLists.Reset();
    LinearHeap::GetFrameRenderingHeap().Reset();
    Scene::RemoveAll();
    // The device was created on the raw window pointer, so it shuts down before the backend and
    // window are destroyed.
    RenderDevice::Shutdown();
    mpBackend.reset();
    mpWindow.reset();
    MessageQueue::Clear();
    platform::GetHeadlessWindowSystem().Reset();
    ResetRenderSurfaceMetrics();
    gRenderDeviceHooks = RenderDeviceHooks{};
}

std::vector<Items> MeshDrawTest::Draw(RenderObject_Mesh& mesh, uint32_t mask, Camera* camera, bool nested) {
    mLists.Reset();
    DrawContext context;
    context.mpLists = &mLists;
    context.mPassMask = mask;
    context.mpCamera = camera;
    context.mbNested = nested;
    mesh.Draw(context);
    // One entry per pass kind, indexed by the kind; a kind without sorted items stays an empty
    // vector.
    std::vector<Items> out(SceneDrawLists::kPassKindCount);
    mLists.SortPasses(SceneDrawLists::kAllPassKinds);
    for (int32_t kind = 0; kind < SceneDrawLists::kPassKindCount; ++kind)
        if (SceneDrawItem* const* sorted = mLists.GetSorted(kind))
            for (; *sorted; ++sorted)
                out[size_t(kind)].push_back(*sorted);
    return out;
}

void MeshDrawTest::AddColouredMesh(const char* name, int32_t count, const std::vector<uint8_t>& alphas) {
    D3DMesh* const mesh = new D3DMesh();
    mesh->mName = String(name);
    mesh->mTriangleSets.PushBackDefault();
    C3VertexBuffer* const positions = new C3VertexBuffer;
    positions->Create(count, 12, eVertexStream_Position, eVertexUsage_Static);
    mesh->SetStream(D3DMesh::eStreamPositions, positions);
    if (!alphas.empty()) {
        C3VertexBuffer* const colours = new C3VertexBuffer;
        colours->Create(count, 4, eVertexStream_Color, eVertexUsage_Static);
        colours->SetComponent(eVertexSlot_Color0, 0, 4, eVTypeU8N);
        // A failed lock ends only this function, before the mesh is added to the cache; the
        // calling test runs on.
        ASSERT_TRUE(colours->Lock(false));
        auto* const bytes = static_cast<uint8_t*>(colours->GetLockedData());
        std::memset(bytes, 0, size_t(count) * 4);
        // Alpha is the last of a vertex's four bytes. With count 4 and alphas {255, 0}, byte 3
        // becomes 255 and bytes 7, 11 and 15 are 0; alphas beyond count are ignored.
        for (size_t v = 0; v < alphas.size() && v < size_t(count); ++v)
            bytes[v * 4 + 3] = alphas[v];
        colours->Unlock();
        mesh->SetStream(D3DMesh::eStreamColors, colours);
    }
    mCache.AddObject(String(name), mesh, GetMetaClassDescription<D3DMesh>());
}

} // namespace cvtest
