// The script functions of game logic: rules sets and single rules run from scripts, and the game-logic
// property set that rules target by default.
#include "game/logic/GameLogic.h"
#include "game/logic/Rule.h"
#include "game/logic/Rules.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassDescription.h"
#include "object/MetaHandle.h"
#include "object/MetaIntrinsics.h"
#include "object/PropertySet.h"
#include "script/ScriptFunctionList.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptObject.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptAgentArg.h"
#include "scriptapi/ScriptApiSupport.h"

namespace {

// A rule argument: the script object of a rule itself (or of a rule pointer, as a rule map's element
// is pushed), or of a cache entry whose type is the rule's. Another entry is reported; anything else that
// is no script object is reported by the object conversion.
Rule* ScriptArgToRule(lua_State* L, int index) {
    const Ptr<ScriptObject> object = ScriptArgToObject(L, index);
    if (!object)
        return nullptr;
    MetaClassDescription* const type = object->GetObjectDescription();
    MetaClassDescription* const ruleType = GetMetaClassDescription<Rule>();
    if (type == ruleType)
        return static_cast<Rule*>(object->GetObject());
    if (type == GetMetaClassDescription<Rule*>())
        return *static_cast<Rule**>(object->GetObject());
    if (type != GetMetaClassDescription<HandleObjectInfo>())
        return nullptr;
    auto* const entry = static_cast<HandleObjectInfo*>(object->GetObject());
    if (entry->mpObjDescription != ruleType) {
        ScriptFunctionFailed("the resource given as a rule is no rule");
        return nullptr;
    }
    return static_cast<Rule*>(entry->FetchObject());
}

// The rules set the argument names, loaded on demand; null when it cannot be had.
Rules* ScriptArgToRules(lua_State* L, int index) {
    const Handle<Rules> rules = ScriptArgToHandle<Rules>(L, index);
    return rules.GetObject();
}

// Test, then the actions or the else actions: a once-only rule is spent by either branch.
void ExecuteRule(Rule& rule) {
    if (rule.TestConditions())
        rule.PerformActions();
    else
        rule.PerformElse();
}

int luaRulesSetActive(lua_State* L) {
    Rules* const rules = ScriptArgToRules(L, 1);
    const bool active = lua_toboolean(L, 2) != 0;
    if (rules)
        rules->SetActive(active);
    return ScriptReturnNothing(L);
}

// Every rule in name order; the set's own inactive bit is not consulted.
int luaRulesExecute(lua_State* L) {
    if (Rules* const rules = ScriptArgToRules(L, 1))
        rules->Execute();
    return ScriptReturnNothing(L);
}

int luaRuleExecute(lua_State* L) {
    if (Rule* const rule = ScriptArgToRule(L, 1))
        ExecuteRule(*rule);
    return ScriptReturnNothing(L);
}

int luaRuleTestCondition(lua_State* L) {
    Rule* const rule = ScriptArgToRule(L, 1);
    return ScriptReturnBool(L, rule && rule->TestConditions());
}

int luaRulePerformActions(lua_State* L) {
    if (Rule* const rule = ScriptArgToRule(L, 1))
        rule->PerformActions();
    return ScriptReturnNothing(L);
}

// The rules editor and its agent filters are tools of the authoring build: scripts' calls do nothing.
int luaRulesEdit(lua_State* L) {
    ScriptArgToText(L, 1);
    return ScriptReturnNothing(L);
}

int luaRulesAddAgentSelectionFilter(lua_State* L) {
    ScriptArgToText(L, 1);
    ScriptArgToText(L, 2);
    return ScriptReturnNothing(L);
}

int luaGameLogicGet(lua_State* L) {
    lua_settop(L, 0);
    ScriptPushPropertySetHandle(L, GameLogic::GetPropsHandle());
    return 1;
}

// A set that cannot be had still clears the game-logic set (SetParent adds nothing then).
int luaGameLogicSet(lua_State* L) {
    const Handle<PropertySet> parent = ScriptArgToHandle<PropertySet>(L, 1);
    lua_settop(L, 0);
    GameLogic::SetParent(parent);
    return 0;
}

int luaGameLogicClear(lua_State* L) {
    GameLogic::Clear();
    return ScriptReturnNothing(L);
}

int luaGameLogicSetAgent(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    lua_settop(L, 0);
    GameLogic::SetAgent(agent);
    return 0;
}

int luaGameLogicSetChangedCallback(lua_State* L) {
    const String name = ScriptArgToText(L, 1);
    lua_settop(L, 0);
    GameLogic::SetChangedCallback(name);
    return 0;
}

} // namespace

CV_SCRIPT_FUNCTION(Rules, RulesSetActive, &luaRulesSetActive);
CV_SCRIPT_FUNCTION(Rules, RulesExecute, &luaRulesExecute);
CV_SCRIPT_FUNCTION(Rules, RuleExecute, &luaRuleExecute);
CV_SCRIPT_FUNCTION(Rules, RuleTestCondition, &luaRuleTestCondition);
CV_SCRIPT_FUNCTION(Rules, RulePerformActions, &luaRulePerformActions);
CV_SCRIPT_FUNCTION(Rules, RulesEdit, &luaRulesEdit);
CV_SCRIPT_FUNCTION(Rules, RulesAddAgentSelectionFilter, &luaRulesAddAgentSelectionFilter);
CV_SCRIPT_FUNCTION(GameLogic, GameLogicGet, &luaGameLogicGet);
CV_SCRIPT_FUNCTION(GameLogic, GameLogicSet, &luaGameLogicSet);
CV_SCRIPT_FUNCTION(GameLogic, GameLogicClear, &luaGameLogicClear);
CV_SCRIPT_FUNCTION(GameLogic, GameLogicSetAgent, &luaGameLogicSetAgent);
CV_SCRIPT_FUNCTION(GameLogic, GameLogicSetChangedCallback, &luaGameLogicSetChangedCallback);
