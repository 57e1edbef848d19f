// Fitting 20 two-bone chains a frame (shoulder, elbow, hand reaching for a moving goal) beside the same 20
// arms solved in closed form by the law of cosines; and 100 evaluations of an eyes value beside the same
// quaternion and angle arithmetic in a plain loop.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <vector>

#include "anim/Skeleton.h"
#include "anim/SkeletonInstance.h"
#include "anim/ik/IKKinematics.h"
#include "anim/mixers/ComputedValue.h"
#include "anim/procedural/ProceduralEyes.h"
#include "foundation/Thread.h"
#include "object/MetaClassDescription.h"
#include "object/ObjCacheManager.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "scene/NodeLookup.h"
#include "tests/anim/SkeletonBytes.h"

namespace {

// Each benchmark runs an engine solver and then a hand-written anchor inside the same iteration
// and adds up their seconds separately, so the ratio is solver time over anchor time and both
// halves must repeat equally often. Arms builds the bones and chains once, and ArmGoal supplies
// the goals for both FitChains and ClosedFormArm. The eyes benchmark first sets up an agent with a
// skeleton instance, then evaluates one value over and over. The library's own time column covers
// both halves, so the counters carry the result.
constexpr int kChains = 20;
constexpr int kIKFrames = 30;
constexpr int kEyeEvaluations = 100;

double IkSeconds(std::clock_t start) {
    return double(std::clock() - start) / CLOCKS_PER_SEC;
}

// The goal of arm `chain` in `frame`: a point circling within the arm's reach.
Vector3 ArmGoal(int chain, int frame) {
    // The angle grows 0.1 rad a frame, and each arm runs 1 rad ahead of the one before. In x and y
    // the circle centres on the shoulder that Arms puts at x = 3 * chain, so the distance stays
    // sqrt(1.44 + 0.16) = 1.265, within the reach of 2. The spacing of 3 must match in Arms and in
    // the anchor loop.
    const float a = 0.1f * float(frame) + float(chain);
    return Vector3(float(chain) * 3.0f + 1.2f * std::cos(a), 1.2f * std::sin(a), 0.4f);
}

// 20 arms side by side under one root, each of two unit bones ending in a hand.
IKBoneSet Arms(std::vector<IKKitChain>& chains) {
    IKBoneSet bones;
    const int32_t root = bones.AddBone(Symbol("root"), -1);
    for (int c = 0; c < kChains; ++c) {
        const int32_t shoulder = bones.AddBone(Symbol(), root);
        bones.GetBone(shoulder).mLocal.mTrans = Vector3(float(c) * 3.0f, 0, 0);
        const int32_t elbow = bones.AddBone(Symbol(), shoulder);
        bones.GetBone(elbow).mLocal.mTrans = Vector3(1, 0, 0);
        const int32_t hand = bones.AddBone(Symbol(), elbow);
        bones.GetBone(hand).mLocal.mTrans = Vector3(1, 0, 0);
        IKKitChain chain;
        chain.mBones = {shoulder, elbow, hand};
        chains.push_back(chain);
    }
    // Runs after the last offset is written, because each mLocal.mTrans is set only once its bone
    // has been added.
    bones.UpdateGlobals();
    return bones;
}

// The two-bone arm in closed form: the elbow's bend from the law of cosines, the shoulder's turn onto the
// goal's direction.
void ClosedFormArm(const Vector3& shoulder, const Vector3& goal, Quaternion& upper, Quaternion& lower) {
    const Vector3 d = goal - shoulder;
    // Two unit bones span at most 2; a farther goal is treated as a fully stretched arm.
    const float length = std::min(d.Length(), 2.0f);
    // For unit bones length^2 = 2 + 2 cos(bend), where a straight arm has bend 0. ArmGoal's 1.6
    // gives -0.2, a bend of about 1.77 rad. The clamp keeps rounding from pushing acos out of its
    // domain and returning NaN.
    const float cosElbow = std::clamp((length * length - 2.0f) / 2.0f, -1.0f, 1.0f);
    const float elbow = std::acos(cosElbow);
    lower = Quaternion(0.0f, 0.0f, std::sin(0.5f * elbow), std::cos(0.5f * elbow));
    // Equal bones form an isosceles triangle, so the upper bone starts half the bend to one side
    // of the goal's direction and the elbow's full bend brings the hand back onto it.
    const float lift = std::atan2(d.y, d.x) - 0.5f * elbow;
    upper = Quaternion(0.0f, 0.0f, std::sin(0.5f * lift), std::cos(0.5f * lift));
}

void BM_IKTwentyTwoBoneChains(benchmark::State& state) {
    std::vector<IKKitChain> chains;
    IKBoneSet bones = Arms(chains);
    const IKFitSettings settings;
    IKFitWorkspace work;
    double seconds = 0;
    double anchor = 0;
    int frame = 0;
    for (auto _ : state) {
        std::clock_t start = std::clock();
        for (int f = 0; f < kIKFrames; ++f, ++frame) {
            for (int c = 0; c < kChains; ++c)
                chains[size_t(c)].mGoal = ArmGoal(c, frame);
            FitChains(bones, chains, settings, work);
            benchmark::DoNotOptimize(bones.GetBone(3).mLocal.mRot.w);
        }
        seconds += IkSeconds(start);
        start = std::clock();
        Quaternion upper;
        Quaternion lower;
        for (int f = 0; f < kIKFrames; ++f)
            for (int c = 0; c < kChains; ++c) {
                // The fit loop has already moved frame on by kIKFrames, so subtracting that
                // replays the same goals: after the second iteration frame is 60 and this loop
                // covers 30 to 59.
                ClosedFormArm(Vector3(float(c) * 3.0f, 0, 0), ArmGoal(c, frame - kIKFrames + f), upper,
                              lower);
                benchmark::DoNotOptimize(upper.w + lower.w);
            }
        anchor += IkSeconds(start);
    }
    state.counters["us_per_frame"] = seconds * 1e6 / (double(state.iterations()) * kIKFrames);
    state.counters["ratio_to_closed_form"] = seconds / anchor;
}
BENCHMARK(BM_IKTwentyTwoBoneChains)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_EyesHundredEvaluations(benchmark::State& state) {
    RecordMainThread();
    InstallNodeLookup<SkeletonInstance>();
    ObjCacheManager cache;
    MetaClassDescription* const type = GetMetaClassDescription<Skeleton>();
    auto* const skeleton = static_cast<Skeleton*>(type->New());
    *skeleton = cvtest::MakeUprightSkeleton({"root", "neck", "head", "eyes"});
    const Handle<Skeleton> handle(cache.AddObject(String("eyes.skl"), skeleton, type));
    handle.GetObject()->PrepareRuntimeData();
    Agent* const hero = Agent::Create(String("hero"), nullptr);
    hero->GetNode()->SetLocalPosition(Vector3(3, -2, -8));
    SkeletonInstance::Create(hero, hero->GetNode(), handle);
    {
        // The inner scope destroys eyes, which holds a pointer to hero, before hero is deleted
        // below.
        ProceduralEyes eyes;
        eyes.SetValueNames(Symbol("eyes"), Symbol("head"), Symbol("neck"));
        eyes.mpAgent = hero;
        const float contribution = 0.5f;
        const Vector3 target(0, 0, 0);
        const Vector3 position(3, 0, -8);
        double seconds = 0;
        double anchor = 0;
        for (auto _ : state) {
            std::clock_t start = std::clock();
            for (int i = 0; i < kEyeEvaluations; ++i) {
                ComputedValue<Transform> record;
                eyes.GetValue1()->ComputeValue(&record, nullptr, 0.0f, &contribution);
                benchmark::DoNotOptimize(record.mValue.mRot.w);
            }
            seconds += IkSeconds(start);
            start = std::clock();
            for (int i = 0; i < kEyeEvaluations; ++i) {
                const Quaternion frame(0.0f, 0.0f, 0.0f, 1.0f);
                const Vector3 d = frame.Conjugate().Rotate(target - position);
                const float horizontal = std::sqrt(d.x * d.x + d.z * d.z);
                // With d = (-3, 0, 8), horizontal is about 8.54 and the angle about 0.36 rad,
                // under the cap of 0.6981317 (40 degrees). acos drops the side, so the sign of d.x
                // restores it in SetEuler.
                const float yaw = std::min(std::acos(std::clamp(d.z / horizontal, -1.0f, 1.0f)), 0.6981317f);
                const float pitch = std::asin(std::clamp(d.y / d.Length(), -1.0f, 1.0f));
                Quaternion q;
                q.SetEuler(-pitch, d.x < 0.0f ? -yaw : yaw, 0.0f);
                benchmark::DoNotOptimize(q.w);
            }
            anchor += IkSeconds(start);
        }
        // One iteration is 100 evaluations, so dividing by iterations alone gives microseconds per
        // 100.
        state.counters["us_per_100"] = seconds * 1e6 / double(state.iterations());
        state.counters["ratio_to_plain_arithmetic"] = seconds / anchor;
    }
    delete hero;
}
BENCHMARK(BM_EyesHundredEvaluations)->Unit(benchmark::kMicrosecond)->Iterations(2000);

} // namespace
