// Frame pacing of an idle game in a window: the demo's window (1280 x 720 from its "prefs_gamewindow.prop",
// OpenGL, SDL's offscreen driver) with nothing running, for 600 frames (10 s at 60 Hz). Printed:
// cpu_percent_of_core, the processor time of the idle frames as a share of one core over their wall time
// (the start-up, measured by a 10-frame run, taken off both); frames_per_second; and x_unpaced, that share
// over the anchor's: the same game for the same time headless (EGL), where nothing paces the frames and
// the main loop runs as fast as it can.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>

#include "platform/Process.h"

namespace {

constexpr int kIdleFrames = 600;
constexpr int kStartFrames = 10;
// No frame cap: the anchor runs until it is ended.
constexpr int kNoFrameCap = 2147483647;
// Generous: a start on a busy machine.
constexpr uint32_t kRunMilliseconds = 300000;

// A folder of its own for the runs' game, saves, settings and runtime files, gone at the end.
class RunFolder {
public:
    RunFolder()
        : mPath((std::filesystem::temp_directory_path() /
                 ("cv_bench_pacing_" + std::to_string(std::random_device{}())))
                    .string()) {
        std::filesystem::create_directories(mPath);
    }
    ~RunFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    const std::string& Path() const { return mPath; }

private:
    std::string mPath;
};

struct RunCost {
    double mProcessorSeconds = 0.0;
    double mWallSeconds = 0.0;
};

// The engine on the game, in a window or headless, for `frames` frames, or, when `seconds` is not 0, until
// it is ended after that long; false when it did not run.
bool RunEngine(const RunFolder& folder, int frames, bool windowed, double seconds, RunCost& cost) {
    static int sRun = 0;
    const std::string run = std::to_string(++sRun);
    std::vector<std::string> args = {"--game",
                                     folder.Path() + "/game",
                                     "--frames",
                                     std::to_string(frames),
                                     "--save-folder",
                                     folder.Path() + "/save" + run,
                                     "--settings-folder",
                                     folder.Path() + "/settings" + run};
    if (!windowed)
        args.insert(args.end(), {"--headless", "--graphics", "opengl"});
    const platform::ChildProcess::Environment env = {{"SDL_VIDEODRIVER", windowed ? "offscreen" : ""},
                                                     {"CV_CONSOLE_ECHO", "0"},
                                                     {"XDG_RUNTIME_DIR", folder.Path()}};
    platform::ChildProcess child;
    const auto start = std::chrono::steady_clock::now();
    if (!child.Start(CV_ENGINE_EXECUTABLE, args, env))
        return false;
    int code = -1;
    if (seconds > 0.0) {
        if (child.Wait(uint32_t(seconds * 1000.0), code))
            return false;
        child.Kill();
    } else if (!child.Wait(kRunMilliseconds, code) || code != 0) {
        return false;
    }
    cost.mWallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cost.mProcessorSeconds = child.GetProcessorSeconds();
    return true;
}

// The share of one core a run used after its start-up (measured by a short run).
double CoreShare(const RunCost& run, const RunCost& startUp) {
    return (run.mProcessorSeconds - startUp.mProcessorSeconds) / (run.mWallSeconds - startUp.mWallSeconds);
}

void BM_IdleWindowedFramePacing(benchmark::State& state) {
    // The demo without its boot script: its window, effects and settings, and nothing that ends the run.
    RunFolder folder;
    std::filesystem::copy(CV_DEMO_FOLDER, folder.Path() + "/game", std::filesystem::copy_options::recursive);
    std::filesystem::remove(folder.Path() + "/game/Pack/default/_boot.lenc");
    RunCost windowedStart, windowed, headlessStart, headless;
    for (auto _ : state) {
        if (!RunEngine(folder, kStartFrames, true, 0.0, windowedStart) ||
            !RunEngine(folder, kIdleFrames, true, 0.0, windowed) ||
            !RunEngine(folder, kStartFrames, false, 0.0, headlessStart) ||
            !RunEngine(folder, kNoFrameCap, false, windowed.mWallSeconds, headless)) {
            state.SkipWithError("the engine did not run (no OpenGL context without a display?)");
            return;
        }
        state.SetIterationTime(windowed.mWallSeconds - windowedStart.mWallSeconds);
    }
    const double share = CoreShare(windowed, windowedStart);
    state.counters["cpu_percent_of_core"] = 100.0 * share;
    state.counters["frames_per_second"] =
        double(kIdleFrames - kStartFrames) / (windowed.mWallSeconds - windowedStart.mWallSeconds);
    state.counters["x_unpaced"] = share / CoreShare(headless, headlessStart);
}
// One iteration of about 25 s, most of it the paced frames and the anchor as long.
BENCHMARK(BM_IdleWindowedFramePacing)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
