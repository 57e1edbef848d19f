// Names of the memory categories.
#include "foundation/MemoryCategory.h"

// Turns a category number into its enumerator's spelling through a table kept in enum order, so a
// new enumerator needs its string at the same position.
const char* MemoryCategory::GetName(int category) {
    static const char* const kNames[] = {
        "eErrorAlloc",  "eLuaAlloc",       "eGraphicsAlloc", "eTextureAlloc",  "eEffectAlloc",
        "eMeshAlloc",   "eContainerAlloc", "ePoolAlloc",     "eStringAlloc",   "eCachedResource",
        "eAnimation",   "eAudio",          "eChore",         "eSceneAlloc",    "eDlgAlloc",
        "ePropertySet", "eSkeletonAlloc",  "eFontAlloc",     "eLanguageAlloc", "eInputMapperAlloc",
        "eActingAlloc", "eMiscAlloc",      "eOverhead",
    };
    // The enum starts at -1: eErrorAlloc reads entry 0 and eOverhead, 21, the last entry, 22.
    const int index = category + 1;
    if (index < 0 || index >= static_cast<int>(sizeof(kNames) / sizeof(kNames[0])))
        return "Unknown alloc type";
    return kNames[index];
}
