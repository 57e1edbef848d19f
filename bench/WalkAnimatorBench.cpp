// The walk animators' frame pass over 200 walking agents (each moved a little every frame, its forward
// cycle paced by the "relativeNode" speed it measures), beside the same controller time and contribution
// updates done in a plain loop over the same controllers. The pass allocates nothing in the steady state:
// heap_requests_per_pass counts the heap requests of one more pass.
#include <benchmark/benchmark.h>

#include <ctime>
#include <vector>

#include "anim/AnimOrChore.h"
#include "anim/Animation.h"
#include "anim/PlaybackController.h"
#include "anim/behave/WalkAnimator.h"
#include "anim/mixers/AnimationMixer.h"
#include "anim/mixers/ComputedValue.h"
#include "anim/values/AnimatedValueDescriptions.h"
#include "anim/values/KeyframedValue.h"
#include "foundation/Thread.h"
#include "object/ObjCacheManager.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "tests/support/HeapRequests.h"

namespace {

constexpr int kWalkers = 200;
constexpr float kFrameTime = 1.0f / 60.0f;
constexpr float kStepPerFrame = 0.02f;

double WalkSeconds(std::clock_t start) {
    return double(std::clock() - start) / CLOCKS_PER_SEC;
}

void BM_WalkAnimatorUpdateAll200(benchmark::State& state) {
    RecordMainThread();
    RegisterMetaClassDescriptions();
    RegisterAllAnimatedValueDescriptions();
    RegisterAnimMixerOperations();
    RegisterComputedValueOperations();
    ObjCacheManager cache;
    auto* const cycle = new Animation;
    cycle->mLength = 1.0f;
    auto* const relative = new KeyframedValue<Transform>;
    relative->mName = Symbol("relativeNode");
    const Transform pace(Quaternion(0.0f, 0.0f, 0.0f, 1.0f), Vector3(0.0f, 0.0f, 1.2f));
    relative->AddSample(0.0f, pace, eTangentKnot);
    relative->AddSample(1.0f, pace, eTangentKnot);
    cycle->AddValue(relative);
    AnimOrChore walk;
    walk.SetAnimation(
        Handle<Animation>(cache.AddObject(String("walk.anm"), cycle, GetMetaClassDescription<Animation>())));
    std::vector<Agent*> agents;
    std::vector<WalkAnimator*> walkers;
    for (int i = 0; i < kWalkers; ++i) {
        Agent* const agent = Agent::Create(String(("walker" + std::to_string(i)).c_str()), nullptr);
        auto* const walker = new WalkAnimator;
        walker->BindPropertyCallbacks(agent);
        walker->SetBlendAnimations(false);
        walker->SetForward(walk);
        agents.push_back(agent);
        walkers.push_back(walker);
    }
    std::vector<PlaybackController*> plain;
    for (int i = 0; i < kWalkers; ++i) {
        auto* const c = new PlaybackController;
        c->SetFlags(PlaybackController::eCtrl_Looping);
        c->SetLength(1.0f);
        plain.push_back(c);
    }
    const auto move = [&] {
        for (Agent* agent : agents) {
            Node* const node = agent->GetNode();
            Vector3 p = node->GetGlobalTransform().mTrans;
            p.z += kStepPerFrame;
            node->SetWorldPosition(p);
        }
    };
    // Into the steady state: every cycle walking at full weight.
    move();
    WalkAnimator::UpdateAll(kFrameTime);
    double seconds = 0, anchor = 0;
    for (auto _ : state) {
        move();
        std::clock_t start = std::clock();
        WalkAnimator::UpdateAll(kFrameTime);
        seconds += WalkSeconds(start);
        start = std::clock();
        for (PlaybackController* c : plain) {
            const float scale = (kStepPerFrame / kFrameTime) / 1.2f;
            c->SetTime(c->GetTime() + scale * kFrameTime);
            c->SetContribution(1.0f);
        }
        benchmark::ClobberMemory();
        anchor += WalkSeconds(start);
    }
    // Nothing may come from the heap in the steady state (0 expected).
    move();
    state.counters["heap_requests_per_pass"] =
        double(cvtest::HeapRequestsOf([] { WalkAnimator::UpdateAll(kFrameTime); }));
    state.counters["us_per_pass"] = seconds * 1e6 / double(state.iterations());
    state.counters["ratio_to_plain_loop"] = anchor > 0 ? seconds / anchor : 0.0;
    for (WalkAnimator* walker : walkers)
        delete walker;
    for (Agent* agent : agents)
        Agent::Teardown(agent);
    PlaybackController::KillAll();
    walk.Clear();
    cache.Shutdown();
}
BENCHMARK(BM_WalkAnimatorUpdateAll200)->Unit(benchmark::kMicrosecond);

} // namespace
