// Fuzz target: the controller, animation, sound and chore script functions called with arguments of every
// kind (names, controllers, agents, resources, tables, NaN and huge numbers), over an open scene whose hero
// can play a loaded animation and chore, with frames of the controllers between the calls.
#include "anim/Animation.h"
#include "anim/InstallAnimSeams.h"
#include "anim/PlaybackController.h"
#include "app/seams/Seams.h"
#include "chore/Chore.h"
#include "chore/InstallChoreSeams.h"
#include "foundation/Quaternion.h"
#include "foundation/ScratchBuffer.h"
#include "foundation/String.h"
#include "foundation/Thread.h"
#include "foundation/Vector.h"
#include "fuzz/support/FuzzTarget.h"
#include "fuzz/support/ScriptAgentCheck.h"
#include "fuzz/support/ScriptFuzzStreet.h"
#include "fuzz/support/ScriptCallText.h"
#include "object/MetaClassDescription.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "scene/AgentModules.h"
#include "scene/InstallSceneSeams.h"
#include "scene/Scene.h"
#include "scene/SceneHooks.h"
#include "script/ScriptHostSeams.h"
#include "script/ScriptManager.h"
#include "script/lua/Lua.h"

#include <string>

namespace {

const char* const kPlaybackFunctions[] = {
    "ControllerFind",
    "ControllerPlay",
    "ControllerPause",
    "ControllerStop",
    "ControllerKill",
    "ControllerWait",
    "ControllerFadeIn",
    "ControllerFadeOut",
    "ControllerFadeTo",
    "ControllerSetTimeScale",
    "ControllerGetLength",
    "ControllerSetLength",
    "ControllerIsPlaying",
    "ControllerIsPaused",
    "ControllerSetVolume",
    "ControllerSetLooping",
    "ControllerSetEndPause",
    "ControllerGetTime",
    "ControllerSetTime",
    "ControllerSetTimePercent",
    "ControllerGetContribution",
    "ControllerSetContribution",
    "ControllerDisableTimeSync",
    "ControllerSetVoice",
    "ControllerSetMusic",
    "ControllerSetAmbient",
    "ControllerSetLanguage",
    "ControllerSetName",
    "ControllerDrift",
    "ControllerSetPriority",
    "ControllerGetPriority",
    "ControllerSetScene",
    "ControllerGetParent",
    "ControllerGetChore",
    "PlayAnimation",
    "PlayAnimationAndWait",
    "PlayAnimationLooping",
    "AnimationGetName",
    "AnimationGetLength",
    "AnimationClear",
    "SoundPlay",
    "SoundPlayNoReturn",
    "SoundPlayAndWait",
    "SoundSetPitch",
    "SoundGetRawTime",
    "SoundRawSetTime",
    "SoundRawAdjustTime",
    "AudioPlay",
    "AudioPlayAndWait",
    "VoicePlay",
    "VoicePlayAndWait",
    "GetVoiceLength",
    "ChorePlay",
    "ChorePlayAndWait",
    "ChoreSetAgentRemap",
    "ChoreGetAgents",
    "ChoreGetLength",
    "ChoreSetLength",
    "ChoreRemoveAgent",
    "ChoreSetAttachmentAgent",
    "ChoreSetAttachmentPosition",
    "ChoreSetAttachmentRotation",
    "ChoreSetAttachmentQuaternion",
    "ChoreSetAttachmentPreserveWorldPos",
    "ChoreSetAttachmentLeaveAttached",
    "ChoreResourceRemoveAnimatedValue",
    "ChoreAgentEnableRandomSFX",
    "ChoreForceLookAtConstraint",
    "math.random",
    "math.randomseed",
};
const char* const kPlaybackArguments[] = {
    "nil",
    "'hero'",
    "'walk'",
    "'walk.anm'",
    "'greet'",
    "'greet.chore'",
    "'door.ogg'",
    "'__skip'",
    "'../up'",
    "''",
    "{}",
    "0/0",
    "1e38",
    "-1e38",
    "2.7",
    "-2.5",
    "0",
    "1",
    "2",
    "true",
    "false",
    "AgentFind('hero')",
    "ControllerFind('walk')",
    "ControllerFind('greet.chore')",
    "PlayAnimation('hero', 'walk')",
    "ChorePlay('greet')",
    "ControllerGetChore(ControllerFind('greet.chore'))",
    "function() ControllerKill(ControllerFind('walk')) end",
    "string.rep('a', 300)",
};
constexpr size_t kPlaybackMaxArguments = 7;
constexpr size_t kPlaybackMaxCalls = 64;
constexpr int kPlaybackFrames = 5;
constexpr float kPlaybackFrameSeconds = 0.25f;

} // namespace

// Whatever the arguments, no script function raises a script error (the language's own math.random
// argument errors aside), and the controllers step and end cleanly after the calls. Each input runs in a
// game of its own: a cache with the animation "walk.anm" and the chore "greet.chore" (rows hero and Guard,
// the hero playing the animation), a new script state made before the scene street.scene opens with the
// agent hero.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    RecordMainThread();
    FastTempBuffer::GetPos();
    RegisterMetaClassDescriptions();
    ObjCacheManager cache;
    InstallSceneSeams();
    InstallAnimSeams();
    InstallChoreSeams();
    Chore::SetAgentRemap({});
    lua_State* const L = OpenScriptFuzzStreet(cache);
    const std::string script = ScriptCallsOf(data, size, kPlaybackFunctions, kPlaybackArguments,
                                             kPlaybackMaxArguments, kPlaybackMaxCalls);
    if (luaL_loadstring(L, script.c_str()) != 0)
        FuzzFail(lua_tostring(L, -1));
    if (lua_pcall(L, 0, 0, 0) != 0) {
        const std::string error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        if (error.find("interval is empty") == std::string::npos &&
            error.find("wrong number of arguments") == std::string::npos &&
            error.find("number expected") == std::string::npos)
            FuzzFail(error.c_str());
    }
    lua_settop(L, 0);
    for (int i = 0; i < kPlaybackFrames; ++i) {
        PlaybackController::UpdateAll(kPlaybackFrameSeconds, kPlaybackFrameSeconds);
        ScriptManager::Update();
    }
    PlaybackController::KillAll();
    Scene::RemoveAll();
    Scene::UpdateAll();
    ScriptManager::Shutdown();
    PlaybackController::FlushPending();
    Chore::SetAgentRemap({});
    AgentModules::ReleasePropertySets();
    AgentModules::ResetRegistrations();
    gSceneHooks = SceneHooks{};
    cache.Shutdown();
    ResetAllSeams();
    gScriptHostSeams = ScriptHostSeams{};
    return 0;
}

// Plays, waits, fades and edits over the hero, the animation and the chore.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    // PlayAnimation('hero', 'walk', 2.7, true); ControllerSetTime(ControllerFind('walk'), 1);
    // ChorePlay('greet', 1, 'Guard', 'hero'); ControllerGetChore(ChorePlay('greet')).
    out.push_back({34, 4, 1, 2, 14, 19, 18, 2, 22, 17, 52, 4, 4, 17, 0, 1, 33, 1, 25});
    // ControllerFadeOut(PlayAnimation('hero','walk'), 0); ChoreRemoveAgent('greet', 'hero');
    // ChorePlay('greet'); AnimationClear('walk'); ChoreResourceRemoveAnimatedValue('greet', 0, 'time').
    out.push_back({7, 2, 24, 16, 58, 2, 4, 1, 52, 1, 4, 39, 1, 2, 65, 3, 4, 16, 2});
    // SoundPlay('door.ogg', 0/0, 1e38, 'hero'); ControllerWait(ChorePlay('greet')); math.random(2, 1).
    out.push_back({40, 4, 6, 11, 12, 1, 5, 1, 25, 68, 2, 18, 17});
}
