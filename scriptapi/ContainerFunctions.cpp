// The script functions of engine containers: element count, element by index or key, element name,
// clear, insert, set and remove, on the live container a container object stands for.
#include "foundation/ContainerInterface.h"
#include "foundation/String.h"
#include "object/PropertySet.h"
#include "script/ScriptFunctionList.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptObject.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptApiSupport.h"
#include "scriptapi/ScriptContainerStore.h"

namespace {

// Argument counts at which the optional arguments count.
constexpr int kInsertArgsWithKey = 3;
constexpr int kRemoveArgsWithSet = 3;
constexpr int kSetArgsWithSet = 4;

// An index argument: a number truncated toward zero (a text that is no number reads as 0); false for
// NaN.
bool ArgToIndex(lua_State* L, int index, int32_t& out) {
    out = 0;
    return ScriptNumberToInt(float(lua_tonumber(L, index)), out);
}

bool InRange(const ContainerInterface* container, int32_t index) {
    return index >= 0 && index < container->GetNumElements();
}

// A key argument addresses a map only; anything else is an index.
bool IsKeyArgument(lua_State* L, int index, const ContainerInterface* container) {
    return container->IsKeyed() && lua_type(L, index) == LUA_TSTRING;
}

// The index of the first element, in container order, whose key text is exactly the text; -1 when
// none. One pass with the container's iterator: asking for each index would walk a map's nodes again.
int FindKey(ContainerInterface* container, const String& key) {
    ContainerIterator it;
    int index = 0;
    for (container->IteratorBegin(&it); !container->IteratorIsAtEnd(&it);
         container->IteratorNext(&it), ++index)
        if (container->IteratorGetName(&it) == key)
            return index;
    return -1;
}

// The element an index-or-key argument selects: a key's first match, or an index inside 0 to count - 1;
// -1 for none.
int32_t SelectElement(lua_State* L, int argIndex, ContainerInterface* container) {
    int32_t index = -1;
    if (IsKeyArgument(L, argIndex, container)) {
        String key;
        ScriptArgText(L, argIndex, key);
        index = FindKey(container, key);
    } else if (!ArgToIndex(L, argIndex, index)) {
        index = -1;
    }
    return InRange(container, index) ? index : -1;
}

// The set an optional argument names, marked as kept in save games; a set that cannot be had is skipped.
void MarkNamedSet(lua_State* L, int index) {
    // A plain table names no set: skipped like an unknown name, without a report.
    ScriptTableLookup lookup = eScriptTable_NotTable;
    ScriptObject::FromTable(L, index, &lookup);
    if (lookup == eScriptTable_NoEntry)
        return;
    const ScriptPropertySetArg set(L, index);
    if (set.Get())
        ScriptMarkSetForSaving(set.Get());
}

int luaContainerGetNumElements(lua_State* L) {
    const ScriptContainerArg container(L, 1);
    const int count = container.Get() ? container.Get()->GetNumElements() : 0;
    lua_settop(L, 0);
    lua_pushnumber(L, lua_Number(count));
    return 1;
}

int luaContainerGetElement(lua_State* L) {
    const ScriptContainerArg arg(L, 1);
    ContainerInterface* const container = arg.Get();
    const int32_t index = container ? SelectElement(L, 2, container) : -1;
    void* const element = index >= 0 ? container->GetElement(index) : nullptr;
    lua_settop(L, 0);
    if (!element)
        return ScriptReturnNil(L);
    ScriptPushContainerElement(L, arg.GetOuter(), container, element);
    return 1;
}

// Arrays, lists, sets and deques name an element by its index, whatever the index; a map by the key of
// the element at the index, the first key for a negative index, nothing past the last.
int luaContainerGetElementName(lua_State* L) {
    const ScriptContainerArg arg(L, 1);
    ContainerInterface* const container = arg.Get();
    int32_t index = 0;
    ArgToIndex(L, 2, index);
    String name;
    if (container && !container->IsKeyed())
        name = ContainerInterface::IndexName(index);
    else if (container && index < container->GetNumElements())
        name = container->GetElementName(index < 0 ? 0 : index);
    lua_settop(L, 0);
    lua_pushlstring(L, name.c_str(), name.size());
    return 1;
}

int luaContainerClear(lua_State* L) {
    const ScriptContainerArg arg(L, 1);
    if (ContainerInterface* const container = arg.Get())
        for (int count = container->GetNumElements(); count > 0;) {
            container->RemoveElement(0);
            // A container that keeps its first element would hold the loop forever.
            const int left = container->GetNumElements();
            if (left >= count)
                break;
            count = left;
        }
    return ScriptReturnNothing(L);
}

int luaContainerInsertElement(lua_State* L) {
    const int keyIndex = lua_gettop(L) == kInsertArgsWithKey ? 3 : kNoScriptArgument;
    ScriptStoreContainerElement(L, 1, kNoScriptArgument, 2, keyIndex);
    return ScriptReturnNothing(L);
}

int luaContainerRemoveElement(lua_State* L) {
    if (lua_gettop(L) == kRemoveArgsWithSet)
        MarkNamedSet(L, 3);
    const ScriptContainerArg arg(L, 1);
    ContainerInterface* const container = arg.Get();
    if (!container)
        return ScriptReturnNothing(L);
    const int32_t index = SelectElement(L, 2, container);
    if (index >= 0)
        container->RemoveElement(index);
    return ScriptReturnNothing(L);
}

int luaContainerSetElement(lua_State* L) {
    if (lua_gettop(L) == kSetArgsWithSet)
        MarkNamedSet(L, 4);
    const ScriptContainerArg arg(L, 1);
    ContainerInterface* const container = arg.Get();
    if (!container)
        return ScriptReturnNothing(L);
    if (IsKeyArgument(L, 2, container))
        ScriptStoreContainerElement(L, 1, kNoScriptArgument, 3, 2);
    else
        ScriptStoreContainerElement(L, 1, 2, 3, kNoScriptArgument);
    return ScriptReturnNothing(L);
}

} // namespace

CV_SCRIPT_FUNCTION(Containers, ContainerGetNumElements, &luaContainerGetNumElements);
CV_SCRIPT_FUNCTION(Containers, ContainerGetElement, &luaContainerGetElement);
CV_SCRIPT_FUNCTION(Containers, ContainerGetElementName, &luaContainerGetElementName);
CV_SCRIPT_FUNCTION(Containers, ContainerClear, &luaContainerClear);
CV_SCRIPT_FUNCTION(Containers, ContainerInsertElement, &luaContainerInsertElement);
CV_SCRIPT_FUNCTION(Containers, ContainerRemoveElement, &luaContainerRemoveElement);
CV_SCRIPT_FUNCTION(Containers, ContainerSetElement, &luaContainerSetElement);
