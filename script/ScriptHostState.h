// The script host's module state and the report helpers shared by the files of ScriptManager.
// Not for code outside script/: everything here is reached through ScriptManager.
#pragma once
#include "foundation/DArray.h"
#include "foundation/Ptr.h"
#include "foundation/String.h"
#include "script/ScriptChannels.h"
#include "script/ScriptManager.h"
#include "script/ScriptPublished.h"

#include <string_view>

// Names the thread pass looks up on every resume, kept as fixed strings of the state so that they are not
// hashed and interned each time.
enum ScriptLibraryName : int { eLibraryName_Coroutine, eLibraryName_Resume, eLibraryNameCount };

// One per process.
struct ScriptHostState {
    lua_State* mpState = nullptr;
    Ptr<ScriptObject> mpCurrentThread;
    lua_State* mpCurrentCoroutine = nullptr;

    // The key names, referenced from the globals table of the main state.
    int mKeyRefs[eScriptKeyCount] = {};
    // The strings of the keys, the library names and the metatables' names, fixed for the life of the
    // state (lua_fixstring): the engine pushes them as they are, whatever a script did to the globals
    // slots of the keys' references.
    const void* mKeyStrings[eScriptKeyCount] = {};
    const void* mLibraryNames[eLibraryNameCount] = {};
    const void* mMetatableNames[eScriptMetatableCount] = {};
    int mMetatableRefs[eScriptMetatableCount] = {};
    int mCoroutineResumeRef = ScriptManager::kNoRef;
    // The C function of the library's coroutine.resume: any function with it resumes as the library's.
    int (*mpLibraryResume)(lua_State*) = nullptr;
    int mCreateCoroutineRef = ScriptManager::kNoRef;
    int mResumeCoroutineRef = ScriptManager::kNoRef;
    // Registry references of the two tables the script objects' tables need, made on first use: the
    // metatable of the userdata the engine owns, and every object's table, held weakly by object.
    int mOwnedMetatableRef = ScriptManager::kNoRef;
    int mKeptTablesRef = ScriptManager::kNoRef;
    // The function that makes a script object's table in a protected call, made once per state.
    int mMakeTableCallRef = ScriptManager::kNoRef;

    // The boot request: consumed by Update (the name) and Initialize (the flag).
    String mBootScript;
    bool mbBootLoaded = false;
    String mCurrentScriptName;
    DArray<int32_t> mAgentSetupCallbacks;
};

namespace script_host_detail {
ScriptHostState& MakeScriptHostState();
inline ScriptPublished<ScriptHostState> gHostState;
} // namespace script_host_detail

// Inline: every object read and key write asks for it.
inline ScriptHostState& GetScriptHostState() {
    return script_host_detail::gHostState.GetOrMake(script_host_detail::MakeScriptHostState);
}

// Reports a failure on the console (level 0): what failed, then the error value at `index` of L when it
// is text (a script error carries its chunk name and line).
void ReportScriptFailure(std::string_view channel, std::string_view what, lua_State* L, int index);

// The print function of every state and the error reporter behind "error" and "_ALERT".
int ScriptPrint(lua_State* L);
int ScriptReportErrors(lua_State* L);
// "cvAgttemptToWriteReadOnlyTable" (table, key, value): the guard of read-only tables stores nothing and
// warns on the console with kReadOnlyWriteWarning.
inline constexpr const char* kReadOnlyWriteWarning = "Attemp to write read only value";
int ScriptWarnReadOnlyWrite(lua_State* L);
// A script's __gc finaliser failed (its error on top of L): reported on "ScriptError". The collector
// runs each finaliser in a protected call of its own, so the failure ends only that finaliser, wherever
// the collector happened to step (in a script, or in the engine's own calls outside any protected call).
void ScriptReportFinaliserError(lua_State* L);
// The panic handler: reports the unprotected error before the script library ends the process.
int ScriptPanic(lua_State* L);

// The texts of the built-in chunks every state runs after registering its functions, in order.
int GetBuiltinChunkCount();
const char* GetBuiltinChunk(int index);

// Pushes on L (the main state or one of its coroutines) the value a reference of the main state's
// globals table holds.
void PushGlobalRef(lua_State* L, int ref);

// Globals read and called as a script would (metamethods of the globals table run), protected: a
// script that gives the globals table a failing __index must not end the engine when the engine looks
// up a global it has removed. The value, or nil after a reported failure, is left on L.
void ProtectedGetGlobal(lua_State* L, const char* name);
// Calls the global with the `argCount` values on top of L as arguments; lua_pcall's status, with
// `resultCount` results or the error text on L in their place.
int ProtectedCallGlobal(lua_State* L, const char* name, int argCount, int resultCount);

// Made once for each new state: the function value the script objects' tables are made with (a
// protected call of it needs no new function each time), the tables that keep the objects' tables and
// the metatable of the userdata the engine owns.
void InstallScriptObjectTables(lua_State* L);

// The metatable handlers every state installs.
// "PropertySetMetaTable": property keys read and written with field syntax.
int ScriptPropertySetIndex(lua_State* L);
int ScriptPropertySetNewIndex(lua_State* L);
// "ContainerMetaTable": container elements and the container functions.
int ScriptContainerIndex(lua_State* L);
int ScriptContainerNewIndex(lua_State* L);
// "ContainerIteratorMetaTable": frees an iterator's record.
int ScriptContainerIteratorCollect(lua_State* L);
// "SymbolMetaTable": symbol comparison.
int ScriptSymbolEquals(lua_State* L);
// "GarbageCollectedScriptObjectMetaTable": deletes a script object the collector found unreachable.
int ScriptCollectedObjectCollect(lua_State* L);

// What print writes for a script object's table at `index` (true), or false when the value is not one.
bool AppendScriptObjectText(lua_State* L, int index, String& line);
