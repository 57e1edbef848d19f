// The resource argument of the resource script functions and the load of dependent resources.
#include "scriptapi/ResourceArgs.h"

#include "foundation/Console.h"
#include "foundation/String.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaHandle.h"
#include "object/MetaOperation.h"
#include "object/ObjCacheManager.h"
#include "script/ScriptHandleArgs.h"

namespace {
// The name a resource goes by in the report when its type gives none.
const char* const kDefaultObjectName = "C3 Object";
} // namespace

HandleObjectInfo* ScriptArgToResourceEntry(lua_State* L, int index) {
    const Ptr<HandleObjectInfo> entry = ScriptArgToHandleInfo(L, index);
    ObjCacheManager* const cache = ObjCacheManager::Get();
    if (!entry || !cache || entry.get() == cache->GetNullObject())
        return nullptr;
    return entry.get();
}

bool ScriptLoadDependentResources(const HandleBase& handle) {
    HandleBase held(handle);
    if (RunMetaOperation(&held, GetMetaClassDescription<HandleBase>(), nullptr,
                         eMetaOp_LoadDependentResources, nullptr) != eMetaOp_Fail)
        return true;
    String name;
    HandleObjectInfo* const entry = handle.GetHandleObjectInfo();
    if (void* const object = entry ? entry->mpObject : nullptr)
        RunMetaOperation(object, entry->mpObjDescription, nullptr, eMetaOp_GetObjectName, &name);
    ConsoleLine(eConsoleError, "") << "\"" << (name.empty() ? String(kDefaultObjectName) : name)
                                   << "\": Failed to load all dependant resources.";
    return false;
}
