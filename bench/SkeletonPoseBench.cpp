// Posing 200 agents of 60 bones a frame from compressed pose keys, beside the same number of translation
// and rotation blends in a plain loop; and one pose-mixer pass over three layered animations beside the
// pass over a single one.
#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "anim/PlaybackController.h"
#include "anim/SkeletonPose.h"
#include "anim/SkeletonPoseMixer.h"
#include "anim/compressed/CompressedSkeletonPoseKeys.h"
#include "anim/values/KeyframedValue.h"
#include "foundation/ScratchBuffer.h"
#include "foundation/Thread.h"
#include "tests/anim/SkeletonBytes.h"
#include "tests/anim/SkeletonPoseBlockBytes.h"

namespace {

constexpr int kAgents = 200;
constexpr int kBones = 60;
constexpr int kFrames = 30; // frames per iteration
// Thirty frames of this length add up to one second, so each iteration plays the block's whole key
// range about once.
constexpr float kFrameTime = 1.0f / 30.0f;
// Three full keys, each followed by nine delta keys: 30 keys over one second.
constexpr int kFullKeys = 3;
constexpr int kDeltasPerFull = 9;
constexpr int kKeys = kFullKeys * (1 + kDeltasPerFull);

// std::clock counts the processor time of the whole process, so other programs on the machine are
// left out but any thread of this one would be counted.
double Seconds(std::clock_t start) {
    return double(std::clock() - start) / CLOCKS_PER_SEC;
}

// The block's bone hashes and the mixer curves' names are both built from this string, so a change
// here reaches both benchmarks.
std::string BoneName(int i) {
    return "bone" + std::to_string(i);
}

// Fills the block's description in three parts: value ranges, bone names, then keys with their
// times. The key fields depend on the bone alone, so the three full keys are equal to one another
// and so are the 27 delta keys; only the times tell them apart.
std::vector<uint8_t> MakeBlock() {
    cvtest::PoseBlockContents s;
    // Read as minimum plus extent, full translations span -1 to 1, while delta translations and
    // rotations span -0.01 to 0.01.
    for (int i = 0; i < 3; ++i) {
        s.fullTMin[i] = -1.0f;
        s.fullTExtent[i] = 2.0f;
        s.deltaTMin[i] = -0.01f;
        s.deltaTExtent[i] = 0.02f;
        s.deltaRMin[i] = -0.01f;
        s.deltaRExtent[i] = 0.02f;
    }
    for (int b = 0; b < kBones; ++b)
        s.boneNames.push_back(Symbol(BoneName(b).c_str()).GetCRC());
    // The list opens with a zero and then gains one entry after each full key, the number of
    // deltas that follow it: 0, 9, 9, 9. It is therefore one longer than the list of full keys.
    s.runs.push_back(0);
    for (int f = 0; f < kFullKeys; ++f) {
        std::vector<cvtest::PoseKeyFields> full;
        for (uint32_t b = 0; b < kBones; ++b)
            full.push_back({0x80000u + b * 97u, 0x200000u + b * 311u, 0x1F0000u, 0x80000u + b * 13u,
                            0x1FFFFFu, 0x1F0000u + b * 7u});
        s.fullKeys.push_back(full);
        for (int d = 0; d < kDeltasPerFull; ++d) {
            std::vector<cvtest::PoseKeyFields> delta;
            for (uint32_t b = 0; b < kBones; ++b)
                delta.push_back({511u + b % 5, 1023u, 1024u, 511u, 1023u + b % 3, 1023u});
            s.deltaKeys.push_back(delta);
        }
        s.runs.push_back(kDeltasPerFull);
    }
    // Thirty evenly spaced times, k / 29: the first key lies at 0 and the last at exactly 1. The
    // divisor needs at least two keys.
    for (int k = 0; k < kKeys; ++k)
        s.times.push_back(float(k) / float(kKeys - 1));
    return cvtest::MakePoseBlock(s);
}

// The length of 10 seconds matches the last sample of the curves in BoneAnimation. Length,
// priority and contribution are set before Play, so the controller starts with its final settings.
Ptr<PlaybackController> PlayingController(int32_t priority, float contribution) {
    Ptr<PlaybackController> controller(new PlaybackController());
    controller->SetLength(10.0f);
    controller->SetPriority(priority);
    controller->SetContribution(contribution);
    controller->Play();
    return controller;
}

// The anchor: per bone, a translation lerp and a sign-aligned normalised rotation blend between two keys.
void BlendPlain(const std::vector<Transform>& a, const std::vector<Transform>& b, float w,
                std::vector<Transform>& out) {
    // The length of a sets the count; b and out must be at least as long, since nothing here
    // checks them.
    for (size_t i = 0; i < a.size(); ++i) {
        const Transform& p = a[i];
        const Transform& q = b[i];
        // A quaternion and its negative are the same rotation, so a negative dot product flips the
        // second key's weight to blend the short way round. With p = (0, 0, 0, 1), q = (0, 0, 0,
        // -1) and w = 0.5, s is -0.5 and the blended w is 0.5 + 0.5 = 1; unflipped it would be 0,
        // and the normalisation below would divide by zero.
        const float s = p.mRot.Dot(q.mRot) >= 0.0f ? w : -w;
        Quaternion r(p.mRot.x * (1.0f - w) + q.mRot.x * s, p.mRot.y * (1.0f - w) + q.mRot.y * s,
                     p.mRot.z * (1.0f - w) + q.mRot.z * s, p.mRot.w * (1.0f - w) + q.mRot.w * s);
        // A linear blend of unit quaternions comes out shorter than one and must be scaled back.
        // With the signs aligned and w between 0 and 1 its squared length is at least 0.5, so the
        // root is not zero.
        const float inv = 1.0f / std::sqrt(r.LengthSquared());
        out[i] = Transform(Quaternion(r.x * inv, r.y * inv, r.z * inv, r.w * inv),
                           p.mTrans + (q.mTrans - p.mTrans) * w);
    }
}

// Times the compressed path and the plain loop in turn within each iteration, over the same
// agents, bones and frames, so the two totals can be divided directly.
void BM_Pose200AgentsFromCompressedKeys(benchmark::State& state) {
    RecordMainThread();
    const std::vector<uint8_t> bytes = MakeBlock();
    CompressedSkeletonPoseKeys keys;
    if (!keys.SetBlock(bytes.data(), uint32_t(bytes.size()))) {
        state.SkipWithError("the block does not open");
        return;
    }
    const Skeleton skeleton = cvtest::MakeChainSkeleton(kBones);
    std::vector<Ptr<PlaybackController>> controllers;
    for (int a = 0; a < kAgents; ++a)
        controllers.push_back(PlayingController(1, 1.0f));
    // All the plain loop's buffers are sized here, by agent and then by bone, so that its timed
    // part allocates nothing.
    std::vector<std::vector<Transform>> first(kAgents, std::vector<Transform>(kBones));
    std::vector<std::vector<Transform>> second = first;
    std::vector<std::vector<Transform>> plainOut = first;
    for (int a = 0; a < kAgents; ++a)
        for (int b = 0; b < kBones; ++b) {
            // Sine and cosine of one angle make a unit quaternion, as BlendPlain expects. From a +
            // b = 158 on, this cosine is negative while the second key's stays positive, so the
            // blend meets both signs of the dot product.
            first[a][b] =
                Transform(Quaternion(0, std::sin(0.01f * float(a + b)), 0, std::cos(0.01f * float(a + b))),
                          Vector3(float(b), 0, 0));
            second[a][b] = Transform(Quaternion(std::sin(0.02f * float(b)), 0, 0, std::cos(0.02f * float(b))),
                                     Vector3(float(b), 1, 0));
        }
    float checksum = 0.0f;
    float time = 0.0f;
    const auto poseFrame = [&] {
        // The wrap keeps the time from 0 up to, but not including, 1, inside the range the keys
        // cover. It carries on from one iteration to the next.
        time = std::fmod(time + kFrameTime, 1.0f);
        for (int a = 0; a < kAgents; ++a) {
            // Scratch memory taken after this mark goes back at the release below, so use does not
            // grow with the number of agents. The pose's values must be read before that release,
            // as the checksum does.
            const int mark = FastTempBuffer::GetMark();
            SkeletonPose pose(&skeleton);
            if (pose.Reset()) {
                keys.ComputeValue(&pose, controllers[a].get(), time, GetAllOnesBoneWeights());
                checksum += pose.mpValue[0].mRows[SkeletonPoseLanes::eTx][1];
            }
            FastTempBuffer::Release(mark);
        }
    };
    poseFrame(); // every controller builds its decode state once
    double seconds = 0, floor = 0;
    for (auto _ : state) {
        std::clock_t start = std::clock();
        for (int frame = 0; frame < kFrames; ++frame) {
            poseFrame();
            benchmark::ClobberMemory();
        }
        seconds += Seconds(start);
        start = std::clock();
        for (int frame = 0; frame < kFrames; ++frame) {
            // The weight steps from 0 to 29/30, so successive frames do not repeat the same blend.
            const float w = float(frame) / float(kFrames);
            for (int a = 0; a < kAgents; ++a)
                BlendPlain(first[a], second[a], w, plainOut[a]);
            benchmark::ClobberMemory();
        }
        floor += Seconds(start);
    }
    benchmark::DoNotOptimize(checksum);
    benchmark::DoNotOptimize(plainOut.data());
    // Twenty iterations of 30 frames give 600 frames a side.
    const double frames = double(state.iterations()) * kFrames;
    state.counters["us_per_frame"] = seconds * 1e6 / frames;
    // Both totals cover the same number of frames, so they need no scaling. The guard covers a
    // clock too coarse to register the plain loop at all.
    state.counters["ratio_to_plain_loop"] = floor > 0 ? seconds / floor : 0.0;
    controllers.clear();
    PlaybackController::FlushPending();
}
BENCHMARK(BM_Pose200AgentsFromCompressedKeys)->Unit(benchmark::kMillisecond)->Iterations(20);

// One animation: a bone curve per bone, gathered by the mixer into one compound value.
struct BoneAnimation {
    // The mixer is handed plain pointers to these curves. Holding each by unique_ptr keeps its
    // address fixed while the vector grows, and the animation must outlive the mixer's use of it.
    std::vector<std::unique_ptr<KeyframedValue<Transform>>> mCurves;
    explicit BoneAnimation(float lift, bool additive) {
        for (int b = 0; b < kBones; ++b) {
            auto curve = std::make_unique<KeyframedValue<Transform>>();
            curve->mName = Symbol(BoneName(b).c_str());
            curve->mFlags |= eValueNameNotCollected | (additive ? uint32_t(eValueAdditive) : 0u);
            curve->AddSample(0.0f, Transform(Quaternion(), Vector3(float(b), lift, 0)), 2);
            // (0, 0, 0.6, 0.8) is already of unit length, as 0.36 + 0.64 = 1. The bone turns and
            // rises by one unit between the two samples.
            curve->AddSample(10.0f, Transform(Quaternion(0, 0, 0.6f, 0.8f), Vector3(float(b), lift + 1, 0)),
                             2);
            mCurves.push_back(std::move(curve));
        }
    }
    void BindTo(SkeletonPoseMixer& mixer, PlaybackController& controller) {
        for (auto& curve : mCurves)
            mixer.AddPoseValue(&controller, curve.get(), nullptr);
    }
};

// Both mixers run through the same lambda, so marking, pose set-up and read-out are in both times
// and the ratio shows what the two extra layers add. A ratio of 3 would mean that each layer costs
// as much as a whole single pass.
void BM_PoseMixerThreeLayersBesideOne(benchmark::State& state) {
    RecordMainThread();
    const Skeleton skeleton = cvtest::MakeChainSkeleton(kBones);
    const Ptr<PlaybackController> top = PlayingController(3, 1.0f);    // an additive layer
    const Ptr<PlaybackController> middle = PlayingController(2, 0.5f); // half over the base
    const Ptr<PlaybackController> base = PlayingController(1, 1.0f);
    const Ptr<PlaybackController> single = PlayingController(1, 1.0f);
    // All four controllers are already playing here, so this one call takes the layered set and
    // the single one past that frame together.
    PlaybackController::UpdateAll(0.01f, 0.01f); // the frame Play skips
    // Declared before the mixers, so the curves are destroyed after them.
    BoneAnimation additive(0.5f, true), halfway(2.0f, false), walk(0.0f, false), alone(0.0f, false);
    SkeletonPoseMixer layered;
    additive.BindTo(layered, *top);
    halfway.BindTo(layered, *middle);
    walk.BindTo(layered, *base);
    SkeletonPoseMixer one;
    alone.BindTo(one, *single);
    constexpr int kPasses = 1000;
    const auto passes = [&](SkeletonPoseMixer& mixer) {
        float sum = 0.0f;
        for (int i = 0; i < kPasses; ++i) {
            const int mark = FastTempBuffer::GetMark();
            SkeletonPose pose(&skeleton);
            // The single animation is also posed with the additive set-up, though it has no
            // additive layer, so that both sides start from the same work.
            if (pose.ResetWithAdditive()) {
                mixer.ComputeValue(&pose, nullptr, 0.0f, GetAllOnesBoneWeights());
                sum += pose.mpValue[1].mRows[SkeletonPoseLanes::eTy][0];
            }
            FastTempBuffer::Release(mark);
        }
        // The sum goes into the checksum, which keeps the compiler from dropping the passes as
        // unused.
        return sum;
    };
    double seconds = 0, floor = 0;
    float checksum = 0.0f;
    for (auto _ : state) {
        std::clock_t start = std::clock();
        checksum += passes(layered);
        seconds += Seconds(start);
        start = std::clock();
        checksum += passes(one);
        floor += Seconds(start);
    }
    benchmark::DoNotOptimize(checksum);
    // Ten iterations of 1,000 passes give 10,000 passes a side.
    const double count = double(state.iterations()) * kPasses;
    state.counters["us_per_layered_pass"] = seconds * 1e6 / count;
    state.counters["ratio_to_single_animation"] = floor > 0 ? seconds / floor : 0.0;
}
BENCHMARK(BM_PoseMixerThreeLayersBesideOne)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
