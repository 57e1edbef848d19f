// Script objects: their pool, kinds and payloads, the engine objects and symbols they bind, the three
// object lists, the map from engine objects to their script objects, type names, and the host's ways
// to find, make and end them.
#include "script/ScriptObject.h"

#include "foundation/Console.h"
#include "foundation/EngineStatics.h"
#include "foundation/PoolElementSizes.h"
#include "foundation/SizeClassPool.h"
#include "foundation/String.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassDescription.h"
#include "object/MetaHandle.h"
#include "object/MetaOperation.h"
#include "script/ScriptHostState.h"
#include "script/ScriptManager.h"
#include "script/ScriptObjectRegistry.h"
#include "script/ScriptValueSupport.h"
#include "script/lua/Lua.h"

static_assert(sizeof(ScriptObject) <= kScriptObjectPoolElementBytes,
              "a script object fits the \"ScriptObject\" pool's element");

namespace {

// Thread records are few: a small first chunk, grown in the same steps.
constexpr int kThreadDataChunkBlocks = 128;
// The general tag of the engine's typed pools.
constexpr int kThreadDataHeapTag = -2;

SizeClassPool* ObjectPool() {
    static SizeClassPool* const pool = SizeClassPool::FindByName("ScriptObject");
    return pool;
}

LinkedList<ScriptObject>& ObjectList(ScriptObject::ListKind kind) {
    return GetScriptObjectRegistry().mLists[kind];
}

} // namespace

ScriptObjectRegistry& script_registry_detail::MakeScriptObjectRegistry() {
    static EngineStatic<ScriptObjectRegistry> sRegistry("ScriptObjectRegistry");
    return gRegistry.Publish(*sRegistry);
}

bool IsScriptAgentType(const MetaClassDescription* type) {
    static const Symbol agent("Agent");
    return type && type->GetTypeSymbol() == agent;
}

SizeClassPool& GetThreadDataPool() {
    static EngineStatic<SizeClassPool> sPool("ThreadData", false, "ThreadData", int(sizeof(ThreadData)),
                                             kThreadDataChunkBlocks, kThreadDataChunkBlocks,
                                             kThreadDataHeapTag);
    return *sPool;
}

void PtrModifyRefCount(ScriptObject* object, int delta) {
    if (object)
        object->AdjustRefCount(delta);
}

void* ScriptObject::operator new(std::size_t bytes) noexcept {
    return ObjectPool()->Alloc(static_cast<int>(bytes), "ScriptObject");
}

void ScriptObject::operator delete(void* p) {
    if (p)
        ObjectPool()->Free(p);
}

ScriptObject::ScriptObject() {
    ObjectList(eList_Objects).PushTail(this);
}

ScriptObject::~ScriptObject() {
    LeaveList();
    if (mKind == eKind_Object)
        SetObject(nullptr, nullptr);
    DropTable();
    ReleasePayload();
}

// ---- lists ----

void ScriptObject::LeaveList() {
    if (mFlags & eFlag_OnObjectList)
        ObjectList(eList_Objects).Remove(this);
    else if (mFlags & eFlag_OnReleasedList)
        ObjectList(eList_Released).Remove(this);
    else if (mFlags & eFlag_OnThreadList)
        ObjectList(eList_Threads).Remove(this);
    mFlags &= ~kListFlags;
}

void ScriptObject::Reclassify() {
    if (mFlags & eFlag_Released) {
        if (!(mFlags & eFlag_OnReleasedList)) {
            LeaveList();
            ObjectList(eList_Released).PushTail(this);
            mFlags |= eFlag_OnReleasedList;
        }
        return;
    }
    // A symbol stays on whichever list it is on.
    if (mKind == eKind_Object && !(mFlags & eFlag_OnObjectList)) {
        LeaveList();
        ObjectList(eList_Objects).PushTail(this);
        mFlags |= eFlag_OnObjectList;
    } else if (mKind == eKind_Thread && !(mFlags & eFlag_OnThreadList)) {
        LeaveList();
        ObjectList(eList_Threads).PushTail(this);
        mFlags |= eFlag_OnThreadList;
        GetScriptObjectRegistry().mbDeadThreadsPossible = true;
    }
}

ScriptObject* ScriptObject::GetFirst(ListKind list) {
    return ObjectList(list).GetHead();
}

int32_t ScriptObject::GetCount(ListKind list) {
    return ObjectList(list).GetCount();
}

// ---- kinds and payloads ----

void ScriptObject::SetKind(Kind kind) {
    if (kind == mKind)
        return;
    ReleasePayload();
    ClearPayload(kind);
    mKind = kind;
    Reclassify();
}

// A bound object is unbound (so it is neither left locked nor mapped to an object of another kind); a
// thread's waits end, its coroutine is let go and its record goes back to the pool.
void ScriptObject::ReleasePayload() {
    if (mKind == eKind_Object) {
        if (mPayload.mObject.mpObject)
            SetObject(nullptr, nullptr);
        return;
    }
    if (mKind != eKind_Thread || !mPayload.mpThreadData)
        return;
    ClearWaits();
    ThreadData* const data = mPayload.mpThreadData;
    if (data->mCoroutineRef != ScriptManager::kNoRef)
        if (lua_State* const main = ScriptManager::GetState())
            luaL_unref(main, LUA_GLOBALSINDEX, data->mCoroutineRef);
    mPayload.mpThreadData = nullptr;
    data->~ThreadData();
    GetThreadDataPool().Free(data);
}

void ScriptObject::ClearPayload(Kind kind) {
    switch (kind) {
    case eKind_Object:
        mPayload.mObject = {nullptr, nullptr};
        break;
    case eKind_Symbol:
        mPayload.mSymbol = Symbol();
        break;
    case eKind_Thread: {
        void* const block = GetThreadDataPool().Alloc(int(sizeof(ThreadData)), "ThreadData");
        mPayload.mpThreadData = block ? new (block) ThreadData() : nullptr;
        break;
    }
    }
}

void ScriptObject::MapObject(void* object) {
    GetScriptObjectRegistry().mByObject.Set(object, this);
}

// Only when the entry is still this object's: after a release the object's next script object owns it.
void ScriptObject::UnmapObject(void* object) {
    GetScriptObjectRegistry().mByObject.EraseIf(object, this);
}

void ScriptObject::LetGoOfElementIfGone() {
    if (!IsContainerElement() || ScriptElementObjectHeld(this))
        return;
    mFlags &= ~eFlag_ContainerElement;
    if (mKind != eKind_Object || !mPayload.mObject.mpObject)
        return;
    UnmapObject(mPayload.mObject.mpObject);
    mPayload.mObject.mpObject = nullptr;
}

void ScriptObject::SetObject(void* object, MetaClassDescription* type) {
    // An element that went is let go of without the unlock: its memory is no longer the element's.
    LetGoOfElementIfGone();
    mFlags &= ~eFlag_ContainerElement;
    if (mKind != eKind_Object) {
        SetKind(eKind_Object);
    } else if (void* const old = mPayload.mObject.mpObject) {
        MetaClassDescription* const oldType = mPayload.mObject.mpType;
        if (IsScriptAgentType(oldType))
            ClearTableField("mProps");
        mPayload.mObject = {nullptr, nullptr};
        RunMetaOperation(old, oldType, nullptr, eMetaOp_ScriptUnlock, nullptr);
        UnmapObject(old);
    }
    mPayload.mObject = {object, type};
    if (object) {
        RunMetaOperation(object, type, nullptr, eMetaOp_ScriptLock, nullptr);
        MapObject(object);
    }
}

void ScriptObject::SetSymbol(const Symbol& symbol) {
    SetKind(eKind_Symbol);
    mPayload.mSymbol = symbol;
    lua_State* const main = ScriptManager::GetState();
    if (!main)
        return;
    ScriptPushObjectTable(main, this, true);
    if (lua_istable(main, -1)) {
        ScriptManager::PushMetatable(main, eScriptMetatable_Symbol);
        lua_setmetatable(main, -2);
    }
    lua_pop(main, 1);
}

int ScriptObject::PushAsReleasedSymbol(lua_State* L, const Symbol& symbol) {
    ReleaseToCollector(nullptr, false);
    SetKind(eKind_Symbol);
    mPayload.mSymbol = symbol;
    // The released object's table is made with the collector's metatable on its userdata and the Symbol
    // metatable on itself, and is held by the kept tables only.
    return ScriptPushObjectTable(L, this, true);
}

Ptr<ScriptObject> ScriptObject::FindForObject(const void* object) {
    const ScriptPointerMap& map = GetScriptObjectRegistry().mByObject;
    ScriptObject* const found = map.Find(object);
    // The object of an element its container no longer holds at that address lets go of it first: what
    // lies there now is not taken for the element, nor given the element's object and type.
    if (found && found->IsContainerElement()) {
        found->LetGoOfElementIfGone();
        return map.Find(object);
    }
    return found;
}

String ScriptObject::GetTypeName() const {
    switch (mKind) {
    case eKind_Thread: {
        const uint32_t flags = GetThreadFlags();
        if (flags & eThread_Dead)
            return String("Dead Thread");
        if (flags & eThread_Executing)
            return String("Executing Thread");
        if (flags & eThread_Sleeping)
            return String("Sleeping Thread");
        return String();
    }
    case eKind_Symbol:
        return String("Symbol");
    case eKind_Object:
        break;
    }
    MetaClassDescription* const type = mPayload.mObject.mpType;
    if (!type)
        return String();
    if (type == GetMetaClassDescription<HandleObjectInfo>()) {
        const HandleObjectInfo* const entry = static_cast<const HandleObjectInfo*>(mPayload.mObject.mpObject);
        const MetaClassDescription* const entryType = entry ? entry->mpObjDescription : nullptr;
        return "Handle<" + (entryType ? entryType->GetTypeName() : String()) + ">";
    }
    return type->GetTypeName();
}

// ---- the host's ways to find, make and end script objects ----

Ptr<ScriptObject> ScriptManager::FindScriptObject(const void* object) {
    return object ? ScriptObject::FindForObject(object) : nullptr;
}

Ptr<ScriptObject> ScriptManager::GetScriptObject(void* object, MetaClassDescription* type) {
    if (!object)
        return nullptr;
    if (Ptr<ScriptObject> existing = ScriptObject::FindForObject(object))
        return existing;
    ScriptObject* const created = new ScriptObject();
    if (!created) {
        ConsoleLine(eConsoleError, kScriptErrorChannel)
            << "No script object could be made: the pool is exhausted";
        return nullptr;
    }
    created->SetObject(object, type);
    return created;
}

void ScriptManager::DeleteScriptObject(ScriptObject* object) {
    delete object;
}

void ScriptManager::DeleteScriptObjectsOf(const void* object) {
    if (!object)
        return;
    // Each search starts over: a deletion touches the script state, whose collector may delete others.
    for (;;) {
        ScriptObject* bound = nullptr;
        for (const ScriptObject::ListKind list : {ScriptObject::eList_Objects, ScriptObject::eList_Released})
            for (ScriptObject* o = ScriptObject::GetFirst(list); o && !bound; o = ScriptObject::GetNext(o))
                if (o->GetObject() == object)
                    bound = o;
        if (!bound)
            return;
        delete bound;
    }
}

void ScriptManager::DestroyAllScriptObjects() {
    while (ScriptObject* const object = ScriptObject::GetFirst(ScriptObject::eList_Objects))
        delete object;
    // Every thread ends with the state. One that something in the engine still counts (a Dlg node that
    // waits for it) is not deleted under its holder: it stays on the thread list, Dead, without coroutine
    // or table, and the reaping after its last count lets it go. Ending runs no script, so the walk may
    // go by links; releasing may (a new table can run the collector), so each release starts over.
    for (ScriptObject* thread = ScriptObject::GetFirst(ScriptObject::eList_Threads); thread;
         thread = ScriptObject::GetNext(thread)) {
        thread->SetThreadState(ScriptObject::eThread_Dead);
        if (ThreadData* const data = thread->GetThreadData()) {
            ReleaseRef(data->mCoroutineRef);
            data->mCoroutineRef = kNoRef;
        }
        thread->ClearWaits();
        if (thread->GetRefCount() != 0)
            thread->ForgetTable();
    }
    for (;;) {
        ScriptObject* thread = ScriptObject::GetFirst(ScriptObject::eList_Threads);
        while (thread && thread->GetRefCount() != 0)
            thread = ScriptObject::GetNext(thread);
        if (!thread)
            return;
        ReleaseThreadObject(thread);
    }
}

void ScriptManager::DeleteReleasedScriptObjects() {
    // The state is closed: no userdata of it is left to read.
    ScriptObject::ForgetAllUserData();
    while (ScriptObject* const object = ScriptObject::GetFirst(ScriptObject::eList_Released))
        delete object;
}
