// A frame of N animated agents on the recording device, as the engine's headless device is made (strict,
// no call log): every agent a 40-bone, 480-triangle skinned mesh playing its own looping animation, the
// mesh, skeleton and animation made from text by cvpack's writers and loaded by name through the object
// cache. A frame is the frame step's animation and drawing part: the controllers advanced, the scenes
// updated, the animated keys set and the skeletons posed, the modified sets' callbacks run, the scenes
// prepared, the frame drawn and presented. Printed per frame: processor time, the blocks asked of the
// engine heap and of the C run-time (both 0 in a steady frame), the draws that reached the device; per
// agent the wall time of the pose step; and the time to open the scene with its agents.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "MallocCalls.h"
#include "RecordingDeviceRig.h"
#include "anim/Animation.h"
#include "anim/AnimationManager.h"
#include "anim/InstallAnimSeams.h"
#include "anim/PlaybackController.h"
#include "anim/Skeleton.h"
#include "anim/SkeletonInstance.h"
#include "app/GameEngine.h"
#include "app/seams/Seams.h"
#include "bench/BenchStatistics.h"
#include "filesys/DirectoryWin32.h"
#include "filesys/FileSysBase.h"
#include "foundation/FrameTiming.h"
#include "foundation/GlobalHeap.h"
#include "foundation/LinearHeap.h"
#include "foundation/Quaternion.h"
#include "foundation/Thread.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaHandle.h"
#include "object/PropertySet.h"
#include "platform/graphics/recording/RecordingBackend.h"
#include "platform/graphics/recording/RecordingDevice.h"
#include "render/RenderMetaTypes.h"
#include "render/effects/C3EffectBinary.h"
#include "render/effects/C3HlslEffect_D3D.h"
#include "render/effects/EffectParameterGroups.h"
#include "render/effects/RenderQuality.h"
#include "render/frame/RenderFrame.h"
#include "render/objects/InstallRenderObjectSeams.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Camera.h"
#include "scene/InstallSceneSeams.h"
#include "scene/Scene.h"
#include "tests/gl/DemoEffects.h"
#include "tools/PackTool.h"

namespace {

constexpr int kBones = 40;
constexpr float kAgentSpacing = 2.0f; // metres between neighbours
constexpr float kFrameSeconds = 1.0f / 60.0f;
constexpr int kFramesPerIteration = 20;
constexpr int kWarmFrames = 10; // frames before timing: effects, blocks and pools made once
// A bone's box: 12 triangles, so 40 bones make 480.
constexpr float kBoxHalf = 0.04f;
// The skinned mesh draws with the skinned effects, its depth passes with theirs.
const char* const kEffects[] = {"Mesh_QHi",     "SceneGBuffer_QHi",     "ScenePreZ_QHi",
                                "Mesh_SKN_QHi", "SceneGBuffer_SKN_QHi", "ScenePreZ_SKN_QHi"};
constexpr float kFieldOfView = 60.0f;
constexpr float kNearClip = 0.1f;
constexpr float kFarClip = 1000.0f;

// Processor time of the whole process, not wall time.
double Seconds(std::clock_t start) {
    return double(std::clock() - start) / CLOCKS_PER_SEC;
}

struct BonePlace {
    int mParent = -1;
    float mOffset[3] = {};
    float mRest[3] = {}; // at rest, in the agent's frame
};

// A tree of 40 bones: each bone the child of bone (i - 1) / 2, stepping up and out from its parent.
std::vector<BonePlace> BoneTree() {
    std::vector<BonePlace> bones(kBones);
    for (int i = 1; i < kBones; ++i) {
        BonePlace& b = bones[size_t(i)];
        b.mParent = (i - 1) / 2;
        b.mOffset[0] = (i % 2 == 1 ? -0.12f : 0.12f) / float(1 + i / 8);
        b.mOffset[1] = 0.15f;
        for (int c = 0; c < 3; ++c)
            b.mRest[c] = bones[size_t(b.mParent)].mRest[c] + b.mOffset[c];
    }
    return bones;
}

std::string BoneName(int i) {
    return "bone" + std::to_string(i);
}

std::string SkeletonText(const std::vector<BonePlace>& bones) {
    std::string text;
    for (int i = 0; i < kBones; ++i) {
        const BonePlace& b = bones[size_t(i)];
        text += "bone " + BoneName(i) + " " + (b.mParent < 0 ? std::string("-") : BoneName(b.mParent));
        for (float v : b.mOffset)
            text += " " + std::to_string(v);
        text += "\n";
    }
    return text;
}

// One box a bone, around its rest position, moved by that bone; faces as quads with their normals.
std::string MeshText(const std::vector<BonePlace>& bones) {
    std::string text = "vn 0 0 -1\nvn 0 0 1\nvn -1 0 0\nvn 1 0 0\nvn 0 1 0\nvn 0 -1 0\n";
    for (int i = 0; i < kBones; ++i) {
        text += "bone " + BoneName(i) + "\n";
        const float* const p = bones[size_t(i)].mRest;
        for (int corner = 0; corner < 8; ++corner) {
            const float x = p[0] + ((corner & 1) ? kBoxHalf : -kBoxHalf);
            const float y = p[1] + ((corner & 2) ? kBoxHalf : -kBoxHalf);
            const float z = p[2] + ((corner & 4) ? kBoxHalf : -kBoxHalf);
            text += "v " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) + "\n";
        }
    }
    // The six faces of a box over its corners 1-8 (bit 0 x, bit 1 y, bit 2 z), each with its normal.
    const int faces[6][5] = {{1, 3, 4, 2, 1}, {5, 6, 8, 7, 2}, {1, 5, 7, 3, 3},
                             {2, 4, 8, 6, 4}, {3, 7, 8, 4, 5}, {1, 2, 6, 5, 6}};
    text += "set\n";
    for (int i = 0; i < kBones; ++i) {
        for (const auto& face : faces) {
            text += "f";
            for (int c = 0; c < 4; ++c)
                text += " " + std::to_string(i * 8 + face[c]) + "//" + std::to_string(face[4]);
            text += "\n";
        }
    }
    return text;
}

// A second-long loop: every bone sways about z and back, its translation its rest offset (in units of
// the bone's length, as bone keys are written).
std::string AnimationText(const std::vector<BonePlace>& bones) {
    std::string text = "name sway\nlength 1\n";
    for (int i = 0; i < kBones; ++i) {
        const float* const o = bones[size_t(i)].mOffset;
        const float length = std::sqrt(o[0] * o[0] + o[1] * o[1] + o[2] * o[2]);
        std::string trans = " 0 0 0";
        if (length > 0.0f)
            trans = " " + std::to_string(o[0] / length) + " " + std::to_string(o[1] / length) + " " +
                    std::to_string(o[2] / length);
        const float angle = (i % 2 == 0 ? 0.2f : -0.2f);
        const std::string sway =
            " 0 0 " + std::to_string(std::sin(angle / 2.0f)) + " " + std::to_string(std::cos(angle / 2.0f));
        text += "track transform " + BoneName(i) + " bone\n";
        text += "key 0 0 0 0 1" + trans + "\n";
        text += "key 0.5" + sway + trans + "\n";
        text += "key 1 0 0 0 1" + trans + "\n";
    }
    return text;
}

bool WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return bool(out);
}

// The agent's three resources made by cvpack's writers into a fresh folder; empty when one fails.
std::filesystem::path MakeResources() {
    std::error_code error;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path(error) / ("cv_bench_agents_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder, error);
    const std::vector<BonePlace> bones = BoneTree();
    struct Made {
        const char* mName;
        std::string mText;
        int (*mMake)(const std::string&, const std::string&, PackToolOutput&);
    };
    const Made made[] = {{"agent.skl", SkeletonText(bones), &MakeSkeletonFile},
                         {"agent.d3dmesh", MeshText(bones), &MakeMeshFile},
                         {"sway.anm", AnimationText(bones), &MakeAnimationFile}};
    for (const Made& m : made) {
        const std::filesystem::path source = folder / (std::string(m.mName) + ".txt");
        PackToolOutput output;
        if (!WriteText(source, m.mText) ||
            m.mMake(source.string(), (folder / m.mName).string(), output) != ePackTool_Done) {
            std::fprintf(stderr, "%s", output.mErr.c_str());
            return {};
        }
        std::filesystem::remove(source, error);
    }
    return folder;
}

// The recording device, the engine's subsystems the frame reaches, the resources' folder mounted, the
// demo's effects in the cache and one open scene with its camera.
struct AgentsFrameRig {
    // The engine's own headless device: strict, without a call log.
    RecordingDeviceRig mDevice{platform::RecordingOptions{.mbStrict = true, .mbLogging = false}};
    std::filesystem::path mFolder;
    std::unique_ptr<FileSysBase> mpFs;
    DirectoryWin32* mpPack = nullptr;
    Scene* mpScene = nullptr;
    Camera mCamera;
    std::vector<Ptr<PlaybackController>> mControllers;
    bool mbReady = false;
    // Wall time of the pose step (the animated keys set and the skeletons posed) over the frames since
    // it was last zeroed: the animation half's own share of a frame.
    static inline double sPoseSeconds = 0.0;

    AgentsFrameRig() {
        // The frame's scratch memory is the main thread's, as in the running engine.
        RecordMainThread();
        if (!mDevice.mbReady)
            return;
        mFolder = MakeResources();
        if (mFolder.empty())
            return;
        mpFs = std::make_unique<FileSysBase>(FileSysBase::WorkerMode::Manual);
        mpPack = new DirectoryWin32(String(mFolder.string()), true);
        mpFs->AddDirectory(mpPack, false);
        mpFs->SetLocation(FileSysBase::eLocation_Pack, mpPack);
        InstallSceneSeams();
        InstallAnimSeams();
        InstallRenderObjectSeams();
        SetRenderQualityLevel(kMaxRenderQualityLevel);
        C3HlslEffect_D3D::ResetDeviceCaches();
        for (const char* name : kEffects) {
            std::string error;
            if (!cvtest::AddDemoEffect(name, error)) {
                std::fprintf(stderr, "%s\n", error.c_str());
                return;
            }
        }
        for (const char* module : {"module_scene.prop", "module_renderable.prop", "module_skeleton.prop"})
            MakeSet(module);
        AgentModules::LoadPropertySets();
        GetMetaClassDescription<Skeleton>();
        mbReady = Handle<D3DMesh>(String("agent.d3dmesh")).GetObject() &&
                  Handle<Skeleton>(String("agent.skl")).GetObject() &&
                  Handle<Animation>(String("sway.anm")).GetObject();
    }
    ~AgentsFrameRig() {
        CloseScene();
        AgentModules::ReleasePropertySets();
        AgentModules::ResetRegistrations();
        mDevice.mCache.UnloadObjectsOfType(GetMetaClassDescription<C3EffectBinary>());
        ResetParameterGroupCache();
        LinearHeap::GetFrameRenderingHeap().Reset();
        mDevice.mCache.Shutdown();
        mpFs.reset();
        delete mpPack;
        std::error_code error;
        if (!mFolder.empty())
            std::filesystem::remove_all(mFolder, error);
    }

    Handle<PropertySet> MakeSet(const std::string& name) {
        HandleObjectInfo* record = mDevice.mCache.FindObject(String(name));
        if (!record->mpObject)
            record = mDevice.mCache.AddObject(String(name), new PropertySet(),
                                              GetMetaClassDescription<PropertySet>());
        return Handle<PropertySet>(record);
    }

    // The scene of `agents` agents in a wall of twice as many columns as rows, 2 m apart, in front of a
    // camera far enough back for every one to be in view, each playing the sway from its own phase.
    void OpenScene(int agents) {
        auto* const scene = static_cast<Scene*>(GetMetaClassDescription<Scene>()->New());
        scene->SetName(String("agents.scene"));
        mDevice.mCache.AddObject(String("agents.scene"), scene, GetMetaClassDescription<Scene>());
        mpScene = scene;
        const Handle<PropertySet> sceneSet = MakeSet("agents.scene_agent.prop");
        sceneSet.GetObject()->AddParent(MakeSet("module_scene.prop"));
        mpScene->AddAgent(String("agents.scene"), sceneSet);
        mpScene->Open();
        const Handle<PropertySet> agentSet = MakeSet("agent.prop");
        {
            agentSet.GetObject()->AddParent(MakeSet("module_renderable.prop"));
            agentSet.GetObject()->AddParent(MakeSet("module_skeleton.prop"));
            agentSet.GetObject()->SetKeyValue(Symbol("D3D Mesh"), Handle<D3DMesh>(String("agent.d3dmesh")));
            agentSet.GetObject()->SetKeyValue(Symbol("Skeleton File"), Handle<Skeleton>(String("agent.skl")));
        }
        const int rows = std::max(1, int(std::lround(std::sqrt(agents / 2.0))));
        const int columns = (agents + rows - 1) / rows;
        const Handle<Animation> sway(String("sway.anm"));
        for (int i = 0; i < agents; ++i) {
            const Vector3 at(float(i % columns - columns / 2) * kAgentSpacing,
                             float(i / columns - rows / 2) * kAgentSpacing, 0.0f);
            Agent* const agent =
                mpScene->CreateAgent(String("agent") + String(i), agentSet, at, Quaternion(), true);
            AnimationManager* const manager = agent ? AnimationManager::Get(*agent, true) : nullptr;
            if (!manager)
                continue;
            manager->mpAgent = agent;
            const Ptr<PlaybackController> controller(new PlaybackController());
            controller->SetLength(sway.GetObject()->mLength);
            controller->SetFlags(PlaybackController::eCtrl_Looping);
            manager->ApplyAnimation(controller.get(), sway.GetObject());
            controller->Play();
            controller->SetTime(float(i % 60) / 60.0f);
            mControllers.push_back(controller);
        }
        gObjectSeams.ProcessModifiedSets();
        // Back far enough that the wall and a margin fit both of the camera's angles.
        mCamera.SetFOV(kFieldOfView);
        float horizontal = 0.0f, vertical = 0.0f;
        mCamera.GetFOVRadians(horizontal, vertical);
        const float halfWidth = float(columns) * kAgentSpacing / 2.0f + kAgentSpacing;
        const float halfHeight = float(rows) * kAgentSpacing / 2.0f + kAgentSpacing;
        const float distance =
            std::max(halfWidth / std::tan(horizontal / 2.0f), halfHeight / std::tan(vertical / 2.0f));
        mCamera.SetWorldPosition(Vector3(0.0f, 0.5f, -distance));
        mCamera.SetNearClip(kNearClip);
        mCamera.SetFarClip(kFarClip);
        mpScene->PushCamera(&mCamera);
    }
    void CloseScene() {
        for (const Ptr<PlaybackController>& controller : mControllers)
            controller->Stop();
        mControllers.clear();
        if (mpScene)
            mpScene->PopCamera(&mCamera);
        mpScene = nullptr;
        Scene::RemoveAll();
        PlaybackController::FlushPending();
    }

    // The frame step's animation and drawing part, in its order. Out of line, so that a profiler can
    // count the frames alone (valgrind --toggle-collect='*AgentsFrameRig::Frame*').
    [[gnu::noinline]] static void Frame() {
        AdvanceFrameCounter();
        gAnimSeams.PlaybackControllerUpdateAll(kFrameSeconds, kFrameSeconds);
        gObjectSeams.ProcessModifiedSets();
        gSceneSeams.SceneUpdateAll();
        gObjectSeams.ProcessModifiedSets();
        const auto poseStart = std::chrono::steady_clock::now();
        gAnimSeams.UpdateAgentAnimation(GameEngine::kAgentAnimationKinds);
        sPoseSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - poseStart).count();
        gObjectSeams.ProcessModifiedSets();
        gSceneSeams.ScenePrepareToRender();
        gObjectSeams.ObjCacheManagerBeginRenderFrame();
        RenderFrame::Draw();
        gRenderSeams.Present();
    }
};

void BM_SkinnedAgentsFrame(benchmark::State& state) {
    const int agents = int(state.range(0));
    AgentsFrameRig rig;
    if (!rig.mbReady) {
        state.SkipWithError(
            "the recording device, the agent's resources or the demo's effects could not be had");
        return;
    }
    const std::clock_t openStart = std::clock();
    rig.OpenScene(agents);
    const double openSeconds = Seconds(openStart);
    for (int i = 0; i < kWarmFrames; ++i)
        AgentsFrameRig::Frame();

    platform::RecordingDevice* const device = rig.mDevice.mpBackend->GetLastDevice();
    const uint32_t drawsBefore = device ? device->GetDrawCount() : 0;
    // Counted around the frames alone: the benchmark's own bookkeeping between iterations is not the frame's.
    uint64_t heapRequests = 0;
    uint64_t mallocCalls = 0;
    double seconds = 0.0;
    int64_t frames = 0;
    AgentsFrameRig::sPoseSeconds = 0.0;
    for (auto _ : state) {
        const uint64_t heapBefore = GlobalHeap::GetThreadRequestCount();
        const uint64_t mallocBefore = GetThreadMallocCalls();
        const std::clock_t start = std::clock();
        for (int i = 0; i < kFramesPerIteration; ++i)
            AgentsFrameRig::Frame();
        seconds += Seconds(start);
        heapRequests += GlobalHeap::GetThreadRequestCount() - heapBefore;
        mallocCalls += GetThreadMallocCalls() - mallocBefore;
        frames += kFramesPerIteration;
    }
    const double perFrame = 1.0 / double(frames);
    state.counters["agents"] = double(agents);
    state.counters["ms_per_frame"] = seconds * 1e3 * perFrame;
    state.counters["us_per_agent"] = seconds * 1e6 * perFrame / double(agents);
    state.counters["heap_requests_per_frame"] = double(heapRequests) * perFrame;
    state.counters["malloc_calls_per_frame"] = double(mallocCalls) * perFrame;
    state.counters["draws_per_frame"] =
        device ? double(device->GetDrawCount() - drawsBefore) * perFrame : 0.0;
    state.counters["pose_us_per_agent"] = AgentsFrameRig::sPoseSeconds * 1e6 * perFrame / double(agents);
    state.counters["open_ms"] = openSeconds * 1e3;
    rig.CloseScene();
}
BENCHMARK(BM_SkinnedAgentsFrame)->Arg(50)->Arg(200)->Arg(800)->Unit(benchmark::kMillisecond);

// The frame's cost per agent at 800 agents against 200, the two sizes taken in turns in one run, so that
// the machine's load from one minute to the next falls on both alike: each turn opens its scene, runs it
// 20 frames to its steady state and times frames of equal agent-frames at either size (80 frames of 200,
// 20 of 800); the order is swapped each round. The figures are medians over the rounds, the slopes
// medians of the rounds' own ratios.
constexpr int kSlopeSmall = 200;
constexpr int kSlopeLarge = 800;
constexpr int kSlopeWarmFrames = 20;
constexpr int kSlopeAgentFrames = 16000;
constexpr int kSlopeRounds = 10;

struct TurnCost {
    double mUsPerAgent = 0.0;
    double mPoseUsPerAgent = 0.0;
    double mDrawsPerFrame = 0.0;
};

TurnCost TimeTurn(AgentsFrameRig& rig, int agents) {
    rig.OpenScene(agents);
    for (int i = 0; i < kSlopeWarmFrames; ++i)
        AgentsFrameRig::Frame();
    platform::RecordingDevice* const device = rig.mDevice.mpBackend->GetLastDevice();
    const uint32_t drawsBefore = device ? device->GetDrawCount() : 0;
    const int frames = kSlopeAgentFrames / agents;
    AgentsFrameRig::sPoseSeconds = 0.0;
    const std::clock_t start = std::clock();
    for (int i = 0; i < frames; ++i)
        AgentsFrameRig::Frame();
    const double seconds = Seconds(start);
    const double agentFrames = double(agents) * double(frames);
    TurnCost cost;
    cost.mUsPerAgent = seconds * 1e6 / agentFrames;
    cost.mPoseUsPerAgent = AgentsFrameRig::sPoseSeconds * 1e6 / agentFrames;
    cost.mDrawsPerFrame = device ? double(device->GetDrawCount() - drawsBefore) / double(frames) : 0.0;
    rig.CloseScene();
    return cost;
}

void BM_SkinnedAgentsFrameSlope(benchmark::State& state) {
    AgentsFrameRig rig;
    if (!rig.mbReady) {
        state.SkipWithError(
            "the recording device, the agent's resources or the demo's effects could not be had");
        return;
    }
    std::vector<double> slopes, poseSlopes, restSlopes, small, large;
    bool everyAgentDrawn = true;
    for (auto _ : state) {
        for (int round = 0; round < kSlopeRounds; ++round) {
            TurnCost s, l;
            RunInTurn(round,
                      {[&] { s = TimeTurn(rig, kSlopeSmall); }, [&] { l = TimeTurn(rig, kSlopeLarge); }});
            everyAgentDrawn =
                everyAgentDrawn && s.mDrawsPerFrame == kSlopeSmall && l.mDrawsPerFrame == kSlopeLarge;
            slopes.push_back(l.mUsPerAgent / s.mUsPerAgent);
            poseSlopes.push_back(l.mPoseUsPerAgent / s.mPoseUsPerAgent);
            // The rest of the frame: controllers, scene updates, draw lists, draws and present.
            restSlopes.push_back((l.mUsPerAgent - l.mPoseUsPerAgent) / (s.mUsPerAgent - s.mPoseUsPerAgent));
            small.push_back(s.mUsPerAgent);
            large.push_back(l.mUsPerAgent);
        }
    }
    if (!everyAgentDrawn) {
        state.SkipWithError("a turn did not draw every agent once a frame");
        return;
    }
    state.counters["us_per_agent_200"] = MedianOf(small);
    state.counters["us_per_agent_800"] = MedianOf(large);
    state.counters["slope_800_over_200"] = MedianOf(slopes);
    state.counters["slope_lowest"] = *std::min_element(slopes.begin(), slopes.end());
    state.counters["slope_highest"] = *std::max_element(slopes.begin(), slopes.end());
    state.counters["pose_slope"] = MedianOf(poseSlopes);
    state.counters["rest_slope"] = MedianOf(restSlopes);
}
BENCHMARK(BM_SkinnedAgentsFrameSlope)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
