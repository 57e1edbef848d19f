// Physics movement's frame step: 200 agents thrown under gravity with bounces, advanced by the updaters
// frame after frame, beside the same ballistic formula evaluated for 200 plain records in an array.
#include <benchmark/benchmark.h>

#include <ctime>
#include <string>
#include <vector>

#include "app/seams/Seams.h"
#include "foundation/FrameTiming.h"
#include "foundation/Periodic.h"
#include "foundation/Quaternion.h"
#include "object/MetaClassDescription.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/InstallSceneSeams.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/SceneHooks.h"
#include "scene/nav/InstallNavSeams.h"
#include "scene/nav/Physics.h"

namespace {

constexpr int kAgents = 200;
constexpr int kFrames = 100;
// A pass of 100 frames therefore covers 1.6 seconds of motion.
constexpr uint32_t kFrameMilliseconds = 16;
// The time that FrameClock reports during the benchmark. It lives outside the function because the
// clock callback captures nothing.
uint32_t gBenchClockMs = 0;

double Seconds(std::clock_t start) {
    return double(std::clock() - start) / CLOCKS_PER_SEC;
}

// The anchor: the motion's formula over a plain array, one update a record and frame.
struct PlainMotion {
    // Positions are always worked out from this starting point and the total time, never from the
    // previous position, so rounding errors do not build up from frame to frame.
    Vector3 mOrigin;
    Vector3 mVelocity;
    Vector3 mPosition;
    float mTime = 0.0f;
};

void BM_Physics200MovingAgentsPerFrame(benchmark::State& state) {
    RegisterMetaClassDescriptions();
    ObjCacheManager cache;
    InstallSceneSeams();
    InstallNavSeams();
    gBenchClockMs = 1000;
    // The clock has to be replaced before RecordStartTime, so that the start time and the later
    // frame times come from the same source.
    FrameClock::Get().SetClock([] { return gBenchClockMs; });
    RecordStartTime();
    Scene* const scene = static_cast<Scene*>(GetMetaClassDescription<Scene>()->New());
    scene->SetName(String("yard.scene"));
    cache.AddObject(String("yard.scene"), scene, GetMetaClassDescription<Scene>());
    cache.AddObject(String("ball.prop"), new PropertySet(), GetMetaClassDescription<PropertySet>());
    scene->Open();
    std::vector<Agent*> balls;
    for (int i = 0; i < kAgents; ++i)
        balls.push_back(scene->CreateAgent(String(("ball" + std::to_string(i)).c_str()),
                                           Handle<PropertySet>(String("ball.prop")), Vector3(), Quaternion(),
                                           false));
    std::vector<PlainMotion> plain(kAgents);
    const Vector3 gravity(0.0f, -Physics::kGravity, 0.0f);
    double seconds = 0, floor = 0, sink = 0;
    for (auto _ : state) {
        // Every iteration throws all the balls again from the same places, outside the timed part.
        // Ball 57 starts at x = 7, y = 2 + 1 = 3, z = 5, and its plain record gets the same start
        // and velocity.
        for (int i = 0; i < kAgents; ++i) {
            const Vector3 start(float(i % 10), 2.0f + float(i % 7), float(i / 10));
            balls[i]->GetNode()->SetLocalPosition(start);
            Physics::MoveAgent(*balls[i], Vector3(1.0f, 3.0f, 0.5f), gravity, true, Physics::eEndAtTime,
                               1000.0f, true, 0.7f);
            plain[i] = PlainMotion{start, Vector3(1.0f, 3.0f, 0.5f), start, 0.0f};
        }
        std::clock_t begin = std::clock();
        for (int frame = 0; frame < kFrames; ++frame) {
            // The order matters: the clock moves first, UpdateFrameTime then reads it, and only
            // then do the updaters run. Updating first would make them work with the previous
            // frame's time.
            gBenchClockMs += kFrameMilliseconds;
            UpdateFrameTime();
            Periodic::UpdateAll();
        }
        seconds += Seconds(begin);
        begin = std::clock();
        for (int frame = 0; frame < kFrames; ++frame)
            for (PlainMotion& m : plain) {
                m.mTime += float(kFrameMilliseconds) * 0.001f;
                // Origin plus velocity times t plus half of gravity times t squared. At the end of
                // a pass t is 1.6, so x has grown by 1.6 and gravity is multiplied by 1.28. There
                // is no bounce here, so the ratio also includes what bouncing costs the agents.
                m.mPosition = m.mOrigin + m.mVelocity * m.mTime + gravity * (m.mTime * m.mTime * 0.5f);
                // Placed inside the loop so that every frame's position must be produced;
                // otherwise the compiler could keep only the last one.
                benchmark::DoNotOptimize(m.mPosition);
            }
        floor += Seconds(begin);
        sink += Physics::GetMovingAgentPos(*balls[0]).x + plain[0].mPosition.x;
    }
    benchmark::DoNotOptimize(sink);
    state.counters["us_per_frame"] = seconds * 1e6 / (double(state.iterations()) * kFrames);
    state.counters["ratio_to_plain_array"] = seconds / floor;
    // Motions end before the scene and its agents are removed, while the agents they move still
    // exist.
    Physics::StopAllMovingAgents(false);
    Scene::RemoveAll();
    AgentModules::ReleasePropertySets();
    AgentModules::ResetRegistrations();
    gSceneHooks = SceneHooks{};
    cache.Shutdown();
    ResetAllSeams();
    // Takes the benchmark's clock out again, since FrameClock is shared by the whole program.
    FrameClock::Get().SetClock(nullptr);
}
BENCHMARK(BM_Physics200MovingAgentsPerFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
