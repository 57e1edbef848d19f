// Fuzz target: the container, symbol and path script functions called with arguments of every kind
// (containers of several element types, nested and removed ones, resource objects, tables, NaN and huge
// numbers, keys in any case) over containers held by a property set.
#include "foundation/Color.h"
#include "foundation/DCArray.h"
#include "foundation/Map.h"
#include "foundation/Set.h"
#include "foundation/String.h"
#include "foundation/Vector.h"
#include "fuzz/support/FuzzTarget.h"
#include "fuzz/support/ScriptCallText.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaContainers.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaHandle.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "scene/Scene.h"
#include "script/ScriptHostSeams.h"
#include "script/ScriptManager.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptApiSupport.h"
#include "scriptapi/ScriptContainerStore.h"

#include <string>

namespace {

const char* const kContainerFunctions[] = {
    "ContainerGetNumElements",
    "ContainerGetElement",
    "ContainerGetElementName",
    "ContainerClear",
    "ContainerInsertElement",
    "ContainerRemoveElement",
    "ContainerSetElement",
    "SymbolCompare",
    "SymbolStringCompare",
    "StringPath",
    "StringFilename",
    "PropertyRemove",
    "Keep",
};
const char* const kContainerArguments[] = {
    "nil",
    "names",
    "scores",
    "tags",
    "points",
    "tints",
    "counts",
    "scenes",
    "groups",
    "byId",
    "inner",
    "kept",
    "'hero.prop'",
    "PropertyGet('hero.prop', 'Names')",
    "street",
    "'Names'",
    "'Groups'",
    "'a'",
    "'A'",
    "'a\\\\b/c.txt'",
    "''",
    "{}",
    "{x = 1, y = 2, z = 3}",
    "{r = 1}",
    "0/0",
    "1e38",
    "-1e38",
    "2.5",
    "-0.5",
    "0",
    "1",
    "2",
    "3",
    "true",
    "false",
    "function() end",
    "string.rep('a', 300)",
};
constexpr size_t kContainerMaxArguments = 5;
constexpr size_t kContainerMaxCalls = 64;

// "Keep(v)" keeps a value in the global kept, so that a container read once is used after its key goes.
int luaKeep(lua_State* L) {
    lua_settop(L, 1);
    lua_setglobal(L, "kept");
    return 0;
}

void FillSet(PropertySet* set) {
    DCArray<String> names;
    names.PushBack(String("ann"));
    names.PushBack(String("bob"));
    set->SetKeyValue<DCArray<String>>(Symbol("Names"), names);
    Map<String, int32_t> scores;
    scores[String("a")] = 1;
    scores[String("b")] = 2;
    set->SetKeyValue<Map<String, int32_t>>(Symbol("Scores"), scores);
    Set<String> tags;
    tags.insert(String("x"));
    set->SetKeyValue<Set<String>>(Symbol("Tags"), tags);
    DCArray<Vector3> points;
    points.PushBack(Vector3());
    set->SetKeyValue<DCArray<Vector3>>(Symbol("Points"), points);
    set->SetKeyValue<DCArray<Color>>(Symbol("Tints"), DCArray<Color>());
    set->SetKeyValue<DCArray<int32_t>>(Symbol("Counts"), DCArray<int32_t>());
    set->SetKeyValue<DCArray<Handle<Scene>>>(Symbol("Scenes"), DCArray<Handle<Scene>>());
    DCArray<DCArray<String>> groups;
    groups.PushBack(names);
    set->SetKeyValue<DCArray<DCArray<String>>>(Symbol("Groups"), groups);
    Map<int32_t, String> byId;
    byId[7] = String("seven");
    set->SetKeyValue<Map<int32_t, String>>(Symbol("ById"), byId);
}

const char* const kGlobals =
    "local h = 'hero.prop'\n"
    "names, scores, tags = PropertyGet(h, 'Names'), PropertyGet(h, 'Scores'), PropertyGet(h, 'Tags')\n"
    "points, tints, counts = PropertyGet(h, 'Points'), PropertyGet(h, 'Tints'), PropertyGet(h, 'Counts')\n"
    "scenes, groups, byId = PropertyGet(h, 'Scenes'), PropertyGet(h, 'Groups'), PropertyGet(h, 'ById')\n"
    "inner = ContainerGetElement(groups, 0)\n";

} // namespace

// Whatever the arguments, no script function raises a script error. Each input runs in a game of its
// own: a cache holding the set hero.prop and the scene street.scene, and a new script state.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    RegisterMetaClassDescriptions();
    ObjCacheManager cache;
    PropertySet* const set = new PropertySet();
    cache.AddObject(String("hero.prop"), set, GetMetaClassDescription<PropertySet>());
    HandleObjectInfo* const street = cache.AddObject(
        String("street.scene"), GetMetaClassDescription<Scene>()->New(), GetMetaClassDescription<Scene>());
    FillSet(set);
    gScriptHostSeams.StoreContainerElement = &ScriptStoreContainerElement;
    ScriptManager::Initialize();
    lua_State* const L = ScriptManager::GetState();
    lua_register(L, "Keep", &luaKeep);
    if (luaL_loadstring(L, kGlobals) != 0 || lua_pcall(L, 0, 0, 0) != 0)
        FuzzFail(lua_tostring(L, -1));
    HandleBase streetHandle;
    streetHandle.SetObject(street);
    ScriptPushHandleObject(L, streetHandle);
    lua_setglobal(L, "street");
    const std::string script = ScriptCallsOf(data, size, kContainerFunctions, kContainerArguments,
                                             kContainerMaxArguments, kContainerMaxCalls);
    if (luaL_loadstring(L, script.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0)
        FuzzFail(lua_tostring(L, -1));
    lua_settop(L, 0);
    ScriptManager::Shutdown();
    streetHandle.Clear();
    cache.Shutdown();
    gScriptHostSeams = ScriptHostSeams{};
    return 0;
}

// Calls that read, insert, set and remove, and use a container after its key is gone.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    out.push_back({1, 2, 1, 31, 4, 2, 1, 22, 6, 3, 1, 33, 18, 2, 2, 2, 18});
    out.push_back({12, 1, 1, 11, 2, 2, 16, 0, 1, 1, 6, 3, 11, 30, 18, 3, 1, 1});
    out.push_back({4, 2, 7, 15, 4, 2, 8, 1, 6, 3, 9, 16, 18, 5, 2, 4, 23, 9, 2, 20, 21});
}
