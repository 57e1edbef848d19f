// Running scripts: files, code strings, the boot request that starts each new state, the project script
// of the start-up, and the script host's frame step.
#include "script/ScriptManager.h"

#include "foundation/Console.h"
#include "foundation/DCArray.h"
#include "foundation/Symbol.h"
#include "object/CacheServices.h"
#include "script/LuaCallback.h"
#include "script/ScriptHostSeams.h"
#include "script/ScriptHostState.h"
#include "script/lua/Lua.h"

namespace {

const char* const kProjectScriptKey = "Project Script";
const char* const kAgentSetupGlobal = "OnSetupAgent";
const char* const kErrorOnGlobalCreation = "cvSetErrorOnGlobalCreation";
const char* const kRunStringFailed = "FAILED";

// Lua's loader takes a text whose first byte is this one as a precompiled chunk, whatever follows.
constexpr char kPrecompiledChunkMark = LUA_SIGNATURE[0];

bool IsPrecompiledChunk(const String& code) {
    return !code.empty() && code.data()[0] == kPrecompiledChunkMark;
}

// Compiles code with the state's own "loadstring" and leaves one value on L: the chunk, or nil when the
// code does not compile, which is reported with the compiler's message. Code strings mostly come from
// data (dialog, scene and loading-call texts), and resources may come from archives a user or a server
// wrote: a precompiled chunk there is code no compiler checked, and the loader's code check does not
// stop a crafted one from reading and writing memory outside the interpreter's. Unless the caller says
// the text is the game's own code, such a chunk is refused as code that does not compile; precompiled
// chunks still load from the game's own script files.
bool LoadString(lua_State* L, const String& code, ScriptManager::CodeForm form) {
    if (form == ScriptManager::CodeForm::eSourceOnly && IsPrecompiledChunk(code)) {
        ConsoleLine(eConsoleError, kScriptOutputChannel)
            << "Script text of " << static_cast<uint64_t>(code.size())
            << " bytes not run: it is a precompiled chunk, and those run only from the game's own script "
               "files";
        lua_pushnil(L);
        return false;
    }
    lua_pushlstring(L, code.data(), code.size());
    if (ProtectedCallGlobal(L, "loadstring", 1, 2) != 0) {
        lua_pushnil(L);
        lua_insert(L, -2);
    }
    const bool compiled = lua_isfunction(L, -2);
    if (!compiled)
        ReportScriptFailure(kScriptOutputChannel, "Script text did not compile: " + code, L, -1);
    lua_pop(L, 1);
    return compiled;
}

} // namespace

bool ScriptManager::DoFile(const String& path) {
    lua_State* const L = GetState();
    if (!L)
        return false;
    // The file is the current script while it runs: a save made from inside it (the boot script still
    // building the world) must start the game again from it. A file that fails gives the name back.
    String& current = GetScriptHostState().mCurrentScriptName;
    const String before = current;
    current = path;
    bool ok = luaL_loadfile(L, path.c_str()) == 0 && lua_pcall(L, 0, LUA_MULTRET, 0) == 0;
    if (!ok)
        ReportScriptFailure(kScriptOutputChannel, "Script \"" + path + "\" failed", L, -1);
    lua_settop(L, 0);

    // Every file adds what "OnSetupAgent" holds after it ran (kNoRef for nil), even the function of
    // an earlier file: agent set-up then calls that function once more.
    ProtectedGetGlobal(L, kAgentSetupGlobal);
    AddAgentSetupCallback(luaL_ref(L, LUA_GLOBALSINDEX));

    if (ProtectedCallGlobal(L, kErrorOnGlobalCreation, 0, 0) != 0)
        lua_pop(L, 1);

    if (!ok)
        current = before;
    return ok;
}

DCArray<String> ScriptManager::RunString(const String& code, CodeForm form) {
    DCArray<String> results;
    lua_State* const L = GetActiveState();
    if (!L)
        return results;
    const int top = lua_gettop(L);
    if (LoadString(L, code, form)) {
        const Ptr<ScriptObject> thread = StartThread(L, top + 1);
        const int end = lua_gettop(L);
        for (int i = top + 1; i <= end; ++i) {
            lua_pushvalue(L, i);
            size_t length = 0;
            const char* text =
                ProtectedCallGlobal(L, "tostring", 1, 1) == 0 ? lua_tolstring(L, -1, &length) : nullptr;
            results.PushBack(text ? String(text, text + length) : String());
            lua_pop(L, 1);
        }
        if (thread && (end > top || !GetScriptThreadCalls()))
            KillThread(thread.get());
    } else {
        results.PushBack(String(kRunStringFailed));
    }
    lua_settop(L, top);
    return results;
}

Ptr<ScriptObject> ScriptManager::RunStringAsThread(const String& code) {
    lua_State* const L = GetState();
    if (!L)
        return nullptr;
    const int top = lua_gettop(L);
    Ptr<ScriptObject> thread;
    if (LoadString(L, code, CodeForm::eSourceOnly))
        thread = StartThread(L, top + 1);
    lua_settop(L, top);
    return thread;
}

void ScriptManager::SetBootScript(const String& name, bool loaded) {
    ScriptHostState& s = GetScriptHostState();
    s.mBootScript = name;
    s.mbBootLoaded = loaded;
}

const String& ScriptManager::GetBootScript() {
    return GetScriptHostState().mBootScript;
}

void ScriptManager::RunProjectScript() {
    String script;
    if (!gScriptHostSeams.GetPreferenceString(Symbol(kProjectScriptKey), script))
        return;
    Initialize();
    if (!script.empty())
        DoFile(script);
}

void ScriptManager::Update() {
    PaceCollection();
    PollSleepHandlers();
    LuaCallback::DrainAll(GetState());

    ScriptHostState& s = GetScriptHostState();
    if (!s.mBootScript.empty()) {
        const String script = s.mBootScript;
        s.mBootScript.clear();
        Initialize();
        DoFile(script);
    } else if (!s.mpState) {
        Initialize();
    }

    RunThreadPass();
    ReapDeadThreads();
}

const String& ScriptManager::GetCurrentScriptName() {
    return GetScriptHostState().mCurrentScriptName;
}

void ScriptManager::SetCurrentScriptName(const String& name) {
    GetScriptHostState().mCurrentScriptName = name;
}

const DArray<int32_t>& ScriptManager::GetAgentSetupCallbacks() {
    return GetScriptHostState().mAgentSetupCallbacks;
}

void ScriptManager::AddAgentSetupCallback(int32_t ref) {
    if (!GetScriptHostState().mAgentSetupCallbacks.PushBack(ref))
        ReleaseRef(ref);
}
