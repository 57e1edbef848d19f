// The file-based effect manager, its one instance and the device hooks that reach it.
#include "render/effects/C3EffectManager.h"

#include "foundation/Console.h"
#include "object/Handle.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassDescription.h"
#include "object/ObjCacheManager.h"
#include "render/RenderDeviceHooks.h"
#include "render/RenderMetaTypes.h"
#include "render/effects/C3EffectBinary.h"
#include "render/effects/EffectFlags.h"
#include "render/effects/EffectTypeTable.h"

namespace {

// Returns a reference to the pointer, so that creation and shutdown can assign through it while
// the other callers just read.
C3EffectManagerImpl*& Instance() {
    static C3EffectManagerImpl* instance = nullptr;
    return instance;
}

// Calling it again keeps the existing manager and reports success. The instance is published only
// after Initialize succeeds, so Get cannot return a manager that failed to start.
bool CreateManager() {
    if (Instance())
        return true;
    C3EffectManagerImpl* const manager = new C3EffectManagerFXBImpl;
    if (!manager->Initialize()) {
        delete manager;
        return false;
    }
    Instance() = manager;
    return true;
}

void ShutdownManager() {
    // The cached binaries are unloaded while the manager still exists. With no cache this step is
    // skipped, and a second shutdown deletes a null pointer, which does nothing.
    if (ObjCacheManager* cache = ObjCacheManager::Get())
        cache->UnloadObjectsOfType(GetMetaClassDescription<C3EffectBinary>());
    delete Instance();
    Instance() = nullptr;
}

} // namespace

C3EffectManagerImpl* C3EffectManagerImpl::Get() {
    return Instance();
}

Handle<C3EffectBinary> C3EffectManagerFXBImpl::GetEffect(int32_t effectType, uint32_t features,
                                                         int32_t quality) {
    const EffectTypeInfo* const info = EffectTypeTable::Get(effectType);
    // An unknown type or one without a name contributes an empty string, so the lookup still runs
    // and ends in the console line below if no such file exists.
    const String name = BuildEffectName(String(info && info->mpName ? info->mpName : ""), features, quality);
    MetaClassDescription* const desc = GetMetaClassDescription<C3EffectBinary>();
    const String file = name + "." + desc->mpExt;
    Handle<C3EffectBinary> handle;
    handle.SetObjectByName(file, desc);
    HandleObjectInfo* const record = handle.GetHandleObjectInfo();
    // The tests run from cheap to costly: Locate is asked only when the object is not loaded, not
    // yet located and not already marked as failed.
    const bool missing =
        !record || (!record->mpObject && !record->HasFlags(HandleObjectInfo::eObjInfo_Located) &&
                    (record->HasFlags(HandleObjectInfo::eObjInfo_LoadFailed) || !record->Locate()));
    if (missing)
        ConsoleLine(eConsoleError, "") << "Effect " << file.c_str() << " not found\n";
    return handle;
}

void InstallEffectManagerHooks() {
    gRenderDeviceHooks.EffectManagerExists = [] { return Instance() != nullptr; };
    gRenderDeviceHooks.CreateEffectManager = CreateManager;
    gRenderDeviceHooks.ShutdownEffectManager = ShutdownManager;
    // Without a manager the caller gets an empty handle.
    gRenderDeviceHooks.GetEffect = [](int32_t effectType, uint32_t features, int32_t quality) {
        return Instance() ? Instance()->GetEffect(effectType, features, quality) : Handle<C3EffectBinary>();
    };
}
