// The script functions of the style module's idle switches and of mood-group idles, and those that
// translate between actor, agent and model names through the game's agent map.
#include "anim/AnimOrChore.h"
#include "anim/behave/StyleSwitches.h"
#include "chore/ActorAgentMapper.h"
#include "chore/StyleGuide.h"
#include "foundation/Set.h"
#include "foundation/String.h"
#include "scene/AgentMap.h"
#include "script/ScriptFunctionList.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptApiSupport.h"

namespace {

int luaStyleIdleUsePersistentBehavior(lua_State* L) {
    StyleSwitches::SetPersistentIdleBehavior(true, -1);
    return ScriptReturnNothing(L);
}

int luaStyleIdleSetPersistentBehavior(lua_State* L) {
    // An integer, rounded to the nearest; 0 or less means all five.
    const int32_t number = ScriptArgToRoundedInt(L, 1);
    const bool on = lua_toboolean(L, 2) != 0;
    StyleSwitches::SetPersistentIdleBehavior(on, number <= 0 ? -1 : number - 1);
    return ScriptReturnNothing(L);
}

int luaStyleIdleSetManualControl(lua_State* L) {
    StyleSwitches::SetManualIdleControl(lua_toboolean(L, 1) != 0);
    return ScriptReturnNothing(L);
}

int luaStyleGuideSetMoodGroupIdle(lua_State* L) {
    const Handle<StyleGuide> guide = ScriptArgToHandle<StyleGuide>(L, 1);
    const String className = ScriptArgToText(L, 2);
    const String groupName = ScriptArgToText(L, 3);
    AnimOrChore idle;
    idle.SetName(ScriptArgToHandleBase(L, 4).GetObjectName());
    StyleGuide* const styleGuide = guide.GetObject();
    ActingPaletteClass* const paletteClass = styleGuide ? styleGuide->FindPaletteClass(className) : nullptr;
    ActingPaletteGroup* const group = !paletteClass       ? nullptr
                                      : groupName.empty() ? paletteClass->GetDefaultPaletteGroup()
                                                          : paletteClass->FindPaletteGroup(groupName);
    if (!group || !idle.IsValid())
        return ScriptReturnBool(L, false);
    group->mIdle = idle;
    return ScriptReturnBool(L, true);
}

int luaActorToAgent(lua_State* L) {
    return ScriptReturnString(L, ActorToAgentName(ScriptArgToText(L, 1)));
}

int luaAgentToActor(lua_State* L) {
    const Handle<AgentMap> map = AgentMap::GetGameAgentMap();
    const AgentMap* const agents = map.GetObject();
    return ScriptReturnString(L, agents ? agents->AgentToActor(ScriptArgToText(L, 1)) : String());
}

// Every name the map answers for `name`, each answer passed back as the previous one, into a table at
// 1, 2, 3 ...; nothing at all without a map. The map finds the previous name ignoring case, so names
// alike in case lead it back to the first of them: the walk ends at a name it has listed already.
int PushNameWalk(lua_State* L, String (AgentMap::*next)(const String&, const String*) const) {
    const String name = ScriptArgToText(L, 1);
    const Handle<AgentMap> map = AgentMap::GetGameAgentMap();
    const AgentMap* const agents = map.GetObject();
    if (!agents)
        return ScriptReturnNothing(L);
    lua_settop(L, 0);
    lua_newtable(L);
    Set<String> listed;
    String previous = (agents->*next)(name, nullptr);
    for (int i = 1; !previous.empty() && listed.insert(previous).second; ++i) {
        lua_pushstring(L, previous.c_str());
        lua_rawseti(L, 1, i);
        previous = (agents->*next)(name, &previous);
    }
    return 1;
}

int luaAgentToModels(lua_State* L) {
    return PushNameWalk(L, &AgentMap::AgentToModels);
}

int luaModelToAgents(lua_State* L) {
    return PushNameWalk(L, &AgentMap::ModelToAgents);
}

} // namespace

CV_SCRIPT_FUNCTION(ActorAgentMapping, StyleIdleUsePersistentBehavior, &luaStyleIdleUsePersistentBehavior);
CV_SCRIPT_FUNCTION(ActorAgentMapping, StyleIdleSetPersistentBehavior, &luaStyleIdleSetPersistentBehavior);
CV_SCRIPT_FUNCTION(ActorAgentMapping, StyleIdleSetManualControl, &luaStyleIdleSetManualControl);
CV_SCRIPT_FUNCTION(ActorAgentMapping, StyleGuideSetMoodGroupIdle, &luaStyleGuideSetMoodGroupIdle);
CV_SCRIPT_FUNCTION(ActorAgentMapping, ActorToAgent, &luaActorToAgent);
CV_SCRIPT_FUNCTION(ActorAgentMapping, AgentToActor, &luaAgentToActor);
CV_SCRIPT_FUNCTION(ActorAgentMapping, AgentToModels, &luaAgentToModels);
CV_SCRIPT_FUNCTION(ActorAgentMapping, ModelToAgents, &luaModelToAgents);
