// Screen picking and triggers per frame: a pick at the screen centre among 500 selectables, and the
// trigger pass of 20 triggers over 200 agents, each beside the same box tests done in a plain loop over
// precomputed segments and placed boxes.
#include <benchmark/benchmark.h>

#include <ctime>
#include <vector>

#include "app/seams/Seams.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/BoundingBox.h"
#include "foundation/Quaternion.h"
#include "foundation/VolumeTests.h"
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
#include "scene/nav/Selectable.h"
#include "scene/nav/Trigger.h"
#include "tests/app/BareGameWindow.h"

namespace {

constexpr int kPickSelectables = 500;
constexpr int kTriggers = 20;
constexpr int kTriggerAgents = 200;
// Repeats each pass enough times for the coarse ticks of std::clock to matter little; the results
// are divided by it again.
constexpr int kFrames = 200;

double Seconds(std::clock_t start) {
    return double(std::clock() - start) / CLOCKS_PER_SEC;
}

// A street with a camera at the origin looking along +z and agents made from one module set.
class Street {
public:
    // The module sets must be in the cache before LoadPropertySets, and the scene must be open
    // before the camera agent is made in it. The camera comes last because it needs both.
    Street() {
        RegisterMetaClassDescriptions();
        InstallSceneSeams();
        InstallNavSeams();
        SetRenderDeviceSize(1280, 720);
        // The selectable set is listed first because the trigger set takes it as its parent by
        // name.
        for (const char* module : {"module_selectable.prop", "module_trigger.prop"}) {
            PropertySet* const set = new PropertySet();
            // "module_" is seven characters long, so index 7 is the first letter after it: 's' for
            // the selectable set and 't' for the trigger set. Another module starting with 't'
            // would get the parent too.
            if (module[7] == 't')
                set->AddParent(Handle<PropertySet>(String("module_selectable.prop")));
            mCache.AddObject(String(module), set, GetMetaClassDescription<PropertySet>());
        }
        AgentModules::LoadPropertySets();
        mpScene = static_cast<Scene*>(GetMetaClassDescription<Scene>()->New());
        mpScene->SetName(String("street.scene"));
        mCache.AddObject(String("street.scene"), mpScene, GetMetaClassDescription<Scene>());
        mpScene->Open();
        // Without a module the agent's set has no parents, so its camera is requested from the
        // node directly in the next step.
        Agent* const cam = Make("cam", nullptr, Vector3());
        Camera* const camera = cam->GetNode()->GetObjData<Camera>(Symbol(), true);
        camera->SetAgent(cam);
        camera->Activate();
    }
    // The body runs before the members are destroyed, so the cache is still there while scenes and
    // module sets let go of their objects. The resets at the end concern global state that the
    // next benchmark would otherwise inherit.
    ~Street() {
        Scene::RemoveAll();
        AgentModules::ReleasePropertySets();
        AgentModules::ResetRegistrations();
        gSceneHooks = SceneHooks{};
        mCache.Shutdown();
        ResetAllSeams();
        ResetRenderSurfaceMetrics();
    }
    // Gives every agent a property set of its own, named after it, so names must be unique within
    // a street. A null module leaves that set without a parent.
    Agent* Make(const std::string& name, const char* module, const Vector3& at) {
        PropertySet* const set = new PropertySet();
        if (module)
            set->AddParent(Handle<PropertySet>(String(module)));
        const String setName(name + ".prop");
        mCache.AddObject(setName, set, GetMetaClassDescription<PropertySet>());
        return mpScene->CreateAgent(String(name), Handle<PropertySet>(setName), at, Quaternion(), false);
    }

private:
    // Declared before the window, so it is built first and destroyed last.
    ObjCacheManager mCache;
    cvtest::BareGameWindow mWindow;
    // A plain pointer that is not deleted here: the scene was handed to the cache under its name.
    Scene* mpScene = nullptr;
};

void BM_PickAmong500Selectables(benchmark::State& state) {
    Street street;
    std::vector<Vector3> positions;
    for (int i = 0; i < kPickSelectables; ++i) {
        // Five layers of 25 columns and 4 rows: x from -18 to 18, y from -2 to 1, z from 5 to 17.
        // Box 312 is in column 12, row 0, layer 3, so it stands at (0, -2, 14). Column 12 with row
        // 2 lies on the view axis, for example box 62 at (0, 0, 5).
        positions.emplace_back(float(i % 25) * 1.5f - 18.0f, float(i / 25 % 4) - 2.0f,
                               5.0f + float(i / 100) * 3.0f);
        street.Make("box" + std::to_string(i), "module_selectable.prop", positions.back());
    }
    const BoundingBox box(Vector3(-0.5f, -0.5f, -0.5f), Vector3(0.5f, 0.5f, 0.5f));
    double seconds = 0, floor = 0;
    int64_t hits = 0, anchorHits = 0;
    for (auto _ : state) {
        std::clock_t start = std::clock();
        // The x coordinate wanders from 640 to 646, so successive picks are not identical yet stay
        // near the centre of the 1280 x 720 screen.
        for (int frame = 0; frame < kFrames; ++frame)
            hits += Selectable::PickAtScreenPoint(640 + frame % 7, 360, true, nullptr) != nullptr;
        seconds += Seconds(start);
        // The anchor: the same segment, already in world space, against every box moved by its position.
        start = std::clock();
        for (int frame = 0; frame < kFrames; ++frame) {
            const Vector3 end = Vector3(0.0f, 0.0f, 10000.0f);
            // Larger than any fraction along a segment, so the first box hit always becomes the
            // best so far.
            float best = 10000000.0f;
            bool any = false;
            for (const Vector3& p : positions) {
                float fraction = 0.0f;
                // Shifting the segment by -p is the same as moving the box to p, and spares
                // building a placed box. The smallest fraction is the nearest hit: box 62 has its
                // front at z = 4.5, which gives 0.00045.
                if (box.IntersectSegment(Vector3() - p, end - p, fraction) && fraction < best) {
                    best = fraction;
                    any = true;
                }
            }
            anchorHits += any;
        }
        floor += Seconds(start);
    }
    benchmark::DoNotOptimize(hits);
    benchmark::DoNotOptimize(anchorHits);
    state.counters["us_per_pick"] = seconds * 1e6 / (double(state.iterations()) * kFrames);
    state.counters["ratio_to_plain_loop"] = seconds / floor;
}
BENCHMARK(BM_PickAmong500Selectables)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TwentyTriggersOver200Agents(benchmark::State& state) {
    Street street;
    std::vector<Transform> agents;
    std::vector<Agent*> moving;
    for (int i = 0; i < kTriggerAgents; ++i) {
        // Twenty columns and ten rows, two units apart: agent 45 stands at x = 10, z = 4.
        agents.emplace_back(Quaternion(), Vector3(float(i % 20) * 2.0f, 0.0f, float(i / 20) * 2.0f));
        moving.push_back(
            street.Make("walker" + std::to_string(i), "module_selectable.prop", agents.back().mTrans));
    }
    std::vector<Transform> triggers;
    for (int i = 0; i < kTriggers; ++i) {
        // The gates stand in a line at z = 9, between the agent rows at 8 and 10. With boxes
        // reaching 0.5 each way, their faces just meet at 8.5 and 9.5.
        triggers.emplace_back(Quaternion(), Vector3(float(i) * 2.0f, 0.0f, 9.0f));
        street.Make("gate" + std::to_string(i), "module_trigger.prop", triggers.back().mTrans);
    }
    const BoundingBox agentBox(Vector3(-0.5f, -0.5f, -0.5f), Vector3(0.5f, 0.5f, 0.5f));
    const BoundingBox gateBox = agentBox;
    double seconds = 0, floor = 0;
    int64_t overlaps = 0;
    for (auto _ : state) {
        std::clock_t start = std::clock();
        for (int frame = 0; frame < kFrames; ++frame) {
            // One agent moves a frame, so its node's world transform is recomputed as in a game.
            Agent* const walker = moving[size_t(frame) % moving.size()];
            // The position is written back unchanged, so the layout, and with it the set of
            // overlaps, is the same in every frame. With 200 frames and 200 agents, each agent is
            // written once per iteration.
            walker->GetNode()->SetLocalPosition(walker->GetNode()->GetLocalTransform().mTrans);
            Trigger::UpdateAll();
        }
        seconds += Seconds(start);
        start = std::clock();
        // Tests every pair without leaving early: 20 x 200 = 4,000 box tests a frame.
        for (int frame = 0; frame < kFrames; ++frame)
            for (const Transform& gate : triggers)
                for (const Transform& agent : agents)
                    overlaps += BoxesIntersect(gateBox, gate, agentBox, agent);
        floor += Seconds(start);
    }
    benchmark::DoNotOptimize(overlaps);
    state.counters["us_per_frame"] = seconds * 1e6 / (double(state.iterations()) * kFrames);
    state.counters["ratio_to_plain_loop"] = seconds / floor;
}
BENCHMARK(BM_TwentyTriggersOver200Agents)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
