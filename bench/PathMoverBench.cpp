// The path movers of 100 agents walking at once, one frame of their updates (advance along the path,
// sample the point reached and the facing, turn the value), beside the same path sampling and facing done
// in a plain loop over the same paths.
#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <string>
#include <vector>

#include "anim/PlaybackController.h"
#include "foundation/Thread.h"
#include "object/ObjCacheManager.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "scene/nav/PathList.h"
#include "scene/nav/PathMover.h"
#include "scene/nav/WalkBoxes.h"
#include "tests/nav/WalkBoxesTestSupport.h"
#include "tests/support/SteppedFrameClock.h"

namespace {

constexpr int kWalkers = 100;
constexpr int kStripTriangles = 200;
// The movers get this step through the stepped clock and the plain loop adds it directly, so both
// advance by the same frame time.
constexpr float kFrameTime = 1.0f / 60.0f;
// Walkers go back to their start before reaching the end of the strip, so every frame walks.
constexpr float kRestartDistance = 90.0f;

double PathSeconds(std::clock_t start) {
    return double(std::clock() - start) / CLOCKS_PER_SEC;
}

void BM_PathMoversWalk100(benchmark::State& state) {
    RecordMainThread();
    RegisterMetaClassDescriptions();
    ObjCacheManager cache;
    cvtest::SteppedFrameClock clock;
    WalkBoxes strip = cvtest::MakeStrip(kStripTriangles);
    std::vector<Agent*> agents;
    std::vector<PathMover*> movers;
    std::vector<PathList*> plain;
    for (int i = 0; i < kWalkers; ++i) {
        // Gives each walker its own straight line along x, with z from 0.1 to just under 0.9:
        // walker 50 walks at z = 0.5.
        const float z = 0.1f + 0.8f * float(i) / float(kWalkers);
        Agent* const agent = Agent::Create(String(("walker" + std::to_string(i)).c_str()), nullptr);
        agent->GetNode()->SetWorldPosition(Vector3(0.5f, 0.0f, z));
        PathMover* const mover = PathMover::GetOrCreate(*agent);
        mover->SetAgent(agent);
        auto* const path = new PathList;
        strip.FindPath(Vector3(0.5f, 0.0f, z), Vector3(99.5f, 0.0f, z), 0.0f, path, false);
        mover->StopPathing(path);
        // A second path between the same two points, so the plain loop never touches a list that a
        // mover is using. These lists belong to this function and are deleted at the end.
        auto* const same = new PathList;
        strip.FindPath(Vector3(0.5f, 0.0f, z), Vector3(99.5f, 0.0f, z), 0.0f, same, false);
        agents.push_back(agent);
        movers.push_back(mover);
        plain.push_back(same);
    }
    std::vector<float> distances(kWalkers, 0.0f);
    std::vector<Transform> placed(kWalkers);
    double seconds = 0, anchor = 0;
    for (auto _ : state) {
        cvtest::SteppedFrameClock::Step(kFrameTime);
        // Sending movers back happens before the clock starts, so it is not part of their time.
        for (PathMover* mover : movers)
            if (mover->mDistanceAlongPath > kRestartDistance)
                mover->mDistanceAlongPath = 0.0f;
        std::clock_t start = std::clock();
        for (PathMover* mover : movers)
            mover->Update();
        seconds += PathSeconds(start);
        start = std::clock();
        for (int i = 0; i < kWalkers; ++i) {
            float& d = distances[size_t(i)];
            // Moves one unit a second, so a restart comes after about 5,400 frames. The frame that
            // restarts stays at 0 and does not advance.
            d = d > kRestartDistance ? 0.0f : d + kFrameTime;
            const Vector3 p = plain[size_t(i)]->SamplePoint(d);
            // The facing is the direction from this point to one a little further on, flattened so
            // that slopes do not tilt it. Restarting at 90 on a path of 99 units leaves room
            // ahead; at the very end both samples would coincide and leave no direction.
            Vector3 dir = plain[size_t(i)]->SamplePoint(d + PathMover::kFacingLookAhead) - p;
            dir.y = 0.0f;
            dir.Normalize();
            Quaternion facing;
            facing.SetDirection(dir);
            placed[size_t(i)] = Transform(facing, p);
        }
        // Forces the transforms to be written to memory before the clock is read.
        benchmark::DoNotOptimize(placed.data());
        benchmark::ClobberMemory();
        anchor += PathSeconds(start);
    }
    state.counters["us_per_frame"] = seconds * 1e6 / double(state.iterations());
    // An iteration is a single frame, which can be shorter than one tick of std::clock, so the
    // anchor's sum may still be zero; the ratio is then reported as 0.
    state.counters["ratio_to_plain_loop"] = anchor > 0 ? seconds / anchor : 0.0;
    for (PathList* path : plain)
        delete path;
    for (Agent* agent : agents)
        Agent::Teardown(agent);
    PlaybackController::KillAll();
    cache.Shutdown();
}
BENCHMARK(BM_PathMoversWalk100)->Unit(benchmark::kMicrosecond);

} // namespace
