// Processor vertex lighting of one 5,000-vertex mesh under four settled lights, refreshed as the mesh draw
// refreshes it each frame (the lighting block of the set, the buffer locks, every index of the set lit
// into the instance's colour buffer), beside the same per-vertex arithmetic written as a plain loop over
// arrays of positions, normals and colours.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "RecordingDeviceRig.h"
#include "foundation/LinearHeap.h"
#include "object/MetaHandle.h"
#include "object/PropertySet.h"
#include "render/C3IndexBuffer.h"
#include "render/C3Texture.h"
#include "render/C3VertexBuffer.h"
#include "render/RenderMetaTypes.h"
#include "render/effects/RenderInputs.h"
#include "render/objects/LightGroupInstance.h"
#include "render/objects/RenderObject_Mesh.h"
#include "scene/Agent.h"
#include "scene/Node.h"

namespace {

// The index list holds one entry more than this, 5001, which makes 1667 whole triangles. Indices
// are 16-bit, so a vertex count above 65536 would wrap in MakeSheet.
constexpr int32_t kVertices = 5000;
constexpr int32_t kLights = 4;
constexpr int kFrames = 20; // refreshes per iteration
constexpr int32_t kColorBytes = 4;
constexpr int32_t kScale = 63;

// Processor time, not wall time. The clock's tick can be coarse, so callers time a batch of
// kFrames refreshes and not a single one.
double Seconds(std::clock_t start) {
    return double(std::clock() - start) / CLOCKS_PER_SEC;
}

// Parallel arrays: vertex v starts at v * 3 in positions and normals and at v * 4 in colours. Both
// the engine buffers and the plain loop are fed from these, so the two sides light identical data.
struct MeshData {
    std::vector<float> mPositions; // three floats a vertex
    std::vector<float> mNormals;
    std::vector<uint8_t> mColours; // four bytes a vertex
    std::vector<uint16_t> mIndices;
};

// A wavy sheet: each vertex named once by the triangle list (the last one twice).
MeshData MakeSheet() {
    MeshData d;
    for (int32_t v = 0; v < kVertices; ++v) {
        // 100 columns by 50 rows, 0.05 apart: x runs from -2.5 to 2.45 and z from -1.25 to 1.2.
        // Vertex 250 is column 50, row 2, so x is 0 and z is -1.15.
        const float x = float(v % 100) * 0.05f - 2.5f;
        const float z = float(v / 100) * 0.05f - 1.25f;
        const float y = 0.1f * std::sin(3.0f * x) * std::cos(2.0f * z);
        // The normal is (-dy/dx, 1, -dy/dz) of the height formula above, so changing the wave
        // means changing these two slopes as well. The 1 keeps the length at 1 or more, so the
        // division below cannot be by zero.
        const float nx = -0.3f * std::cos(3.0f * x) * std::cos(2.0f * z);
        const float nz = 0.2f * std::sin(3.0f * x) * std::sin(2.0f * z);
        const float length = std::sqrt(nx * nx + 1.0f + nz * nz);
        d.mPositions.insert(d.mPositions.end(), {x, y, z});
        d.mNormals.insert(d.mNormals.end(), {nx / length, 1.0f / length, nz / length});
        d.mColours.insert(d.mColours.end(), {uint8_t(v % 256), 128, uint8_t(255 - v % 256), 255});
    }
    // 5000 is not a multiple of 3. The extra entry, k = 5000, is held to 4999 and completes the
    // last triangle.
    for (int32_t k = 0; k < kVertices + 1; ++k)
        d.mIndices.push_back(uint16_t(std::min(k, kVertices - 1)));
    return d;
}

// Copies kVertices * stride bytes out of data, so stride must be the exact size of one packed
// element: 12 for three floats, 4 for a colour. A failed lock still returns the buffer, without
// its contents. The caller takes over the raw pointer.
C3VertexBuffer* Filled(int32_t stream, int32_t slot, int32_t type, int32_t count, int32_t stride,
                       const void* data) {
    auto* const buffer = new C3VertexBuffer;
    buffer->Create(kVertices, stride, stream, eVertexUsage_Static);
    buffer->SetComponent(slot, 0, count, type);
    if (buffer->Lock(false)) {
        std::memcpy(buffer->GetLockedData(), data, size_t(kVertices) * size_t(stride));
        buffer->Unlock();
    }
    return buffer;
}

// Builds a mesh with one texture and one triangle set covering the whole sheet. The result is a
// raw pointer that the benchmark hands to the rig's cache under the same name as mName.
D3DMesh* MakeMesh(const MeshData& d) {
    auto* const mesh = new D3DMesh();
    mesh->mName = String("sheet.d3dmesh");
    mesh->mBoundingBox = BoundingBox(Vector3(-2.5f, -0.1f, -1.25f), Vector3(2.5f, 0.1f, 1.25f));
    D3DMesh::Texture texture;
    texture.mName = Handle<C3Texture>(String("sheet.d3dtx"));
    texture.mNameSymbol = Symbol("sheet");
    texture.mBoundingBox = mesh->mBoundingBox;
    texture.mMaxObjAreaPerUVArea = 1.0f;
    mesh->mTextures[0].PushBack(texture);
    D3DMesh::TriangleSet& set = mesh->mTriangleSets.PushBackDefault();
    // Index of the texture pushed just above, the first in mTextures[0].
    set.mTxIndex[0] = 0;
    set.mStartIndex = 0;
    set.mNumPrimitives = int32_t(d.mIndices.size() / 3);
    set.mMinVertIndex = 0;
    // The last vertex itself, not one past it: 4999.
    set.mMaxVertIndex = kVertices - 1;
    set.mBoundingBox = mesh->mBoundingBox;
    mesh->SetStream(D3DMesh::eStreamPositions, Filled(eVertexStream_Position, eVertexSlot_Position,
                                                      eVTypeFloat, 3, 12, d.mPositions.data()));
    mesh->SetStream(D3DMesh::eStreamNormals,
                    Filled(eVertexStream_Normal, eVertexSlot_Normal, eVTypeFloat, 3, 12, d.mNormals.data()));
    mesh->SetStream(D3DMesh::eStreamColors,
                    Filled(eVertexStream_Color, eVertexSlot_Color0, eVTypeU8N, 4, 4, d.mColours.data()));
    auto* const indices = new C3IndexBuffer;
    indices->Create(int32_t(d.mIndices.size()), C3IndexBuffer::kFormatIndex16, 0);
    if (indices->Lock()) {
        std::memcpy(indices->GetLockedData(), d.mIndices.data(), d.mIndices.size() * sizeof(uint16_t));
        indices->Unlock();
    }
    mesh->SetIndexBuffer(indices);
    return mesh;
}

// Four point lights around and above the sheet.
std::vector<RenderLight> MakeLights() {
    std::vector<RenderLight> lights(kLights);
    for (int32_t i = 0; i < kLights; ++i) {
        RenderLight& light = lights[size_t(i)];
        // The lights sit at the four sign combinations of x and z, rising from 1.0 to 1.75. The
        // farthest sheet vertex is under 5 units from any of them, inside the far distance of 6,
        // so no light fades to nothing anywhere on the sheet.
        light.mPosition = Vector3(i % 2 == 0 ? -1.5f : 1.5f, 1.0f + 0.25f * float(i), i < 2 ? -1.0f : 1.0f);
        light.mColor = Color(0.25f * float(i + 1), 0.5f, 1.0f - 0.2f * float(i), 1.0f);
        light.mNearDistance = 0.5f;
        light.mFarDistance = 6.0f;
        // 0, 0.25, 0.5 and 0.75: the first light is plain lambert, the others reach past the
        // terminator.
        light.mWrapAround = 0.25f * float(i);
        light.mpAgentName = "bench light";
    }
    return lights;
}

// The anchor's light lanes: what the lighting block hands the vertex loop, as plain arrays.
struct PlainLights {
    float mStart[kLights], mScale[kLights], mWrapScale[kLights], mWrapBias[kLights];
    float mX[kLights], mY[kLights], mZ[kLights];
    float mColour[kLights][4];
    float mAmbient[4][4]; // bands 0 and 1 of the ambient terms: 1, y, z, x
};

PlainLights PlainLightsOf(const std::vector<RenderLight>& lights) {
    // Zeroed first, and the loop leaves mAmbient alone, so the ambient bands add nothing to the
    // colours although LightPlain still evaluates them.
    PlainLights p{};
    for (int32_t i = 0; i < kLights; ++i) {
        const RenderLight& l = lights[size_t(i)];
        p.mStart[i] = l.mNearDistance;
        // The floor of 0.001 prevents a division by zero when near and far coincide. Here the
        // scale is 1 / 5.5.
        p.mScale[i] = 1.0f / std::max(l.mFarDistance - l.mNearDistance, 0.001f);
        // Scale and bias map a cosine of 1 to 1 and of -wrap to 0. With wrap 0.5 they are 2/3 and
        // 1/3, so a cosine of -0.5 gives 0 and a cosine of 0 gives 1/3.
        p.mWrapScale[i] = 1.0f / (1.0f + l.mWrapAround);
        p.mWrapBias[i] = l.mWrapAround / (1.0f + l.mWrapAround);
        p.mX[i] = l.mPosition.x;
        p.mY[i] = l.mPosition.y;
        p.mZ[i] = l.mPosition.z;
        p.mColour[i][0] = l.mColor.r;
        p.mColour[i][1] = l.mColor.g;
        p.mColour[i][2] = l.mColor.b;
        p.mColour[i][3] = l.mColor.a;
    }
    return p;
}

// The same arithmetic per index: the ambient bands, fall-off and wrapped lambert per light, the integer
// scaling into bytes.
void LightPlain(const PlainLights& s, const MeshData& d, uint8_t* out) {
    // Runs over indices, not vertices, so the last vertex is lit twice and its bytes are rewritten
    // with the same values.
    for (const uint16_t v : d.mIndices) {
        const float* const p = &d.mPositions[size_t(v) * 3];
        const float* const n = &d.mNormals[size_t(v) * 3];
        float c[4];
        // The bands are stored as 1, y, z, x, which is why the normal is read in the order 1, 2,
        // 0.
        for (int j = 0; j < 4; ++j)
            c[j] = std::max(s.mAmbient[0][j] + n[1] * s.mAmbient[1][j] + n[2] * s.mAmbient[2][j] +
                                n[0] * s.mAmbient[3][j],
                            0.0f);
        for (int32_t i = 0; i < kLights; ++i) {
            const float dx = s.mX[i] - p[0], dy = s.mY[i] - p[1], dz = s.mZ[i] - p[2];
            const float q = dx * dx + dy * dy + dz * dz;
            // The floor keeps r finite when a light sits on the vertex. Otherwise r * q below is
            // the distance, got without a second square root.
            const float r = 1.0f / std::sqrt(std::max(q, 1e-6f));
            // 1 up to the near distance, 0 from the far one: at distance 3.25 it is 1 - 2.75 / 5.5
            // = 0.5, and being squared below it lets a quarter of the light through.
            const float fade = std::max(1.0f - std::max(r * q - s.mStart[i], 0.0f) * s.mScale[i], 0.0f);
            const float l =
                std::max((r * dx * n[0] + r * dy * n[1] + r * dz * n[2]) * s.mWrapScale[i] + s.mWrapBias[i],
                         0.0f) *
                fade * fade;
            for (int j = 0; j < 4; ++j)
                c[j] += l * s.mColour[i][j];
        }
        const uint8_t* const source = &d.mColours[size_t(v) * 4];
        uint8_t* const o = out + size_t(v) * kColorBytes;
        // The light is added to the vertex colour, not multiplied. A source of 128 with c = 0.5
        // gives (128 + 127) * 63 / 255 = 63. The clamp comes before the narrowing to a byte, so
        // bright sums saturate and do not wrap.
        for (int j = 0; j < 3; ++j)
            o[j] = uint8_t(
                std::clamp<int64_t>((int64_t(source[j]) + int64_t(255.0f * c[j])) * kScale / 255, 0, 255));
        // Alpha comes from the light sum alone; the source alpha is not read.
        o[3] = uint8_t(std::clamp<int64_t>(int64_t(255.0f * c[3]) * kScale / 255, 0, 255));
    }
}

void BM_VertexLighting5000VerticesFourLights(benchmark::State& state) {
    // Declared first so that it outlives the inner block: the mesh, agent and property sets are
    // gone before the rig and its cache.
    RecordingDeviceRig rig;
    if (!rig.mbReady) {
        state.SkipWithError("no recording device");
        return;
    }
    const MeshData data = MakeSheet();
    rig.mCache.AddObject(String("sheet.d3dmesh"), MakeMesh(data), GetMetaClassDescription<D3DMesh>());
    const std::vector<RenderLight> lights = MakeLights();
    {
        // The agent's properties: the mesh hangs its per-instance keys there while it prepares.
        auto props = std::make_unique<PropertySet>();
        // Both sets are declared before the agent and the agent before the mesh, so destruction
        // runs mesh, agent, sets and nobody outlives what it refers to.
        auto runtime = std::make_unique<PropertySet>();
        std::unique_ptr<Agent> agent(Agent::Create(String("sheet"), nullptr));
        agent->SetPropertyHandles(props->GetHandle(), runtime->GetHandle());
        auto mesh = std::make_unique<RenderObject_Mesh>(nullptr);
        mesh->SetAgent(agent.get());
        mesh->SetD3DMesh(Handle<D3DMesh>(String("sheet.d3dmesh")));
        // Preparing makes the instance, its texture instance and its light group's instance.
        mesh->PrepareToDraw();
        if (mesh->mLightGroupInstances.GetSize() != 1) {
            state.SkipWithError("the mesh has no light group instance");
            return;
        }
        LightGroupInstance& group = mesh->mLightGroupInstances[0];
        // The group is given the addresses of the elements of lights, so that vector must not be
        // resized or destroyed while the mesh can still be refreshed.
        for (int32_t i = 0; i < kLights; ++i)
            group.mKeyLights[i] = {&lights[size_t(i)], 1.0f, 0.0f, true};
        // One refresh outside the clock, so that the check below can stop a run in which nothing
        // was lit.
        mesh->UpdateVertexLighting();
        if (!mesh->mbVertexLightingValid || !mesh->mBaseMeshInstance.mpVertexColorBuffer) {
            state.SkipWithError("the mesh was not lit");
            return;
        }

        const PlainLights plain = PlainLightsOf(lights);
        std::vector<uint8_t> plainOut(size_t(kVertices) * kColorBytes);
        double seconds = 0, floor = 0;
        // Both sides run in each iteration, one batch after the other, so a change in machine
        // speed during the run weighs on both.
        for (auto _ : state) {
            std::clock_t start = std::clock();
            for (int frame = 0; frame < kFrames; ++frame) {
                mesh->UpdateVertexLighting();
                // Makes the compiler assume memory is read and written here, so identical repeated
                // passes are not merged or dropped.
                benchmark::ClobberMemory();
            }
            seconds += Seconds(start);
            start = std::clock();
            for (int frame = 0; frame < kFrames; ++frame) {
                LightPlain(plain, data, plainOut.data());
                benchmark::ClobberMemory();
            }
            floor += Seconds(start);
        }
        benchmark::DoNotOptimize(plainOut.data());
        // Each iteration holds kFrames refreshes: 20 iterations make 400, so 0.8 seconds in total
        // would read 2000.
        state.counters["us_per_refresh"] = seconds * 1e6 / (double(state.iterations()) * kFrames);
        // Coarse ticks could leave the plain side at 0; the ratio is then reported as 0 instead of
        // dividing by it.
        state.counters["ratio_to_plain_loop"] = floor > 0 ? seconds / floor : 0.0;
    }
}
BENCHMARK(BM_VertexLighting5000VerticesFourLights)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
