// Skinning palettes for 200 skinned triangle sets of 40 bones a frame, each set's block taken from the
// frame heap and filled from its skeleton's skinning matrices, beside a plain loop doing the same work:
// once at unit scale (the copying fast path, beside a plain copy into the same row format) and once with
// an object scale (every matrix multiplied, beside the same two products per bone as plain loops).
#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <vector>

#include "foundation/DCArray.h"
#include "foundation/LinearHeap.h"
#include "foundation/Matrix4.h"
#include "foundation/Quaternion.h"
#include "foundation/SkinningMatrix.h"
#include "foundation/Thread.h"
#include "render/objects/SkinningBlock.h"

namespace {

constexpr int kSets = 200;
constexpr int kBones = 40;
constexpr int kFrames = 50; // frames per iteration
constexpr int kRowFloats = 4;

double Seconds(std::clock_t start) {
    return double(std::clock() - start) / CLOCKS_PER_SEC;
}

// One skeleton's posed matrices, in the row format a skeleton keeps them in: a different rotation and
// translation per bone.
DCArray<SkinningMatrix> PosedMatrices(int skeleton) {
    DCArray<SkinningMatrix> matrices;
    for (int b = 0; b < kBones; ++b) {
        const float angle = 0.01f * float(skeleton + b);
        Matrix4 m;
        Matrix4::RotationTranslation(m, Quaternion(0.0f, std::sin(angle), 0.0f, std::cos(angle)),
                                     Vector3(float(b), 0.5f * float(skeleton), 0.0f));
        matrices.PushBack(SkinningMatrix::From(m));
    }
    return matrices;
}

// The anchor: each entry's three rows, straight into a preallocated palette.
void CopyPlain(const DCArray<SkinningMatrix>& matrices, const int32_t* entries, float (*rows)[kRowFloats]) {
    for (int k = 0; k < kBones; ++k) {
        const SkinningMatrix& m = matrices[entries[k]];
        for (int r = 0; r < kSkinningRowsPerMatrix; ++r)
            for (int c = 0; c < kRowFloats; ++c)
                rows[k * kSkinningRowsPerMatrix + r][c] = m.mRows[r][c];
    }
}

// The scaled anchor: the same two 4x4 products per bone as the palette (the view scale before the bone's
// matrix, the object scale after it), written as plain loops over float arrays, then the same rows.
void MultiplyPlain(const float (&a)[4][4], const float (&b)[4][4], float (&out)[4][4]) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c] + a[r][3] * b[3][c];
}

void ScalePlain(const DCArray<SkinningMatrix>& matrices, const int32_t* entries, const Vector3& objectScale,
                float (*rows)[kRowFloats]) {
    const float before[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    const float after[4][4] = {
        {objectScale.x, 0, 0, 0}, {0, objectScale.y, 0, 0}, {0, 0, objectScale.z, 0}, {0, 0, 0, 1}};
    for (int k = 0; k < kBones; ++k) {
        const SkinningMatrix& m = matrices[entries[k]];
        // The bone's 4x4 matrix back from its rows, the fourth column (0, 0, 0, 1).
        float bone[4][4];
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                bone[r][c] = c < kSkinningRowsPerMatrix ? m.mRows[c][r] : (r == 3 ? 1.0f : 0.0f);
        float left[4][4];
        float product[4][4];
        MultiplyPlain(before, bone, left);
        MultiplyPlain(left, after, product);
        for (int r = 0; r < kSkinningRowsPerMatrix; ++r)
            for (int c = 0; c < kRowFloats; ++c)
                rows[k * kSkinningRowsPerMatrix + r][c] = product[c][r];
    }
}

void SkinningPalettes(benchmark::State& state, const Vector3& objectScale) {
    RecordMainThread();
    std::vector<DCArray<SkinningMatrix>> skeletons;
    for (int s = 0; s < kSets; ++s)
        skeletons.push_back(PosedMatrices(s));
    // A palette names its bones in its own order (one in bone order would be no copy: the skeleton's rows).
    std::vector<int32_t> entries(kBones);
    for (int k = 0; k < kBones; ++k)
        entries[size_t(k)] = (k * 7) % kBones;
    const Vector3 unit(1.0f, 1.0f, 1.0f);
    const bool scaled = !(objectScale.x == 1.0f && objectScale.y == 1.0f && objectScale.z == 1.0f);
    const Matrix4 noLocal;
    std::vector<float> plain(size_t(kSets) * kBones * kSkinningRowsPerMatrix * kRowFloats);
    LinearHeap& heap = LinearHeap::GetFrameRenderingHeap();
    heap.Reset();
    float checksum = 0.0f;
    double seconds = 0, floor = 0;
    for (auto _ : state) {
        std::clock_t start = std::clock();
        for (int frame = 0; frame < kFrames; ++frame) {
            for (int s = 0; s < kSets; ++s) {
                SkinningBlock* const block = SkinningBlock::New();
                if (!block || !block->SetBonePalette(skeletons[size_t(s)], entries.data(), kBones, unit,
                                                     objectScale, noLocal, false)) {
                    state.SkipWithError("the frame heap gave no palette");
                    return;
                }
                checksum += block->mpPalette[kBones][3];
            }
            benchmark::ClobberMemory();
            heap.Reset();
        }
        seconds += Seconds(start);
        start = std::clock();
        for (int frame = 0; frame < kFrames; ++frame) {
            for (int s = 0; s < kSets; ++s) {
                auto* const rows = reinterpret_cast<float(*)[kRowFloats]>(
                    &plain[size_t(s) * kBones * kSkinningRowsPerMatrix * kRowFloats]);
                if (scaled)
                    ScalePlain(skeletons[size_t(s)], entries.data(), objectScale, rows);
                else
                    CopyPlain(skeletons[size_t(s)], entries.data(), rows);
            }
            benchmark::ClobberMemory();
        }
        floor += Seconds(start);
    }
    benchmark::DoNotOptimize(checksum);
    benchmark::DoNotOptimize(plain.data());
    state.counters["us_per_frame"] = seconds * 1e6 / (double(state.iterations()) * kFrames);
    state.counters[scaled ? "ratio_to_plain_products" : "ratio_to_plain_copy"] =
        floor > 0 ? seconds / floor : 0.0;
}

void BM_SkinningPalettes200SetsOf40Bones(benchmark::State& state) {
    SkinningPalettes(state, Vector3(1.0f, 1.0f, 1.0f));
}
BENCHMARK(BM_SkinningPalettes200SetsOf40Bones)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_SkinningPalettes200SetsOf40BonesScaled(benchmark::State& state) {
    SkinningPalettes(state, Vector3(1.0f, 2.0f, 1.0f));
}
BENCHMARK(BM_SkinningPalettes200SetsOf40BonesScaled)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
