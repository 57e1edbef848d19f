// The first-generation lip sync over 20 speaking agents, each with about four overlapping phonemes (a new
// key every 8 frames, each lasting 30), beside the same envelope arithmetic over as many phonemes in a
// plain loop. The pass allocates nothing in the steady state: heap_requests_per_pass counts the heap
// requests of one more pass.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "anim/Animation.h"
#include "anim/PlaybackController.h"
#include "anim/behave/LipSync.h"
#include "anim/behave/PhonemeTable.h"
#include "anim/mixers/AnimationMixer.h"
#include "anim/mixers/ComputedValue.h"
#include "anim/values/AnimatedValueDescriptions.h"
#include "anim/values/KeyframedValue.h"
#include "foundation/FrameTiming.h"
#include "foundation/Thread.h"
#include "object/ObjCacheManager.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "scene/Agent.h"
#include "tests/support/HeapRequests.h"

namespace {

constexpr int kSpeakers = 20;
constexpr uint32_t kFrameMs = 16;
// One key each 8 x 16 = 128 ms, well inside a key's 480 ms, which is what makes the phonemes
// overlap.
constexpr int kFramesBetweenKeys = 8;
// Fade-in, hold and fade-out of every key: 0.48 s, 30 frames.
constexpr float kFadeIn = 0.096f;
constexpr float kHold = 0.288f;
constexpr float kFadeOut = 0.096f;
// 30 frames of life over 8 frames between keys gives 3.75 phonemes alive at once, rounded up for
// the plain loop.
constexpr int kPhonemesPerSpeaker = 4;

// The time the engine's frame clock reads, moved on only by the step below, so phoneme timing
// doesn't depend on how fast the machine runs. It carries on from its last value if the benchmark
// function is called again.
uint32_t gBenchClockMs = 0;

double LipSeconds(std::clock_t start) {
    return double(std::clock() - start) / CLOCKS_PER_SEC;
}

// A constant curve: both samples hold the same value, and the 0.5 s length just covers a key's
// 0.48 s. Both mouth animations name their value alike, so overlapping phonemes drive the same
// value.
Animation* MouthAnimation(float open) {
    auto* const mouth = new Animation;
    mouth->mLength = 0.5f;
    auto* const value = new KeyframedValue<float>;
    value->mName = Symbol("Mouth Open");
    value->AddSample(0.0f, open, eTangentKnot);
    value->AddSample(0.5f, open, eTangentKnot);
    mouth->AddValue(value);
    return mouth;
}

// One phoneme of the plain loop: the time since its start and the last weight worked out for it.
struct PlainPhoneme {
    float mElapsed = 0.0f;
    float mWeight = 0.0f;
};

void BM_LipSyncUpdate20Speakers(benchmark::State& state) {
    RecordMainThread();
    RegisterMetaClassDescriptions();
    RegisterAllAnimatedValueDescriptions();
    RegisterAnimMixerOperations();
    RegisterComputedValueOperations();
    // The lambda captures nothing, as the counter has static storage. It is installed before the
    // start time is recorded, so that the start belongs to this clock.
    FrameClock::Get().SetClock([] { return gBenchClockMs; });
    FrameClock::Get().RecordStartTime();
    ObjCacheManager cache;
    cache.AddObject(String("open.anm"), MouthAnimation(1.0f), GetMetaClassDescription<Animation>());
    cache.AddObject(String("round.anm"), MouthAnimation(0.5f), GetMetaClassDescription<Animation>());
    auto* const table = new PhonemeTable;
    // The handles go by name, so these strings must match those the animations were added to the
    // cache under.
    table->SetEntryAnimation(Symbol("AA"), Handle<Animation>(String("open.anm")));
    table->SetEntryAnimation(Symbol("O"), Handle<Animation>(String("round.anm")));
    const Handle<PhonemeTable> handle(
        cache.AddObject(String("bench.ptable"), table, GetMetaClassDescription<PhonemeTable>()));
    std::vector<Agent*> agents;
    std::vector<LipSync*> modules;
    for (int i = 0; i < kSpeakers; ++i) {
        Agent* const agent = Agent::Create(String(("speaker" + std::to_string(i)).c_str()), nullptr);
        auto* const lipSync = new LipSync;
        lipSync->SetAgent(agent);
        lipSync->SetPhonemeTable(handle);
        agents.push_back(agent);
        modules.push_back(lipSync);
    }
    PhonemeKey aa;
    aa.mPhoneme = Symbol("AA");
    aa.mFadeInTime = kFadeIn;
    aa.mHoldTime = kHold;
    aa.mFadeOutTime = kFadeOut;
    PhonemeKey round = aa;
    round.mPhoneme = Symbol("O");
    std::vector<PlainPhoneme> plain(kSpeakers * kPhonemesPerSpeaker);
    // Each speaker's four phonemes start at 0, 0.096, 0.192 and 0.288 s, spread over the fade-in
    // and the hold instead of moving in step.
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i].mElapsed = float(i % kPhonemesPerSpeaker) * kFadeIn;
    int frame = 0;
    // Moves the clock on before setting keys, so a key starts in the new frame. The counter is
    // already incremented when the phoneme is picked: frame 0 gives 1 / 8 = 0 and "O", frame 8
    // gives 9 / 8 = 1 and "AA", frame 16 "O" again.
    const auto step = [&] {
        gBenchClockMs += kFrameMs;
        FrameClock::Get().UpdateFrameTime();
        if (frame++ % kFramesBetweenKeys == 0)
            for (LipSync* lipSync : modules)
                lipSync->SetPhonemeKey((frame / kFramesBetweenKeys) % 2 ? aa : round);
    };
    // Into the steady state: every speaker's pool holds the copies its overlapping keys need.
    for (int i = 0; i < 4 * kFramesBetweenKeys * kPhonemesPerSpeaker; ++i) {
        // Runs 4 x 8 x 4 = 128 frames, about 2 s: 16 keys per speaker and over four key lifetimes,
        // so early keys have long run out before timing starts.
        step();
        for (LipSync* lipSync : modules)
            lipSync->Update();
    }
    const float frameTime = float(kFrameMs) / 1000.0f;
    const float total = kFadeIn + kHold + kFadeOut;
    double seconds = 0, anchor = 0;
    for (auto _ : state) {
        // Outside both timed spans: the cost of setting keys is in neither counter.
        step();
        std::clock_t start = std::clock();
        for (LipSync* lipSync : modules)
            lipSync->Update();
        seconds += LipSeconds(start);
        start = std::clock();
        // 80 envelopes a pass through the engine's own weight function. A phoneme that reaches
        // 0.48 s starts again at 0, so the amount of work stays the same in every pass.
        for (PlainPhoneme& p : plain) {
            p.mWeight = LipSync::EnvelopeWeight(p.mElapsed, kFadeIn, kHold, kFadeOut, 1.0f);
            p.mElapsed += frameTime;
            if (p.mElapsed >= total)
                p.mElapsed = 0.0f;
        }
        benchmark::ClobberMemory();
        anchor += LipSeconds(start);
    }
    // Nothing may come from the heap in the steady state (0 expected).
    step();
    // Only the updates are counted; the step before them, which may set new keys, stays outside.
    state.counters["heap_requests_per_pass"] = double(cvtest::HeapRequestsOf([&] {
        for (LipSync* lipSync : modules)
            lipSync->Update();
    }));
    state.counters["us_per_pass"] = seconds * 1e6 / double(state.iterations());
    // The plain loop is short enough that a coarse processor clock may add up to nothing; the
    // ratio is then reported as 0.
    state.counters["ratio_to_plain_loop"] = anchor > 0 ? seconds / anchor : 0.0;
    // The modules go first, while the agents they were given still exist, and the cache holding
    // the animations and the table is shut down last.
    for (LipSync* lipSync : modules)
        delete lipSync;
    for (Agent* agent : agents)
        Agent::Teardown(agent);
    PlaybackController::KillAll();
    FrameClock::Get().SetClock(nullptr);
    cache.Shutdown();
}
// The time the library itself reports covers the whole loop body, step and plain loop included;
// the cost of the updates alone is in us_per_pass.
BENCHMARK(BM_LipSyncUpdate20Speakers)->Unit(benchmark::kMicrosecond);

} // namespace
