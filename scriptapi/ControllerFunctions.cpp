// The script functions of playback controllers: finding one by name, play, pause, stop, kill and wait,
// fades, time, length, weight, priority, the sound-category and behaviour flags, the scene, the parent
// and the chore played.
#include "anim/PlaybackController.h"
#include "chore/ChoreInst.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "script/ScriptFunctionList.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptApiSupport.h"
#include "scriptapi/ScriptControllerArg.h"

namespace {

using Ctrl = PlaybackController;

// A name argument: the text of a string or number, else the empty name.
Symbol NameArg(lua_State* L, int index) {
    String name;
    ScriptArgText(L, index, name);
    return Symbol(name);
}

// The setters and actions: the controller, then what the action reads of the other arguments, done on
// the controller when there is one. Nothing is pushed.
template <class Action> int ActOnController(lua_State* L, Action action) {
    const Ptr<Ctrl> controller = ScriptArgToController(L, 1);
    if (controller)
        action(*controller);
    return ScriptReturnNothing(L);
}

// Sets (true) or clears (false) one flag from argument 2.
int SetFlagFromArg(lua_State* L, uint32_t flag) {
    return ActOnController(L, [&](Ctrl& c) {
        if (lua_toboolean(L, 2))
            c.SetFlags(flag);
        else
            c.ClearFlags(flag);
    });
}

int PushController(lua_State* L, Ctrl* controller) {
    lua_settop(L, 0);
    ScriptPushController(L, controller);
    return 1;
}

// The newest controller of that name: every match replaces the one found before.
int luaControllerFind(lua_State* L) {
    const Symbol name = NameArg(L, 1);
    lua_settop(L, 0);
    Ptr<Ctrl> found;
    for (Ctrl* c = Ctrl::GetFirst(); c; c = Ctrl::GetNext(c)) {
        if (c->GetName() == name)
            found = c;
    }
    return PushController(L, found.get());
}

int luaControllerPlay(lua_State* L) {
    return ActOnController(L, [](Ctrl& c) { c.Play(); });
}
int luaControllerPause(lua_State* L) {
    return ActOnController(L, [](Ctrl& c) { c.Pause(); });
}
// Stopping does not end a wait on the controller; killing does.
int luaControllerStop(lua_State* L) {
    return ActOnController(L, [](Ctrl& c) { c.Stop(); });
}
int luaControllerKill(lua_State* L) {
    if (lua_isnoneornil(L, 1))
        return ScriptReturnNothing(L);
    return ActOnController(L, [](Ctrl& c) { c.Kill(); });
}

// Returns at once for a controller that neither runs nor was started this frame.
int luaControllerWait(lua_State* L) {
    const Ptr<Ctrl> controller = ScriptArgToController(L, 1);
    lua_settop(L, 0);
    if (!controller || !controller->HasFlags(Ctrl::eCtrl_Active | Ctrl::eCtrl_SkipAdvance))
        return 0;
    return ScriptWaitForController(L, controller.get(), "ControllerWait");
}

int FadeCurveArg(lua_State* L, int index) {
    return lua_toboolean(L, index) ? Ctrl::eFadeCurve_Smooth : Ctrl::eFadeCurve_Linear;
}
int luaControllerFadeIn(lua_State* L) {
    return ActOnController(L, [&](Ctrl& c) { c.FadeIn(ScriptArgToFloat(L, 2), FadeCurveArg(L, 3)); });
}
int luaControllerFadeOut(lua_State* L) {
    return ActOnController(L, [&](Ctrl& c) { c.FadeOut(ScriptArgToFloat(L, 2), FadeCurveArg(L, 3)); });
}
int luaControllerFadeTo(lua_State* L) {
    return ActOnController(L, [&](Ctrl& c) {
        c.FadeTo(ScriptArgToFloat(L, 2), c.GetEffectiveContribution(), ScriptArgToFloat(L, 3),
                 lua_toboolean(L, 4) != 0, Ctrl::eFadeCurve_Linear);
    });
}

int luaControllerSetTimeScale(lua_State* L) {
    return ActOnController(L, [&](Ctrl& c) { c.SetTimeScale(ScriptArgToFloat(L, 2)); });
}
int luaControllerGetLength(lua_State* L) {
    const Ptr<Ctrl> controller = ScriptArgToController(L, 1);
    return controller ? ScriptReturnNumber(L, controller->GetLength()) : ScriptReturnNil(L);
}
int luaControllerSetLength(lua_State* L) {
    return ActOnController(L, [&](Ctrl& c) { c.SetLength(ScriptArgToFloat(L, 2)); });
}

int luaControllerIsPlaying(lua_State* L) {
    if (lua_isnoneornil(L, 1))
        return ScriptReturnBool(L, false);
    const Ptr<Ctrl> controller = ScriptArgToController(L, 1);
    return ScriptReturnBool(L,
                            controller && controller->HasFlags(Ctrl::eCtrl_Active | Ctrl::eCtrl_SkipAdvance));
}
// A child answers for its top-level controller.
int luaControllerIsPaused(lua_State* L) {
    const Ptr<Ctrl> controller = ScriptArgToController(L, 1);
    return ScriptReturnBool(L, controller && controller->GetTopController()->HasFlags(Ctrl::eCtrl_Held));
}

int luaControllerSetContribution(lua_State* L) {
    return ActOnController(L, [&](Ctrl& c) { c.SetContribution(ScriptArgToFloat(L, 2)); });
}
int luaControllerGetContribution(lua_State* L) {
    const Ptr<Ctrl> controller = ScriptArgToController(L, 1);
    return ScriptReturnNumber(L, controller ? controller->GetEffectiveContribution() : 0.0f);
}

int luaControllerSetLooping(lua_State* L) {
    return SetFlagFromArg(L, Ctrl::eCtrl_Looping);
}
int luaControllerSetEndPause(lua_State* L) {
    return SetFlagFromArg(L, Ctrl::eCtrl_PauseAtEnd);
}
int luaControllerDisableTimeSync(lua_State* L) {
    return SetFlagFromArg(L, Ctrl::eCtrl_RealTime);
}
// Voice and language lines share one bit.
int luaControllerSetVoice(lua_State* L) {
    return SetFlagFromArg(L, Ctrl::eCtrl_Voice);
}
int luaControllerSetMusic(lua_State* L) {
    return SetFlagFromArg(L, Ctrl::eCtrl_Music);
}
int luaControllerSetAmbient(lua_State* L) {
    return SetFlagFromArg(L, Ctrl::eCtrl_Ambient);
}
int luaControllerDrift(lua_State* L) {
    return SetFlagFromArg(L, Ctrl::eCtrl_Drift);
}

// The time the controller last took (its parent's for a synchronised child).
int luaControllerGetTime(lua_State* L) {
    const Ptr<Ctrl> controller = ScriptArgToController(L, 1);
    return ScriptReturnNumber(L, controller ? controller->GetEffectiveTime() : 0.0f);
}
// A sound on the controller moves to the new time at its next update.
int luaControllerSetTime(lua_State* L) {
    return ActOnController(L, [&](Ctrl& c) {
        c.SetTime(ScriptArgToFloat(L, 2));
        c.SetFlags(Ctrl::eCtrl_SoundResync);
    });
}
int luaControllerSetTimePercent(lua_State* L) {
    return ActOnController(L, [&](Ctrl& c) { c.SetTimePercent(ScriptArgToFloat(L, 2)); });
}

int luaControllerSetName(lua_State* L) {
    return ActOnController(L, [&](Ctrl& c) { c.SetName(NameArg(L, 2)); });
}
int luaControllerSetPriority(lua_State* L) {
    return ActOnController(L, [&](Ctrl& c) { c.SetPriority(ScriptArgToPriority(L, 2, 0)); });
}
int luaControllerGetPriority(lua_State* L) {
    const Ptr<Ctrl> controller = ScriptArgToController(L, 1);
    if (!controller)
        return ScriptReturnNil(L);
    lua_settop(L, 0);
    lua_pushinteger(L, controller->GetPriority());
    return 1;
}

// The scene is bound to the top-level controller, whose time scale the whole tree follows.
int luaControllerSetScene(lua_State* L) {
    return ActOnController(L, [&](Ctrl& c) {
        if (Scene* const scene = ScriptArgToScene(L, 2))
            c.GetTopController()->SetScene(scene);
    });
}

// The top-level controller (itself without a parent), or with `top` false the direct parent.
int luaControllerGetParent(lua_State* L) {
    const Ptr<Ctrl> controller = ScriptArgToController(L, 1);
    const bool top = ScriptArgToOptionalBool(L, 2, true);
    if (!controller)
        return ScriptReturnNil(L);
    if (top)
        return PushController(L, controller->GetTopController().get());
    return PushController(L, controller->GetParent());
}

// The chore the controller plays: its resource object; nil without one, and nothing at all for a chore
// outside the cache.
int luaControllerGetChore(lua_State* L) {
    const Ptr<Ctrl> controller = ScriptArgToController(L, 1);
    const ChoreInst* const instance =
        controller ? controller->GetObjData<ChoreInst>(Symbol(), false) : nullptr;
    if (!instance)
        return ScriptReturnNil(L);
    lua_settop(L, 0);
    const HandleBase& handle = instance->GetChoreHandle();
    if (handle.IsEmpty())
        return 0;
    ScriptPushHandleObject(L, handle);
    return 1;
}

} // namespace

CV_SCRIPT_FUNCTION(Controllers, ControllerFind, &luaControllerFind);
CV_SCRIPT_FUNCTION(Controllers, ControllerPlay, &luaControllerPlay);
CV_SCRIPT_FUNCTION(Controllers, ControllerPause, &luaControllerPause);
CV_SCRIPT_FUNCTION(Controllers, ControllerStop, &luaControllerStop);
CV_SCRIPT_FUNCTION(Controllers, ControllerKill, &luaControllerKill);
CV_SCRIPT_FUNCTION(Controllers, ControllerWait, &luaControllerWait);
CV_SCRIPT_FUNCTION(Controllers, ControllerFadeIn, &luaControllerFadeIn);
CV_SCRIPT_FUNCTION(Controllers, ControllerFadeOut, &luaControllerFadeOut);
CV_SCRIPT_FUNCTION(Controllers, ControllerFadeTo, &luaControllerFadeTo);
CV_SCRIPT_FUNCTION(Controllers, ControllerSetTimeScale, &luaControllerSetTimeScale);
CV_SCRIPT_FUNCTION(Controllers, ControllerGetLength, &luaControllerGetLength);
CV_SCRIPT_FUNCTION(Controllers, ControllerSetLength, &luaControllerSetLength);
CV_SCRIPT_FUNCTION(Controllers, ControllerIsPlaying, &luaControllerIsPlaying);
CV_SCRIPT_FUNCTION(Controllers, ControllerIsPaused, &luaControllerIsPaused);
CV_SCRIPT_FUNCTION(Controllers, ControllerSetVolume, &luaControllerSetContribution);
CV_SCRIPT_FUNCTION(Controllers, ControllerSetLooping, &luaControllerSetLooping);
CV_SCRIPT_FUNCTION(Controllers, ControllerSetEndPause, &luaControllerSetEndPause);
CV_SCRIPT_FUNCTION(Controllers, ControllerGetTime, &luaControllerGetTime);
CV_SCRIPT_FUNCTION(Controllers, ControllerSetTime, &luaControllerSetTime);
CV_SCRIPT_FUNCTION(Controllers, ControllerSetTimePercent, &luaControllerSetTimePercent);
CV_SCRIPT_FUNCTION(Controllers, ControllerGetContribution, &luaControllerGetContribution);
CV_SCRIPT_FUNCTION(Controllers, ControllerSetContribution, &luaControllerSetContribution);
CV_SCRIPT_FUNCTION(Controllers, ControllerDisableTimeSync, &luaControllerDisableTimeSync);
CV_SCRIPT_FUNCTION(Controllers, ControllerSetVoice, &luaControllerSetVoice);
CV_SCRIPT_FUNCTION(Controllers, ControllerSetMusic, &luaControllerSetMusic);
CV_SCRIPT_FUNCTION(Controllers, ControllerSetAmbient, &luaControllerSetAmbient);
CV_SCRIPT_FUNCTION(Controllers, ControllerSetLanguage, &luaControllerSetVoice);
CV_SCRIPT_FUNCTION(Controllers, ControllerSetName, &luaControllerSetName);
CV_SCRIPT_FUNCTION(Controllers, ControllerDrift, &luaControllerDrift);
CV_SCRIPT_FUNCTION(Controllers, ControllerSetPriority, &luaControllerSetPriority);
CV_SCRIPT_FUNCTION(Controllers, ControllerGetPriority, &luaControllerGetPriority);
CV_SCRIPT_FUNCTION(Controllers, ControllerSetScene, &luaControllerSetScene);
CV_SCRIPT_FUNCTION(Controllers, ControllerGetParent, &luaControllerGetParent);
CV_SCRIPT_FUNCTION(Controllers, ControllerGetChore, &luaControllerGetChore);
