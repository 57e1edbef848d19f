// Math hot paths: point transforms, matrix products and inverses beside Eigen 3 doing the same work in
// single precision (goal: within 1.5x, the "vs_Eigen" counter), ray/box tests and quaternion packing.
#include <benchmark/benchmark.h>

#include <Eigen/Geometry>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "bench/BenchStatistics.h"
#include "foundation/BoundingBox.h"
#include "foundation/Matrix4.h"
#include "foundation/Quaternion.h"

namespace {

constexpr int kTransforms = 1000000;
constexpr int kProducts = 1000000;
constexpr int kInverses = 100000;
constexpr int kRays = 1000000;
constexpr int kQuaternions = 1000000;
// Matrices cycle through a cache-resident set, so the products measure arithmetic, not memory.
constexpr int kMatrixSet = 1024;

// A deterministic stream of floats in [-1, 1).
struct Noise {
    uint32_t mState = 12345u;
    float Next() {
        mState = mState * 1664525u + 1013904223u;
        return float(mState >> 8) * (2.0f / 16777216.0f) - 1.0f;
    }
};

// Well-conditioned: a rotation, a scale near 1 and a translation.
Matrix4 RandomAffine(Noise& n) {
    Quaternion q{n.Next(), n.Next(), n.Next(), n.Next() + 2.0f};
    q.Normalize();
    Matrix4 m;
    return Matrix4::TransformationScaled(m, Vector3(1.5f + n.Next() * 0.5f, 1.5f + n.Next() * 0.5f, 1.2f), q,
                                         Vector3(n.Next() * 10, n.Next() * 10, n.Next() * 10));
}

// Eigen multiplies column vectors: the same matrix as seen by v' = M v is the transpose.
Eigen::Matrix4f ToEigen(const Matrix4& m) {
    Eigen::Matrix4f e;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            e(c, r) = m.m[r][c];
    return e;
}

using Clock = std::chrono::steady_clock;

template <class Work> double SecondsOf(Work& work) {
    const Clock::time_point start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Times the engine's work and the anchor's in each iteration, each first in every other one, so that
// neither side always finds the caches and the processor's state as the other left them; the reported
// time is the engine's and the counter vs_Eigen is engine time over anchor time.
template <class Engine, class Anchor>
void BesideAnchor(benchmark::State& state, int64_t items, Engine engine, Anchor anchor) {
    double engineSeconds = 0.0, anchorSeconds = 0.0;
    int round = 0;
    for (auto _ : state) {
        double e = 0.0, a = 0.0;
        RunInTurn(round++, {[&] { e = SecondsOf(engine); }, [&] { a = SecondsOf(anchor); }});
        engineSeconds += e;
        anchorSeconds += a;
        state.SetIterationTime(e);
    }
    state.SetItemsProcessed(state.iterations() * items);
    state.counters["vs_Eigen"] = anchorSeconds > 0.0 ? engineSeconds / anchorSeconds : 0.0;
}

void BM_Matrix4TransformPoints(benchmark::State& state) {
    Noise n;
    const Matrix4 m = RandomAffine(n);
    std::vector<Vector3> points(kTransforms), out(kTransforms);
    for (Vector3& p : points)
        p = {n.Next() * 100, n.Next() * 100, n.Next() * 100};
    Eigen::Affine3f affine;
    affine.matrix() = ToEigen(m);
    std::vector<Eigen::Vector3f> ePoints(kTransforms), eOut(kTransforms);
    for (int i = 0; i < kTransforms; ++i)
        ePoints[i] = {points[i].x, points[i].y, points[i].z};
    BesideAnchor(
        state, kTransforms,
        [&] {
            for (int i = 0; i < kTransforms; ++i)
                out[i] = points[i] * m;
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        },
        [&] {
            for (int i = 0; i < kTransforms; ++i)
                eOut[i] = affine * ePoints[i];
            benchmark::DoNotOptimize(eOut.data());
            benchmark::ClobberMemory();
        });
}
BENCHMARK(BM_Matrix4TransformPoints)->UseManualTime()->Unit(benchmark::kMillisecond);

// A side's operands and results in one block that starts on a cache line, the left operands, the right
// ones and the results one after another: on both sides no matrix straddles two lines, and the stores
// of a result meet the loads of the next operands at the same distances in memory.
template <class M> class ProductArrays {
public:
    static constexpr size_t kCacheLine = 64;
    static_assert(sizeof(M) == kCacheLine);

    ProductArrays() : mpBlock(static_cast<M*>(std::aligned_alloc(kCacheLine, 3 * kMatrixSet * sizeof(M)))) {
        if (!mpBlock)
            throw std::bad_alloc();
        for (int i = 0; i < 3 * kMatrixSet; ++i)
            ::new (static_cast<void*>(mpBlock + i)) M();
    }
    ~ProductArrays() { std::free(mpBlock); }
    ProductArrays(const ProductArrays&) = delete;
    ProductArrays& operator=(const ProductArrays&) = delete;

    M* Left() { return mpBlock; }
    M* Right() { return mpBlock + kMatrixSet; }
    M* Out() { return mpBlock + 2 * kMatrixSet; }

private:
    M* const mpBlock;
};

void BM_Matrix4Multiply(benchmark::State& state) {
    Noise n;
    ProductArrays<Matrix4> ours;
    ProductArrays<Eigen::Matrix4f> eigen;
    Matrix4* const a = ours.Left();
    Matrix4* const b = ours.Right();
    Matrix4* const out = ours.Out();
    Eigen::Matrix4f* const ea = eigen.Left();
    Eigen::Matrix4f* const eb = eigen.Right();
    Eigen::Matrix4f* const eOut = eigen.Out();
    for (int i = 0; i < kMatrixSet; ++i) {
        a[i] = RandomAffine(n);
        b[i] = RandomAffine(n);
        ea[i] = ToEigen(a[i]);
        eb[i] = ToEigen(b[i]);
    }
    BesideAnchor(
        state, kProducts,
        // The arrays' addresses by value: neither loop reads them again through its capture.
        [a, b, out] {
            for (int i = 0; i < kProducts; ++i) {
                const int k = i & (kMatrixSet - 1);
                a[k].Multiply(out[k], b[(k * 7) & (kMatrixSet - 1)]);
            }
            benchmark::DoNotOptimize(out);
            benchmark::ClobberMemory();
        },
        [ea, eb, eOut] {
            for (int i = 0; i < kProducts; ++i) {
                const int k = i & (kMatrixSet - 1);
                eOut[k].noalias() = eb[(k * 7) & (kMatrixSet - 1)] * ea[k];
            }
            benchmark::DoNotOptimize(eOut);
            benchmark::ClobberMemory();
        });
    // Equal work: both sides hold the same products, bit for bit (Eigen's column-major transposes share
    // the engine's memory layout).
    int differing = 0;
    for (int k = 0; k < kMatrixSet; ++k)
        differing += std::memcmp(out[k].m, eOut[k].data(), sizeof(out[k].m)) != 0;
    state.counters["results_differ"] = differing;
}
BENCHMARK(BM_Matrix4Multiply)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Matrix4Inverse(benchmark::State& state) {
    Noise n;
    std::vector<Matrix4> a(kMatrixSet), out(kMatrixSet);
    std::vector<Eigen::Matrix4f> ea(kMatrixSet), eOut(kMatrixSet);
    for (int i = 0; i < kMatrixSet; ++i) {
        a[i] = RandomAffine(n);
        ea[i] = ToEigen(a[i]);
    }
    BesideAnchor(
        state, kInverses,
        [&] {
            for (int i = 0; i < kInverses; ++i) {
                const int k = i & (kMatrixSet - 1);
                a[k].Inverse(out[k]);
            }
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        },
        [&] {
            for (int i = 0; i < kInverses; ++i) {
                const int k = i & (kMatrixSet - 1);
                eOut[k] = ea[k].inverse();
            }
            benchmark::DoNotOptimize(eOut.data());
            benchmark::ClobberMemory();
        });
}
BENCHMARK(BM_Matrix4Inverse)->UseManualTime()->Unit(benchmark::kMillisecond);

// Rays from a shell around a unit box towards points near it: a mix of hits and misses.
void BM_BoundingBoxIntersectRay(benchmark::State& state) {
    Noise n;
    const BoundingBox box({0, 0, 0}, {1, 1, 1});
    std::vector<Vector3> origins(kMatrixSet), directions(kMatrixSet);
    for (int i = 0; i < kMatrixSet; ++i) {
        origins[i] = {n.Next() * 5, n.Next() * 5, n.Next() * 5};
        const Vector3 target{n.Next() + 0.5f, n.Next() + 0.5f, n.Next() + 0.5f};
        directions[i] = (target - origins[i]).Normalized();
    }
    int hits = 0;
    for (auto _ : state) {
        for (int i = 0; i < kRays; ++i) {
            const int k = i & (kMatrixSet - 1);
            Vector3 hit;
            hits += box.IntersectRay(origins[k], directions[k], &hit) != 0;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(BM_BoundingBoxIntersectRay)->Unit(benchmark::kMillisecond);

void BM_QuaternionPackUnpack32(benchmark::State& state) {
    Noise n;
    std::vector<Quaternion> qs(kQuaternions), out(kQuaternions);
    std::vector<uint32_t> words(kQuaternions);
    for (Quaternion& q : qs)
        q = Quaternion{n.Next(), n.Next(), n.Next(), n.Next()}.Normalize();
    for (auto _ : state) {
        for (int i = 0; i < kQuaternions; ++i)
            words[i] = qs[i].Pack32();
        for (int i = 0; i < kQuaternions; ++i)
            out[i].Unpack32(words[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kQuaternions);
}
BENCHMARK(BM_QuaternionPackUnpack32)->Unit(benchmark::kMillisecond);

void BM_QuaternionPackUnpack64(benchmark::State& state) {
    Noise n;
    std::vector<Quaternion> qs(kQuaternions), out(kQuaternions);
    std::vector<uint64_t> words(kQuaternions);
    for (Quaternion& q : qs)
        q = Quaternion{n.Next(), n.Next(), n.Next(), n.Next()}.Normalize();
    for (auto _ : state) {
        for (int i = 0; i < kQuaternions; ++i)
            words[i] = qs[i].Pack64();
        for (int i = 0; i < kQuaternions; ++i)
            out[i].Unpack64(words[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kQuaternions);
}
BENCHMARK(BM_QuaternionPackUnpack64)->Unit(benchmark::kMillisecond);

} // namespace
