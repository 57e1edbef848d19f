// Light choice: 300 mesh objects choose their lights from one group of 16 point lights every frame,
// beside the same scores computed and ranked in a plain loop (no group, lists or instance records).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>
#include <vector>

#include "foundation/Thread.h"
#include "render/LightGroup.h"
#include "render/effects/RenderInputs.h"
#include "render/objects/RenderObject_Mesh.h"

namespace {

constexpr int kObjects = 300;
constexpr int kLights = 16;
constexpr int kChoiceFrames = 20; // frames per iteration, every object choosing once a frame
constexpr int kKeyLights = 4;

// Processor time, not wall time: the figures should not depend on what else the machine runs.
double ChoiceSeconds(std::clock_t start) {
    return double(std::clock() - start) / CLOCKS_PER_SEC;
}

// Lights on a 4 x 4 grid, 3 units apart, reaching 4 units.
std::vector<RenderLight> GridLights() {
    std::vector<RenderLight> lights(kLights);
    for (int i = 0; i < kLights; ++i) {
        RenderLight& light = lights[i];
        light.mLightType = eLightType_PointLight;
        light.mPosition = {float(i % 4) * 3.0f, 1.0f, float(i / 4) * 3.0f};
        light.mNearDistance = 0.5f;
        light.mFarDistance = 4.0f;
        light.mIntensity = 0.5f + float(i % 5) * 0.25f;
        light.mSpecularIntensity = 1.0f;
        light.mAgentNameCrc = uint64_t(i) * 7919u;
    }
    return lights;
}

Vector3 ObjectCentre(int i) {
    return {float(i % 20) * 0.5f, 0.0f, float(i / 20) * 0.6f};
}

// The anchor: the selection's point score of every light for the object, then the best four by a plain
// partial sort.
float PlainScore(const RenderLight& light, const Vector3& centre, float radius) {
    const float d = (centre - light.mPosition).Length();
    if (d - radius > light.mFarDistance)
        return -1.0f;
    const float range = std::max(light.mFarDistance - light.mNearDistance, 0.001f);
    const float h = 0.5f * radius;
    const float n = std::max(0.0f, 1.0f - std::max(0.0f, d - h - light.mNearDistance) / range);
    const float f = std::max(0.0f, 1.0f - std::max(0.0f, d + h - light.mNearDistance) / range);
    const float brightness = light.mIntensity * light.mDimmer;
    return (n * n + f * f) * 0.5f *
           ((light.mSpecularIntensity + 1.0f) * 0.5f + light.mWrapAround + brightness);
}

void BM_LightChoiceThreeHundredMeshes(benchmark::State& state) {
    // The choice's scratch records come from the main thread's scratch buffer, as in the engine's frame.
    RecordMainThread();
    std::vector<RenderLight> lights = GridLights();
    LightGroup group;
    for (const RenderLight& light : lights)
        group.AddLight(&light);
    std::vector<std::unique_ptr<RenderObject_Mesh>> meshes;
    for (int i = 0; i < kObjects; ++i) {
        meshes.emplace_back(new RenderObject_Mesh(nullptr));
        RenderObject_Mesh& mesh = *meshes.back();
        mesh.mShadingMode = 1;
        LightGroupInstance& instance = mesh.mLightGroupInstances.PushBackDefault();
        instance.SetLightGroup(&group, nullptr);
        instance.mCenter = ObjectCentre(i);
        instance.mRadius = 0.5f;
    }
    double seconds = 0, floor = 0;
    int64_t chosen = 0, anchorChosen = 0;
    for (auto _ : state) {
        std::clock_t start = std::clock();
        for (int frame = 0; frame < kChoiceFrames; ++frame)
            for (const std::unique_ptr<RenderObject_Mesh>& mesh : meshes) {
                LightGroupInstance& instance = mesh->mLightGroupInstances[0];
                mesh->ChooseLights(instance, false);
                chosen += instance.mKeyLights[0].mpLight != nullptr;
            }
        seconds += ChoiceSeconds(start);
        start = std::clock();
        for (int frame = 0; frame < kChoiceFrames; ++frame)
            for (int i = 0; i < kObjects; ++i) {
                float scores[kLights];
                const Vector3 centre = ObjectCentre(i);
                for (int l = 0; l < kLights; ++l)
                    scores[l] = PlainScore(lights[l], centre, 0.5f);
                std::partial_sort(scores, scores + kKeyLights, scores + kLights, std::greater<float>());
                anchorChosen += scores[0] >= 0.0f;
            }
        floor += ChoiceSeconds(start);
    }
    benchmark::DoNotOptimize(chosen);
    benchmark::DoNotOptimize(anchorChosen);
    state.counters["choice_ms_per_frame"] = seconds * 1000.0 / (double(state.iterations()) * kChoiceFrames);
    state.counters["ratio_to_plain_ranking"] = floor > 0.0 ? seconds / floor : 0.0;
    for (const std::unique_ptr<RenderObject_Mesh>& mesh : meshes)
        mesh->mLightGroupInstances.Clear();
}
BENCHMARK(BM_LightChoiceThreeHundredMeshes)->Unit(benchmark::kMillisecond);

} // namespace
