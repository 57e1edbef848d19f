// The script functions of idle-slot defaults: a slot's defaults in the preferences handed to a script as
// an object that refers to the stored value, and their base priority, friendly name and transitions
// changed in place.
#include "anim/IdleSlotDefaults.h"
#include "app/GameEngine.h"
#include "foundation/String.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassDescription.h"
#include "object/MetaHandle.h"
#include "object/PropertySet.h"
#include "script/ScriptFunctionList.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptApiSupport.h"

namespace {

// The transitions and styles by their script names, compared without regard to case.
struct NamedTransition {
    const char* mpName;
    IdleTransitionSettings IdleSlotDefaults::*mpMember;
};
constexpr NamedTransition kTransitions[] = {
    {"in", &IdleSlotDefaults::mTransitionInDefault},
    {"transition", &IdleSlotDefaults::mTransitionDefault},
    {"out", &IdleSlotDefaults::mTransitionOutDefault},
};
struct NamedStyle {
    const char* mpName;
    int32_t mStyle;
};
constexpr NamedStyle kStyles[] = {{"immediate", 2}, {"linear", 3}, {"ease", 4}};

// The slot defaults the argument is: the object itself, or a resource whose type is theirs (loaded on
// demand). A resource of another type is reported; anything else gives null.
IdleSlotDefaults* ScriptArgToSlotDefaults(lua_State* L, int index) {
    const Ptr<ScriptObject> object = ScriptArgToObject(L, index, true);
    if (!object)
        return nullptr;
    MetaClassDescription* const type = object->GetObjectDescription();
    MetaClassDescription* const defaultsType = GetMetaClassDescription<IdleSlotDefaults>();
    if (type == defaultsType)
        return static_cast<IdleSlotDefaults*>(object->GetObject());
    if (type != GetMetaClassDescription<HandleObjectInfo>())
        return nullptr;
    auto* const entry = static_cast<HandleObjectInfo*>(object->GetObject());
    if (entry->mpObjDescription != defaultsType) {
        ScriptFunctionFailed("the resource given as idle slot defaults holds another type");
        return nullptr;
    }
    return static_cast<IdleSlotDefaults*>(entry->FetchObject());
}

IdleTransitionSettings* NamedTransitionOf(IdleSlotDefaults& defaults, lua_State* L, int index) {
    String name;
    if (!ScriptArgText(L, index, name))
        return nullptr;
    for (const NamedTransition& t : kTransitions)
        if (name.EqualsIgnoreCase(t.mpName))
            return &(defaults.*t.mpMember);
    return nullptr;
}

int luaIdleGetSlotDefaults(lua_State* L) {
    String key;
    ScriptArgText(L, 1, key);
    const Handle<PropertySet>* const prefs = GameEngine::GetPrefsHandle();
    PropertySet* const set = prefs ? prefs->GetObject() : nullptr;
    IdleSlotDefaults* const found = set ? set->GetKeyValuePtr<IdleSlotDefaults>(Symbol(key), true) : nullptr;
    if (!found)
        return ScriptReturnNil(L);
    lua_settop(L, 0);
    Ptr<ScriptObject> used;
    ScriptManager::PushValue(used, L, found, GetMetaClassDescription<IdleSlotDefaults>());
    return 1;
}

// The priority is an integer: rounded to the nearest, 0 when it is missing or no number.
int luaIdleSetSlotDefaultsBasePriority(lua_State* L) {
    IdleSlotDefaults* const defaults = ScriptArgToSlotDefaults(L, 1);
    if (defaults)
        defaults->mBasePriority = ScriptArgToRoundedInt(L, 2);
    return ScriptReturnNothing(L);
}

int luaIdleSetSlotDefaultsFriendlyName(lua_State* L) {
    IdleSlotDefaults* const defaults = ScriptArgToSlotDefaults(L, 1);
    String name;
    if (defaults && ScriptArgText(L, 2, name))
        defaults->mSlotFriendlyName = Symbol(name);
    return ScriptReturnNothing(L);
}

int luaIdleSetSlotDefaultsTransitionStyle(lua_State* L) {
    IdleSlotDefaults* const defaults = ScriptArgToSlotDefaults(L, 1);
    IdleTransitionSettings* const transition = defaults ? NamedTransitionOf(*defaults, L, 2) : nullptr;
    String style;
    if (transition && ScriptArgText(L, 3, style))
        for (const NamedStyle& s : kStyles)
            if (style.EqualsIgnoreCase(s.mpName))
                transition->mTransitionStyle = s.mStyle;
    return ScriptReturnNothing(L);
}

int luaIdleSetSlotDefaultsTransitionTime(lua_State* L) {
    IdleSlotDefaults* const defaults = ScriptArgToSlotDefaults(L, 1);
    IdleTransitionSettings* const transition = defaults ? NamedTransitionOf(*defaults, L, 2) : nullptr;
    // A number argument: 0 when it is missing or no number.
    if (transition)
        transition->mTransitionTime = float(lua_tonumber(L, 3));
    return ScriptReturnNothing(L);
}

} // namespace

CV_SCRIPT_FUNCTION(IdleSlotDefaults, IdleGetSlotDefaults, &luaIdleGetSlotDefaults);
CV_SCRIPT_FUNCTION(IdleSlotDefaults, IdleSetSlotDefaultsBasePriority, &luaIdleSetSlotDefaultsBasePriority);
CV_SCRIPT_FUNCTION(IdleSlotDefaults, IdleSetSlotDefaultsFriendlyName, &luaIdleSetSlotDefaultsFriendlyName);
CV_SCRIPT_FUNCTION(IdleSlotDefaults, IdleSetSlotDefaultsTransitionStyle,
                   &luaIdleSetSlotDefaultsTransitionStyle);
CV_SCRIPT_FUNCTION(IdleSlotDefaults, IdleSetSlotDefaultsTransitionTime,
                   &luaIdleSetSlotDefaultsTransitionTime);
