// The engine's calls into scripts: by global name or by reference, with texts, script objects or an
// input event, each as a protected call or as a new script thread.
#include "script/ScriptManager.h"

#include <string>

#include "foundation/Console.h"
#include "foundation/String.h"
#include "object/CacheServices.h"
#include "script/ScriptHostState.h"
#include "script/ScriptInputEvent.h"
#include "script/ScriptObject.h"
#include "script/lua/Lua.h"

namespace {

// Restores a state's stack top when the call form is done: what a call leaves behind would otherwise
// pile up on the main state, frame after frame.
class StackTopGuard {
public:
    // The recorded top also gives callers an address: whatever they push first lands at GetTop() +
    // 1, which is how the call forms below find their function.
    explicit StackTopGuard(lua_State* L) : mpState(L), mTop(lua_gettop(L)) {}
    ~StackTopGuard() { lua_settop(mpState, mTop); }
    StackTopGuard(const StackTopGuard&) = delete;
    StackTopGuard& operator=(const StackTopGuard&) = delete;

    int GetTop() const { return mTop; }

private:
    lua_State* mpState;
    int mTop;
};

void PushText(lua_State* L, const String& text) {
    lua_pushlstring(L, text.data(), text.size());
}

// Expects the value on top and the table right below it. The insert turns table, value, key into
// table, key, value, the order lua_settable pops, so the table is on top again for the next field.
void SetKeyField(lua_State* L, ScriptKey key) {
    ScriptManager::PushKey(L, key);
    lua_insert(L, -2);
    lua_settable(L, -3);
}

void PushEventTable(lua_State* L, const ScriptInputEvent& event) {
    lua_createtable(L, 0, 0);
    lua_pushinteger(L, event.mCode);
    SetKeyField(L, eScriptKey_Code);
    lua_pushinteger(L, event.mType);
    SetKeyField(L, eScriptKey_Type);
    lua_pushnumber(L, event.mX);
    SetKeyField(L, eScriptKey_X);
    lua_pushnumber(L, event.mY);
    SetKeyField(L, eScriptKey_Y);
    lua_pushinteger(L, event.mController);
    SetKeyField(L, eScriptKey_Controller);
    // An event without an agent stores nil, which in Lua leaves the key absent; the name is set
    // either way.
    if (event.mpAgent)
        ScriptPushObjectTable(L, event.mpAgent, false);
    else
        lua_pushnil(L);
    SetKeyField(L, eScriptKey_Agent);
    PushText(L, event.mAgentName);
    SetKeyField(L, eScriptKey_AgentName);
}

// table[key] with its metamethods: a handler table may find its methods through __index, and an error
// there must not escape unprotected.
int GetField(lua_State* L) {
    lua_gettable(L, 1);
    return 1;
}

// (name) -> globals[name].
int GetGlobalField(lua_State* L) {
    // This honours a metatable on the globals, whose __index may run script code and raise an
    // error, so it has to run under lua_pcall.
    lua_gettable(L, LUA_GLOBALSINDEX);
    return 1;
}

// (name, arguments...) -> every result of globals[name](arguments...).
int CallGlobalField(lua_State* L) {
    // The name is copied and its slot then overwritten by the function, so the arguments stay
    // where they are. With name, a, b the top is 3 and the call takes 2 arguments; its results
    // then start at slot 1, which makes the new top their count.
    lua_pushvalue(L, 1);
    lua_gettable(L, LUA_GLOBALSINDEX);
    lua_replace(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

} // namespace

// Leaves exactly one value on the stack in either case: after an error the message is popped and
// nil takes its place, so callers can pop without checking.
void ProtectedGetGlobal(lua_State* L, const char* name) {
    lua_pushcfunction(L, &GetGlobalField);
    lua_pushstring(L, name);
    if (lua_pcall(L, 1, 1, 0) != 0) {
        ReportScriptFailure(kScriptErrorChannel, std::string("Reading the global \"") + name + "\" failed", L,
                            -1);
        lua_pop(L, 1);
        lua_pushnil(L);
    }
}

int ProtectedCallGlobal(lua_State* L, const char* name, int argCount, int resultCount) {
    // Index of the first argument already pushed. With a top of 5 and 2 arguments it is 4: the
    // helper goes in at 4, the name at 5, the arguments move to 6 and 7, and lua_pcall is given 3
    // arguments. The result is its status; when that is not 0, an error value stands in place of
    // the results and the caller has to deal with it.
    const int first = lua_gettop(L) - argCount + 1;
    lua_pushcfunction(L, &CallGlobalField);
    lua_insert(L, first);
    lua_pushstring(L, name);
    lua_insert(L, first + 1);
    return lua_pcall(L, argCount + 1, resultCount, 0);
}

// The index must be absolute, since everything above it counts as arguments: a function at 3 with
// a top of 5 gets 2. Null comes back from a direct call whether it succeeded or failed, so only
// the error text tells them apart, and it is left untouched on success. Results or the error value
// stay on the stack for the caller to clear.
Ptr<ScriptObject> ScriptManager::CallFunction(lua_State* L, int index, String* error) {
    if (!lua_isfunction(L, index)) {
        ConsoleLine(eConsoleError, kScriptErrorChannel) << "A script call found no function to call";
        if (error)
            *error = "not a function";
        return nullptr;
    }
    if (GetScriptThreadCalls())
        return StartThread(L, index);
    if (lua_pcall(L, lua_gettop(L) - index, LUA_MULTRET, 0) != 0) {
        ReportScriptFailure(kScriptErrorChannel, "Script call failed", L, -1);
        if (error) {
            size_t length = 0;
            // An error value that is neither a string nor a number, such as a table, has no text
            // here and gives an empty String.
            const char* text = lua_tolstring(L, -1, &length);
            *error = text ? String(text, text + length) : String();
        }
    }
    return nullptr;
}

// Calls directly even when GetScriptThreadCalls() is on, so the function has finished or failed by
// the time this returns. Like CallFunction, it leaves the results or the error value behind.
bool ScriptManager::ProtectedCall(lua_State* L, int index) {
    if (lua_pcall(L, lua_gettop(L) - index, LUA_MULTRET, 0) == 0)
        return true;
    ReportScriptFailure(kScriptErrorChannel, "Script call failed", L, -1);
    return false;
}

// The raw read bypasses metamethods, so the lookup itself runs no script code. One value is pushed
// even when the answer is false, so callers must restore the stack on both paths.
bool ScriptManager::FindGlobalFunction(lua_State* L, const String& name, int& index) {
    PushText(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
    index = lua_gettop(L);
    if (lua_isfunction(L, -1))
        return true;
    ConsoleLine(eConsoleError, kScriptErrorChannel) << "\"" << name << "\" is not a script function";
    return false;
}

bool ScriptManager::FindFunctionByPath(lua_State* L, const String& name, int& index) {
    const std::string_view path = name.View();
    if (path.find_first_of(".:") == std::string_view::npos)
        return FindGlobalFunction(L, name, index);
    // A field of a table or a method is reached as the call the game wrote would reach it (metamethods
    // included, which only a compiled call runs safely): a chunk that passes its values on. The name is
    // the game's own script code; the values never become source text.
    const std::string code = std::string(path) + "(...)";
    // Success means only that the text compiled. For "Menu:Open" the chunk is "Menu:Open(...)",
    // and a missing table or method shows up as an error when the chunk is called. Having no
    // return statement, the chunk also drops the function's results.
    if (luaL_loadbuffer(L, code.data(), code.size(), code.c_str()) != 0) {
        ReportScriptFailure(kScriptErrorChannel, "\"" + std::string(path) + "\" is not a script function", L,
                            -1);
        index = lua_gettop(L);
        return false;
    }
    index = lua_gettop(L);
    return true;
}

// A silent test: unlike FindGlobalFunction it reports nothing and leaves the stack as it was.
bool ScriptManager::HasGlobalFunction(const String& name) {
    lua_State* const L = GetState();
    if (!L || name.empty())
        return false;
    PushText(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
    const bool found = lua_isfunction(L, -1);
    lua_pop(L, 1);
    return found;
}

int ScriptManager::RefGlobalFunction(const String& name) {
    lua_State* const L = GetState();
    if (!L || name.empty())
        return 0;
    PushText(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (!lua_isfunction(L, -1))
        ConsoleLine(eConsoleError, kScriptOutputChannel) << "\"" << name << "\" is not a script function";
    // luaL_ref pops the value and files it under an integer key in the globals table itself. Every
    // later read or release of the reference must therefore use that same table.
    const int ref = luaL_ref(L, LUA_GLOBALSINDEX);
    return ref == kNoRef ? 0 : ref;
}

// A released number may be handed out again by a later luaL_ref, so its holder must not call
// through it afterwards.
void ScriptManager::ReleaseRef(int ref) {
    if (lua_State* const L = GetState())
        luaL_unref(L, LUA_GLOBALSINDEX, ref);
}

void ScriptManager::CallRefProtected(int ref, const String& text) {
    lua_State* const L = GetState();
    if (!L)
        return;
    const StackTopGuard guard(L);
    lua_rawgeti(L, LUA_GLOBALSINDEX, ref);
    PushText(L, text);
    // The reference was pushed first, so the function is one above the saved top. With a saved top
    // of 4 it is at 5 and the text at 6, which gives 1 argument.
    ProtectedCall(L, guard.GetTop() + 1);
}

void ScriptManager::CallRefProtectedWithObject(int ref, ScriptObject* object) {
    lua_State* const L = GetState();
    if (!L)
        return;
    const StackTopGuard guard(L);
    lua_rawgeti(L, LUA_GLOBALSINDEX, ref);
    ScriptPushObjectTable(L, object, true);
    ProtectedCall(L, guard.GetTop() + 1);
}

// Differs from CallRefProtected in going through CallFunction, so the handler may start as a
// script thread; the returned object is not kept.
void ScriptManager::CallRefWithString(int ref, const String& text) {
    lua_State* const L = GetState();
    if (!L)
        return;
    const StackTopGuard guard(L);
    lua_rawgeti(L, LUA_GLOBALSINDEX, ref);
    PushText(L, text);
    CallFunction(L, guard.GetTop() + 1);
}

void ScriptManager::CallRefWithStrings(int ref, const String& first, const String& second) {
    lua_State* const L = GetState();
    if (!L)
        return;
    const StackTopGuard guard(L);
    lua_rawgeti(L, LUA_GLOBALSINDEX, ref);
    PushText(L, first);
    PushText(L, second);
    CallFunction(L, guard.GetTop() + 1);
}

void ScriptManager::CallGlobal(const String& name) {
    lua_State* const L = GetState();
    if (!L)
        return;
    // Needed on the failing path too, because FindGlobalFunction leaves the value it found on the
    // stack.
    const StackTopGuard guard(L);
    int index = 0;
    if (FindGlobalFunction(L, name, index))
        CallFunction(L, index);
}

void ScriptManager::CallGlobalWithString(const String& name, const String& text) {
    lua_State* const L = GetState();
    if (!L)
        return;
    const StackTopGuard guard(L);
    int index = 0;
    if (!FindGlobalFunction(L, name, index))
        return;
    PushText(L, text);
    CallFunction(L, index);
}

void ScriptManager::CallGlobalWithStringsAndInts(const String& name, const String& first,
                                                 const String& second, int32_t third, int32_t fourth) {
    lua_State* const L = GetState();
    if (!L)
        return;
    const StackTopGuard guard(L);
    int index = 0;
    // The lookup by path lets the name be a table field or a method as well as a plain global.
    if (!FindFunctionByPath(L, name, index))
        return;
    PushText(L, first);
    PushText(L, second);
    lua_pushinteger(L, third);
    lua_pushinteger(L, fourth);
    CallFunction(L, index);
}

void ScriptManager::CallGlobalProtected(const String& name) {
    lua_State* const L = GetState();
    if (!L)
        return;
    const StackTopGuard guard(L);
    int index = 0;
    if (FindGlobalFunction(L, name, index))
        ProtectedCall(L, index);
}

void ScriptManager::CallGlobalWithObjects(const String& name, ScriptObject* first, ScriptObject* second) {
    lua_State* const L = GetState();
    if (!L)
        return;
    const StackTopGuard guard(L);
    int index = 0;
    if (!FindGlobalFunction(L, name, index))
        return;
    // A null object is skipped, not passed as nil: with only the second one set, the function
    // receives it as its first argument.
    for (ScriptObject* const object : {first, second})
        if (object)
            ScriptPushObjectTable(L, object, false);
    CallFunction(L, index);
}

void ScriptManager::CallInputHandler(lua_State* L, int ref, const ScriptInputEvent& event) {
    if (!L || !GetState())
        return;
    const StackTopGuard guard(L);
    // References belong to the main state, while L may be one of its threads. The value is fetched
    // there and moved across, which also takes it off the main state's stack, the one the guard
    // does not cover when the two differ.
    lua_rawgeti(GetState(), LUA_GLOBALSINDEX, ref);
    if (L != GetState())
        lua_xmove(GetState(), L, 1);
    PushEventTable(L, event);
    CallFunction(L, guard.GetTop() + 1);
}

void ScriptManager::CallInputMethod(lua_State* L, int tableRef, const String& method,
                                    const ScriptInputEvent& event) {
    if (!L || !GetState())
        return;
    const StackTopGuard guard(L);
    lua_rawgeti(GetState(), LUA_GLOBALSINDEX, tableRef);
    if (L != GetState())
        lua_xmove(GetState(), L, 1);
    const int table = lua_gettop(L);
    lua_pushcfunction(L, &GetField);
    lua_pushvalue(L, table);
    PushText(L, method);
    // The call consumes the helper and its two arguments and leaves the method at table + 1. A
    // method that is simply absent arrives as nil without an error here, and CallFunction then
    // reports it.
    if (lua_pcall(L, 2, 1, 0) != 0) {
        ReportScriptFailure(kScriptErrorChannel, "Input handler method \"" + method + "\" not found", L, -1);
        return;
    }
    // The table is passed again as the method's self. From an empty stack the slots are table 1,
    // method 2, self 3 and event 4, so CallFunction counts 4 - 2 = 2 arguments.
    lua_pushvalue(L, table);
    PushEventTable(L, event);
    CallFunction(L, table + 1);
}
