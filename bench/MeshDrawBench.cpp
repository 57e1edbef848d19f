// Mesh drawing: 500 meshes of 4 triangle sets drawn into the draw lists per frame on the recording device
// (culling, the shared blocks, each set's cached blocks and states, a pre-pass and a main item per set),
// beside building the same number of items from one prepared item in a plain loop.
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <vector>

#include "RecordingDeviceRig.h"
#include "foundation/LinearHeap.h"
#include "object/MetaHandle.h"
#include "render/C3IndexBuffer.h"
#include "render/RenderMetaTypes.h"
#include "render/objects/RenderObject_Mesh.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/RenderObjectInterface.h"
#include "scene/SceneDrawItem.h"
#include "scene/SceneDrawLists.h"

namespace {

constexpr int kMeshes = 500;
constexpr int kSetsPerMesh = 4;
constexpr int kItemsPerSet = 2; // the pre-pass item and the main item
constexpr int kFrames = 20;     // frames per iteration
constexpr uint32_t kPrePassAndMain = 0x09;
constexpr int32_t kIndicesPerSet = 300;
constexpr int32_t kTrianglesPerSet = kIndicesPerSet / 3;

// Processor time, not wall time: the figures should not depend on what else the machine runs.
double Seconds(std::clock_t start) {
    return double(std::clock() - start) / CLOCKS_PER_SEC;
}

D3DMesh* MakeMesh() {
    auto* const mesh = new D3DMesh();
    mesh->mName = String("bench.d3dmesh");
    mesh->mBoundingBox = BoundingBox(Vector3(-1.0f, 0.0f, -1.0f), Vector3(1.0f, 2.0f, 1.0f));
    auto* const indices = new C3IndexBuffer();
    indices->mNumIndicies = kIndicesPerSet * kSetsPerMesh;
    mesh->SetIndexBuffer(indices);
    for (int s = 0; s < kSetsPerMesh; ++s) {
        D3DMesh::TriangleSet& set = mesh->mTriangleSets.PushBackDefault();
        for (int slot = 0; slot < D3DMesh::kTextureSlotCount; ++slot)
            set.mTxIndex[slot] = -1;
        set.mStartIndex = s * kIndicesPerSet;
        set.mNumPrimitives = kTrianglesPerSet;
        set.mBoundingBox = mesh->mBoundingBox;
    }
    return mesh;
}

void BM_Draw500MeshesOf4Sets(benchmark::State& state) {
    RecordingDeviceRig rig;
    if (!rig.mbReady) {
        state.SkipWithError("no recording device");
        return;
    }
    rig.mCache.AddObject(String("bench.d3dmesh"), MakeMesh(), GetMetaClassDescription<D3DMesh>());
    const Handle<D3DMesh> handle(String("bench.d3dmesh"));

    // Meshes in a row in front of the camera.
    std::vector<std::unique_ptr<Agent>> agents;
    std::vector<std::unique_ptr<RenderObject_Mesh>> meshes;
    for (int i = 0; i < kMeshes; ++i) {
        agents.emplace_back(Agent::Create(String("mesh ") + String(i), nullptr));
        agents.back()->GetNode()->SetLocalPosition(
            Vector3(float(i % 20) - 10.0f, 0.0f, float(i / 20) + 5.0f));
        meshes.emplace_back(new RenderObject_Mesh(nullptr));
        meshes.back()->SetAgent(agents.back().get());
        meshes.back()->SetD3DMesh(handle);
    }
    Camera camera;
    camera.SetWorldPosition(Vector3(0.0f, 1.0f, -5.0f));
    camera.SetFOV(90.0f);
    camera.SetNearClip(0.1f);
    camera.SetFarClip(1000.0f);

    LinearHeap& heap = LinearHeap::GetFrameRenderingHeap();
    SceneDrawLists lists;
    DrawContext context;
    context.mpLists = &lists;
    context.mPassMask = kPrePassAndMain;
    context.mpCamera = &camera;
    // One frame first: preparation, effects and blocks made once, as in a running game.
    for (const std::unique_ptr<RenderObject_Mesh>& mesh : meshes)
        mesh->Draw(context);
    const int32_t itemsPerFrame = lists.CountItems(kPrePassAndMain);
    lists.Reset();
    heap.Reset();
    SceneDrawItem prepared;

    double seconds = 0, floor = 0;
    for (auto _ : state) {
        std::clock_t start = std::clock();
        for (int frame = 0; frame < kFrames; ++frame) {
            for (const std::unique_ptr<RenderObject_Mesh>& mesh : meshes)
                mesh->Draw(context);
            benchmark::DoNotOptimize(lists.GetCount(3));
            lists.Reset();
            heap.Reset();
        }
        seconds += Seconds(start);
        start = std::clock();
        for (int frame = 0; frame < kFrames; ++frame) {
            for (int i = 0; i < kMeshes * kSetsPerMesh * kItemsPerSet; ++i) {
                SceneDrawItem* const item = SceneDrawLists::NewItem();
                static_cast<DrawItem&>(*item) = prepared;
                item->mSortKey = uint64_t(i);
                lists.AddItem(i % kItemsPerSet == 0 ? 0 : 3, item);
            }
            benchmark::DoNotOptimize(lists.GetCount(3));
            lists.Reset();
            heap.Reset();
        }
        floor += Seconds(start);
    }
    state.counters["items_per_frame"] = double(itemsPerFrame);
    state.counters["us_per_frame"] = seconds * 1e6 / (double(state.iterations()) * kFrames);
    state.counters["ratio_to_plain_items"] = seconds / floor;

    meshes.clear();
    agents.clear();
}
BENCHMARK(BM_Draw500MeshesOf4Sets)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
