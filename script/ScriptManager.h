// ScriptManager: the one script state of the process and what the engine does with it: building and
// tearing it down, registering the script functions, loading and running scripts, calling into them,
// and the script memory with its paced collection. Main thread only.
#pragma once
#include "foundation/Ptr.h"
#include "script/ScriptObjectFwd.h"

#include <cstddef>
#include <cstdint>

struct lua_State;
class HandleBase;
class MetaClassDescription;
class PropertySet;
class ScriptSleepHandler;
class Symbol;
class String;
struct ScriptFunctionList;
struct ScriptInputEvent;
template <class T> class DArray;
template <class T> class DCArray;

// Table keys the engine reads and writes, each pushed through a reference taken when a state is built
// (in this order) rather than as a new string.
enum ScriptKey : int {
    eScriptKey_ScriptObject, // "__ScriptObject"
    eScriptKey_X,
    eScriptKey_Y,
    eScriptKey_Z,
    eScriptKey_W,
    eScriptKey_R,
    eScriptKey_G,
    eScriptKey_B,
    eScriptKey_A,
    eScriptKey_Code,
    eScriptKey_Type,
    eScriptKey_Controller,
    eScriptKey_Agent,
    eScriptKey_AgentName,
    eScriptKey_Yaw,
    eScriptKey_Pitch,
    eScriptKey_Min,
    eScriptKey_Max,
    eScriptKeyCount
};

// The named metatables of every state, in the order they are made.
enum ScriptMetatable : int {
    eScriptMetatable_PropertySet,
    eScriptMetatable_Container,
    eScriptMetatable_ContainerIterator,
    eScriptMetatable_Symbol,
    eScriptMetatable_GarbageCollectedScriptObject,
    eScriptMetatableCount
};

// Collection pacing figures since the process started (diagnostics and benchmarks).
struct ScriptCollectionStats {
    uint32_t mPacedRuns = 0;       // runs of collection steps made under memory pressure
    uint32_t mPacedSteps = 0;      // collection steps those runs made
    double mLongestRunSeconds = 0; // the longest such run
    uint32_t mFullCollections = 0; // CollectGarbage calls with a state
};

class ScriptManager {
public:
    // A script reference that refers to nothing (luaL_ref of nil). References live in the globals table
    // of the main state; 0 is never handed out and also means none.
    static constexpr int kNoRef = -1;
    // The Lua status of a file that does not open (LUA_ERRFILE).
    static constexpr int kStatusNoFile = 6;
    // Blocks below this many bytes come from the 5 MB script heap, larger ones from the global heap.
    static constexpr size_t kSmallBlockLimit = 4096;
    // Memory pressure: this many bytes in global-heap blocks, or the script heap this full.
    static constexpr int32_t kPressureHeapBytes = 5242880;
    static constexpr float kPressureFillRatio = 0.8f;
    // Paced collection: at most this long a run, at most one run in this interval.
    static constexpr double kPacedRunSeconds = 1.0 / 30.0;
    static constexpr double kPacedIntervalSeconds = 1.0 / 3.0;

    // ---- the state and its lifecycle ----
    // Builds a new state, tearing the previous one down completely first.
    static void Initialize();
    // Destroys the state, every script object and thread, and drops the engine's script references. A
    // thread something in the engine still counts ends (Dead, without coroutine or table) but is deleted
    // only by the first reaping after its last count goes. Without a state only the steps that need none
    // run.
    static void Shutdown();
    static lua_State* GetState();
    // Pushes an interned key (or a metatable) on L, which may be a coroutine of the main state.
    static void PushKey(lua_State* L, ScriptKey key);
    static void PushMetatable(lua_State* L, ScriptMetatable metatable);
    static const char* GetKeyName(ScriptKey key);
    static const char* GetMetatableName(ScriptMetatable metatable);
    // References of coroutine.resume and of the built-in cvCreateCoroutine and cvResumeCoroutine.
    static int GetCoroutineResumeRef();
    static int GetCreateCoroutineRef();
    static int GetResumeCoroutineRef();
    // The running script thread and its coroutine (null when none); script functions run on the
    // coroutine's state when one is set.
    static ScriptObject* GetCurrentThread();
    static void SetCurrentThread(ScriptObject* thread);
    static lua_State* GetCurrentCoroutineState();
    static void SetCurrentCoroutineState(lua_State* L);
    // The coroutine state when a script thread runs, else the main state.
    static lua_State* GetActiveState();

    // ---- registration ----
    // Installs every entry of the list as a global of the current state, replacing what was there.
    static void RegisterFunctionList(const ScriptFunctionList& list);

    // ---- loading and running ----
    // The file loader behind luaL_loadfile (so loadfile, dofile and require too): "x.lua" opens "x.lenc"
    // and deciphers it, else opens "x.lua" as it is. Only the game's own folders are read. Leaves the
    // compiled chunk, or an error text, on L. Returns 0, kStatusNoFile, or Lua's compile status.
    static int LoadFile(lua_State* L, const char* path);
    // True when the name with the extension "lenc" exists in the file system.
    static bool EncryptedVariantExists(const String& name);
    // True when LoadFile would find the script: its enciphered or its plain form, in the game's folders.
    static bool ScriptFileExists(const String& name);
    // Loads and runs one file on the main state as a protected call; reports a failure.
    static bool DoFile(const String& path);
    // What a code string may be: source text only (text that data carries), or also a precompiled chunk
    // (the game's own code, as the scripts' "loadstring" takes it).
    enum class CodeForm { eSourceOnly, eSourceOrPrecompiled };
    // Runs code as a new script thread and returns its first results as text; {"FAILED"} when the code
    // does not compile or is a precompiled chunk the form refuses (reported).
    static DCArray<String> RunString(const String& code, CodeForm form = CodeForm::eSourceOnly);
    // Compiles source code and starts it as a script thread; null when it does not compile or is a
    // precompiled chunk (reported).
    static Ptr<ScriptObject> RunStringAsThread(const String& code);
    // Queues the file that starts the next state, and the value of that state's global "loaded".
    static void SetBootScript(const String& name, bool loaded);
    static const String& GetBootScript();
    // Start-up: with the preference "Project Script", builds a state and runs that script.
    static void RunProjectScript();
    // The frame step: collection pacing, sleep handlers, asynchronous callbacks, the queued boot script
    // (or a state when none exists), then the script threads.
    static void Update();
    // The file DoFile runs now, else the last one it ran without error.
    static const String& GetCurrentScriptName();
    static void SetCurrentScriptName(const String& name);
    // The "OnSetupAgent" references, in the order they were added (kNoRef marks an empty slot).
    static const DArray<int32_t>& GetAgentSetupCallbacks();
    static void AddAgentSetupCallback(int32_t ref);

    // ---- calls into scripts ----
    // Calls the function at `index` of L with every value above it. As a script thread while the
    // engine's thread-call switch is on (the thread, whose first results stay on L), else as a protected
    // call (all results kept; a failure is reported and its text stored in *error when given). A value
    // that is no function is reported and not called.
    static Ptr<ScriptObject> CallFunction(lua_State* L, int index, String* error = nullptr);
    // A protected call of the function at `index` with every value above it; all results kept. On
    // failure the error text is left on the stack, reported, and the answer is false.
    static bool ProtectedCall(lua_State* L, int index);
    // Pushes the global; true (with its index) when it is a function, else a report and false.
    static bool FindGlobalFunction(lua_State* L, const String& name, int& index);
    // As FindGlobalFunction for a name written as a call target: "f", or "a.b.f" and "a.b:f", for which a
    // chunk that makes that call with its own arguments is pushed; index is the position of what is pushed.
    static bool FindFunctionByPath(lua_State* L, const String& name, int& index);
    static bool HasGlobalFunction(const String& name);
    // A reference to the current value of the global (0 when there is no state or no name).
    static int RefGlobalFunction(const String& name);
    static void ReleaseRef(int ref);
    static void CallRefProtected(int ref, const String& text);
    // A protected call of the referenced function with the object's table (nil for null); a failure is
    // reported and goes no further. The stack is left as it was.
    static void CallRefProtectedWithObject(int ref, ScriptObject* object);
    static void CallRefWithString(int ref, const String& text);
    static void CallRefWithStrings(int ref, const String& first, const String& second);
    static void CallGlobal(const String& name);
    // Calls the global with one text argument through CallFunction.
    static void CallGlobalWithString(const String& name, const String& text);
    // Calls the function through CallFunction with two texts and two numbers; the values reach it as
    // values, never as source text. The name is a global, a field of tables ("ui.OnNode") or a method
    // ("ui:OnNode", called with its table first), as the game's scripts write a call.
    static void CallGlobalWithStringsAndInts(const String& name, const String& first, const String& second,
                                             int32_t third, int32_t fourth);
    static void CallGlobalProtected(const String& name);
    // Passes the tables of the objects that are not null. Nothing touches the objects after the call,
    // which may delete them.
    static void CallGlobalWithObjects(const String& name, ScriptObject* first,
                                      ScriptObject* second = nullptr);
    // Calls the referenced function with one event table.
    static void CallInputHandler(lua_State* L, int ref, const ScriptInputEvent& event);
    // Calls method `method` of the referenced table with the table and one event table.
    static void CallInputMethod(lua_State* L, int tableRef, const String& method,
                                const ScriptInputEvent& event);

    // ---- script objects of engine objects ----
    // The current script object of an engine object, or null.
    static Ptr<ScriptObject> FindScriptObject(const void* object);
    // The current script object of the object, or a new one bound to it with its type; null for a null
    // object (or when the pool is exhausted, with a console line).
    static Ptr<ScriptObject> GetScriptObject(void* object, MetaClassDescription* type);
    // Deletes a script object at once (agent teardown); its table, if scripts hold it, reads as a plain
    // table from then on. Null does nothing.
    static void DeleteScriptObject(ScriptObject* object);
    // Deletes every script object bound to the object, those released to the collector included (a
    // pushed rule's: FindScriptObject no longer finds them), for an engine object that is going away.
    static void DeleteScriptObjectsOf(const void* object);

    // ---- engine values seen from scripts ----
    // Pushes one value of any described type on L and answers its index: numbers, booleans and texts
    // as themselves, math values as tables, a Symbol as a new Symbol object, resources (handles, a
    // property set, an AnimOrChore) as the script object of their cache entry when it can be loaded
    // (else nil), containers as container objects, any other object as its own script object. `used`
    // receives the script object pushed, or null. A null value or type pushes nil.
    static int PushValue(Ptr<ScriptObject>& used, lua_State* L, const void* value,
                         MetaClassDescription* type);
    // The handle of the cache entry of the name and type, found or made (the null record for a name of
    // no type; empty without a cache).
    static HandleBase HandleFromName(const String& name, MetaClassDescription* type);
    // Pushes the value of a property key (the set's own or a parent's) on L: nil when it is missing or
    // has no value (reported then when `report`). A container value is tied to the set that holds the
    // key, so that changes made through it reach that set, and its key is kept local.
    static void PushProperty(lua_State* L, PropertySet* set, const Symbol& key, bool report);
    // Stores the value at `index` of L into an existing key, converted by the key's type; a key that
    // does not exist is not made (reported unless the engine runs from a command line).
    static void SetPropertyFromLua(lua_State* L, PropertySet* set, const Symbol& key, int index);

    // ---- script threads (kept by the thread scheduler) ----
    // Makes a thread of the function at `index` of L without running it: the coroutine, followed by
    // coroutine.resume and the arguments, takes the place of the function and its arguments, ready for
    // a call; the thread becomes the current one. *argCount receives the argument count. Null when the
    // value is no function (the stack is left as it was) or when no thread could be made (the function
    // and its arguments are removed, and a console line says so).
    static Ptr<ScriptObject> CreateThread(lua_State* L, int index, int* argCount = nullptr);
    // Runs the function at `index` of L as a new script thread until it yields or ends; its results
    // (or its error text) stay on L above the function's former slot. Null when nothing was made.
    static Ptr<ScriptObject> StartThread(lua_State* L, int index);
    // Resumes the thread's coroutine with the `count` values on top of the main state, which are
    // consumed. A thread that is Dead, or whose coroutine is not suspended, is not resumed.
    static void ResumeThread(ScriptObject* thread, int count);
    // Ends a sleep: the waits are cleared and the wake count lowered; at 0 the thread is Executing and
    // resumed at once with the `count` values on top of the main state. The values are consumed in
    // every case. Only a Sleeping thread wakes.
    static void WakeThread(ScriptObject* thread, int count);
    // An Executing thread becomes Sleeping until woken (wake count + 1); a Sleeping one is left alone.
    // A thread that may not sleep is reported, and sleeps.
    static void SleepThread(ScriptObject* thread);
    // Sleeps, then waits this many seconds of frame time.
    static void SleepCurrentThreadFor(ScriptObject* thread, float seconds);
    // Sleeps, then waits for the handler, which the script host owns from now on (it deletes the
    // handler once it is done, also when the thread stops waiting first).
    static void SleepOnHandler(ScriptObject* thread, ScriptSleepHandler* handler);
    // Sets a thread Dead (its waits end); the next reaping releases it.
    static void KillThread(ScriptObject* thread);
    // The frame's pass over the thread list in creation order: handlers polled, timed sleeps counted
    // down by the frame time, Executing threads resumed. Threads made during the pass are visited too.
    static void RunThreadPass();
    // Releases every Dead thread that nothing in the engine refers to (a referenced one is reported and
    // kept), then runs the collection pacing step.
    static void ReapDeadThreads();
    // A thread object the engine is done with: handed to the collector when scripts may hold its table,
    // else deleted.
    static void ReleaseThreadObject(ScriptObject* object);
    // Polls the abandoned sleep handlers and deletes those that are done.
    static void PollSleepHandlers();
    // Shutdown: deletes every script object and kills every thread; after the state is closed, deletes
    // the objects left to the collector.
    static void DestroyAllScriptObjects();
    static void DeleteReleasedScriptObjects();

    // ---- memory and collection pacing ----
    // The lua_Alloc of the state (the user pointer is not read).
    static void* Alloc(void* userData, void* block, size_t oldSize, size_t newSize);
    static void Free(void* block);
    static bool IsMemoryPressure();
    // The pressure rule over the two figures.
    static bool IsMemoryPressure(int32_t heapBytes, float fillRatio);
    // Bytes of the global-heap blocks the state holds now.
    static int32_t GetScriptHeapBytes();
    // Called before every thread resume, at the start of every Update and after reaping.
    static void PaceCollection();
    // A full collection now (no-op without a state); paced steps then wait another interval.
    static void CollectGarbage();
    static const ScriptCollectionStats& GetCollectionStats();
    // Seconds on some monotonic scale; null restores the cycle-counter stopwatch. Setting a clock
    // stamps the last collection work at its current reading.
    using ClockFn = double (*)();
    static void SetCollectionClock(ClockFn clock);
};
