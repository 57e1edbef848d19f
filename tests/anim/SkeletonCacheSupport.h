// Test helper: a skeleton put into an object cache under a name, prepared as a load prepares it.
#pragma once
#include "anim/Skeleton.h"
#include "object/MetaClassDescription.h"
#include "object/MetaHandle.h"
#include "object/ObjCacheManager.h"

namespace cvtest {

// A copy of `skeleton` in `cache` under `name`, its rest transforms and bone lengths measured.
inline Handle<Skeleton> AddPreparedSkeleton(ObjCacheManager& cache, const char* name,
                                            const Skeleton& skeleton) {
    MetaClassDescription* const type = GetMetaClassDescription<Skeleton>();
    auto* const copy = static_cast<Skeleton*>(type->New());
    *copy = skeleton;
    Handle<Skeleton> handle(cache.AddObject(String(name), copy, type));
    handle.GetObject()->PrepareRuntimeData();
    return handle;
}

} // namespace cvtest
