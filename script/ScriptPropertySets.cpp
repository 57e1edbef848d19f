// Property sets seen from scripts: a key's value pushed by its type, a script value stored by the key's
// type, and the handlers of "PropertySetMetaTable" that give a set's table field syntax.
#include "foundation/Color.h"
#include "foundation/Console.h"
#include "foundation/Polar.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "foundation/TRange.h"
#include "foundation/Vector.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassDescription.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaOperation.h"
#include "object/PropertySet.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptHostSeams.h"
#include "script/ScriptHostState.h"
#include "script/ScriptObject.h"
#include "script/ScriptProperties.h"
#include "script/ScriptValueSupport.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"

#include <cstdio>

namespace {

// A set a script writes to is marked as written by a script (save games keep such sets), unless one of
// the other bits says the set is not kept that way.
constexpr uint32_t kScriptWrittenFlag = PropertySet::ePropFlag_InSaveGames;
constexpr uint32_t kNotMarkedByScriptsFlags = PropertySet::ePropFlag_NeverInSaveGames |
                                              PropertySet::ePropFlag_ScriptWritesNotSaved |
                                              PropertySet::ePropFlag_RunTime;

// Resource types of an AnimOrChore's two parts, and the parts.
const Symbol& AnimationType() {
    static const Symbol symbol("Animation");
    return symbol;
}
const Symbol& ChoreType() {
    static const Symbol symbol("Chore");
    return symbol;
}
const Symbol& AnimOrChoreType() {
    static const Symbol symbol("AnimOrChore");
    return symbol;
}
const char* const kAnimationPart = "mhAnim";
const char* const kChorePart = "mhChore";

void ReportKey(std::string_view what, const Symbol& key, std::string_view channel = kScriptErrorChannel) {
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(key.GetCRC()));
    ConsoleLine(eConsoleError, channel) << what << " (key " << hex << ")";
}

// The cache entry of a property set a script object stands for, or null.
HandleObjectInfo* PropertySetEntry(const ScriptObject* object, const ScriptValueTypes& types) {
    if (!object || object->GetObjectDescription() != types.mpHandleObjectInfo)
        return nullptr;
    HandleObjectInfo* const entry = static_cast<HandleObjectInfo*>(object->GetObject());
    return entry && entry->mpObjDescription == types.mpPropertySet ? entry : nullptr;
}

// Replaces the key's value in the set itself (made there when it is only inherited). The change is the
// owner's, as with the typed setter: a set that sends new keys to another makes the key there, and
// that set's callbacks run and its record stays loaded.
void StoreValue(PropertySet* set, const Symbol& key, const void* value, MetaClassDescription* type) {
    set->StoreValue(key, value, type);
}

// The key a script writes, as the lookup that found it left it: an own key of the set takes a typed value
// in place, as the set's typed setter would store it there; an inherited one goes through the setter,
// which makes the set's own copy.
struct WrittenKey {
    PropertySet* mpSet;
    const Symbol& mKey;
    PropertySet::KeyInfo* mpOwn;

    // `type` is T's description.
    template <class T> void Store(const T& value, MetaClassDescription* type) const {
        if (mpOwn)
            mpOwn->SetPlainValue(mpSet, value, type);
        else
            mpSet->SetKeyValue<T>(mKey, value);
    }
};

// The number at `index` of L, which is `number`, stored by the key's type.
[[gnu::always_inline]] inline void StoreNumber(lua_State* L, const WrittenKey& written, int index,
                                               MetaClassDescription* type, float number,
                                               const ScriptValueTypes& types) {
    if (type == types.mpFloat) {
        written.Store<float>(number, types.mpFloat);
    } else if (type == types.mpInt32) {
        int32_t value = 0;
        if (ScriptNumberToInt(number, value))
            written.Store<int32_t>(value, types.mpInt32);
        else
            ReportKey("A script wrote a number that is no integer to an int key", written.mKey);
    } else if (type == types.mpString) {
        String text;
        ScriptArgText(L, index, text);
        // Making the text may run the collector, and a script's finaliser with it, which may remove the
        // key: the setter looks it up again.
        written.mpSet->SetKeyValue<String>(written.mKey, text);
    }
}

void MarkWrittenByScript(PropertySet* set) {
    if (!(set->GetPropertyFlags() & kNotMarkedByScriptsFlags))
        set->SetPropertyFlags(kScriptWrittenFlag);
}

// The own keys scripts wrote to last, by set and key name. A remembered key is still the set's own,
// and the one the set's lookup finds first, while no key anywhere was deleted since (a new parent
// or key elsewhere never hides an own key), so an entry counts only while that count is unchanged.
struct OwnKeyEntry {
    const PropertySet* mpSet = nullptr;
    uint64_t mCrc = 0;
    uint64_t mDeletedKeys = 0;
    PropertySet::KeyInfo* mpKey = nullptr;
};
constexpr size_t kOwnKeyEntries = 64;
// Sets sit at least this far apart.
constexpr unsigned kSetAddressShift = 6;
OwnKeyEntry gOwnKeys[kOwnKeyEntries];

// The set's own key `key` as a lookup through its parents finds it first, or null when that finds none
// or an inherited one.
PropertySet::KeyInfo* FindOwnKey(PropertySet* set, const Symbol& key) {
    const uint64_t deleted = PropertySet::GetDeletedKeyCount();
    const uint64_t crc = key.GetCRC();
    OwnKeyEntry& entry =
        gOwnKeys[(crc ^ (reinterpret_cast<uintptr_t>(set) >> kSetAddressShift)) % kOwnKeyEntries];
    if (entry.mpSet == set && entry.mCrc == crc && entry.mDeletedKeys == deleted)
        return entry.mpKey;
    PropertySet* owner = nullptr;
    PropertySet::KeyInfo* const found = set->GetKeyInfo(key, &owner, PropertySet::eLookup_WithParents);
    if (!found || owner != set)
        return nullptr;
    entry = {set, crc, deleted, found};
    return found;
}

// A written value as lua_rawtoscalar reads it: its type, and its number or boolean (1 or 0).
struct ScalarValue {
    int mType = LUA_TNONE;
    lua_Number mValue = 0;
};

// A number written to an own key of a number type, or a boolean to any own key, as SetPropertyFromLua
// stores it. Such a store makes no text and calls no metamethod, so neither a script nor a load runs
// before it is done: nothing can unload the set or let its entry go meanwhile, and it needs no lock.
// False, with nothing done, for every other write. `value` is the value at `index`.
bool StorePlainValue(lua_State* L, PropertySet* set, const Symbol& key, int index, const ScalarValue& value,
                     const ScriptValueTypes& types) {
    if (value.mType != LUA_TNUMBER && value.mType != LUA_TBOOLEAN)
        return false;
    PropertySet::KeyInfo* const found = FindOwnKey(set, key);
    if (!found)
        return false;
    MetaClassDescription* const type = found->mValue.GetType();
    if (value.mType == LUA_TNUMBER && type != types.mpFloat && type != types.mpInt32)
        return false;
    MarkWrittenByScript(set);
    const WrittenKey written{set, key, found};
    if (value.mType == LUA_TNUMBER)
        StoreNumber(L, written, index, type, float(value.mValue), types);
    else
        written.Store<bool>(value.mValue != 0, types.mpBool);
    return true;
}

// The key's own copy takes the value of the text, through its type's from-text operation.
void StoreText(lua_State* L, PropertySet* set, const Symbol& key, int index) {
    PropertySet::KeyInfo* const local = set->MakeKeyLocal(key);
    if (!local || local->mValue.IsEmpty())
        return;
    String text;
    ScriptArgText(L, index, text);
    RunMetaOperation(local->mValue.Get(), local->mValue.GetType(), nullptr, eMetaOp_FromString, &text);
    set->TouchKey(key);
}

void StoreAnimOrChore(lua_State* L, PropertySet* set, const Symbol& key, int index,
                      MetaClassDescription* type) {
    const Ptr<HandleObjectInfo> entry = ScriptArgToHandleInfo(L, index);
    if (!entry || !entry->mpObjDescription)
        return;
    const Symbol resource = entry->mpObjDescription->GetTypeSymbol();
    const char* const part = resource == AnimationType() ? kAnimationPart
                             : resource == ChoreType()   ? kChorePart
                                                         : nullptr;
    const MetaMemberDescription* const member = part ? type->GetMemberDescription(part) : nullptr;
    PropertyValue value;
    if (!member || !value.Set(nullptr, type))
        return;
    reinterpret_cast<HandleBase*>(static_cast<char*>(value.Get()) + member->mOffset)->SetObject(entry.get());
    StoreValue(set, key, value.Get(), type);
}

// The text of the script object at `index` (its object's to-text operation).
void StoreObjectText(lua_State* L, PropertySet* set, const Symbol& key, int index) {
    String text;
    const Ptr<ScriptObject> object = ScriptArgToObject(L, index);
    if (object && object->GetObject())
        RunMetaOperation(object->GetObject(), object->GetObjectDescription(), nullptr, eMetaOp_ToString,
                         &text);
    if (text.empty()) {
        ReportKey("A script wrote a table without text to a String key", key);
        return;
    }
    set->SetKeyValue<String>(key, text);
}

// The symbol object at `index` (made by StringToSymbol, or read from a Symbol key); null for a table that
// is no symbol object.
const ScriptObject* SymbolObjectAt(lua_State* L, int index) {
    const ScriptObject* const object = ScriptObject::FromTable(L, index);
    return object && object->GetKind() == ScriptObject::eKind_Symbol ? object : nullptr;
}

void StoreTable(lua_State* L, PropertySet* set, const Symbol& key, int index, MetaClassDescription* type) {
    bool taken = false;
    if (type == GetMetaClassDescription<Vector3>()) {
        Vector3 value;
        ScriptArgToVector3(L, index, value);
        set->SetKeyValue<Vector3>(key, value);
    } else if (type == GetMetaClassDescription<Vector2>()) {
        Vector2 value;
        ScriptArgToVector2(L, index, value);
        set->SetKeyValue<Vector2>(key, value);
    } else if (type == GetMetaClassDescription<Color>()) {
        Color value;
        ScriptArgToColor(L, index, value);
        set->SetKeyValue<Color>(key, value);
    } else if (type == GetMetaClassDescription<Polar>()) {
        Polar value;
        ScriptArgToPolar(L, index, value);
        set->SetKeyValue<Polar>(key, value);
    } else if (type == GetMetaClassDescription<TRange<float>>()) {
        TRange<float> value;
        ScriptArgToRange(L, index, value);
        set->SetKeyValue<TRange<float>>(key, value);
    } else if (HandleBase handle; ScriptArgToPropertyHandle(handle, L, index, type, taken) || taken) {
        // A resource the argument does not name leaves the key as it was.
        if (!handle.IsEmpty())
            StoreValue(set, key, &handle, type);
    } else if (type && type->GetTypeSymbol() == AnimOrChoreType()) {
        StoreAnimOrChore(L, set, key, index, type);
    } else if (type == GetMetaClassDescription<String>()) {
        StoreObjectText(L, set, key, index);
    } else if (const ScriptObject* const symbol =
                   type == GetMetaClassDescription<Symbol>() ? SymbolObjectAt(L, index) : nullptr) {
        set->SetKeyValue<Symbol>(key, symbol->GetSymbol());
    } else {
        ReportKey("A script wrote a table to a key of a type that takes none", key);
    }
}

} // namespace

void ScriptManager::PushProperty(lua_State* L, PropertySet* set, const Symbol& key, bool report) {
    lua_checkstack(L, 2);
    PropertySet* owner = nullptr;
    PropertySet::KeyInfo* const k =
        set ? set->GetKeyInfo(key, &owner, PropertySet::eLookup_WithParents) : nullptr;
    if (k && !k->mValue.IsEmpty()) {
        MetaClassDescription* const type = k->mValue.GetType();
        Ptr<ScriptObject> used;
        PushValue(used, L, k->mValue.Get(), type);
        if ((type->mFlags & eMetaFlag_Container) && used && owner) {
            // Scripts may change the container in place: the key stays in its set whatever its parents
            // hold, and changes reach the set.
            k->mFlags |= PropertySet::eKeyFlag_KeepLocal;
            BindContainerToProperty(used.get(), owner, key);
        }
        return;
    }
    if (k && report)
        ReportKey("A script read a key without value", key, kScriptOutputChannel);
    lua_pushnil(L);
}

void ScriptManager::SetPropertyFromLua(lua_State* L, PropertySet* set, const Symbol& key, int index) {
    if (!set)
        return;
    // One lookup answers whether the key exists, its type, and (an own key) where a value goes: storing a
    // number or a boolean runs nothing that could add or remove keys before the store (a number made
    // text may run the collector, and goes through the setter).
    PropertySet* owner = nullptr;
    PropertySet::KeyInfo* const found = set->GetKeyInfo(key, &owner, PropertySet::eLookup_WithParents);
    if (!found) {
        // Scripts cannot make keys.
        if (!gScriptHostSeams.EngineHasCommandLine())
            ReportKey("A script wrote a key the set does not have", key);
        return;
    }
    MarkWrittenByScript(set);
    MetaClassDescription* const type = found->mValue.GetType();
    if (lua_isnoneornil(L, index))
        return;
    const WrittenKey written{set, key, owner == set ? found : nullptr};
    const ScriptValueTypes& types = GetScriptValueTypes();
    if (lua_isnumber(L, index))
        StoreNumber(L, written, index, type, float(lua_tonumber(L, index)), types);
    else if (lua_isboolean(L, index))
        written.Store<bool>(lua_toboolean(L, index) != 0, types.mpBool);
    else if (lua_type(L, index) == LUA_TSTRING)
        StoreText(L, set, key, index);
    else if (lua_istable(L, index))
        StoreTable(L, set, key, index, type);
    else
        ReportKey("A script wrote a value no key takes", key);
}

void ScriptPushPropertyOnHandle(lua_State* L, const Handle<PropertySet>& handle, const Symbol& key,
                                bool report) {
    PropertySet* const set = handle.GetObject();
    if (!set) {
        lua_pushnil(L);
        return;
    }
    const HandleLock<PropertySet> hold(handle.GetHandleObjectInfo());
    ScriptManager::PushProperty(L, set, key, report);
}

void ScriptSetPropertyOnHandle(lua_State* L, const Handle<PropertySet>& handle, const Symbol& key,
                               int index) {
    PropertySet* const set = handle.GetObject();
    if (!set)
        return;
    const HandleLock<PropertySet> hold(handle.GetHandleObjectInfo());
    ScriptManager::SetPropertyFromLua(L, set, key, index);
}

namespace {

// As ScriptSetPropertyOnHandle, for the cache entry the script object `object` holds (and so keeps
// alive). A set that is loaded needs no handle while it is fetched; a plain number or boolean is stored
// without a lock (StorePlainValue) and, since nothing runs meanwhile, without counting the object;
// anything else counts it and stores under a lock that also holds the entry. One still to load is
// loaded through a handle, as any other. `value` is the value at `index`.
void SetPropertyOnEntry(lua_State* L, ScriptObject* object, HandleObjectInfo* entry, const Symbol& key,
                        int index, const ScalarValue& value, const ScriptValueTypes& types) {
    PropertySet* const set = entry->mpObject ? static_cast<PropertySet*>(entry->FetchObject()) : nullptr;
    if (set && StorePlainValue(L, set, key, index, value, types))
        return;
    const Ptr<ScriptObject> held(object);
    if (!set) {
        ScriptSetPropertyOnHandle(L, Handle<PropertySet>(entry), key, index);
        return;
    }
    const HandleLock<PropertySet> hold(entry);
    ScriptManager::SetPropertyFromLua(L, set, key, index);
}

// The handler's arguments (the set's table, the key, the value) read at once, for the common write: a
// string key to the table of an object whose userdata carries the owned metatable. Nothing here runs a
// script (no text is made, no metamethod or metatable looked up), so the value read with the others is
// still the argument's when it is stored. False, with nothing done, for any other write: the general
// reading follows.
bool WriteFromOneRead(lua_State* L) {
    const ScriptHostState& host = GetScriptHostState();
    const void* const objectKey = host.mKeyStrings[eScriptKey_ScriptObject];
    if (!host.mpState || !objectKey || host.mOwnedMetatableRef == ScriptManager::kNoRef)
        return false;
    lua_RawWrite write;
    lua_rawtowrite(L, objectKey, host.mOwnedMetatableRef, &write);
    if (!write.key || write.objecttype != LUA_TUSERDATA + LUA_RAWINREF)
        return false;
    const Symbol key = ScriptStringToSymbol(L, 2, write.key, write.keylen, write.keytag);
    if (key.IsEmpty())
        return true;
    // An owned userdata whose object has gone is no object, without a report.
    ScriptObject* const object =
        ScriptObject::FromObjectField(L, write.objecttype, write.ud, write.mt, nullptr);
    const ScriptValueTypes& types = GetScriptValueTypes();
    if (HandleObjectInfo* const entry = PropertySetEntry(object, types))
        SetPropertyOnEntry(L, object, entry, key, 3, ScalarValue{write.valuetype, write.value}, types);
    return true;
}

} // namespace

int ScriptPropertySetIndex(lua_State* L) {
    const Ptr<ScriptObject> object = ScriptArgToObject(L, 1);
    HandleObjectInfo* const entry = PropertySetEntry(object.get(), GetScriptValueTypes());
    if (!entry)
        return 0;
    const Symbol key = ScriptArgToSymbol(L, 2);
    if (key.IsEmpty())
        return 0;
    ScriptPushPropertyOnHandle(L, Handle<PropertySet>(entry), key, true);
    return 1;
}

int ScriptPropertySetNewIndex(lua_State* L) {
    if (WriteFromOneRead(L))
        return 0;
    const Symbol key = ScriptArgToSymbol(L, 2);
    if (key.IsEmpty())
        return 0;
    // Reading the object runs nothing; SetPropertyOnEntry counts it before anything may run.
    ScriptObject* const object = ScriptArgToObjectUncounted(L, 1);
    const ScriptValueTypes& types = GetScriptValueTypes();
    if (HandleObjectInfo* const entry = PropertySetEntry(object, types)) {
        ScalarValue value;
        value.mType = lua_rawtoscalar(L, 3, &value.mValue);
        SetPropertyOnEntry(L, object, entry, key, 3, value, types);
    }
    return 0;
}
