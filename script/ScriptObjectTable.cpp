// The Lua side of script objects: the table and its "__ScriptObject" userdata, pushing it, handing it to
// the collector, reading an object back from a table a script passes, the two finalisers, and the text
// print gives for a script object.
//
// Scripts can reach every table of the state (the registry too, through the debug library), so nothing
// a script can touch is trusted: the engine takes a userdata for an object only when it made it, it
// still lives, and it carries one of the engine's own metatables. The userdata's memory is written
// once, when it is made, and never read.
#include "foundation/Console.h"
#include "foundation/String.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassDescription.h"
#include "object/MetaContainers.h"
#include "object/MetaHandle.h"
#include "object/MetaOperation.h"
#include "script/ScriptHostState.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "script/ScriptObjectRegistry.h"
#include "script/ScriptObjectSeams.h"
#include "script/lua/Lua.h"

// The finaliser of a userdata the engine still owns: when it runs, a script took the userdata out of
// its table and let it go, and the engine forgets it.
int ScriptObjectUserDataCollect(lua_State* L);
// Makes an object's table in a protected call (a new table may run a script's failing finaliser): a
// released object's goes to the released tables, any other's is referenced. Answers the table.
int MakeTableCall(lua_State* L);

namespace {

// Two tables each state gets on first use, held in the registry (ScriptHostState's references): the
// metatable of the userdata the engine owns, and every object's table, held weakly by object. The
// engine finds a table there again when a script overwrote the globals slot that referenced it, and a
// released object's table, no longer referenced, while scripts still hold it.
int& OwnedMetatableRef() {
    return GetScriptHostState().mOwnedMetatableRef;
}
int& KeptTablesRef() {
    return GetScriptHostState().mKeptTablesRef;
}

// The object the engine is making a table for, from just before its protected call until the call
// starts: the kept function sits where a script with the debug library can call it, with anything.
ScriptObject* gpTableToMake = nullptr;

const char* const kPropsField = "mProps";
// The stack slots making a table takes on the main state at most.
constexpr int kTableStackSlots = 10;

const Symbol& PropertySetTypeSymbol() {
    static const Symbol symbol("PropertySet");
    return symbol;
}

// Pushes the registry table `ref` names; when the state has none, makes it with `make` (and `ref` names
// the new one), or pushes nil when there is nothing to make it with. Only the table maker (in a
// protected call) makes them: a new table may run the collector, and with it a script's finaliser that
// fails. A slot a script overwrote is left to what it holds.
void PushRegistryTable(lua_State* L, int& ref, void (*make)(lua_State*) = nullptr) {
    if (ref != ScriptManager::kNoRef) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        if (lua_istable(L, -1))
            return;
        lua_pop(L, 1);
    }
    if (!make) {
        lua_pushnil(L);
        return;
    }
    make(L);
    lua_pushvalue(L, -1);
    ref = luaL_ref(L, LUA_REGISTRYINDEX);
}

void MakeOwnedMetatable(lua_State* L) {
    lua_createtable(L, 0, 2);
    lua_pushcfunction(L, &ScriptObjectUserDataCollect);
    lua_setfield(L, -2, "__gc");
    // getmetatable answers false: a script cannot copy the metatable without the debug library.
    lua_pushboolean(L, false);
    lua_setfield(L, -2, "__metatable");
}

void MakeKeptTables(lua_State* L) {
    lua_createtable(L, 0, 0);
    lua_createtable(L, 0, 1);
    lua_pushstring(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
}

// The object's entry in the kept tables becomes the value on top of L, which is popped (nil removes the
// entry). Nothing is stored while the state has no such table (no object table was made yet).
void SetKeptTable(lua_State* L, const ScriptObject* object) {
    PushRegistryTable(L, KeptTablesRef());
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, const_cast<ScriptObject*>(object));
        lua_pushvalue(L, -3);
        lua_rawset(L, -3);
    }
    lua_pop(L, 2);
}

// Pushes the object's table while it lives, or nil.
void PushKeptTable(lua_State* L, const ScriptObject* object) {
    PushRegistryTable(L, KeptTablesRef());
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, const_cast<ScriptObject*>(object));
        lua_rawget(L, -2);
        lua_remove(L, -2);
    }
}

// Whether `metatable` (a userdata's, null for none, and not the owned metatable's registry slot as it
// is now) is the collector's metatable for script object userdata, as its registry slot holds it now
// (a script may have overwritten a slot).
bool IsCollectorMetatable(lua_State* L, const void* metatable) {
    if (!metatable)
        return false;
    lua_checkstack(L, 1);
    ScriptManager::PushMetatable(L, eScriptMetatable_GarbageCollectedScriptObject);
    const bool ours = lua_topointer(L, -1) == metatable;
    lua_pop(L, 1);
    return ours;
}

// Whether the table on top of L carries `userData` (the engine's own, never null) under "__ScriptObject":
// only then is it the object's table. A script can overwrite the globals slot of a table's reference
// with any value, another object's table included, or take the userdata out of the table.
bool CarriesUserData(lua_State* L, const void* userData) {
    const void* const key = GetScriptHostState().mKeyStrings[eScriptKey_ScriptObject];
    if (!userData || !key)
        return false;
    void* carried = nullptr;
    const void* metatable = nullptr;
    return lua_rawgetfixeduserdata(L, -1, key, &carried, &metatable) == LUA_TUSERDATA && carried == userData;
}

ScriptObject* FindUserDataObject(const void* userData) {
    return GetScriptObjectRegistry().mByUserData.Find(userData);
}

} // namespace

// ---- the table ----

void ScriptObject::CreateTable(lua_State* main) {
    lua_checkstack(main, kTableStackSlots);
    DropTableRef(main);
    // A userdata made before no longer counts: only the new table's leads here.
    DetachUserData();

    lua_createtable(main, 0, 1);
    ScriptManager::PushKey(main, eScriptKey_ScriptObject);
    ScriptObject** const userData = static_cast<ScriptObject**>(lua_newuserdata(main, sizeof(ScriptObject*)));
    *userData = this;
    // A released object's userdata belongs to the collector from the start.
    if (IsReleased())
        ScriptManager::PushMetatable(main, eScriptMetatable_GarbageCollectedScriptObject);
    else
        PushRegistryTable(main, OwnedMetatableRef(), &MakeOwnedMetatable);
    lua_setmetatable(main, -2);
    // Making the table and its userdata may have run the collector, and with it a script's finaliser that
    // pushed this object and so made its table: that table stands, and this one is left to the collector
    // (two would leave the object mapped from two userdata, one of them referenced for ever).
    if (mpUserData) {
        lua_pop(main, 3);
        PushKeptTable(main, this);
        return;
    }
    mpUserData = userData;
    GetScriptObjectRegistry().mByUserData.Set(userData, this);
    lua_rawset(main, -3);
    // Kept and referenced at once: whatever runs while the rest is filled in (a new table or text may run
    // the collector) finds this table instead of making another. A released object's table is the
    // scripts' alone.
    lua_pushvalue(main, -1);
    SetKeptTable(main, this);
    if (!IsReleased()) {
        lua_pushvalue(main, -1);
        mTableRef = luaL_ref(main, LUA_GLOBALSINDEX);
    }

    if (mKind == eKind_Symbol) {
        ScriptManager::PushMetatable(main, eScriptMetatable_Symbol);
        lua_setmetatable(main, -2);
        return;
    }
    MetaClassDescription* const type = GetObjectDescription();
    if (!GetObject() || !type)
        return;
    if (IsScriptAgentType(type)) {
        const Handle<PropertySet> props = gScriptObjectSeams.AgentGetAgentProps(GetObject());
        const Ptr<ScriptObject> propsObject = ScriptManager::GetScriptObject(
            props.GetHandleObjectInfo(), GetMetaClassDescription<HandleObjectInfo>());
        if (propsObject) {
            lua_pushstring(main, kPropsField);
            ScriptPushObjectTable(main, propsObject.get(), false);
            lua_rawset(main, -3);
        }
    } else if (type == GetMetaClassDescription<HandleObjectInfo>()) {
        const HandleObjectInfo* const entry = static_cast<const HandleObjectInfo*>(GetObject());
        if (entry->mpObjDescription && entry->mpObjDescription->GetTypeSymbol() == PropertySetTypeSymbol()) {
            ScriptManager::PushMetatable(main, eScriptMetatable_PropertySet);
            lua_setmetatable(main, -2);
        }
    } else if (type == GetMetaClassDescription<ContainerInterface>()) {
        ScriptManager::PushMetatable(main, eScriptMetatable_Container);
        lua_setmetatable(main, -2);
    }
}

int MakeTableCall(lua_State* L) {
    ScriptObject* const object = static_cast<ScriptObject*>(lua_touserdata(L, 1));
    // Called by a script: nothing is made.
    if (!object || object != gpTableToMake)
        return 0;
    gpTableToMake = nullptr;
    PushRegistryTable(L, KeptTablesRef(), &MakeKeptTables);
    lua_pop(L, 1);
    object->CreateTable(L);
    return 1;
}

void InstallScriptObjectTables(lua_State* L) {
    lua_pushcfunction(L, &MakeTableCall);
    GetScriptHostState().mMakeTableCallRef = luaL_ref(L, LUA_REGISTRYINDEX);
    // Made now, while the set-up holds the collector: made with the first object table, their own
    // allocation could run a script's finaliser that pushes that object, whose table would then go into
    // kept tables of its own.
    PushRegistryTable(L, KeptTablesRef(), &MakeKeptTables);
    PushRegistryTable(L, OwnedMetatableRef(), &MakeOwnedMetatable);
    lua_pop(L, 2);
}

namespace {

// MakeTableCall on the object in a protected call: lua_cpcall's status, with the new table (or the
// error) on top of main. The kept function is called when its slot still holds it; else a new one is
// made for the call, and the table is found again among the kept tables.
int CallMakeTable(lua_State* main, ScriptObject* object) {
    const int ref = GetScriptHostState().mMakeTableCallRef;
    if (ref != ScriptManager::kNoRef) {
        lua_rawgeti(main, LUA_REGISTRYINDEX, ref);
        if (lua_tocfunction(main, -1) == &MakeTableCall) {
            lua_pushlightuserdata(main, object);
            gpTableToMake = object;
            const int status = lua_pcall(main, 1, 1, 0);
            gpTableToMake = nullptr;
            return status;
        }
        lua_pop(main, 1);
    }
    gpTableToMake = object;
    const int status = lua_cpcall(main, &MakeTableCall, object);
    gpTableToMake = nullptr;
    if (status == 0)
        PushKeptTable(main, object);
    return status;
}

} // namespace

bool ScriptObject::PushOwnTable(lua_State* main) {
    lua_checkstack(main, kTableStackSlots);
    if (mTableRef != ScriptManager::kNoRef) {
        lua_rawgeti(main, LUA_GLOBALSINDEX, mTableRef);
        if (CarriesUserData(main, mpUserData))
            return true;
        lua_pop(main, 1);
    }
    // A released object's table, or one whose slot a script overwrote: still the same table while
    // it lives. The latter is referenced anew; what the script wrote over the old slot stays there.
    PushKeptTable(main, this);
    if (CarriesUserData(main, mpUserData)) {
        if (!IsReleased()) {
            lua_pushvalue(main, -1);
            mTableRef = luaL_ref(main, LUA_GLOBALSINDEX);
        }
        return true;
    }
    lua_pop(main, 1);
    // A released object whose userdata waits for its finaliser: a second one would outlive the object.
    if (IsReleased() && mpUserData)
        return false;
    // No table yet, or a script took the userdata out of it: the object gets a new table.
    if (CallMakeTable(main, this) != 0) {
        ReportScriptFailure(kScriptErrorChannel, "A script object's table could not be made", main, -1);
        lua_pop(main, 1);
        return false;
    }
    if (lua_istable(main, -1))
        return true;
    lua_pop(main, 1);
    return false;
}

int ScriptPushObjectTable(lua_State* L, ScriptObject* object, bool keepOwnership) {
    lua_State* const main = ScriptManager::GetState();
    if (!L || !main)
        return 0;
    // On the main state, the room the table's work makes holds the result too.
    if (L != main || !object)
        lua_checkstack(L, 2);
    if (!object || !object->PushOwnTable(main)) {
        lua_pushnil(L);
        return lua_gettop(L);
    }
    if (L != main)
        lua_xmove(main, L, 1);
    const MetaClassDescription* const type = object->GetObjectDescription();
    if (!keepOwnership && object->GetObject() && type && (type->mFlags & eMetaFlag_RuleKind))
        object->ReleaseToCollector(L, true);
    return lua_gettop(L);
}

namespace {

struct FieldClearing {
    const ScriptObject* mpObject;
    const void* mpUserData;
    const char* mpName;
};

int ClearFieldCall(lua_State* L) {
    const FieldClearing& clearing = *static_cast<const FieldClearing*>(lua_touserdata(L, 1));
    PushKeptTable(L, clearing.mpObject);
    if (CarriesUserData(L, clearing.mpUserData)) {
        lua_pushstring(L, clearing.mpName);
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    return 0;
}

} // namespace

// In a protected call: pushing the name may run the collector.
void ScriptObject::ClearTableField(const char* name) {
    lua_State* const main = ScriptManager::GetState();
    if (!main || !mpUserData)
        return;
    FieldClearing clearing{this, mpUserData, name};
    if (lua_cpcall(main, &ClearFieldCall, &clearing) != 0) {
        ReportScriptFailure(kScriptErrorChannel, "A script object's table could not be changed", main, -1);
        lua_pop(main, 1);
    }
}

void ScriptObject::DropTable() {
    if (lua_State* const main = ScriptManager::GetState()) {
        lua_checkstack(main, 4);
        DropTableRef(main);
        PushKeptTable(main, this);
        // No entry (none made, or its table collected): nothing to remove. Storing nil for a missing
        // key would add it to the kept tables anew, and the collector's finaliser would grow them.
        const bool kept = !lua_isnil(main, -1);
        if (CarriesUserData(main, mpUserData)) {
            ScriptManager::PushKey(main, eScriptKey_ScriptObject);
            lua_pushnil(main);
            lua_rawset(main, -3);
        }
        lua_pop(main, 1);
        if (kept) {
            lua_pushnil(main);
            SetKeptTable(main, this);
        }
    }
    mTableRef = ScriptManager::kNoRef;
    DetachUserData();
}

void ScriptObject::DropTableRef(lua_State* main) {
    if (mTableRef == ScriptManager::kNoRef)
        return;
    lua_rawgeti(main, LUA_GLOBALSINDEX, mTableRef);
    PushKeptTable(main, this);
    const bool ours = lua_istable(main, -1) && lua_rawequal(main, -1, -2);
    lua_pop(main, 2);
    // Only a slot that still holds the table is given back: a value a script wrote over it stays, and
    // the slot is never handed out again.
    if (ours)
        luaL_unref(main, LUA_GLOBALSINDEX, mTableRef);
    mTableRef = ScriptManager::kNoRef;
}

void ScriptObject::DetachUserData() {
    if (!mpUserData)
        return;
    GetScriptObjectRegistry().mByUserData.EraseIf(mpUserData, this);
    mpUserData = nullptr;
}

void ScriptObject::ForgetAllUserData() {
    ScriptPointerMap& map = GetScriptObjectRegistry().mByUserData;
    map.ForEach([](const void*, ScriptObject* object) { object->mpUserData = nullptr; });
    map.Clear();
}

// ---- the collector ----

void ScriptObject::ReleaseToCollector(lua_State* L, bool tableOnTop) {
    if (IsReleased()) {
        Reclassify();
        return;
    }
    lua_State* const main = ScriptManager::GetState();
    if (L && main && mTableRef != ScriptManager::kNoRef) {
        lua_checkstack(L, 4);
        if (!tableOnTop)
            ScriptPushObjectTable(L, this, true);
        if (lua_istable(L, -1)) {
            // Only the userdata the engine made for this object goes to the collector: one a script put
            // there would delete another object, or none.
            ScriptManager::PushKey(L, eScriptKey_ScriptObject);
            lua_rawget(L, -2);
            if (mpUserData && lua_touserdata(L, -1) == mpUserData) {
                ScriptManager::PushMetatable(L, eScriptMetatable_GarbageCollectedScriptObject);
                lua_setmetatable(L, -2);
            }
            lua_pop(L, 1);
        }
        if (!tableOnTop)
            lua_pop(L, 1);
    }
    mFlags |= eFlag_Released;
    if (void* const object = GetObject())
        UnmapObject(object);
    Reclassify();
    // The table stays kept weakly: pushing the object again gives the table scripts already hold.
    if (main)
        DropTableRef(main);
    mTableRef = ScriptManager::kNoRef;
}

int ScriptCollectedObjectCollect(lua_State* L) {
    const void* const userData = lua_touserdata(L, 1);
    ScriptObject* const object = userData ? FindUserDataObject(userData) : nullptr;
    if (!object || object->mpUserData != userData)
        return 0;
    // An object the engine still owns is not the collector's to delete, whatever a script did to its
    // userdata's metatable.
    if (!object->IsReleased()) {
        object->DetachUserData();
        return 0;
    }
    object->mFlags = (object->mFlags & ~ScriptObject::eFlag_Released) | ScriptObject::eFlag_Collected;
    delete object;
    return 0;
}

int ScriptObjectUserDataCollect(lua_State* L) {
    const void* const userData = lua_touserdata(L, 1);
    ScriptObject* const object = userData ? FindUserDataObject(userData) : nullptr;
    if (object && object->mpUserData == userData)
        object->DetachUserData();
    return 0;
}

// ---- reading an object back ----

namespace {

// What the raw read of a table's "__ScriptObject" found stands for (FromTable, FromObjectField): inline in
// both, as every object read goes through it.
[[gnu::always_inline]] inline ScriptObject* ObjectOfField(lua_State* L, int type, void* userData,
                                                          const void* metatable, ScriptTableLookup* outcome) {
    ScriptTableLookup result = eScriptTable_NotTable;
    ScriptObject* object = nullptr;
    // The metatable is the engine's when it is the owned metatable as its registry slot holds it now (a
    // script may have overwritten the slot), or the collector's.
    if (type == LUA_TNONE) {
        result = eScriptTable_NotTable;
    } else if (type == LUA_TNIL) {
        result = eScriptTable_NoEntry;
    } else if (type != LUA_TUSERDATA + LUA_RAWINREF &&
               (type != LUA_TUSERDATA || !IsCollectorMetatable(L, metatable))) {
        result = eScriptTable_NotObject;
    } else if ((object = FindUserDataObject(userData)) != nullptr) {
        if (object->IsContainerElement())
            object->LetGoOfElementIfGone();
        result = eScriptTable_Object;
    } else {
        // One of the engine's userdata whose object has gone, or a forgery carrying an engine metatable:
        // either way there is no object.
        result = eScriptTable_Empty;
    }
    if (outcome)
        *outcome = result;
    return object;
}

} // namespace

ScriptObject* ScriptObject::FromTable(lua_State* L, int index, ScriptTableLookup* outcome) {
    const ScriptHostState& host = GetScriptHostState();
    const void* const key = host.mKeyStrings[eScriptKey_ScriptObject];
    if (L && host.mpState && key) {
        // One raw read of the field, with the userdata's metatable: nothing is pushed and nothing of
        // the userdata is read.
        void* userData = nullptr;
        const void* metatable = nullptr;
        const int type =
            host.mOwnedMetatableRef != ScriptManager::kNoRef
                ? lua_rawgetfixeduserdataref(L, index, key, host.mOwnedMetatableRef, &userData, &metatable)
                : lua_rawgetfixeduserdata(L, index, key, &userData, &metatable);
        return ObjectOfField(L, type, userData, metatable, outcome);
    }
    if (outcome)
        *outcome = eScriptTable_NotTable;
    return nullptr;
}

ScriptObject* ScriptObject::FromObjectField(lua_State* L, int type, void* userData, const void* metatable,
                                            ScriptTableLookup* outcome) {
    return ObjectOfField(L, type, userData, metatable, outcome);
}

bool AppendScriptObjectText(lua_State* L, int index, String& line) {
    ScriptTableLookup outcome = eScriptTable_NotTable;
    const ScriptObject* const object = ScriptObject::FromTable(L, index, &outcome);
    if (outcome == eScriptTable_Empty)
        return true;
    if (!object)
        return false;
    if (object->GetKind() == ScriptObject::eKind_Symbol) {
        // The symbol's text is not kept: only its value is.
        line += "symbol: \"\"";
        return true;
    }
    String name;
    if (void* const engineObject = object->GetObject())
        if (MetaClassDescription* const type = object->GetObjectDescription())
            RunMetaOperation(engineObject, type, nullptr, eMetaOp_GetObjectName, &name);
    line += "\"" + name + "\"";
    return true;
}
