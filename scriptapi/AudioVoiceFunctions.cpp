// The script functions of audio data and voice: playing an ".aud" or ".vox" sound on a new controller
// (returned or waited for), and the length of a voice resource.
#include "anim/PlaybackController.h"
#include "audio/SoundData.h"
#include "audio/VoiceData.h"
#include "foundation/String.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassDescription.h"
#include "script/ScriptFunctionList.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptApiSupport.h"
#include "scriptapi/ScriptControllerArg.h"
#include "scriptapi/ScriptSoundStart.h"

namespace {

constexpr const char* kAudioExtension = "aud";
constexpr int kVolumeArg = 2;
constexpr int kThirdArg = 3; // the fade-in time of audio, the voice flag of voice

Handle<SoundData> SoundArg(lua_State* L, const char* extension) {
    Handle<SoundData> sound;
    ScriptArgToHandleWithExtension(sound, L, 1, GetMetaClassDescription<SoundData>(), extension);
    return sound;
}

// Audio reads its volume and fade-in time whenever they are given: a value that is no number reads as 0
// (the sound functions keep their defaults instead). No scene binding.
Ptr<PlaybackController> PlayAudio(lua_State* L) {
    const int count = lua_gettop(L);
    const Handle<SoundData> sound = SoundArg(L, kAudioExtension);
    ScriptSoundStart start;
    start.mbAnonymousSound = true;
    if (count >= kVolumeArg)
        start.mVolume = float(lua_tonumber(L, kVolumeArg));
    if (count >= kThirdArg)
        start.mFadeInTime = float(lua_tonumber(L, kThirdArg));
    lua_settop(L, 0);
    return ScriptStartSound(sound, start);
}

// A voice line plays at once, in the voice group when argument 3 is true; no scene binding.
Ptr<PlaybackController> PlayVoice(lua_State* L) {
    const int count = lua_gettop(L);
    const Handle<SoundData> sound = SoundArg(L, VoiceData::kExtension);
    ScriptSoundStart start;
    start.mbAnonymousSound = true;
    if (count >= kVolumeArg)
        start.mVolume = float(lua_tonumber(L, kVolumeArg));
    if (count >= kThirdArg && lua_toboolean(L, kThirdArg))
        start.mFlags = PlaybackController::eCtrl_Voice;
    lua_settop(L, 0);
    return ScriptStartSound(sound, start);
}

int luaAudioPlay(lua_State* L) {
    const Ptr<PlaybackController> controller = PlayAudio(L);
    ScriptPushController(L, controller.get());
    return 1;
}

int luaAudioPlayAndWait(lua_State* L) {
    const Ptr<PlaybackController> controller = PlayAudio(L);
    return ScriptWaitForController(L, controller.get(), "AudioPlayAndWait");
}

int luaVoicePlay(lua_State* L) {
    const Ptr<PlaybackController> controller = PlayVoice(L);
    ScriptPushController(L, controller.get());
    return 1;
}

int luaVoicePlayAndWait(lua_State* L) {
    const Ptr<PlaybackController> controller = PlayVoice(L);
    return ScriptWaitForController(L, controller.get(), "VoicePlayAndWait");
}

// The voice resource's name is taken as given: voice data has no extension of its own. A line's name is
// sound data once it has played (or had its length asked), voice data only where something loaded it as
// such: a name, or the resource object of either kind, answers.
int luaGetVoiceLength(lua_State* L) {
    String name;
    bool named = ScriptArgText(L, 1, name);
    if (!named && !lua_isnoneornil(L, 1)) {
        const Ptr<HandleObjectInfo> entry = ScriptArgToHandleInfo(L, 1);
        MetaClassDescription* const type = entry ? entry->mpObjDescription : nullptr;
        named = type && (type == GetMetaClassDescription<VoiceData>() ||
                         type == GetMetaClassDescription<SoundData>());
        if (named)
            name = entry->mObjectName;
        else if (entry)
            ScriptFunctionFailed("GetVoiceLength: the resource is no voice line");
    }
    lua_settop(L, 0);
    lua_pushnumber(L, named ? GetVoiceLength(name) : 0.0f);
    return 1;
}

} // namespace

CV_SCRIPT_FUNCTION(AudioPlayback, AudioPlay, &luaAudioPlay);
CV_SCRIPT_FUNCTION(AudioPlayback, AudioPlayAndWait, &luaAudioPlayAndWait);
CV_SCRIPT_FUNCTION(AudioPlayback, VoicePlay, &luaVoicePlay);
CV_SCRIPT_FUNCTION(AudioPlayback, VoicePlayAndWait, &luaVoicePlayAndWait);
CV_SCRIPT_FUNCTION(AudioPlayback, GetVoiceLength, &luaGetVoiceLength);
