// The script functions of property-key callbacks: a script function (or the global function of a
// name) installed on one key or on every key of a set, found and removed again. The set owns what is
// installed; the callbacks run at the next drain of changed sets, with the key and its value.
#include "foundation/Console.h"
#include "foundation/Set.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "object/PropertySet.h"
#include "script/LUAFunction.h"
#include "script/ScriptFunctionList.h"
#include "script/ScriptThreads.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptApiSupport.h"

namespace {

// Where the callback argument is in the calls of this family.
constexpr int kCallbackArg = 3;

// Binds the callback argument: a non-empty string names a global function, looked up now; any other
// value is taken by reference.
void BindCallback(LUAPropertyKeyCallback& callback, lua_State* L, int index) {
    size_t length = 0;
    const char* const name = lua_type(L, index) == LUA_TSTRING ? lua_tolstring(L, index, &length) : nullptr;
    if (name && length > 0)
        callback.BindByName(String(name, length));
    else
        callback.BindFromStack(L, index);
}

// Makes the callback of the argument for the key and installs it unless the key has an equal one.
void AddCallback(lua_State* L, PropertySet* set, const Symbol& key) {
    LUAPropertyKeyCallback* const callback = new LUAPropertyKeyCallback();
    if (!callback) {
        ScriptReportError("PropertyAddKeyCallback: no callback can be made");
        return;
    }
    BindCallback(*callback, L, kCallbackArg);
    callback->SetTarget(set, key);
    if (set->HasKeyCallback(key, callback) || !callback->Install(set, key)) {
        ScriptReportError("PropertyAddKeyCallback: the key has this callback already");
        delete callback;
    }
}

// Removes the callback equal to the argument from the key; a key without one is marked.
void RemoveCallback(lua_State* L, PropertySet* set, const Symbol& key) {
    LUAPropertyKeyCallback like;
    BindCallback(like, L, kCallbackArg);
    like.SetTarget(set, key);
    if (!set->RemoveKeyCallback(key, &like))
        ConsoleLine(eConsoleError, {}) << "PropertyRemoveKeyCallback: the key has no such callback";
}

// The keys of the multi-key calls: those of the source set when one is named and can be had, else the
// set's own, with the parents' keys unless asked otherwise.
void MultiKeys(lua_State* L, PropertySet* set, Set<Symbol>& keys) {
    const bool withParents = ScriptArgToOptionalBool(L, 4, true);
    const ScriptPropertySetArg source(L, 2);
    PropertySet* const from = !lua_isnoneornil(L, 2) && source.Get() ? source.Get() : set;
    from->GetKeys(keys, withParents);
}

int luaPropertyAddKeyCallback(lua_State* L) {
    const ScriptPropertySetArg set(L, 1);
    const Symbol key = ScriptArgToSymbol(L, 2);
    if (set.Get())
        AddCallback(L, set.Get(), key);
    lua_settop(L, 0);
    return 0;
}

int luaPropertyHasKeyCallback(lua_State* L) {
    const ScriptPropertySetArg set(L, 1);
    const Symbol key = ScriptArgToSymbol(L, 2);
    bool has = false;
    if (set.Get() && lua_gettop(L) < kCallbackArg) {
        has = set.Get()->HasKeyCallback(key, nullptr);
    } else if (set.Get()) {
        LUAPropertyKeyCallback like;
        BindCallback(like, L, kCallbackArg);
        like.SetTarget(set.Get(), key);
        has = set.Get()->HasKeyCallback(key, &like);
    }
    lua_settop(L, 0);
    lua_pushboolean(L, has);
    return 1;
}

int luaPropertyRemoveKeyCallback(lua_State* L) {
    const ScriptPropertySetArg set(L, 1);
    const Symbol key = ScriptArgToSymbol(L, 2);
    if (set.Get())
        RemoveCallback(L, set.Get(), key);
    lua_settop(L, 0);
    return 0;
}

int luaPropertyAddMultiKeyCallback(lua_State* L) {
    const ScriptPropertySetArg set(L, 1);
    if (set.Get()) {
        Set<Symbol> keys;
        MultiKeys(L, set.Get(), keys);
        for (const Symbol& key : keys)
            AddCallback(L, set.Get(), key);
    }
    lua_settop(L, 0);
    return 0;
}

int luaPropertyRemoveMultiKeyCallback(lua_State* L) {
    const ScriptPropertySetArg set(L, 1);
    if (set.Get()) {
        Set<Symbol> keys;
        MultiKeys(L, set.Get(), keys);
        for (const Symbol& key : keys)
            RemoveCallback(L, set.Get(), key);
    }
    lua_settop(L, 0);
    return 0;
}

} // namespace

CV_SCRIPT_FUNCTION(PropertySets, PropertyAddKeyCallback, &luaPropertyAddKeyCallback);
CV_SCRIPT_FUNCTION(PropertySets, PropertyHasKeyCallback, &luaPropertyHasKeyCallback);
CV_SCRIPT_FUNCTION(PropertySets, PropertyRemoveKeyCallback, &luaPropertyRemoveKeyCallback);
CV_SCRIPT_FUNCTION(PropertySets, PropertyAddMultiKeyCallback, &luaPropertyAddMultiKeyCallback);
CV_SCRIPT_FUNCTION(PropertySets, PropertyRemoveMultiKeyCallback, &luaPropertyRemoveMultiKeyCallback);
