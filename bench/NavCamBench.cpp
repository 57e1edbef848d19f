// The navigation cameras' frame step: NavCam::UpdateAll over 20 cameras tracking one target along a
// 10-second camera track (the track-time search samples it about 160 times per camera), beside sampling
// the same track 20 x 120 times in a plain loop.
#include <benchmark/benchmark.h>

#include <ctime>
#include <string>

#include "anim/Animation.h"
#include "anim/AnimOrChore.h"
#include "anim/PlaybackController.h"
#include "anim/mixers/ComputedValue.h"
#include "anim/values/KeyframedValue.h"
#include "app/seams/Seams.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "chore/InstallChoreSeams.h"
#include "object/MetaClassDescription.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Camera.h"
#include "scene/InstallSceneSeams.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/SceneHooks.h"
#include "scene/nav/InstallNavSeams.h"
#include "scene/nav/NavCam.h"

namespace {

// Every frame asks each of these cameras to find its place on the track, so the timed work grows
// in step with this count on both sides of the comparison.
constexpr int kCameras = 20;
constexpr int kFrames = 100;
constexpr int kAnchorSamples = 120; // per camera and frame
constexpr float kTrackLength = 10.0f;

// std::clock counts the processor time of the process, not wall time, so time in which other
// programs hold the processor does not count.
double Seconds(std::clock_t start) {
    return double(std::clock() - start) / CLOCKS_PER_SEC;
}

// Both loops are timed one after the other inside each iteration, so the two sums cover the same
// number of frames and can be divided directly.
void BM_UpdateAll20TrackingCameras(benchmark::State& state) {
    RegisterMetaClassDescriptions();
    ObjCacheManager cache;
    InstallSceneSeams();
    InstallChoreSeams();
    InstallNavSeams();
    SetRenderDeviceSize(1280, 720);
    // This set and module_nav_cam.prop below must be in the cache under these exact names, because
    // the camera sets made later refer to them as parents by name.
    auto* const camera = new PropertySet();
    camera->SetKeyValue(Symbol("Field of View"), 60.0f);
    cache.AddObject(String("module_camera.prop"), camera, GetMetaClassDescription<PropertySet>());
    auto* const nav = new PropertySet();
    // Defaults go in first, so that the mode, target, activity and animation set afterwards are
    // the values that remain.
    NavCam::FillModuleDefaults(*nav);
    NavCam::EnumMode mode;
    mode.mVal = NavCam::EnumMode::eAnimation_Track;
    nav->SetKeyValue(Symbol(NavCam::kKeyMode), mode);
    // Only the name is stored here; the agent called hero is created further down, once the scene
    // is open.
    nav->SetKeyValue(Symbol(NavCam::kKeyTargetAgent), String("hero"));
    nav->SetKeyValue(Symbol(NavCam::kKeyAlwaysActive), true);
    auto* const track = static_cast<Animation*>(GetMetaClassDescription<Animation>()->New());
    track->mLength = kTrackLength;
    auto* const value = new KeyframedValue<Transform>;
    value->mName = Symbol("absoluteNode");
    value->SetFlagsTopByte(eValueKind_AbsoluteNode);
    // Eleven keys, one a second from 0 to 10, so the last one falls exactly on kTrackLength. Only
    // x changes: key 3 lies at x = -2, and the track runs from -5 to 5.
    for (int key = 0; key <= 10; ++key)
        value->AddSample(float(key), Transform(Quaternion(), Vector3(float(key) - 5.0f, 1.0f, -4.0f)),
                         eTangentKnot);
    track->AddValue(value);
    cache.AddObject(String("track.anm"), track, GetMetaClassDescription<Animation>());
    AnimOrChore animation;
    animation.SetAnimation(Handle<Animation>(String("track.anm")));
    nav->SetKeyValue(Symbol(NavCam::kKeyAnimation), animation);
    cache.AddObject(String("module_nav_cam.prop"), nav, GetMetaClassDescription<PropertySet>());
    AgentModules::LoadPropertySets();
    Scene* const scene = static_cast<Scene*>(GetMetaClassDescription<Scene>()->New());
    scene->SetName(String("street.scene"));
    cache.AddObject(String("street.scene"), scene, GetMetaClassDescription<Scene>());
    scene->Open();
    auto* const heroSet = new PropertySet();
    cache.AddObject(String("hero.prop"), heroSet, GetMetaClassDescription<PropertySet>());
    Agent* const hero = scene->CreateAgent(String("hero"), Handle<PropertySet>(String("hero.prop")),
                                           Vector3(), Quaternion(), false);
    for (int i = 0; i < kCameras; ++i) {
        auto* const set = new PropertySet();
        set->AddParent(Handle<PropertySet>(String("module_camera.prop")));
        set->AddParent(Handle<PropertySet>(String("module_nav_cam.prop")));
        // The index keeps both the agent names and the set names distinct: i = 7 gives the agent
        // cam7 and the set cam7.prop.
        const String name(("cam" + std::to_string(i)).c_str());
        cache.AddObject(name + String(".prop"), set, GetMetaClassDescription<PropertySet>());
        scene->CreateAgent(name, Handle<PropertySet>(name + String(".prop")), Vector3(), Quaternion(), false);
    }
    // Called before the clock starts, so handling the sets changed during setup is not charged to
    // the first frame.
    PropertySet::ProcessModifiedSets();
    const Ptr<PlaybackController> controller(new PlaybackController());
    double seconds = 0, floor = 0, sink = 0;
    for (auto _ : state) {
        std::clock_t start = std::clock();
        for (int frame = 0; frame < kFrames; ++frame) {
            // The target shifts before every update, so two successive frames never search for the
            // same point. Its x runs from -5 to 4 and repeats every ten frames: frame 13 gives 3 -
            // 5 = -2.
            hero->GetNode()->SetWorldPosition(Vector3(float(frame % 10) - 5.0f, 0.0f, 3.0f));
            NavCam::UpdateAll();
        }
        seconds += Seconds(start);
        start = std::clock();
        for (int frame = 0; frame < kFrames; ++frame)
            for (int sample = 0; sample < kCameras * kAnchorSamples; ++sample) {
                // A fresh record for each sample keeps one result from mixing with the next.
                ComputedValue<Transform> record;
                const float full = 1.0f;
                // Times step through 0 to 9.9 seconds and so stay inside the track: sample 257
                // becomes 57 and is taken at 5.7 seconds.
                value->ComputeValue(&record, controller.get(), float(sample % 100) * 0.1f, &full);
                // Adding up the results makes them needed, so the compiler cannot drop the
                // sampling.
                sink += record.mValue.mTrans.x;
            }
        floor += Seconds(start);
    }
    benchmark::DoNotOptimize(sink);
    state.counters["us_per_frame"] = seconds * 1e6 / (double(state.iterations()) * kFrames);
    state.counters["ratio_to_plain_loop"] = seconds / floor;
    // Controllers, agents and module sets go while the cache still exists. The hooks and seams are
    // global to the process, so they are reset as well, or the next benchmark in the same program
    // would start with them.
    PlaybackController::KillAll();
    Scene::RemoveAll();
    AgentModules::ReleasePropertySets();
    AgentModules::ResetRegistrations();
    gSceneHooks = SceneHooks{};
    cache.Shutdown();
    ResetAllSeams();
    ResetRenderSurfaceMetrics();
}
BENCHMARK(BM_UpdateAll20TrackingCameras)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
