// The script functions of property sets: keys made, read, written, removed and counted, parents
// ("globals") added, queried and removed, the sets that define and hold a key, the save-game marks, and
// key imports. Key callbacks are in PropertyKeyCallbackFunctions.cpp.
#include "foundation/Console.h"
#include "foundation/DCArray.h"
#include "foundation/Set.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "object/MetaClassDescription.h"
#include "object/PropertySet.h"
#include "script/ScriptChannels.h"
#include "script/ScriptFunctionList.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptProperties.h"
#include "script/ScriptThreads.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptApiSupport.h"

#include <algorithm>

namespace {

// A new table {1 = key, 2 = ...} of every key the set sees, each once, in ascending Symbol order.
int PushKeyTable(lua_State* L, PropertySet* set) {
    // The Set gives the order and drops duplicates, so a key held by both the set and a parent
    // appears once.
    Set<Symbol> keys;
    set->GetKeys(keys, true);
    // The stack is emptied first so that the new table sits at index 1, which the loop below
    // relies on.
    lua_settop(L, 0);
    lua_createtable(L, int(keys.size()), 0);
    int i = 0;
    for (const Symbol& key : keys) {
        ScriptPushSymbol(L, key);
        // The index is raised before use, so the first key lands at 1. lua_rawseti pops the
        // symbol, which leaves only the table on the stack when the loop ends.
        lua_rawseti(L, 1, ++i);
    }
    return 1;
}

int luaPropertyCreate(lua_State* L) {
    // PropertyCreate(set, key, type [, value]): a fourth argument counts as given even when it is
    // nil, because the arguments are counted and not tested.
    const bool withValue = lua_gettop(L) > 3;
    const ScriptPropertySetArg set(L, 1);
    const Symbol key = ScriptArgToSymbol(L, 2);
    String typeName;
    ScriptArgText(L, 3, typeName);
    if (!set.Get())
        return ScriptReturnNothing(L);
    // Normalised as the descriptions' names are, so "unsigned long" or "class Vector3" is found too.
    MetaClassDescription* const type = MetaClassDescription::FindByName(typeName.c_str());
    // An unknown type ends the call before the set is touched, so no key is made without a type.
    if (!type) {
        ScriptReportError("PropertyCreate: no type is named " + std::string(typeName.c_str()));
        return ScriptReturnNothing(L);
    }
    // The key gets its type first and its value second. The arguments are still on the stack at
    // this point, so the value can be read from index 4.
    set.Get()->AddKey(key, type);
    if (withValue)
        ScriptSetPropertyOnHandle(L, set.GetHandle(), key, 4);
    return ScriptReturnNothing(L);
}

int luaPropertySet(lua_State* L) {
    const ScriptPropertySetArg set(L, 1);
    const Symbol key = ScriptArgToSymbol(L, 2);
    // PropertySet(set, key, value): the value is converted straight from stack index 3, so the
    // stack must not be cleared before this call.
    if (set.Get())
        ScriptSetPropertyOnHandle(L, set.GetHandle(), key, 3);
    return ScriptReturnNothing(L);
}

int luaPropertyGet(lua_State* L) {
    const ScriptPropertySetArg set(L, 1);
    const Symbol key = ScriptArgToSymbol(L, 2);
    if (!set.Get())
        return ScriptReturnNil(L);
    // Parents are searched too, so an inherited key can be read. A key found nowhere writes a
    // console error and gives nil, while a missing set gives nil without this message.
    if (!set.Get()->ExistKey(key, true)) {
        ConsoleLine(eConsoleError, kScriptOutputChannel) << "PropertyGet: the set has no such key";
        return ScriptReturnNil(L);
    }
    // Set and key are already held in C++ variables, so clearing the arguments loses nothing and
    // leaves the pushed value as the only result.
    lua_settop(L, 0);
    ScriptPushPropertyOnHandle(L, set.GetHandle(), key, true);
    return 1;
}

int luaPropertyExists(lua_State* L) {
    const ScriptPropertySetArg set(L, 1);
    const Symbol key = ScriptArgToSymbol(L, 2);
    // An omitted third argument includes the parents; a script has to pass false to ask about the
    // set's own keys alone.
    const bool withParents = ScriptArgToOptionalBool(L, 3, true);
    return ScriptReturnBool(L, set.Get() && set.Get()->ExistKey(key, withParents));
}

int luaPropertyGetKeyType(lua_State* L) {
    const ScriptPropertySetArg set(L, 1);
    const Symbol key = ScriptArgToSymbol(L, 2);
    // No set and no known type for the key both end as a null type, and so as nil.
    MetaClassDescription* const type = set.Get() ? set.Get()->GetKeyType(key) : nullptr;
    if (!type)
        return ScriptReturnNil(L);
    lua_settop(L, 0);
    // The type is given as a Symbol, not as the text that PropertyCreate takes.
    ScriptPushSymbol(L, type->GetTypeSymbol());
    return 1;
}

int luaPropertyRemove(lua_State* L) {
    const ScriptPropertySetArg set(L, 1);
    const Symbol key = ScriptArgToSymbol(L, 2);
    // A missing set makes this a silent no-op; the script gets no result that tells whether a key
    // was removed.
    if (set.Get())
        set.Get()->RemoveKey(key, true);
    return ScriptReturnNothing(L);
}

int luaPropertyClearKeys(lua_State* L) {
    const ScriptPropertySetArg set(L, 1);
    if (set.Get())
        set.Get()->ClearKeys(true);
    return ScriptReturnNothing(L);
}

int luaPropertyNumKeys(lua_State* L) {
    const ScriptPropertySetArg set(L, 1);
    // Here the parents are left out unless asked for, the opposite of PropertyExists. Lua's truth
    // rule applies: nil, false or no argument is false, and any other value, even 0, is true.
    const bool withParents = lua_toboolean(L, 2) != 0;
    if (!set.Get())
        return ScriptReturnNil(L);
    // The count is a number even for a set without keys; nil is kept for the case of no set.
    const int count = set.Get()->GetNumKeys(withParents);
    lua_settop(L, 0);
    lua_pushnumber(L, lua_Number(count));
    return 1;
}

int luaPropertyGetKeys(lua_State* L) {
    const ScriptPropertySetArg set(L, 1);
    // A missing set gives nil quietly; PropertyKeys builds the same table but also reports the
    // missing set.
    return set.Get() ? PushKeyTable(L, set.Get()) : ScriptReturnNil(L);
}

int luaPropertyKeys(lua_State* L) {
    const ScriptPropertySetArg set(L, 1);
    if (set.Get())
        return PushKeyTable(L, set.Get());
    ScriptReportError("PropertyKeys: no property set");
    return ScriptReturnNil(L);
}

int luaPropertyIsLocal(lua_State* L) {
    const ScriptPropertySetArg set(L, 1);
    const Symbol key = ScriptArgToSymbol(L, 2);
    // A key is local when the set holding its value is this very object: one inherited from a
    // parent has the parent as its owner and gives false. The test for a set comes first, so that
    // no set and no owner cannot compare as equal.
    return ScriptReturnBool(L, set.Get() && set.Get()->GetKeyOwner(key).GetObject() == set.Get());
}

// Answers true only when this call made the local copy. No set, a key unknown everywhere and a key
// that is already local all give false, and only the unknown key is reported here.
int luaPropertyMakeLocal(lua_State* L) {
    const ScriptPropertySetArg set(L, 1);
    const Symbol key = ScriptArgToSymbol(L, 2);
    PropertySet* const s = set.Get();
    if (!s)
        return ScriptReturnBool(L, false);
    if (!s->ExistKey(key, true)) {
        ScriptReportError("PropertyMakeLocal: the key exists nowhere");
        return ScriptReturnBool(L, false);
    }
    // Asked after the search through the parents, this separates an inherited key, which goes on
    // to be copied, from one the set already has and whose value must stay as it is.
    if (s->ExistKey(key, false))
        return ScriptReturnBool(L, false);
    s->MakeKeyLocal(key);
    // Marked only after a real change, so calls that return false do not mark the set for saving.
    ScriptMarkSetForSaving(s);
    return ScriptReturnBool(L, true);
}

int luaPropertyAddGlobal(lua_State* L) {
    const ScriptPropertySetArg set(L, 1);
    // Both sets have to be found; if either is missing the parents stay as they are.
    const ScriptPropertySetArg parent(L, 2);
    // A parent it has already, directly or through others, is not added again.
    if (set.Get() && parent.Get())
        set.Get()->AddParent(parent.GetHandle(), true);
    return ScriptReturnNothing(L);
}

int luaPropertyHasGlobal(lua_State* L) {
    const ScriptPropertySetArg set(L, 1);
    const ScriptPropertySetArg parent(L, 2);
    // By default parents of parents count as well; false limits the question to the direct ones.
    const bool recursive = ScriptArgToOptionalBool(L, 3, true);
    return ScriptReturnBool(L, set.Get() && set.Get()->IsMyParent(parent.GetHandle(), recursive));
}

int luaPropertyRemoveGlobal(lua_State* L) {
    // Mode 2 also drops the set's own keys that the parent defines (its local copies of them).
    constexpr int kDropDefinedKeys = 2;
    const ScriptPropertySetArg set(L, 1);
    const ScriptPropertySetArg parent(L, 2);
    // Only the exact value 2 has the extra effect and is passed on as 1. Modes such as 0, 1 or 3
    // all become 0, which removes the parent and leaves the set's own keys alone.
    const int32_t mode = ScriptArgToWholeNumber(L, 3);
    if (set.Get() && parent.Get())
        set.Get()->RemoveParent(parent.GetHandle(), mode == kDropDefinedKeys ? 1 : 0);
    return ScriptReturnNothing(L);
}

int luaPropertyClearGlobals(lua_State* L) {
    const ScriptPropertySetArg set(L, 1);
    // All parents go in one call, with no counterpart here to the mode of PropertyRemoveGlobal.
    if (set.Get())
        set.Get()->ClearParents();
    return ScriptReturnNothing(L);
}

int luaPropertyGetGlobals(lua_State* L) {
    const ScriptPropertySetArg set(L, 1);
    if (!set.Get()) {
        ScriptReportError("PropertyGetGlobals: no property set");
        // This returns no value, where most getters here return nil for a missing set.
        return ScriptReturnNothing(L);
    }
    DCArray<Handle<PropertySet>> parents;
    set.Get()->GetParents(parents, false);
    // In the order of a set of handles: by resource name.
    std::sort(parents.begin(), parents.end());
    lua_settop(L, 0);
    // A set without parents still gives a table, an empty one, so a script can loop over the
    // result.
    lua_createtable(L, parents.GetSize(), 0);
    int i = 0;
    for (const Handle<PropertySet>& parent : parents) {
        ScriptPushPropertySetHandle(L, parent);
        lua_rawseti(L, 1, ++i);
    }
    return 1;
}

int luaPropertyGetKeyPropertySet(lua_State* L) {
    const ScriptPropertySetArg set(L, 1);
    const Symbol key = ScriptArgToSymbol(L, 2);
    // The key is tested first so that an unknown one gives nil and not a handle to no set.
    if (!set.Get() || !set.Get()->ExistKey(key, true))
        return ScriptReturnNil(L);
    // This is the set that defines the key, which can differ from the one holding its value: a
    // local copy of a parent's key is held here but defined there.
    const Handle<PropertySet> source = set.Get()->GetKeySource(key);
    lua_settop(L, 0);
    ScriptPushPropertySetHandle(L, source);
    return 1;
}

int luaPropertyGetValuePropertySet(lua_State* L) {
    const ScriptPropertySetArg set(L, 1);
    const Symbol key = ScriptArgToSymbol(L, 2);
    if (!set.Get())
        return ScriptReturnNil(L);
    // Unlike the function above, this does not test the key first; whatever handle the owner query
    // gives is pushed.
    const Handle<PropertySet> owner = set.Get()->GetKeyOwner(key);
    lua_settop(L, 0);
    ScriptPushPropertySetHandle(L, owner);
    return 1;
}

int luaPropertySetIsRuntime(lua_State* L) {
    const ScriptPropertySetArg set(L, 1);
    // The answer is the set itself or nil, not a boolean. It works as a condition in Lua either
    // way, but a comparison with true would fail.
    if (!set.Get() || !(set.Get()->GetPropertyFlags() & PropertySet::ePropFlag_RunTime))
        return ScriptReturnNil(L);
    lua_settop(L, 0);
    ScriptPushPropertySetHandle(L, set.GetHandle());
    return 1;
}

int luaPropertyDontSaveInSaveGames(lua_State* L) {
    const ScriptPropertySetArg set(L, 1);
    if (set.Get()) {
        // The two marks contradict each other, so the one for saving is cleared before the one
        // against it is set; setting only the second would leave both on a set that was marked
        // earlier.
        set.Get()->ClearPropertyFlags(PropertySet::ePropFlag_InSaveGames);
        set.Get()->SetPropertyFlags(PropertySet::ePropFlag_NeverInSaveGames);
    }
    return ScriptReturnNothing(L);
}

// Copies the source's keys into the destination; with a filter set only the keys the filter knows.
int ImportKeys(lua_State* L, bool withParents) {
    const ScriptPropertySetArg destination(L, 1);
    const ScriptPropertySetArg source(L, 2);
    // An absent or nil third argument becomes an empty handle, which means no filter. The filter
    // is handed on as a handle and is not tested here.
    const Handle<PropertySet> filter =
        lua_isnoneornil(L, 3) ? Handle<PropertySet>() : ScriptArgToHandle<PropertySet>(L, 3);
    // withParents fills two parameters of the import, so they are always both true or both false,
    // depending on which of the two script functions was called.
    if (destination.Get() && source.Get())
        destination.Get()->ImportKeys(*source.Get(), withParents, withParents, filter);
    return ScriptReturnNothing(L);
}

// PropertyImportKeyValues(destination, source [, filter]): keys the source inherits are part of
// the import.
int luaPropertyImportKeyValues(lua_State* L) {
    return ImportKeys(L, true);
}

int luaPropertyImportLocalKeyValues(lua_State* L) {
    // The same arguments with both parent flags off, which leaves out what the source only
    // inherits.
    return ImportKeys(L, false);
}

// Kept for old scripts: every callback stays where it is.
int luaPropertyClearKeyCallbacks(lua_State* L) {
    return ScriptReturnNothing(L);
}

// Announces a change of the set without naming the key, so no key callback is queued.
int luaPropertySetModified(lua_State* L) {
    const ScriptPropertySetArg set(L, 1);
    // The null key is what marks this as a change of the set as a whole; the set also passes
    // itself as the one that changed.
    if (set.Get())
        set.Get()->MarkModified(PropertySet::eChange_Value, set.Get(), nullptr);
    return ScriptReturnNothing(L);
}

} // namespace

// These share the group name PropertySets with the key callback functions, so scripts see one
// family.
CV_SCRIPT_FUNCTION(PropertySets, PropertyCreate, &luaPropertyCreate);
CV_SCRIPT_FUNCTION(PropertySets, PropertySet, &luaPropertySet);
CV_SCRIPT_FUNCTION(PropertySets, PropertyGet, &luaPropertyGet);
CV_SCRIPT_FUNCTION(PropertySets, PropertyExists, &luaPropertyExists);
CV_SCRIPT_FUNCTION(PropertySets, PropertyGetKeyType, &luaPropertyGetKeyType);
CV_SCRIPT_FUNCTION(PropertySets, PropertyRemove, &luaPropertyRemove);
CV_SCRIPT_FUNCTION(PropertySets, PropertyClearKeys, &luaPropertyClearKeys);
CV_SCRIPT_FUNCTION(PropertySets, PropertyNumKeys, &luaPropertyNumKeys);
CV_SCRIPT_FUNCTION(PropertySets, PropertyGetKeys, &luaPropertyGetKeys);
// PropertyKeys and PropertyGetKeys differ only in how they treat a missing set, so a change to the
// table belongs in PushKeyTable, which serves both.
CV_SCRIPT_FUNCTION(PropertySets, PropertyKeys, &luaPropertyKeys);
CV_SCRIPT_FUNCTION(PropertySets, PropertyIsLocal, &luaPropertyIsLocal);
CV_SCRIPT_FUNCTION(PropertySets, PropertyMakeLocal, &luaPropertyMakeLocal);
CV_SCRIPT_FUNCTION(PropertySets, PropertyAddGlobal, &luaPropertyAddGlobal);
CV_SCRIPT_FUNCTION(PropertySets, PropertyHasGlobal, &luaPropertyHasGlobal);
CV_SCRIPT_FUNCTION(PropertySets, PropertyRemoveGlobal, &luaPropertyRemoveGlobal);
CV_SCRIPT_FUNCTION(PropertySets, PropertyClearGlobals, &luaPropertyClearGlobals);
CV_SCRIPT_FUNCTION(PropertySets, PropertyGetGlobals, &luaPropertyGetGlobals);
CV_SCRIPT_FUNCTION(PropertySets, PropertyGetKeyPropertySet, &luaPropertyGetKeyPropertySet);
CV_SCRIPT_FUNCTION(PropertySets, PropertyGetValuePropertySet, &luaPropertyGetValuePropertySet);
CV_SCRIPT_FUNCTION(PropertySets, PropertySetIsRuntime, &luaPropertySetIsRuntime);
CV_SCRIPT_FUNCTION(PropertySets, PropertyDontSaveInSaveGames, &luaPropertyDontSaveInSaveGames);
CV_SCRIPT_FUNCTION(PropertySets, PropertyImportKeyValues, &luaPropertyImportKeyValues);
CV_SCRIPT_FUNCTION(PropertySets, PropertyImportLocalKeyValues, &luaPropertyImportLocalKeyValues);
// The name stays registered although the call does nothing, so scripts that use it do not fail on
// a nil function.
CV_SCRIPT_FUNCTION(PropertySets, PropertyClearKeyCallbacks, &luaPropertyClearKeyCallbacks);
CV_SCRIPT_FUNCTION(PropertySets, PropertySetModified, &luaPropertySetModified);
