// The "Scene" type description: a resource of extension "scene" that the object cache makes, names and
// keeps; a copy is an empty scene.
#include <new>

#include "object/HandleObjectInfo.h"
#include "object/MetaClassTable.h"
#include "scene/Scene.h"

namespace {

using Made = MetaClassObjectFunctions<Scene>;

// A copied scene starts empty: records, agents and open state belong to the original.
void CopyConstructScene(void* storage, const void* source) {
    if (storage && source)
        ::new (storage) Scene();
}

constexpr MetaObjectFunctionTable kSceneFunctions{Made::New,          Made::Delete,  Made::Construct,
                                                  CopyConstructScene, Made::Destroy, nullptr};

// The type query of resource types.
constexpr int32_t kMetaOpTypeQuery = 2;

int SceneSetObjectInfo(void* obj, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    static_cast<Scene*>(obj)->SetCacheEntry(static_cast<HandleObjectInfo*>(userData));
    return eMetaOp_Succeed;
}
int SceneTypeQuery(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
    return eMetaOp_Succeed;
}
int SceneGetLength(void*, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    *static_cast<float*>(userData) = 1.0f;
    return eMetaOp_Succeed;
}
int SceneSetObjectName(void* obj, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    static_cast<Scene*>(obj)->SetName(*static_cast<const String*>(userData));
    return eMetaOp_Succeed;
}
int SceneGetObjectName(void* obj, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    *static_cast<String*>(userData) = "Scene: " + static_cast<Scene*>(obj)->GetName();
    return eMetaOp_Succeed;
}

} // namespace

template <> struct MetaTypeTable<Scene> {
    static constexpr const char* kName = "class Scene";
    static constexpr const char* kExtension = Scene::kExtension;
    static constexpr const MetaObjectFunctionTable* kFunctions = &kSceneFunctions;
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_GetLength, SceneGetLength},         {eMetaOp_SetObjectName, SceneSetObjectName},
        {eMetaOp_GetObjectName, SceneGetObjectName}, {eMetaOp_SetObjectInfo, SceneSetObjectInfo},
        {kMetaOpTypeQuery, SceneTypeQuery},
    };
};

template <> MetaClassDescription* GetMetaClassDescription<Scene>() {
    return MetaClassDescriptionFromTable<Scene>();
}
