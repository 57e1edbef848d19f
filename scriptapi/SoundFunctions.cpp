// The script functions of sounds: playing a ".wav" sound on a new controller (returned, dropped or waited
// for), its pitch, and the raw position of its audio channel.
#include "anim/PlaybackController.h"
#include "audio/Sound.h"
#include "audio/SoundData.h"
#include "foundation/Symbol.h"
#include "script/ScriptFunctionList.h"
#include "script/ScriptHandleArgs.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptApiSupport.h"
#include "scriptapi/ScriptControllerArg.h"
#include "scriptapi/ScriptSoundStart.h"

namespace {

constexpr const char* kSoundExtension = "wav";
constexpr int kSoundVolumeArg = 2;
constexpr int kFadeInArg = 3;
constexpr int kSceneArg = 4;

// The start the three play functions share. A volume or fade-in time that is no number keeps its
// default (volume 1, no fade), where the audio functions read 0 instead.
Ptr<PlaybackController> PlaySound(lua_State* L) {
    const int count = lua_gettop(L);
    Handle<SoundData> sound;
    ScriptArgToHandleWithExtension(sound, L, 1, GetMetaClassDescription<SoundData>(), kSoundExtension);
    ScriptSoundStart start;
    start.mbBindScene = true;
    if (count >= kSoundVolumeArg && lua_isnumber(L, kSoundVolumeArg))
        start.mVolume = float(lua_tonumber(L, kSoundVolumeArg));
    if (count >= kFadeInArg && lua_isnumber(L, kFadeInArg))
        start.mFadeInTime = float(lua_tonumber(L, kFadeInArg));
    if (count >= kSceneArg)
        start.mpScene = ScriptArgToScene(L, kSceneArg);
    lua_settop(L, 0);
    return ScriptStartSound(sound, start);
}

int luaSoundPlay(lua_State* L) {
    const Ptr<PlaybackController> controller = PlaySound(L);
    ScriptPushController(L, controller.get());
    return 1;
}

int luaSoundPlayNoReturn(lua_State* L) {
    PlaySound(L);
    return 0;
}

int luaSoundPlayAndWait(lua_State* L) {
    const Ptr<PlaybackController> controller = PlaySound(L);
    return ScriptWaitForController(L, controller.get(), "SoundPlayAndWait");
}

// The sound a Sound* play function put on the controller; those of the audio and voice functions carry
// names of their own and are left alone.
Sound* SoundOf(lua_State* L) {
    const Ptr<PlaybackController> controller = ScriptArgToController(L, 1);
    return controller ? controller->GetObjData<Sound>(Symbol(), false) : nullptr;
}

int luaSoundSetPitch(lua_State* L) {
    Sound* const sound = SoundOf(L);
    if (sound)
        sound->SetPitchFactor(float(lua_tonumber(L, 2)));
    return ScriptReturnNothing(L);
}

int luaSoundGetRawTime(lua_State* L) {
    const Sound* const sound = SoundOf(L);
    lua_settop(L, 0);
    lua_pushnumber(L, sound ? sound->GetPosition() : 0.0f);
    return 1;
}

// The channel alone moves; the controller keeps its time (and may move the channel back later).
int luaSoundRawSetTime(lua_State* L) {
    Sound* const sound = SoundOf(L);
    if (sound)
        sound->SetPosition(float(lua_tonumber(L, 2)));
    return ScriptReturnNothing(L);
}

int luaSoundRawAdjustTime(lua_State* L) {
    Sound* const sound = SoundOf(L);
    if (sound)
        sound->SetPosition(sound->GetPosition() + float(lua_tonumber(L, 2)));
    return ScriptReturnNothing(L);
}

} // namespace

CV_SCRIPT_FUNCTION(Sounds, SoundPlay, &luaSoundPlay);
CV_SCRIPT_FUNCTION(Sounds, SoundPlayNoReturn, &luaSoundPlayNoReturn);
CV_SCRIPT_FUNCTION(Sounds, SoundPlayAndWait, &luaSoundPlayAndWait);
CV_SCRIPT_FUNCTION(Sounds, SoundSetPitch, &luaSoundSetPitch);
CV_SCRIPT_FUNCTION(Sounds, SoundGetRawTime, &luaSoundGetRawTime);
CV_SCRIPT_FUNCTION(Sounds, SoundRawSetTime, &luaSoundRawSetTime);
CV_SCRIPT_FUNCTION(Sounds, SoundRawAdjustTime, &luaSoundRawAdjustTime);
