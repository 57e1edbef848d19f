// The controllers' frame step: one UpdateAll over 10,000 playing, looping controllers, beside advancing
// and wrapping the same times in a plain array.
#include <benchmark/benchmark.h>

#include <ctime>
#include <vector>

#include "anim/PlaybackController.h"

namespace {

constexpr int kControllers = 10000;
// One step is short against a tick of std::clock, so many are timed together.
constexpr int kFrames = 200; // frame steps per iteration
constexpr float kFrameTime = 1.0f / 60.0f;

double Seconds(std::clock_t start) {
    return double(std::clock() - start) / CLOCKS_PER_SEC;
}

// The anchor's record: what a controller needs to advance and wrap its time.
struct PlainClock {
    float mTime;
    float mLength;
    float mTimeScale;
    int mLoops;
};

// A time equal to the length is left alone; only a larger one wraps. The inner loop handles steps
// longer than the clip: with length 1, a time of 2.5 becomes 0.5 and counts two loops.
void AdvancePlain(std::vector<PlainClock>& clocks, float frameTime) {
    for (PlainClock& c : clocks) {
        float time = c.mTime + frameTime * c.mTimeScale;
        while (time > c.mLength) {
            time -= c.mLength;
            ++c.mLoops;
        }
        c.mTime = time;
    }
}

void BM_UpdateAll10000Controllers(benchmark::State& state) {
    std::vector<Ptr<PlaybackController>> controllers;
    std::vector<PlainClock> clocks;
    for (int i = 0; i < kControllers; ++i) {
        // Lengths run from 1 to 7 seconds, so the wraps are spread over different frames;
        // controller 9 gets 1 + 2 = 3.
        const float length = 1.0f + float(i % 7);
        Ptr<PlaybackController> controller(new PlaybackController());
        controller->SetLength(length);
        controller->SetFlags(PlaybackController::eCtrl_Looping);
        controller->Play();
        // This reference keeps the controller alive until the vector is cleared at the end.
        controllers.push_back(controller);
        clocks.push_back({0.0f, length, 1.0f, 0});
    }
    PlaybackController::UpdateAll(kFrameTime, kFrameTime); // the frame Play skips
    double seconds = 0, floor = 0;
    for (auto _ : state) {
        std::clock_t start = std::clock();
        for (int frame = 0; frame < kFrames; ++frame)
            PlaybackController::UpdateAll(kFrameTime, kFrameTime);
        seconds += Seconds(start);
        start = std::clock();
        for (int frame = 0; frame < kFrames; ++frame) {
            AdvancePlain(clocks, kFrameTime);
            // Makes each frame's times reach memory, so the compiler cannot merge the frames into
            // one.
            benchmark::ClobberMemory();
        }
        floor += Seconds(start);
    }
    benchmark::DoNotOptimize(clocks.data());
    const double steps = double(state.iterations()) * kFrames;
    state.counters["us_per_frame_step"] = seconds * 1e6 / steps;
    state.counters["ratio_to_plain_array"] = seconds / floor;
    // The references go first, so that FlushPending runs when this function no longer holds any
    // controller.
    controllers.clear();
    PlaybackController::FlushPending();
}
BENCHMARK(BM_UpdateAll10000Controllers)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
