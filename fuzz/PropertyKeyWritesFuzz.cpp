// Fuzz target: property key writes from scripts with keys and values of every kind, between keys removed,
// made anew with another type and cleared, and direct calls of the write handler with forged tables and
// odd argument lists. Each write lands on a set twice: through the set's table (the handler and what it
// remembers between writes) and through the general store on a twin set that remembers nothing. Both
// sets must end every step alike (the same keys, types, values and script-written mark).
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "foundation/Vector.h"
#include "fuzz/support/FuzzTarget.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassDescription.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaHandle.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"

#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

namespace {

const char* const kKeyWriteKeys[] = {
    "'Count'",   "'count'", "'Speed'", "'Flag'", "'Name'", "'Offset'",      "'Shared'",
    "'Missing'", "5",       "''",      "{}",     "true",   "'Cou' .. 'nt'", "string.rep('k', 60)"};
const char* const kKeyWriteValues[] = {
    "0",    "1",     "-2.9",  "2.5", "0.3", "0/0",    "1e38",      "-1e12",
    "2^31", "true",  "false", "nil", "'7'", "'text'", "'1, 2, 3'", "{x = 1, y = 2, z = 3}",
    "{}",   "props", "twin"};
// Tables and argument lists given to the handler directly, each with what the twin gets for it (a
// forged or foreign table writes nothing).
struct KeyWriteDirectCall {
    const char* mpCall;
    const char* mpTwin;
};
const KeyWriteDirectCall kKeyWriteDirectCalls[] = {
    {"newindex(props)", ""},
    {"newindex()", ""},
    {"newindex(props, 'Count')", "twinwrite('Count')"},
    {"newindex(props, 'Count', 1, 2)", "twinwrite('Count', 1)"},
    {"newindex(props, 'Flag', true, 2)", "twinwrite('Flag', true)"},
    {"newindex({}, 'Count', 4)", ""},
    {"newindex({__ScriptObject = 5}, 'Count', 4)", ""},
    {"newindex({__ScriptObject = Forge(owned)}, 'Count', 4)", ""},
    {"newindex({__ScriptObject = Forge(collected)}, 'Count', 4)", ""},
    {"newindex(setmetatable({}, {__index = props}), 'Count', 4)", ""},
    {"newindex('props', 'Count', 4)", ""},
    {"newindex(twin, 'Speed', 6) newindex(props, 'Speed', 6)", ""},
};
// The keys the sets are compared by, with the types a step may give them.
const char* const kKeyWriteNames[] = {"Count", "Speed", "Flag", "Name", "Offset", "Shared"};
constexpr size_t kKeyWriteMaxSteps = 64;

PropertySet* gKeyWriteSet = nullptr;
PropertySet* gKeyWriteTwin = nullptr;
PropertySet* gKeyWriteParent = nullptr;

// twinwrite(key, value): the general store of the value on the twin, as the handler's slow path stores it.
int KeyWriteTwinStore(lua_State* L) {
    const Symbol key = ScriptArgToSymbol(L, 1);
    if (!key.IsEmpty())
        ScriptManager::SetPropertyFromLua(L, gKeyWriteTwin, key, 2);
    return 0;
}

void KeyWriteGiveKey(PropertySet* set, const Symbol& key, int kind) {
    switch (kind % 4) {
    case 0:
        set->SetKeyValue<int32_t>(key, 3);
        break;
    case 1:
        set->SetKeyValue<float>(key, 0.5f);
        break;
    case 2:
        set->SetKeyValue<bool>(key, true);
        break;
    default:
        set->SetKeyValue<String>(key, String("name"));
        break;
    }
}

void KeyWriteStartKeys(PropertySet* set) {
    set->SetKeyValue<int32_t>(Symbol("Count"), 0);
    set->SetKeyValue<float>(Symbol("Speed"), 1.0f);
    set->SetKeyValue<bool>(Symbol("Flag"), false);
    set->SetKeyValue<String>(Symbol("Name"), String("hero"));
    set->SetKeyValue<Vector3>(Symbol("Offset"), Vector3(1, 2, 3));
}

template <class T> bool KeyWriteSameValue(PropertySet* a, PropertySet* b, const Symbol& key) {
    T va{};
    T vb{};
    const bool ha = a->GetKeyValue<T>(key, va);
    const bool hb = b->GetKeyValue<T>(key, vb);
    if (ha != hb)
        return false;
    // NaN reaches float keys alike on both sides.
    if constexpr (std::is_same_v<T, float>)
        return !ha || va == vb || (va != va && vb != vb);
    else
        return !ha || va == vb;
}

void KeyWriteCompareSets() {
    for (const char* name : kKeyWriteNames) {
        const Symbol key(name);
        if (gKeyWriteSet->ExistKey(key, false) != gKeyWriteTwin->ExistKey(key, false))
            FuzzFail("a key is in one set only");
        MetaClassDescription* const type = gKeyWriteSet->GetKeyType(key);
        if (type != gKeyWriteTwin->GetKeyType(key))
            FuzzFail("a key has another type in the twin");
        bool same = true;
        if (type == GetMetaClassDescription<int32_t>())
            same = KeyWriteSameValue<int32_t>(gKeyWriteSet, gKeyWriteTwin, key);
        else if (type == GetMetaClassDescription<float>())
            same = KeyWriteSameValue<float>(gKeyWriteSet, gKeyWriteTwin, key);
        else if (type == GetMetaClassDescription<bool>())
            same = KeyWriteSameValue<bool>(gKeyWriteSet, gKeyWriteTwin, key);
        else if (type == GetMetaClassDescription<String>())
            same = KeyWriteSameValue<String>(gKeyWriteSet, gKeyWriteTwin, key);
        else if (type == GetMetaClassDescription<Vector3>())
            same = KeyWriteSameValue<Vector3>(gKeyWriteSet, gKeyWriteTwin, key);
        if (!same)
            FuzzFail("a key holds another value in the twin");
    }
    if ((gKeyWriteSet->GetPropertyFlags() ^ gKeyWriteTwin->GetPropertyFlags()) &
        PropertySet::ePropFlag_InSaveGames)
        FuzzFail("only one set is marked as written by a script");
}

void KeyWriteExposeSet(lua_State* L, HandleObjectInfo* entry, const char* global) {
    const Ptr<ScriptObject> object =
        ScriptManager::GetScriptObject(entry, GetMetaClassDescription<HandleObjectInfo>());
    ScriptPushObjectTable(L, object.get(), true);
    lua_setglobal(L, global);
}

void RunKeyWriteScript(lua_State* L, const std::string& code) {
    if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0)
        FuzzFail(lua_tostring(L, -1));
}

} // namespace

// Per step a byte choosing what it does (a write of the next two bytes' key and value, a key of the
// next byte removed from both sets or made anew with another type, both sets cleared and filled again,
// a direct handler call), and the sets compared after it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    RegisterMetaClassDescriptions();
    ObjCacheManager cache;
    gKeyWriteParent = new PropertySet;
    gKeyWriteSet = new PropertySet;
    gKeyWriteTwin = new PropertySet;
    cache.AddObject(String("parent.prop"), gKeyWriteParent, GetMetaClassDescription<PropertySet>());
    HandleObjectInfo* const entry =
        cache.AddObject(String("written.prop"), gKeyWriteSet, GetMetaClassDescription<PropertySet>());
    HandleObjectInfo* const twinEntry =
        cache.AddObject(String("twin.prop"), gKeyWriteTwin, GetMetaClassDescription<PropertySet>());
    gKeyWriteParent->SetKeyValue<int32_t>(Symbol("Shared"), 9);
    for (PropertySet* set : {gKeyWriteSet, gKeyWriteTwin}) {
        KeyWriteStartKeys(set);
        set->AddParent(gKeyWriteParent->GetHandle());
    }
    ScriptManager::Initialize();
    lua_State* const L = ScriptManager::GetState();
    KeyWriteExposeSet(L, entry, "props");
    KeyWriteExposeSet(L, twinEntry, "twin");
    lua_register(L, "twinwrite", &KeyWriteTwinStore);
    RunKeyWriteScript(L, "newindex = debug.getmetatable(props).__newindex "
                         "owned = debug.getmetatable(rawget(props, '__ScriptObject')) "
                         "collected = debug.getregistry().GarbageCollectedScriptObjectMetaTable "
                         "function Forge(mt) local u = newproxy() debug.setmetatable(u, mt) return u end");
    size_t at = 0;
    for (size_t step = 0; at < size && step < kKeyWriteMaxSteps; ++step) {
        const uint8_t what = data[at++];
        const uint8_t a = at < size ? data[at++] : 0;
        switch (what % 6) {
        case 0:
        case 1: {
            const uint8_t b = at < size ? data[at++] : 0;
            const std::string key = kKeyWriteKeys[a % std::size(kKeyWriteKeys)];
            const std::string value = kKeyWriteValues[b % std::size(kKeyWriteValues)];
            // Twice, so that the second write finds what the first remembered.
            RunKeyWriteScript(L, "local k, v = " + key + ", " + value +
                                     " for i = 1, 2 do props[k] = v twinwrite(k, v) end");
            break;
        }
        case 2: {
            const Symbol key(kKeyWriteNames[a % std::size(kKeyWriteNames)]);
            gKeyWriteSet->RemoveKey(key);
            gKeyWriteTwin->RemoveKey(key);
            break;
        }
        case 3: {
            const Symbol key(kKeyWriteNames[a % std::size(kKeyWriteNames)]);
            KeyWriteGiveKey(gKeyWriteSet, key, a / std::size(kKeyWriteNames));
            KeyWriteGiveKey(gKeyWriteTwin, key, a / std::size(kKeyWriteNames));
            break;
        }
        case 4:
            for (PropertySet* set : {gKeyWriteSet, gKeyWriteTwin}) {
                set->ClearKeys(false);
                KeyWriteStartKeys(set);
            }
            break;
        default: {
            const KeyWriteDirectCall& call = kKeyWriteDirectCalls[a % std::size(kKeyWriteDirectCalls)];
            RunKeyWriteScript(L, call.mpCall);
            RunKeyWriteScript(L, call.mpTwin);
            break;
        }
        }
        KeyWriteCompareSets();
    }
    lua_settop(L, 0);
    ScriptManager::Shutdown();
    cache.Shutdown();
    gKeyWriteSet = gKeyWriteTwin = gKeyWriteParent = nullptr;
    return 0;
}

// Writes of every value to every key, keys removed and made anew as other types between writes, a
// clear, and the direct calls.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    std::vector<uint8_t> all;
    for (uint8_t key = 0; key < std::size(kKeyWriteKeys); ++key)
        for (uint8_t value = 0; value < std::size(kKeyWriteValues); value += 3)
            all.insert(all.end(), {0, key, value});
    out.push_back(all);
    out.push_back({0, 0, 1, 2, 0, 0, 0, 1, 3, 6, 0, 0, 2, 0, 3, 1, 0, 0, 4, 4, 0, 0, 0, 0});
    out.push_back({0, 2, 3, 3, 8, 0, 2, 6, 0, 6, 3, 4, 0, 5, 0, 1, 6, 9, 5, 2, 5, 3, 5, 4, 5, 5, 5, 6, 5, 7});
}
