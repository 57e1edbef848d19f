// ScriptObject: what scripts hold of something they cannot hold by value (an engine object with its
// type description, a Symbol, or a script thread). Scripts see only its Lua table, which carries the
// object in a userdata under "__ScriptObject". Main thread only.
//
// Lifetime: the engine owns a new object and keeps its table referenced from the globals table of the
// main state, so scripts may drop and regain the table freely. ReleaseToCollector hands the object to
// the Lua collector: the table is no longer referenced, and when the collector finds the userdata
// unreachable the object is deleted. Deleting an object empties the table a script may still hold.
// The reference count (Ptr<ScriptObject>, bound wake callbacks) deletes nothing by itself.
#pragma once
#include "foundation/LinkedList.h"
#include "foundation/Ptr.h"
#include "foundation/Symbol.h"
#include "foundation/WeakPointer.h"
#include "script/ScriptObjectFwd.h"

#include <cstddef>
#include <cstdint>

struct lua_State;
class MetaClassDescription;
class PlaybackController;
class ScriptSleepHandler;
class String;

// The record of a script thread (one per thread object, from the pool "ThreadData").
struct ThreadData {
    uint32_t mFlags = 0;        // one state bit and the wait bits of ScriptObject
    int32_t mWakeCount = 0;     // outstanding sleeps; the thread runs again when a wake brings it to 0
    int32_t mCoroutineRef = -1; // the thread's coroutine in the globals table of the main state
    PlaybackController* mpController = nullptr;   // waited for; holds one count on it
    float mSleepTime = 0.0f;                      // seconds still to sleep
    int32_t mDlgInstanceID = -1;                  // the Dlg instance waited for
    int32_t mDialogInstanceID = -1;               // the legacy dialog instance waited for
    ScriptSleepHandler* mpSleepHandler = nullptr; // waited for
};

// How a table read as a script object table turned out (ScriptObject::FromTable).
enum ScriptTableLookup : int {
    eScriptTable_NotTable,  // the value is no table
    eScriptTable_NoEntry,   // a table without "__ScriptObject": a plain table
    eScriptTable_NotObject, // "__ScriptObject" holds something the engine did not make: refused
    eScriptTable_Empty,     // a userdata with an engine metatable but no live object: no object
    eScriptTable_Object,    // a live script object
};

class ScriptObject : public WeakPointerID, public ListNode<ScriptObject> {
public:
    enum Kind : int32_t { eKind_Object = 1, eKind_Symbol = 2, eKind_Thread = 3 };

    enum Flag : uint32_t {
        eFlag_Released = 0x1,          // handed to the collector
        eFlag_Collected = 0x2,         // the collector finalised its userdata; being destroyed
        eFlag_SleepNotAllowed = 0x100, // a thread that sleeps while set is reported (and sleeps)
        eFlag_OnObjectList = 0x200,
        eFlag_OnThreadList = 0x400,
        eFlag_OnReleasedList = 0x800,
        eFlag_ContainerElement = 0x1000, // stands for an element where its container keeps it
    };
    static constexpr uint32_t kListFlags = eFlag_OnObjectList | eFlag_OnThreadList | eFlag_OnReleasedList;

    // A thread's state bits (exactly one is set) and wait bits (at most one kind is waited for).
    enum ThreadFlag : uint32_t {
        eThread_Executing = 0x1,
        eThread_Sleeping = 0x2,
        eThread_Dead = 0x4,
        eWait_UntilWoken = 0x10,
        eWait_Time = 0x20,
        eWait_Controller = 0x40,
        eWait_Dialog = 0x80,
        eWait_SleepHandler = 0x100,
    };
    static constexpr uint32_t kThreadStateMask = eThread_Executing | eThread_Sleeping | eThread_Dead;
    static constexpr uint32_t kWaitMask =
        eWait_UntilWoken | eWait_Time | eWait_Controller | eWait_Dialog | eWait_SleepHandler;

    // The three global lists an object is on (exactly one at a time).
    enum ListKind : int { eList_Objects, eList_Threads, eList_Released };

    // Kind object, nothing bound, no table; appended to the object list.
    ScriptObject();
    ScriptObject(const ScriptObject&) = delete;
    ScriptObject& operator=(const ScriptObject&) = delete;
    // Leaves its list, drops its thread record and coroutine, unbinds its object and empties its table.
    ~ScriptObject() override;

    // From the pool "ScriptObject"; null when it is exhausted.
    static void* operator new(std::size_t bytes) noexcept;
    static void operator delete(void* p);

    void AdjustRefCount(int delta) { mRefCount += delta; }
    int32_t GetRefCount() const { return mRefCount; }
    Kind GetKind() const { return mKind; }
    uint32_t GetFlags() const { return mFlags; }
    bool IsReleased() const { return (mFlags & eFlag_Released) != 0; }
    // The reference of the table in the globals table of the main state; -1 for none.
    int32_t GetTableRef() const { return mTableRef; }

    // Changes the kind: the old payload is released (a bound object unbound, a thread's record freed
    // after its waits are cleared and its coroutine let go), the new one cleared (a thread gets a fresh
    // record, or none when the pool is exhausted), and the object is placed on its list.
    void SetKind(Kind kind);
    // Binds an engine object with its type (null unbinds): the old one is script-unlocked (operation
    // 19) and unmapped, the new one script-locked (18) and mapped to this object. Makes the kind object.
    // The table is not rebuilt.
    void SetObject(void* object, MetaClassDescription* type);
    // Makes this a symbol object; its table (made now when missing) gets "SymbolMetaTable".
    void SetSymbol(const Symbol& symbol);
    // For a new object with no table: makes it a symbol object that the collector owns from the start
    // (what SetSymbol and then ReleaseToCollector give, without referencing the table in between) and
    // pushes its table on L. Answers the top of L, where nil stands when the table could not be made.
    int PushAsReleasedSymbol(lua_State* L, const Symbol& symbol);
    // Marks the object as standing for an element of a container, in the container's storage: from then
    // on, each time the object is read back (and before it lets go of the element) it asks whether the
    // container still holds the element there. One that no longer does lets go of it without touching
    // its memory, which may have been freed or reused, and stands for nothing from then on.
    void SetContainerElement() { mFlags |= eFlag_ContainerElement; }
    bool IsContainerElement() const { return (mFlags & eFlag_ContainerElement) != 0; }
    void LetGoOfElementIfGone();
    void* GetObject() const { return mKind == eKind_Object ? mPayload.mObject.mpObject : nullptr; }
    MetaClassDescription* GetObjectDescription() const {
        return mKind == eKind_Object ? mPayload.mObject.mpType : nullptr;
    }
    Symbol GetSymbol() const { return mKind == eKind_Symbol ? mPayload.mSymbol : Symbol(); }
    // Null unless the kind is thread (and null for a thread whose record the pool could not give).
    ThreadData* GetThreadData() const { return mKind == eKind_Thread ? mPayload.mpThreadData : nullptr; }

    // The current script object of an engine object, or null.
    static Ptr<ScriptObject> FindForObject(const void* object);
    // "Dead Thread", "Executing Thread", "Sleeping Thread", "Symbol", the type's name ("Handle<T>" for a
    // cache entry of a T), or the empty text.
    String GetTypeName() const;

    // Hands the object to the collector. L is the state to work on (the main state or one of its
    // coroutines); tableOnTop: the object's table is on top of L. Already released: only placed again.
    // Without a state (L null) the object is only marked and placed.
    void ReleaseToCollector(lua_State* L, bool tableOnTop);

    // The script object a table at `index` of L carries, or null; `outcome` says why. Only userdata
    // the engine made for a live object count: a value a script put under "__ScriptObject" (another
    // userdata, a file handle, a userdata whose object is gone) is never read as an object.
    static ScriptObject* FromTable(lua_State* L, int index, ScriptTableLookup* outcome = nullptr);
    // FromTable's answer from a raw read of the table's "__ScriptObject" done already: the type, userdata
    // and metatable lua_rawgetfixeduserdataref answers with the owned metatable's registry reference.
    static ScriptObject* FromObjectField(lua_State* L, int type, void* userData, const void* metatable,
                                         ScriptTableLookup* outcome);

    // ---- thread record (kind thread; no effect on other kinds) ----
    uint32_t GetThreadFlags() const;
    // Entering Executing or Dead clears every wait first; the other bits are kept.
    void SetThreadState(uint32_t state);
    bool IsThreadState(uint32_t state) const { return (GetThreadFlags() & state) != 0; }
    // Replaces the wait bits.
    void SetWaitFlags(uint32_t bits);
    // The waits below first end any other wait the thread has (its callback removed, its controller
    // count given back, its handler abandoned), then set their own kind.
    void SetSleepTime(float seconds);
    void SetSleepHandler(ScriptSleepHandler* handler);
    void WaitOnController(PlaybackController* controller);
    void WaitOnDialog(int32_t id);
    void WaitOnDlg(int32_t id);
    // Ends every wait: the controller's wake callback removed and its count given back, a handler not
    // done abandoned (a done one deleted), the dialogs' wake callbacks removed, the until-woken and
    // timed bits cleared.
    void ClearWaits();
    // The wake callbacks' targets: each wakes the thread with no values.
    void OnControllerDone(PlaybackController* controller);
    void OnDialogDone(int32_t id);
    void OnDlgDone(int32_t id);
    // "ThreadAllowSleep".
    void SetSleepAllowed(bool allowed);
    bool IsSleepAllowed() const { return (mFlags & eFlag_SleepNotAllowed) == 0; }

    // ---- the lists ----
    static ScriptObject* GetFirst(ListKind list);
    static ScriptObject* GetNext(const ScriptObject* object) {
        return LinkedList<ScriptObject>::GetNext(object);
    }
    static int32_t GetCount(ListKind list);

    // After the state is closed: the engine forgets every userdata it made (they went with the state).
    static void ForgetAllUserData();
    // Before the state is closed, for an object that outlives it (a thread something in the engine still
    // counts): the object lets go of its table and userdata, and lives on without them.
    void ForgetTable() { DropTable(); }

private:
    friend int ScriptPushObjectTable(lua_State* L, ScriptObject* object, bool keepOwnership);
    friend int ScriptCollectedObjectCollect(lua_State* L);
    friend int ScriptObjectUserDataCollect(lua_State* L);
    friend int MakeTableCall(lua_State* L);

    // Moves the object to the list its kind and release flag call for.
    void Reclassify();
    void LeaveList();
    void ReleasePayload();
    void ClearPayload(Kind kind);
    // Pushes the object's own table on the main state: the referenced one, the one a released object
    // left to scripts or whose globals slot a script overwrote (while it lives), or a new one. A table
    // counts as the object's only while it carries the object's userdata. False (nothing pushed) when a
    // released object's table is gone while its userdata waits for the collector.
    bool PushOwnTable(lua_State* main);
    // Creates the table (and its userdata) on the main state, keeps and references it, and leaves it on
    // top of main; when a push made meanwhile (by a script's finaliser the collector ran) made one, leaves
    // that one. Runs in a protected call (MakeTableCall).
    void CreateTable(lua_State* main);
    // Sets a field of the table to nil (the table is left alone when there is none).
    void ClearTableField(const char* name);
    // The table lets go of this object: its "__ScriptObject" entry is cleared, its reference dropped,
    // and the engine no longer takes the userdata for this object.
    void DropTable();
    // Drops the table's reference (the table itself is still kept weakly while it lives).
    void DropTableRef(lua_State* main);
    // The engine no longer takes the userdata for this object. Its memory is never touched: a script
    // may have let it go already.
    void DetachUserData();
    void MapObject(void* object);
    void UnmapObject(void* object);

    int32_t mRefCount = 0;
    Kind mKind = eKind_Object;
    uint32_t mFlags = eFlag_OnObjectList;
    int32_t mTableRef = -1;
    union Payload {
        struct {
            void* mpObject;
            MetaClassDescription* mpType;
        } mObject;
        Symbol mSymbol;
        ThreadData* mpThreadData;
        Payload() : mObject{nullptr, nullptr} {}
    } mPayload;
    // The userdata made for the table, while the engine takes it for this object.
    const void* mpUserData = nullptr;
};

// Pushes the object's table on L (made when it has none) and answers its index, the top of L. Unless
// keepOwnership, an engine object whose type carries flag 0x800 (a rule) is handed to the collector
// there: the table owns it from its first push. Null object or no state: pushes nil.
int ScriptPushObjectTable(lua_State* L, ScriptObject* object, bool keepOwnership);
