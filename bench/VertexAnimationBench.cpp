// The per-frame vertex animation of one 5,000-vertex mesh instance with two overlapping animations, each
// driving positions and normals (the four mixers evaluated, the rest samples copied, the runs blended and
// both animated buffers uploaded), beside the same blend written as a plain loop over arrays: the rest
// samples copied, each run lerped from its first vertex, the results copied out.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "RecordingDeviceRig.h"
#include "anim/PlaybackController.h"
#include "anim/mixers/AnimationMixer.h"
#include "anim/values/SingleValue.h"
#include "anim/values/VertexSampleValueMeta.h"
#include "foundation/Thread.h"
#include "object/MetaHandle.h"
#include "object/PropertySet.h"
#include "platform/graphics/recording/RecordingBackend.h"
#include "render/C3VertexBuffer.h"
#include "render/C3VertexSampleData.h"
#include "render/RenderMetaTypes.h"
#include "render/objects/RenderObject_Mesh.h"
#include "scene/Agent.h"

namespace {

// Times RenderObject_Mesh::UpdateVertexAnimation on a deformable mesh against BlendPlain doing the
// same arithmetic on arrays. Sheet supplies both the rest pose (phase 0) and the animated samples
// (phase 0.7); MakeMesh puts the former into vertex buffers and RunValue the latter into animation
// values. Each run gets a playing controller, which is applied with one position and one normal
// value. A first update outside the timing confirms that both buffers are animated, then batches
// of kFrames updates alternate with batches of plain blends.
constexpr int32_t kVertices = 5000;
constexpr int kFrames = 50; // updates per iteration
constexpr int32_t kFloats = 3;
constexpr int32_t kPositionKind = 65;
constexpr int32_t kNormalKind = 66;
// The two runs: vertices 0 to 2999 and 2000 to 4999, played at these contributions.
struct BenchRun {
    const char* mName;
    int32_t mStart;
    int32_t mCount;
    float mContribution;
};
// The runs overlap on vertices 2000 to 2999. Each blend starts from what the previous one left:
// the first, at 1.0, replaces the rest sample, and the second, at 0.5, goes halfway from there to
// its own sample. Both runs sample the same moved sheet, so the overlap ends on that sheet, while
// vertices 3000 to 4999 end halfway between it and the rest pose.
constexpr BenchRun kRuns[2] = {{"open", 0, 3000, 1.0f}, {"wide", 2000, 3000, 0.5f}};

// std::clock counts processor time by the C standard, in coarse ticks on some systems, which is
// why whole batches are timed and not single updates.
double Seconds(std::clock_t start) {
    return double(std::clock() - start) / CLOCKS_PER_SEC;
}

// Three floats a vertex: a wavy sheet for positions, unit normals.
std::vector<float> Sheet(bool normals, float phase) {
    std::vector<float> out;
    out.reserve(size_t(kVertices) * kFloats);
    for (int32_t v = 0; v < kVertices; ++v) {
        // A hundred vertices a row and fifty rows, 0.05 apart: vertex 250 has x = 2.5 and z = 0.1.
        const float x = float(v % 100) * 0.05f, z = float(v / 100) * 0.05f;
        // The normal is the same for all vertices and has unit length for any phase, since the
        // squares of sine and cosine add up to 1; phase 0 gives (0, 1, 0).
        if (normals)
            out.insert(out.end(), {0.0f, std::cos(phase), std::sin(phase)});
        else
            out.insert(out.end(), {x, 0.1f * std::sin(3.0f * x + phase), z});
    }
    return out;
}

C3VertexBuffer* Stream(int32_t stream, int32_t slot, const std::vector<float>& data) {
    auto* const buffer = new C3VertexBuffer;
    // The stride is 12 bytes, three floats of 4. The copy below writes data.size() floats, so data
    // must hold exactly kVertices * kFloats of them: 60,000 bytes either way.
    buffer->Create(kVertices, kFloats * 4, stream, eVertexUsage_Static);
    buffer->SetComponent(slot, 0, kFloats, eVTypeFloat);
    if (buffer->Lock(false)) {
        std::memcpy(buffer->GetLockedData(), data.data(), data.size() * sizeof(float));
        buffer->Unlock();
    }
    return buffer;
}

D3DMesh* MakeMesh(const std::vector<float>& positions, const std::vector<float>& normals) {
    auto* const mesh = new D3DMesh();
    mesh->mName = String("sheet.d3dmesh");
    mesh->mFlags.mFlags = D3DMesh::eDeformable;
    mesh->mAnimatedVertexCount = kVertices;
    for (const BenchRun& run : kRuns) {
        // The mesh's animation entries and the values made by RunValue take their names from the
        // same kRuns entry, so a rename there keeps the two in step.
        D3DMesh::VertexAnimation& animation = mesh->mVertexAnimations.PushBackDefault();
        animation.mName = Symbol(run.mName);
        animation.mStartIndex = run.mStart;
        animation.mNumVertices = run.mCount;
    }
    mesh->SetStream(D3DMesh::eStreamPositions,
                    Stream(eVertexStream_Position, eVertexSlot_Position, positions));
    mesh->SetStream(D3DMesh::eStreamNormals, Stream(eVertexStream_Normal, eVertexSlot_Normal, normals));
    // Called only once the vertex count, the runs and both streams are in place.
    mesh->UpdateAnimatedVertexSamples();
    return mesh;
}

// A sample value of a run: the sheet moved by a phase, the run's vertices only.
template <class S> std::unique_ptr<SingleValue<S>> RunValue(const BenchRun& run, int32_t kind, bool normals) {
    const std::vector<float> sheet = Sheet(normals, 0.7f);
    auto value = std::make_unique<SingleValue<S>>();
    value->mName = Symbol(run.mName);
    value->SetFlagsTopByte(kind);
    // The block holds only the run's own vertices, so its first sample belongs to vertex mStart.
    // For "wide" the copy starts 6000 floats into the sheet and takes 9000. If no block can be had
    // or resized, the value is returned without samples.
    C3VertexSampleDataBase* const block = GetOrCreateVertexSampleData(value->mValue.mpData);
    if (block && block->Resize(run.mCount))
        std::memcpy(block->GetFloats(), sheet.data() + size_t(run.mStart) * kFloats,
                    size_t(run.mCount) * kFloats * sizeof(float));
    return value;
}

// The anchor: the rest copied, each run lerped from its first vertex, the result copied out.
void BlendPlain(const std::vector<float>& rest, const std::vector<float>* runs,
                std::vector<float>& accumulator, std::vector<float>& out) {
    // Starting from the rest samples each time keeps one frame's blend from piling up on the last.
    std::memcpy(accumulator.data(), rest.data(), rest.size() * sizeof(float));
    for (int r = 0; r < 2; ++r) {
        // Shifts the target to the run's first vertex, while the source is indexed from 0. With c
        // = 0.5, a target of 2 and a sample of 4 give 3.
        float* const d = accumulator.data() + size_t(kRuns[r].mStart) * kFloats;
        const float* const s = runs[r].data();
        const float c = kRuns[r].mContribution;
        for (size_t i = 0; i < runs[r].size(); ++i)
            d[i] += (s[i] - d[i]) * c;
    }
    std::memcpy(out.data(), accumulator.data(), accumulator.size() * sizeof(float));
}

void BM_VertexAnimation5000VerticesTwoAnimations(benchmark::State& state) {
    RecordMainThread();
    RegisterAnimMixerOperations();
    RecordingDeviceRig rig;
    if (!rig.mbReady) {
        state.SkipWithError("no recording device");
        return;
    }
    // The uploads' bytes would fill the call log: the device runs without one.
    rig.mpBackend->GetOptions().mbLogging = false;
    const std::vector<float> positions = Sheet(false, 0.0f), normals = Sheet(true, 0.0f);
    // The mesh is cached under the same name that the handle below asks for; the two strings must
    // stay equal.
    rig.mCache.AddObject(String("sheet.d3dmesh"), MakeMesh(positions, normals),
                         GetMetaClassDescription<D3DMesh>());
    // Declared outside the block so that, even on the early return, the mesh object is destroyed
    // before the values and controllers it was given.
    std::vector<std::unique_ptr<AnimationValueInterfaceBase>> values;
    std::vector<Ptr<PlaybackController>> controllers;
    {
        auto props = std::make_unique<PropertySet>();
        auto runtime = std::make_unique<PropertySet>();
        // Declared after the property sets and before the mesh object, so an early return destroys
        // the mesh first, then the agent, then the sets whose handles it was given.
        std::unique_ptr<Agent> agent(Agent::Create(String("sheet"), nullptr));
        agent->SetPropertyHandles(props->GetHandle(), runtime->GetHandle());
        auto mesh = std::make_unique<RenderObject_Mesh>(nullptr);
        mesh->SetAgent(agent.get());
        mesh->SetD3DMesh(Handle<D3DMesh>(String("sheet.d3dmesh")));
        mesh->PrepareToDraw();
        for (const BenchRun& run : kRuns) {
            Ptr<PlaybackController> controller(new PlaybackController());
            controller->SetLength(10.0f);
            controller->SetContribution(run.mContribution);
            controller->Play();
            controllers.push_back(controller);
            values.push_back(RunValue<C3PositionSamples>(run, kPositionKind, false));
            // The mesh gets a raw pointer. Growing the vector later moves only the unique_ptrs, so
            // the value itself stays where it is.
            mesh->ApplyVertexAnimation(controller.get(), values.back().get());
            values.push_back(RunValue<C3NormalSamples>(run, kNormalKind, true));
            mesh->ApplyVertexAnimation(controller.get(), values.back().get());
        }
        // The controllers are advanced once, before timing, so every measured update blends with
        // the same contributions.
        PlaybackController::UpdateAll(0.01f, 0.01f);
        RenderObject_Mesh::MeshInstance& instance = mesh->mBaseMeshInstance;
        // This untimed update makes the check below possible and keeps first-time work out of the
        // figures.
        mesh->UpdateVertexAnimation(instance);
        if (!instance.mbPositionsAnimated || !instance.mbNormalsAnimated) {
            state.SkipWithError("the mesh was not animated");
            return;
        }

        std::vector<float> positionRuns[2], normalRuns[2];
        for (int r = 0; r < 2; ++r) {
            const std::vector<float> moved = Sheet(false, 0.7f), turned = Sheet(true, 0.7f);
            // Offsets in floats: "open" takes 0 to 9000 and "wide" 6000 to 15000. Cutting the
            // slices here leaves only copying and blending in the plain loop's time.
            const auto first = size_t(kRuns[r].mStart) * kFloats,
                       last = first + size_t(kRuns[r].mCount) * kFloats;
            positionRuns[r].assign(moved.begin() + long(first), moved.begin() + long(last));
            normalRuns[r].assign(turned.begin() + long(first), turned.begin() + long(last));
        }
        std::vector<float> accumulator(positions.size()), out(positions.size());
        double seconds = 0, floor = 0;
        for (auto _ : state) {
            std::clock_t start = std::clock();
            for (int frame = 0; frame < kFrames; ++frame) {
                mesh->UpdateVertexAnimation(instance);
                // Makes the compiler treat memory as read and written here, so it cannot merge or
                // drop the repeated, identical updates.
                benchmark::ClobberMemory();
            }
            seconds += Seconds(start);
            start = std::clock();
            for (int frame = 0; frame < kFrames; ++frame) {
                // Two blends a frame, positions then normals, match the two buffers that one mesh
                // update animates. Both have the same size, so they can share the accumulator and
                // output.
                BlendPlain(positions, positionRuns, accumulator, out);
                BlendPlain(normals, normalRuns, accumulator, out);
                benchmark::ClobberMemory();
            }
            floor += Seconds(start);
        }
        benchmark::DoNotOptimize(out.data());
        state.counters["us_per_update"] = seconds * 1e6 / (double(state.iterations()) * kFrames);
        // The clock's ticks may be too coarse to register the plain loop, so a zero sum gives a
        // ratio of 0 and not a division by zero.
        state.counters["ratio_to_plain_loop"] = floor > 0 ? seconds / floor : 0.0;
        // The mesh object goes before the values whose raw pointers it was handed.
        mesh.reset();
        values.clear();
    }
    controllers.clear();
    // Comes after the mesh and this function's own controller references are gone, so that nothing
    // here still holds a controller when the pending work is flushed.
    PlaybackController::FlushPending();
}
// The iteration count is fixed, so a run always covers 20 * 50 = 1000 timed updates.
BENCHMARK(BM_VertexAnimation5000VerticesTwoAnimations)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
