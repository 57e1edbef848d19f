// A 1280x720 frame of the OpenGL reference-frame test's scene on Mesa's software rasteriser, drawn by the
// renderer's frame driver with the post-effect chain (glow step, four blur steps, the glow pass) and
// without it (the scene straight to the back buffer). Each iteration draws one frame of each and waits
// for the device; both are printed as ms per frame, and x_plain is the post-effect frame's time over the
// plain frame's (the chain's cost as a factor).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "tests/gl/ReferenceFrameScene.h"

namespace {

constexpr uint32_t kFrameWidth = 1280;
constexpr uint32_t kFrameHeight = 720;

double TimeFrame(cvtest::ReferenceFrameScene& scene, bool postEffects) {
    const auto start = std::chrono::steady_clock::now();
    scene.DrawFrame(postEffects);
    scene.Finish();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_GlFramePostEffects(benchmark::State& state) {
    cvtest::ReferenceFrameScene scene;
    std::string error;
    if (!scene.Start(kFrameWidth, kFrameHeight, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // The first frames make the targets, shaders and programs.
    TimeFrame(scene, true);
    TimeFrame(scene, false);
    double postSeconds = 0;
    double plainSeconds = 0;
    for (auto _ : state) {
        postSeconds += TimeFrame(scene, true);
        plainSeconds += TimeFrame(scene, false);
    }
    const double frames = double(state.iterations());
    state.counters["post_ms_per_frame"] = postSeconds * 1000.0 / frames;
    state.counters["plain_ms_per_frame"] = plainSeconds * 1000.0 / frames;
    state.counters["x_plain"] = postSeconds / plainSeconds;
}
// Wall time: the rasteriser draws on its own threads, so the main thread's CPU time (a few ms) would make
// the library run hundreds of 60 ms iterations.
BENCHMARK(BM_GlFramePostEffects)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
