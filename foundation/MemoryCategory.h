// Memory categories: the engine's kinds of memory, each with a printable name.
#pragma once

struct MemoryCategory {
    enum Type {
        eErrorAlloc = -1,
        eLuaAlloc = 0,
        eGraphicsAlloc,
        eTextureAlloc,
        eEffectAlloc,
        eMeshAlloc,
        eContainerAlloc,
        ePoolAlloc,
        eStringAlloc,
        eCachedResource,
        eAnimation,
        eAudio,
        eChore,
        eSceneAlloc,
        eDlgAlloc,
        ePropertySet,
        eSkeletonAlloc,
        eFontAlloc,
        eLanguageAlloc,
        eInputMapperAlloc,
        eActingAlloc,
        eMiscAlloc,
        eOverhead,
    };
    // "Unknown alloc type" for a value outside the list.
    static const char* GetName(int category);
};
