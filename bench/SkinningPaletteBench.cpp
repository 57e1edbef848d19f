// Skinning palettes for 200 skinned triangle sets of 40 bones a frame, each set's block taken from the
// frame heap and filled from its skeleton's skinning matrices, beside a plain loop copying the same
// matrices into the same row format; once at unit scale (the copying fast path) and once with an object
// scale (every matrix multiplied).
#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <vector>

#include "foundation/DCArray.h"
#include "foundation/LinearHeap.h"
#include "foundation/Matrix4.h"
#include "foundation/Quaternion.h"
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

// One skeleton's posed matrices: a different rotation and translation per bone.
DCArray<Matrix4> PosedMatrices(int skeleton) {
    DCArray<Matrix4> matrices;
    for (int b = 0; b < kBones; ++b) {
        const float angle = 0.01f * float(skeleton + b);
        Matrix4 m;
        Matrix4::RotationTranslation(m, Quaternion(0.0f, std::sin(angle), 0.0f, std::cos(angle)),
                                     Vector3(float(b), 0.5f * float(skeleton), 0.0f));
        matrices.PushBack(m);
    }
    return matrices;
}

// The anchor: the first three rows of each matrix's transpose, straight into a preallocated palette.
void CopyPlain(const DCArray<Matrix4>& matrices, const int32_t* entries, float (*rows)[kRowFloats]) {
    for (int k = 0; k < kBones; ++k) {
        const Matrix4& m = matrices[entries[k]];
        for (int r = 0; r < kSkinningRowsPerMatrix; ++r)
            for (int c = 0; c < kRowFloats; ++c)
                rows[k * kSkinningRowsPerMatrix + r][c] = m.m[c][r];
    }
}

void SkinningPalettes(benchmark::State& state, const Vector3& objectScale) {
    RecordMainThread();
    std::vector<DCArray<Matrix4>> skeletons;
    for (int s = 0; s < kSets; ++s)
        skeletons.push_back(PosedMatrices(s));
    // A palette names its bones in its own order.
    std::vector<int32_t> entries(kBones);
    for (int k = 0; k < kBones; ++k)
        entries[size_t(k)] = (k * 7) % kBones;
    const Vector3 unit(1.0f, 1.0f, 1.0f);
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
            for (int s = 0; s < kSets; ++s)
                CopyPlain(skeletons[size_t(s)], entries.data(),
                          reinterpret_cast<float(*)[kRowFloats]>(
                              &plain[size_t(s) * kBones * kSkinningRowsPerMatrix * kRowFloats]));
            benchmark::ClobberMemory();
        }
        floor += Seconds(start);
    }
    benchmark::DoNotOptimize(checksum);
    benchmark::DoNotOptimize(plain.data());
    state.counters["us_per_frame"] = seconds * 1e6 / (double(state.iterations()) * kFrames);
    state.counters["ratio_to_plain_copy"] = floor > 0 ? seconds / floor : 0.0;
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
