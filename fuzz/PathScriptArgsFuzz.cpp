// Fuzz target: the path-agent and walk-box script functions called with arguments of every kind (agents,
// names, positions, walk boxes, tables, NaN and huge numbers), over an open scene whose walk boxes are a
// strip of triangles, with frames of the controllers, movers and per-frame objects between the calls.
// Script threads that wait on a walk go on inside the call that ends it, and then walk again or delete
// the agent.
#include "anim/InstallAnimSeams.h"
#include "anim/PlaybackController.h"
#include "anim/behave/InstallBehaveSeams.h"
#include "app/seams/Seams.h"
#include "chore/InstallChoreSeams.h"
#include "chore/Mover.h"
#include "foundation/FrameTiming.h"
#include "foundation/Periodic.h"
#include "foundation/ScratchBuffer.h"
#include "foundation/Thread.h"
#include "fuzz/support/FuzzTarget.h"
#include "fuzz/support/ScriptCallText.h"
#include "fuzz/support/ScriptFuzzStreet.h"
#include "object/MetaHandle.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "scene/AgentModules.h"
#include "scene/InstallSceneSeams.h"
#include "scene/SceneHooks.h"
#include "scene/nav/InstallNavSeams.h"
#include "scene/nav/WalkBoxes.h"
#include "script/ScriptHostSeams.h"
#include "tests/nav/WalkBoxesTestSupport.h"

#include <string>

namespace {

const char* const kPathFunctions[] = {
    "PathAgentTo",
    "PathAgentToAndWait",
    "PathAgentWait",
    "PathAgentStop",
    "PathAgentIsPathing",
    "PathAgentGetSpeedScale",
    "PathAgentSetSpeedScale",
    "PathAgentSetMaxPathLength",
    "PathAgentGetWalkBoxes",
    "PathAgentDoesPathReachDestination",
    "PathAgentIsBlocked",
    "PathAgentGetPathDistanceRemaining",
    "PathAgentSamplePath",
    "PathAgentGetUsePosition",
    "PathAgentFacePos",
    "PathAgentFaceAgent",
    "PathAgentFaceCamera",
    "PathAgentMatchAgent",
    "WalkBoxesGetClickPos",
    "WalkBoxesPosOnWalkBoxes",
    "WalkBoxesEnableAll",
    "WalkBoxesDisableTri",
    "WalkBoxesValidatePosition",
    "WalkBoxesSetVertexPos",
    "WalkBoxesDisableAreaAroundAgent",
    "WalkBoxesEnableAreaAroundAgent",
};
const char* const kPathArguments[] = {
    "nil",
    "'hero'",
    "'HERO'",
    "'nobody'",
    "'strip'",
    "'strip.wbox'",
    "'lost.wbox'",
    "'street'",
    "''",
    "{}",
    "{x = 5.5, y = 0, z = 0.5}",
    "{x = 0.5, y = 0, z = 0.5}",
    "{x = 0/0, y = 1e38, z = -1e38}",
    "{x = 3, y = 9, z = 30}",
    "0/0",
    "1e38",
    "-1e38",
    "-1",
    "0",
    "1",
    "19",
    "20",
    "2.5",
    "true",
    "false",
    "AgentFind('hero')",
    "string.rep('a', 300)",
    "ThreadStart(function() PathAgentToAndWait('hero', {x = 5.5, y = 0, z = 0.5}) "
    "SceneDeleteAgent('street', 'hero') end)",
    "ThreadStart(function() PathAgentToAndWait('hero', {x = 5.5, y = 0, z = 0.5}) "
    "PathAgentToAndWait('hero', {x = 0.5, y = 0, z = 0.5}) end)",
};
constexpr size_t kPathMaxArguments = 5;
constexpr size_t kPathMaxCalls = 48;
constexpr int kPathFrames = 4;
constexpr uint32_t kPathFrameMilliseconds = 100;
constexpr float kPathFrameSeconds = 0.1f;

uint32_t& FuzzClockMs() {
    static uint32_t ms = 0;
    return ms;
}

} // namespace

// Whatever the arguments, no script function raises a script error, and frames after the calls and the
// end of the scene run cleanly. Each input runs in a game of its own.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    RecordMainThread();
    FastTempBuffer::GetPos();
    RegisterMetaClassDescriptions();
    ObjCacheManager cache;
    InstallSceneSeams();
    InstallAnimSeams();
    InstallChoreSeams();
    InstallBehaveSeams();
    InstallNavSeams();
    FrameClock::Get().SetClock([] { return FuzzClockMs(); });
    lua_State* const L = OpenScriptFuzzStreet(cache);
    cache.AddObject(String("strip.wbox"), new WalkBoxes(cvtest::MakeStrip(20)),
                    GetMetaClassDescription<WalkBoxes>());
    Scene::GetBottomScene()->SetWalkBoxes(Handle<WalkBoxes>(String("strip.wbox")));
    const std::string script =
        ScriptCallsOf(data, size, kPathFunctions, kPathArguments, kPathMaxArguments, kPathMaxCalls);
    if (luaL_loadstring(L, script.c_str()) != 0)
        FuzzFail(lua_tostring(L, -1));
    if (lua_pcall(L, 0, 0, 0) != 0)
        FuzzFail(lua_tostring(L, -1));
    lua_settop(L, 0);
    for (int i = 0; i < kPathFrames; ++i) {
        FuzzClockMs() += kPathFrameMilliseconds;
        FrameClock::Get().UpdateFrameTime();
        PlaybackController::UpdateAll(kPathFrameSeconds, kPathFrameSeconds);
        Mover::UpdateAll(kPathFrameSeconds);
        Periodic::UpdateAll();
        ScriptManager::Update();
    }
    PlaybackController::KillAll();
    Scene::RemoveAll();
    Scene::UpdateAll();
    ScriptManager::Shutdown();
    PlaybackController::FlushPending();
    FrameClock::Get().SetClock(nullptr);
    AgentModules::ReleasePropertySets();
    AgentModules::ResetRegistrations();
    gSceneHooks = SceneHooks{};
    cache.Shutdown();
    ResetAllSeams();
    gScriptHostSeams = ScriptHostSeams{};
    return 0;
}

// Walks, waits, stops and switches triangles of the strip under the hero; walks that end the walk a script
// thread waits on, which then deletes the hero or walks again.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    out.push_back({4, 1, 27, 0, 2, 1, 11, 4, 1, 1});
    out.push_back({4, 1, 28, 0, 2, 1, 11, 3, 1, 1, 0, 2, 1, 10});
    out.push_back({0, 2, 1, 10, 12, 1, 1, 21, 2, 4, 18, 10, 2, 4, 10});
    out.push_back({1, 2, 1, 11, 6, 2, 1, 14, 25, 2, 4, 1, 13, 2, 1, 25, 17, 1, 1});
    out.push_back({19, 4, 12, 17, 5, 15, 23, 3, 4, 12, 13, 2, 1, 3, 16, 1, 26});
}
