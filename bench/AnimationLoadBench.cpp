// Loading a 200-value ".anm" beside copying its bytes into a flat array of floats; and the transform
// mixer over four layered values for 500 nodes beside the same blend written as a plain loop.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "anim/Animation.h"
#include "anim/PlaybackController.h"
#include "anim/mixers/AnimationMixer.h"
#include "anim/mixers/ComputedValue.h"
#include "anim/values/AnimatedValueDescriptions.h"
#include "anim/values/KeyframedValue.h"
#include "foundation/Thread.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "tests/anim/AnimationBytes.h"

namespace {

constexpr int kValues = 200;
constexpr int kKeys = 30;
constexpr int kNodes = 500;
constexpr int kLayers = 4;
constexpr int kFrames = 20; // mixer frames per iteration
constexpr float kFullWeight[1] = {1.0f};

double Seconds(std::clock_t start) {
    return double(std::clock() - start) / CLOCKS_PER_SEC;
}

std::vector<uint8_t> WaveFile() {
    Animation animation;
    animation.mName = Symbol("bench");
    for (int v = 0; v < kValues; ++v) {
        auto* const track = new KeyframedValue<float>;
        track->mName = Symbol(("track" + std::to_string(v)).c_str());
        for (int k = 0; k < kKeys; ++k)
            track->AddSample(float(k) * 0.1f, std::sin(float(v + k)), eTangentKnot);
        animation.AddValue(track);
    }
    return animtest::WriteAnimation(animation, "bench.anm");
}

void BM_Load200ValueAnimation(benchmark::State& state) {
    RegisterMetaClassDescriptions();
    RegisterAllAnimatedValueDescriptions();
    const std::vector<uint8_t> bytes = WaveFile();
    std::vector<float> flat(bytes.size() / sizeof(float));
    double seconds = 0, floor = 0;
    int loaded = 0;
    for (auto _ : state) {
        std::clock_t start = std::clock();
        {
            MetaStream s;
            s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("bench.anm", bytes),
                            MetaStream::eMetaStream_Read);
            Animation animation;
            PerformMetaSerialize(s, &animation, GetMetaClassDescription<Animation>());
            loaded = animation.GetValueCount();
            benchmark::DoNotOptimize(&animation);
        }
        seconds += Seconds(start);
        start = std::clock();
        {
            // The anchor: the same bytes copied once and read as floats.
            const std::vector<uint8_t> copy = bytes;
            std::memcpy(flat.data(), copy.data(), flat.size() * sizeof(float));
            benchmark::DoNotOptimize(flat.data());
        }
        floor += Seconds(start);
    }
    state.counters["values_loaded"] = loaded;
    state.counters["us_per_load"] = seconds * 1e6 / double(state.iterations());
    state.counters["ratio_to_byte_copy"] = seconds / floor;
}
BENCHMARK(BM_Load200ValueAnimation)->Unit(benchmark::kMillisecond)->Iterations(50);

class LayerValue final : public AnimatedValueInterface<Transform> {
public:
    explicit LayerValue(const Transform& t) : mTransform(t) {}
    void ComputeValue(void* result, PlaybackController*, float, const float* contribution) override {
        auto& record = *static_cast<ComputedValue<Transform>*>(result);
        record.mValue = mTransform;
        record.mTranslationContribution = *contribution;
        record.mRotationContribution = *contribution;
    }
    Transform mTransform;
};

Transform LayerOf(int node, int layer) {
    const float a = 0.01f * float(node + layer);
    return Transform(Quaternion(0.0f, std::sin(a), 0.0f, std::cos(a)),
                     Vector3(float(layer), float(node % 5), 0.0f));
}

// Four layers at four priorities, the top three at half contribution over a full bottom one.
constexpr int32_t kLayerPriorities[kLayers] = {40, 30, 20, 10};
constexpr float kLayerContributions[kLayers] = {0.5f, 0.5f, 0.5f, 1.0f};

void BlendPlain(const Transform* layers, Transform& out) {
    out = layers[kLayers - 1];
    for (int g = kLayers - 2; g >= 0; --g) {
        const float f = kLayerContributions[g];
        out.mTrans += (layers[g].mTrans - out.mTrans) * f;
        const Quaternion& o = out.mRot;
        const Quaternion& h = layers[g].mRot;
        const float u = h.Dot(o) >= 0.0f ? 1.0f : -1.0f;
        Quaternion r(u * o.x + (h.x - u * o.x) * f, u * o.y + (h.y - u * o.y) * f,
                     u * o.z + (h.z - u * o.z) * f, u * o.w + (h.w - u * o.w) * f);
        out.mRot = r.Normalize();
    }
}

void BM_TransformMixer500Nodes(benchmark::State& state) {
    RecordMainThread();
    std::vector<Ptr<PlaybackController>> controllers;
    for (int l = 0; l < kLayers; ++l) {
        Ptr<PlaybackController> controller(new PlaybackController());
        controller->SetLength(10.0f);
        controller->SetPriority(kLayerPriorities[l]);
        controller->SetContribution(kLayerContributions[l]);
        controller->Play();
        controllers.push_back(controller);
    }
    PlaybackController::UpdateAll(0.01f, 0.01f); // the frame Play skips
    std::vector<std::unique_ptr<AnimationMixer<Transform>>> mixers;
    std::vector<std::unique_ptr<LayerValue>> values;
    std::vector<Transform> layers(size_t(kNodes) * kLayers);
    for (int n = 0; n < kNodes; ++n) {
        mixers.emplace_back(new AnimationMixer<Transform>);
        for (int l = 0; l < kLayers; ++l) {
            layers[size_t(n) * kLayers + l] = LayerOf(n, l);
            values.emplace_back(new LayerValue(LayerOf(n, l)));
            mixers[n]->AddEntry(controllers[l].get(), values.back().get(), kFullWeight);
        }
    }
    std::vector<ComputedValue<Transform>> results(kNodes);
    std::vector<Transform> plain(kNodes);
    const float incoming = 1.0f;
    double seconds = 0, floor = 0;
    for (auto _ : state) {
        std::clock_t start = std::clock();
        for (int frame = 0; frame < kFrames; ++frame) {
            for (int n = 0; n < kNodes; ++n)
                mixers[n]->ComputeValue(&results[n], nullptr, 0.0f, &incoming);
            benchmark::ClobberMemory();
        }
        seconds += Seconds(start);
        start = std::clock();
        for (int frame = 0; frame < kFrames; ++frame) {
            for (int n = 0; n < kNodes; ++n)
                BlendPlain(&layers[size_t(n) * kLayers], plain[n]);
            benchmark::ClobberMemory();
        }
        floor += Seconds(start);
    }
    state.counters["us_per_frame"] = seconds * 1e6 / (double(state.iterations()) * kFrames);
    state.counters["ratio_to_plain_loop"] = seconds / floor;
    // The results must agree with the anchor, or the ratio compares different work.
    float worst = 0.0f;
    for (int n = 0; n < kNodes; ++n) {
        worst = std::max(worst, (results[n].mValue.mTrans - plain[n].mTrans).Length());
        worst = std::max(worst, 1.0f - std::fabs(results[n].mValue.mRot.Dot(plain[n].mRot)));
    }
    state.counters["max_difference"] = double(worst);
    mixers.clear();
    controllers.clear();
    PlaybackController::FlushPending();
}
BENCHMARK(BM_TransformMixer500Nodes)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
