// The script state's lifecycle: building a state in its fixed order, tearing it down, and the
// references (interned keys, metatables, coroutine helpers) every state keeps in its globals table.
#include "script/ScriptManager.h"

#include "foundation/Console.h"
#include "foundation/DCArray.h"
#include "foundation/EngineStatics.h"
#include "foundation/ScriptHeap.h"
#include "foundation/Symbol.h"
#include "foundation/Thread.h"
#include "object/CacheServices.h"
#include "object/ObjCacheManager.h"
#include "script/LUAFunction.h"
#include "script/LuaCallback.h"
#include "script/ScriptFunctionList.h"
#include "script/ScriptHostSeams.h"
#include "script/ScriptHostState.h"
#include "script/ScriptObject.h"
#include "script/ScriptRandom.h"
#include "script/ScriptValueSupport.h"
#include "script/lua/Lua.h"

#include <string_view>

namespace {

constexpr std::string_view kKeyNames[eScriptKeyCount] = {
    "__ScriptObject", "x",    "y",          "z",     "w",         "r",   "g",     "b",   "a",
    "code",           "type", "controller", "agent", "agentName", "yaw", "pitch", "min", "max",
};

constexpr std::string_view kLibraryNames[eLibraryNameCount] = {"coroutine", "resume"};

// Literals: each view's text is also terminated.
constexpr std::string_view kMetatableNames[eScriptMetatableCount] = {
    "PropertySetMetaTable",
    "ContainerMetaTable",
    "ContainerIteratorMetaTable",
    "SymbolMetaTable",
    "GarbageCollectedScriptObjectMetaTable",
};

struct MetatableHandler {
    ScriptMetatable mMetatable;
    const char* mpEvent;
    lua_CFunction mpFunction;
};

const MetatableHandler kMetatableHandlers[] = {
    {eScriptMetatable_PropertySet, "__index", &ScriptPropertySetIndex},
    {eScriptMetatable_PropertySet, "__newindex", &ScriptPropertySetNewIndex},
    {eScriptMetatable_Container, "__index", &ScriptContainerIndex},
    {eScriptMetatable_Container, "__newindex", &ScriptContainerNewIndex},
    {eScriptMetatable_ContainerIterator, "__gc", &ScriptContainerIteratorCollect},
    {eScriptMetatable_Symbol, "__eq", &ScriptSymbolEquals},
    {eScriptMetatable_GarbageCollectedScriptObject, "__gc", &ScriptCollectedObjectCollect},
};

// Preference keys naming the scripts each new state runs.
const char* const kEngineScriptKey = "Engine Script";
const char* const kSystemFileKey = "LUA System File";
// Globals every new state sets.
const char* const kLoadedGlobal = "loaded";
const char* const kSceneOpenedFromToolGlobal = "sceneOpenedFromTool";
const char* const kDoSystemFileGlobal = "cvDoSystemFile";
const char* const kShutdownScript = "InputMapperDeactivateAll()";

// A fixed string of the state (never collected) with the text; its handle for lua_pushfixedstring.
const void* FixedString(lua_State* L, std::string_view text) {
    lua_pushlstring(L, text.data(), text.size());
    const void* const handle = lua_fixstring(L, -1);
    lua_pop(L, 1);
    return handle;
}

int RefTop(lua_State* L) {
    return luaL_ref(L, LUA_GLOBALSINDEX);
}

void Unref(lua_State* L, int& ref) {
    luaL_unref(L, LUA_GLOBALSINDEX, ref);
    ref = ScriptManager::kNoRef;
}

void SetGlobalFunction(lua_State* L, const char* name, lua_CFunction function) {
    lua_pushcclosure(L, function, 0);
    lua_setfield(L, LUA_GLOBALSINDEX, name);
}

// Runs the built-in chunks; they are the engine's own, so a failure is not reported.
void RunBuiltinChunks(lua_State* L) {
    for (int i = 0; i < GetBuiltinChunkCount(); ++i) {
        if (luaL_loadstring(L, GetBuiltinChunk(i)) == 0)
            lua_pcall(L, 0, LUA_MULTRET, 0);
        lua_settop(L, 0);
    }
}

void CreateMetatables(lua_State* L, ScriptHostState& s) {
    for (int m = 0; m < eScriptMetatableCount; ++m) {
        luaL_newmetatable(L, kMetatableNames[m].data());
        for (const MetatableHandler& h : kMetatableHandlers) {
            if (h.mMetatable != m)
                continue;
            lua_pushstring(L, h.mpEvent);
            lua_pushcclosure(L, h.mpFunction, 0);
            lua_settable(L, -3);
        }
        s.mMetatableRefs[m] = RefTop(L);
        s.mMetatableNames[m] = FixedString(L, kMetatableNames[m]);
    }
}

void RunPreferenceScripts(lua_State* L) {
    String engineScript;
    if (gScriptHostSeams.GetPreferenceString(Symbol(kEngineScriptKey), engineScript) &&
        ScriptManager::ScriptFileExists(engineScript))
        ScriptManager::DoFile(engineScript);

    String systemFile;
    if (gScriptHostSeams.GetPreferenceString(Symbol(kSystemFileKey), systemFile) && !systemFile.empty() &&
        ScriptManager::ScriptFileExists(systemFile)) {
        lua_pushlstring(L, systemFile.data(), systemFile.size());
        if (ProtectedCallGlobal(L, kDoSystemFileGlobal, 1, 0) != 0)
            ReportScriptFailure(kScriptErrorChannel, "The system script failed", L, -1);
        lua_settop(L, 0);
    }
}

void RunScriptText(const String& text) {
    ScriptManager::RunString(text);
}

// A property value about to go: the script object a script got for it (and may keep in a variable)
// stands for nothing from now on, instead of for freed memory (or for whatever value comes to lie at that
// address next). It keeps its type, so a container's object still answers its methods, as one whose key
// holds another value does. Script objects are the main thread's: a value going on an engine worker
// thread (a set read in the background) is none that a script holds.
void LetGoOfValue(void* value) {
    if (Thread::GetCurrent())
        return;
    if (const Ptr<ScriptObject> object = ScriptObject::FindForObject(value))
        object->SetObject(nullptr, object->GetObjectDescription());
}

// The globals the standard libraries and the engine's own set-up add beside the script functions (the
// base library's functions and the library tables come to some forty).
constexpr int kGlobalsBesideFunctions = 64;

// How many globals a new state will hold: the script functions of every family and the rest.
int ExpectedGlobalCount() {
    int count = kGlobalsBesideFunctions;
    for (int family = 0; family < kScriptFunctionFamilyCount; ++family)
        for (const ScriptFunctionEntry* e = GetScriptFunctionList(ScriptFunctionFamily(family)).mpFirst; e;
             e = e->mpNext)
            ++count;
    return count;
}

} // namespace

ScriptHostState& script_host_detail::MakeScriptHostState() {
    static EngineStatic<ScriptHostState> sState("ScriptManager");
    return gHostState.Publish(*sState);
}

void ReportScriptFailure(std::string_view channel, std::string_view what, lua_State* L, int index) {
    ConsoleLine line(eConsoleError, channel);
    line << what;
    size_t length = 0;
    const char* text = L && lua_type(L, index) == LUA_TSTRING ? lua_tolstring(L, index, &length) : nullptr;
    if (text)
        line << ": " << std::string_view(text, length);
}

void ScriptManager::Initialize() {
    Shutdown();

    ScriptHostState& s = GetScriptHostState();
    // The script heap is made once and kept: later states reuse it.
    ScriptHeap::Create();
    SetScriptHostCalls({&ScriptManager::CollectGarbage, &RunScriptText, &LetGoOfValue});
    luaL_setloadfilehook(&ScriptManager::LoadFile);
    lua_setfinalisererror(&ScriptReportFinaliserError);

    lua_State* const L = lua_newstate(&ScriptManager::Alloc, nullptr);
    if (!L) {
        ConsoleLine(eConsoleError, kScriptErrorChannel) << "The script state could not be created";
        return;
    }
    s.mpState = L;
    // Nothing the set-up makes is garbage, so the collector waits until it is done (as the stock
    // interpreter does around its libraries), and the globals table is made at the size the set-up fills
    // instead of growing through every power of two on the way to a thousand functions.
    lua_gc(L, LUA_GCSTOP, 0);
    lua_createtable(L, 0, ExpectedGlobalCount());
    lua_replace(L, LUA_GLOBALSINDEX);
    InstallLuaFunctionFactories();
    lua_atpanic(L, &ScriptPanic);
    luaL_openlibs(L);
    InstallScriptRandom(L);
    InstallScriptObjectTables(L);

    SetGlobalFunction(L, "_ALERT", &ScriptReportErrors);
    SetGlobalFunction(L, "print", &ScriptPrint);
    SetGlobalFunction(L, "error", &ScriptReportErrors);
    SetGlobalFunction(L, "cvAgttemptToWriteReadOnlyTable", &ScriptWarnReadOnlyWrite);

    for (int family = 0; family < kScriptFunctionFamilyCount; ++family)
        RegisterFunctionList(GetScriptFunctionList(ScriptFunctionFamily(family)));

    for (int k = 0; k < eScriptKeyCount; ++k) {
        s.mKeyStrings[k] = FixedString(L, kKeyNames[k]);
        lua_pushfixedstring(L, s.mKeyStrings[k]);
        s.mKeyRefs[k] = RefTop(L);
    }
    for (int n = 0; n < eLibraryNameCount; ++n)
        s.mLibraryNames[n] = FixedString(L, kLibraryNames[n]);
    lua_getfield(L, LUA_GLOBALSINDEX, "coroutine");
    lua_pushstring(L, "resume");
    lua_gettable(L, -2);
    s.mpLibraryResume = lua_tocfunction(L, -1);
    s.mCoroutineResumeRef = RefTop(L);
    lua_settop(L, 0);

    RunBuiltinChunks(L);
    CreateMetatables(L, s);
    lua_settop(L, 0);

    lua_getfield(L, LUA_GLOBALSINDEX, "cvCreateCoroutine");
    s.mCreateCoroutineRef = RefTop(L);
    lua_getfield(L, LUA_GLOBALSINDEX, "cvResumeCoroutine");
    s.mResumeCoroutineRef = RefTop(L);

    s.mpCurrentCoroutine = nullptr;
    s.mpCurrentThread = nullptr;

    lua_pushboolean(L, s.mbBootLoaded);
    lua_setfield(L, LUA_GLOBALSINDEX, kLoadedGlobal);
    s.mbBootLoaded = false;
    // Mirrors a tool flag that nothing in the engine raises.
    lua_pushboolean(L, false);
    lua_setfield(L, LUA_GLOBALSINDEX, kSceneOpenedFromToolGlobal);
    lua_gc(L, LUA_GCRESTART, 0);

    RunPreferenceScripts(L);
}

void ScriptManager::Shutdown() {
    ScriptHostState& s = GetScriptHostState();
    LuaCallback::ClearAll();
    if (ObjCacheManager* cache = ObjCacheManager::Get())
        cache->ClearLoadingCall();
    gScriptHostSeams.SubtitleEndAll();
    gScriptHostSeams.DialogUIForgetScriptCallback();
    if (s.mpState)
        RunString(String(kShutdownScript));
    gScriptHostSeams.InputMapperReleaseAllOwners();
    LUAFunction::UnrefAll();
    ForgetContainerBindings();
    gScriptHostSeams.SubtitleClearScriptCallbacks();
    gScriptHostSeams.CursorClearScriptFunctions();
    // Shutdown never runs inside a script, so no thread is current; what is left goes with the objects.
    s.mpCurrentThread = nullptr;
    s.mpCurrentCoroutine = nullptr;
    DestroyAllScriptObjects();
    gScriptHostSeams.PlaybackControllerFlushPending();

    if (lua_State* const L = s.mpState) {
        for (int& ref : s.mKeyRefs)
            Unref(L, ref);
        Unref(L, s.mCoroutineResumeRef);
        Unref(L, s.mCreateCoroutineRef);
        Unref(L, s.mResumeCoroutineRef);
        for (int& ref : s.mMetatableRefs)
            Unref(L, ref);
        for (int32_t ref : s.mAgentSetupCallbacks)
            luaL_unref(L, LUA_GLOBALSINDEX, ref);
        s.mAgentSetupCallbacks.Clear();
        lua_close(L);
    }
    s.mpState = nullptr;
    // The state's own tables went with it.
    s.mOwnedMetatableRef = kNoRef;
    s.mKeptTablesRef = kNoRef;
    s.mMakeTableCallRef = kNoRef;
    // So did the fixed strings.
    for (const void*& key : s.mKeyStrings)
        key = nullptr;
    for (const void*& name : s.mLibraryNames)
        name = nullptr;
    for (const void*& name : s.mMetatableNames)
        name = nullptr;
    s.mpLibraryResume = nullptr;
    // Until the next state, files load as plain files again, and no finaliser's failure is reported.
    luaL_setloadfilehook(nullptr);
    lua_setfinalisererror(nullptr);

    DeleteReleasedScriptObjects();
    gScriptHostSeams.PlaybackControllerFlushPending();
}

lua_State* ScriptManager::GetState() {
    return GetScriptHostState().mpState;
}

void PushGlobalRef(lua_State* L, int ref) {
    lua_State* const main = GetScriptHostState().mpState;
    lua_rawgeti(main, LUA_GLOBALSINDEX, ref);
    if (L != main)
        lua_xmove(main, L, 1);
}

// The keys' references sit in the globals table, where a script may overwrite them (_G used as an array):
// the engine pushes its fixed strings instead, so that it never takes nil or a number for a key.
void ScriptManager::PushKey(lua_State* L, ScriptKey key) {
    lua_pushfixedstring(L, GetScriptHostState().mKeyStrings[key]);
}

// The registry keeps each metatable under its name (luaL_newmetatable), out of reach of scripts without
// the debug library; the globals slot is the fallback, where a script may have put anything: what the
// engine pushes is checked, so that it never takes a text or a number for a metatable (lua_setmetatable
// would read it as a table). Nil when neither holds a table. The registry is read raw: a metatable a
// script gave it would otherwise run here, where the engine pushes values outside any protected call.
void ScriptManager::PushMetatable(lua_State* L, ScriptMetatable metatable) {
    // By the text while the state is still being built.
    if (const void* const name = GetScriptHostState().mMetatableNames[metatable])
        lua_pushfixedstring(L, name);
    else
        lua_pushstring(L, kMetatableNames[metatable].data());
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    PushGlobalRef(L, GetScriptHostState().mMetatableRefs[metatable]);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    lua_pushnil(L);
}

const char* ScriptManager::GetKeyName(ScriptKey key) {
    return kKeyNames[key].data();
}

const char* ScriptManager::GetMetatableName(ScriptMetatable metatable) {
    return kMetatableNames[metatable].data();
}

int ScriptManager::GetCoroutineResumeRef() {
    return GetScriptHostState().mCoroutineResumeRef;
}

int ScriptManager::GetCreateCoroutineRef() {
    return GetScriptHostState().mCreateCoroutineRef;
}

int ScriptManager::GetResumeCoroutineRef() {
    return GetScriptHostState().mResumeCoroutineRef;
}

ScriptObject* ScriptManager::GetCurrentThread() {
    return GetScriptHostState().mpCurrentThread.get();
}

void ScriptManager::SetCurrentThread(ScriptObject* thread) {
    GetScriptHostState().mpCurrentThread = thread;
}

lua_State* ScriptManager::GetCurrentCoroutineState() {
    return GetScriptHostState().mpCurrentCoroutine;
}

void ScriptManager::SetCurrentCoroutineState(lua_State* L) {
    GetScriptHostState().mpCurrentCoroutine = L;
}

lua_State* ScriptManager::GetActiveState() {
    const ScriptHostState& s = GetScriptHostState();
    return s.mpCurrentCoroutine ? s.mpCurrentCoroutine : s.mpState;
}

void ScriptManager::RegisterFunctionList(const ScriptFunctionList& list) {
    lua_State* const L = GetState();
    if (!L)
        return;
    for (const ScriptFunctionEntry* e = list.mpFirst; e; e = e->mpNext)
        SetGlobalFunction(L, e->mpName, e->mpFunction);
}
