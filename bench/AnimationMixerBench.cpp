// Mixing one frame of 200 agents' Vector3 and Quaternion values (four entries each, two priority groups)
// beside the same weighted sums, blends and normalisations in a plain loop; and the heap requests made
// while mixing, which should be none.
#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <memory>
#include <vector>

#include "anim/PlaybackController.h"
#include "anim/mixers/AnimationMixer.h"
#include "anim/mixers/ComputedValue.h"
#include "bench/MixerBenchRig.h"
#include "foundation/GlobalHeap.h"
#include "foundation/Quaternion.h"
#include "foundation/Thread.h"
#include "object/MetaFoundationTypes.h"

namespace {

constexpr int kAgents = 200;
constexpr int kEntries = 4;
constexpr int kFrames = 100; // frames per iteration
// Two entries share the upper priority at half contribution each, two the lower at full: both groups are
// walked and blended.
constexpr int32_t kPriorities[kEntries] = {10, 10, 5, 5};
constexpr float kContributions[kEntries] = {0.5f, 0.5f, 1.0f, 1.0f};
constexpr float kFullWeight[1] = {1.0f};

double Seconds(std::clock_t start) {
    return double(std::clock() - start) / CLOCKS_PER_SEC;
}

template <class T> class ConstantValue final : public AnimatedValueInterface<T> {
public:
    explicit ConstantValue(const T& value) : mValue(value) {}
    void ComputeValue(void* result, PlaybackController*, float, const float* contribution) override {
        auto& record = *static_cast<ComputedValue<T>*>(result);
        record.mValue = mValue;
        record.mContribution = *contribution;
    }
    T mValue;
};

Vector3 VectorOf(int agent, int entry) {
    return Vector3(float(agent + entry), float(entry), float(agent % 7));
}
Quaternion RotationOf(int agent, int entry) {
    return Quaternion(0.0f, std::sin(0.01f * float(agent + entry)), 0.0f,
                      std::cos(0.01f * float(agent + entry)))
        .Normalize();
}

// The anchor: what the mixers compute for one agent, written out for these two groups.
struct PlainAgent {
    Vector3 mVectors[kEntries];
    Quaternion mRotations[kEntries];
};

void MixPlain(const PlainAgent& a, Vector3& vector, Quaternion& rotation) {
    Vector3 groups[2];
    Quaternion rotations[2];
    for (int g = 0; g < 2; ++g) {
        const float c0 = kContributions[2 * g];
        const float c1 = kContributions[2 * g + 1];
        const float inv = 1.0f / (c0 + c1);
        groups[g] = a.mVectors[2 * g] * (c0 * inv) + a.mVectors[2 * g + 1] * (c1 * inv);
        const Quaternion& q0 = a.mRotations[2 * g];
        Quaternion q1 = a.mRotations[2 * g + 1];
        if (q0.Dot(q1) < 0.0f)
            q1 = -q1;
        rotations[g] = Quaternion(q0.x * c0 * inv + q1.x * c1 * inv, q0.y * c0 * inv + q1.y * c1 * inv,
                                  q0.z * c0 * inv + q1.z * c1 * inv, q0.w * c0 * inv + q1.w * c1 * inv);
    }
    const float t = kContributions[0];
    vector = groups[1] + (groups[0] - groups[1]) * t;
    rotations[1].Slerp(rotations[0], t, rotation);
    rotation.Normalize();
}

void BM_Mix200AgentsVectorAndRotation(benchmark::State& state) {
    RecordMainThread();
    std::vector<Ptr<PlaybackController>> controllers =
        mixer_bench::PlayingControllers(kPriorities, kContributions, kEntries);

    std::vector<std::unique_ptr<AnimationMixer<Vector3>>> vectorMixers;
    std::vector<std::unique_ptr<AnimationMixer<Quaternion>>> rotationMixers;
    std::vector<std::unique_ptr<AnimationValueInterfaceBase>> values;
    std::vector<PlainAgent> plain(kAgents);
    for (int a = 0; a < kAgents; ++a) {
        vectorMixers.emplace_back(new AnimationMixer<Vector3>);
        rotationMixers.emplace_back(new AnimationMixer<Quaternion>);
        for (int e = 0; e < kEntries; ++e) {
            plain[a].mVectors[e] = VectorOf(a, e);
            plain[a].mRotations[e] = RotationOf(a, e);
            values.emplace_back(new ConstantValue<Vector3>(plain[a].mVectors[e]));
            vectorMixers[a]->AddEntry(controllers[e].get(), values.back().get(), kFullWeight);
            values.emplace_back(new ConstantValue<Quaternion>(plain[a].mRotations[e]));
            rotationMixers[a]->AddEntry(controllers[e].get(), values.back().get(), kFullWeight);
        }
    }
    std::vector<ComputedValue<Vector3>> vectorResults(kAgents);
    std::vector<ComputedValue<Quaternion>> rotationResults(kAgents);
    std::vector<Vector3> plainVectors(kAgents);
    std::vector<Quaternion> plainRotations(kAgents);
    const float incoming = 1.0f;
    const auto mixFrame = [&] {
        for (int a = 0; a < kAgents; ++a) {
            vectorMixers[a]->ComputeValue(&vectorResults[a], nullptr, 0.0f, &incoming);
            rotationMixers[a]->ComputeValue(&rotationResults[a], nullptr, 0.0f, &incoming);
        }
    };

    const uint64_t heapRequests = mixer_bench::HeapRequestsOfFrame(mixFrame);

    double seconds = 0, floor = 0;
    for (auto _ : state) {
        std::clock_t start = std::clock();
        for (int frame = 0; frame < kFrames; ++frame) {
            mixFrame();
            benchmark::ClobberMemory();
        }
        seconds += Seconds(start);
        start = std::clock();
        for (int frame = 0; frame < kFrames; ++frame) {
            for (int a = 0; a < kAgents; ++a)
                MixPlain(plain[a], plainVectors[a], plainRotations[a]);
            benchmark::ClobberMemory();
        }
        floor += Seconds(start);
    }
    benchmark::DoNotOptimize(vectorResults.data());
    benchmark::DoNotOptimize(plainRotations.data());
    const double frames = double(state.iterations()) * kFrames;
    state.counters["us_per_frame"] = seconds * 1e6 / frames;
    state.counters["ratio_to_plain_loop"] = seconds / floor;
    state.counters["heap_requests_per_frame"] = double(heapRequests);
    // The results must agree with the anchor, or the ratio compares different work.
    state.counters["max_difference"] = [&] {
        float worst = 0.0f;
        for (int a = 0; a < kAgents; ++a) {
            worst = std::max(worst, (vectorResults[a].mValue - plainVectors[a]).Length());
            worst = std::max(worst, 1.0f - std::fabs(rotationResults[a].mValue.Dot(plainRotations[a])));
        }
        return double(worst);
    }();
    vectorMixers.clear();
    rotationMixers.clear();
    controllers.clear();
    PlaybackController::FlushPending();
}
BENCHMARK(BM_Mix200AgentsVectorAndRotation)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
