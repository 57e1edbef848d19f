// The completion list of LuaCallback records: posted from any thread, called on the main thread.
#include "script/LuaCallback.h"

#include "foundation/Console.h"
#include "foundation/CriticalSection.h"
#include "foundation/EngineStatics.h"
#include "foundation/GlobalHeap.h"
#include "object/MetaClassDescription.h"
#include "script/ScriptChannels.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "script/lua/Lua.h"

namespace {

// Argument copies are aligned for any value a description holds.
constexpr uint32_t kArgumentAlignment = 16;
// Stack slots a value's push uses beyond the value itself (a table and its key while a field is set).
constexpr int kPushWorkSlots = 3;

struct CompletionList {
    CriticalSection mLock;
    LinkedList<LuaCallback> mCallbacks;
};

CompletionList& Completions() {
    static EngineStatic<CompletionList> sList("LuaCallbackList");
    return *sList;
}

// Moves every posted callback into `taken`, under the lock.
void TakeAll(LinkedList<LuaCallback>& taken) {
    CompletionList& list = Completions();
    CriticalSectionLock lock(&list.mLock);
    while (LuaCallback* const callback = list.mCallbacks.PopHead())
        taken.PushTail(callback);
}

} // namespace

LuaCallback::LuaCallback(const String& functionName) : mFunctionName(functionName) {}

LuaCallback::~LuaCallback() {
    for (const Argument& argument : mArguments) {
        argument.mpType->Destroy(argument.mpValue);
        GlobalHeap::Free(argument.mpValue);
    }
}

bool LuaCallback::AddArgument(const void* value, MetaClassDescription* type) {
    if (!value || !type || !type->mpVTable || !type->mpVTable->CopyConstruct || !type->mClassSize)
        return false;
    void* const copy = GlobalHeap::Alloc(type->mClassSize, kArgumentAlignment);
    if (!copy)
        return false;
    type->CopyConstruct(copy, value);
    mArguments.push_back(Argument{copy, type});
    return true;
}

void LuaCallback::Post(LuaCallback* callback) {
    if (!callback)
        return;
    CompletionList& list = Completions();
    CriticalSectionLock lock(&list.mLock);
    list.mCallbacks.PushTail(callback);
}

void LuaCallback::DrainAll(lua_State* L) {
    if (!L)
        return;
    LinkedList<LuaCallback> taken;
    TakeAll(taken);
    for (LuaCallback* callback = taken.GetHead(); callback;
         callback = LinkedList<LuaCallback>::GetNext(callback)) {
        if (callback->mFunctionName.empty())
            continue;
        const int top = lua_gettop(L);
        int function = 0;
        const bool found = ScriptManager::FindGlobalFunction(L, callback->mFunctionName, function);
        // The count is the poster's: values that cannot all fit on the stack, with the few slots a
        // push works in, would be written past its end. The call is dropped instead.
        if (found && !lua_checkstack(L, callback->GetArgumentCount() + kPushWorkSlots)) {
            ConsoleLine(eConsoleError, kScriptErrorChannel)
                << "\"" << callback->mFunctionName << "\" not called: its " << callback->GetArgumentCount()
                << " values do not fit on the script stack";
        } else if (found) {
            for (const Argument& argument : callback->mArguments) {
                Ptr<ScriptObject> used;
                ScriptManager::PushValue(used, L, argument.mpValue, argument.mpType);
            }
            ScriptManager::CallFunction(L, function);
        }
        lua_settop(L, top);
    }
    taken.DeleteAll();
}

void LuaCallback::ClearAll() {
    LinkedList<LuaCallback> taken;
    TakeAll(taken);
    taken.DeleteAll();
}

int LuaCallback::GetPostedCount() {
    CompletionList& list = Completions();
    CriticalSectionLock lock(&list.mLock);
    return list.mCallbacks.GetCount();
}
