// Fuzz target: the physics movement and the agent transform, hierarchy and property script functions called
// with arguments of every kind (names, tables, vectors with NaN and huge parts, end-mode words, agents, nil),
// over an open scene whose done callback destroys agents and stops motions; frames of a stepped clock run
// after the calls.
#include <string>

#include "app/seams/Seams.h"
#include "foundation/FrameTiming.h"
#include "foundation/Periodic.h"
#include "foundation/Quaternion.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "foundation/Vector.h"
#include "fuzz/support/FuzzTarget.h"
#include "fuzz/support/ScriptAgentCheck.h"
#include "fuzz/support/ScriptCallText.h"
#include "object/MetaClassDescription.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/InstallSceneSeams.h"
#include "scene/Scene.h"
#include "scene/SceneHooks.h"
#include "scene/nav/InstallNavSeams.h"
#include "scene/nav/Physics.h"
#include "script/ScriptHostSeams.h"
#include "script/ScriptManager.h"
#include "script/lua/Lua.h"

namespace {

// Turns the input bytes into one Lua script of calls, runs it in a small world and then steps a
// fixed number of frames over whatever the calls started. ScriptCallsOf builds the calls from the
// two tables here, and LLVMFuzzerTestOneInput puts the OnDone prelude in front of them. Time comes
// from gFuzzClockMs, which the target alone moves, so the frames do not follow the machine's
// clock. The teardown puts engine-wide state back, since the next input runs in the same process.
const char* const kAgentMotionFunctions[] = {
    "PhysicsMoveAgentToByTime",
    "PhysicsMoveAgentToBySpeed",
    "PhysicsMoveAgentThroughByTime",
    "PhysicsMoveAgentThroughBySpeed",
    "PhysicsMoveAgent",
    "PhysicsStopMovingAgent",
    "PhysicsStopAllMovingAgents",
    "PhysicsSetDoneMovingCallback",
    "PhysicsGetMovingAgentPos",
    "AgentDestroy",
    "AgentGetPos",
    "AgentSetPos",
    "AgentGetRot",
    "AgentGetQuat",
    "AgentSetRot",
    "AgentSetRotFromQuat",
    "AgentIncYRot",
    "AgentIncRot",
    "AgentGetForwardVec",
    "AgentGetRightVec",
    "AgentHasNode",
    "AgentGetWorldPos",
    "AgentSetWorldPos",
    "AgentGetWorldRot",
    "AgentGetWorldRotQuat",
    "AgentSetWorldRot",
    "AgentSetWorldRotFromQuat",
    "AgentLocalToWorld",
    "AgentWorldToLocal",
    "AgentRotateToWorld",
    "AgentRotateToLocal",
    "AgentFacePos",
    "AgentTurnTowards",
    "AgentGetAnglesTo",
    "AgentDistanceToAgent",
    "AgentAttach",
    "AgentAttachToNode",
    "AgentDetach",
    "AgentIsAncestor",
    "AgentGetParent",
    "AgentGetParentNode",
    "AgentHasChild",
    "AgentGetChild",
    "AgentGetChildren",
    "AgentGetAttachments",
    "AgentGetProperties",
    "AgentGetTransientProperties",
    "AgentGetRuntimeProperties",
    "AgentGetSceneProperties",
    "AgentGetClassProperties",
    "AgentGetProperty",
    "AgentHasProperty",
    "AgentSetProperty",
    "AgentSetSceneProperty",
    "AgentRemovePropertyKeyValues",
    "AgentImportPropertyKeyValues",
    "AgentImportAgentPropertyKeyValues",
    "AgentIsParentProperty",
    "AgentGetControllers",
    "AgentGetPriorityOfHighestPriorityContoller",
    "AgentSetLightingForAllTextures",
    "AgentHasAlphaBlendedTexture",
    "AgentResetSkeletonHomogenousInfo",
};
// Lua source text, evaluated when the call runs: an entry such as AgentGetProperties('hero') is
// itself a call, and may come after the hero was destroyed.
const char* const kAgentMotionArguments[] = {
    "nil",
    "'hero'",
    "'ball'",
    "'nobody'",
    "''",
    "'time'",
    "'TIME'",
    "'stopped'",
    "'OnDone'",
    "'neck'",
    "'Skeleton Instance'",
    "'hero.prop'",
    "'Walk Speed'",
    "'Render Lighting Groups'",
    "AgentGetProperties('hero')",
    "AgentGetSceneProperties('ball')",
    "{x = 0, y = 0, z = 0, w = 0}",
    "{}",
    "{x = 1, y = 2, z = 3}",
    "{x = 0, y = -9.8, z = 0}",
    "{x = 0/0, y = 0/0, z = 0/0}",
    "{x = 1e38, y = -1e38, z = 1e38}",
    "0/0",
    "1/0",
    "1e38",
    "-1e38",
    "0",
    "0.05",
    "0.5",
    "1",
    "-1",
    "true",
    "false",
    "AgentFind('ball')",
    "function() end",
};
constexpr size_t kAgentMotionMaxArguments = 9;
constexpr size_t kAgentMotionMaxCalls = 40;
// 24 frames of 125 ms step the clock through 3000 ms, from 1000 to 4000.
constexpr int kAgentMotionFrames = 24;
constexpr uint32_t kAgentMotionFrameMilliseconds = 125;

uint32_t gFuzzClockMs = 0;

// OnDone is a global function because the argument table passes it by name, as the string
// 'OnDone'; the two spellings must agree.
const char* const kPrelude =
    "function OnDone(name) AgentDestroy(name) PhysicsStopMovingAgent('ball', true) end";

} // namespace

// Whatever the arguments, no function raises a script error, the frames after the calls run cleanly, and
// closing the scene leaves no motion behind.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Declared first, so it is destroyed last, after the cache.
    const FuzzInputScope inputScope;
    RegisterMetaClassDescriptions();
    ObjCacheManager cache;
    InstallSceneSeams();
    InstallNavSeams();
    // The previous input's frames left 4000 here, so the start value is put back before anything
    // in this run reads the clock.
    gFuzzClockMs = 1000;
    FrameClock::Get().SetClock([] { return gFuzzClockMs; });
    RecordStartTime();
    ScriptManager::Initialize();
    Scene* const street = static_cast<Scene*>(GetMetaClassDescription<Scene>()->New());
    street->SetName(String("street.scene"));
    cache.AddObject(String("street.scene"), street, GetMetaClassDescription<Scene>());
    PropertySet* const heroSet = new PropertySet();
    // The same key as the 'Walk Speed' argument, so the property functions can meet a key that
    // exists.
    heroSet->SetKeyValue(Symbol("Walk Speed"), 1.5f);
    // In the cache before the agents are made, because both name this one set through a Handle.
    cache.AddObject(String("hero.prop"), heroSet, GetMetaClassDescription<PropertySet>());
    street->Open();
    for (const char* name : {"hero", "ball"})
        street->CreateAgent(String(name), Handle<PropertySet>(String("hero.prop")), Vector3(0.0f, 1.0f, 0.0f),
                            Quaternion(), false);
    lua_State* const L = ScriptManager::GetState();
    RequireScriptAgent(L, "hero");
    const std::string script = std::string(kPrelude) + "\n" +
                               ScriptCallsOf(data, size, kAgentMotionFunctions, kAgentMotionArguments,
                                             kAgentMotionMaxArguments, kAgentMotionMaxCalls);
    // Prelude and calls are one chunk under one pcall, so the first script error skips the
    // remaining calls. A failed load and a failed run both leave their message on top of the
    // stack.
    if (luaL_loadstring(L, script.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0)
        FuzzFail(lua_tostring(L, -1));
    lua_settop(L, 0);
    for (int frame = 0; frame < kAgentMotionFrames; ++frame) {
        // The clock moves before UpdateFrameTime, so the first frame already has time to show.
        gFuzzClockMs += kAgentMotionFrameMilliseconds;
        UpdateFrameTime();
        Periodic::UpdateAll();
        Scene::UpdateAll();
    }
    Scene::RemoveAll();
    // One more update after the removal lets closing finish before the check for motions left
    // behind.
    Scene::UpdateAll();
    if (!Physics::GetMovingAgents().empty())
        FuzzFail("a motion outlived its scene");
    // Callbacks registered by this input name functions of a script state that is about to end, so
    // they must not reach the next input.
    Physics::GetDoneCallbacks().Clear();
    ScriptManager::Shutdown();
    AgentModules::ReleasePropertySets();
    AgentModules::ResetRegistrations();
    gSceneHooks = SceneHooks{};
    // The cache goes after the scenes, the script state and the modules' property sets, which may
    // still refer to its objects.
    cache.Shutdown();
    ResetAllSeams();
    gScriptHostSeams = ScriptHostSeams{};
    FrameClock::Get().SetClock(nullptr);
    return 0;
}

// A throw with a done callback, a bouncing drop, and a free motion stopped with callbacks.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    out.push_back({7, 1, 8, 0, 5, 2, 10, 21, 23, 23});
    out.push_back({2, 8, 2, 10, 20, 23, 23, 5, 0, 23, 19});
    out.push_back({4, 6, 25, 11, 11, 23, 5, 21, 5, 2, 1, 23});
}
