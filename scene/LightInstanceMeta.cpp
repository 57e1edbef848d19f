// The type description of the light (its node attachment) and the descriptions of its key types.
#include "foundation/Ptr.h"
#include "object/MetaClassTable.h"
#include "object/MetaContainers.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaHandle.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaOpaqueTypes.h"
#include "render/RenderMetaTypes.h"
#include "scene/LightInstance.h"
#include "scene/LightInstanceMeta.h"

namespace {

// Lights come only from the module's set-up: reflection makes and copies none, but ends the node's.
void DeleteLight(void* p) {
    delete static_cast<LightInstance*>(p);
}
void DestroyLight(void* p) {
    if (p)
        static_cast<LightInstance*>(p)->~LightInstance();
}
void CopyNothing(void*, const void*) {}

constexpr MetaObjectFunctionTable kLightFunctions{nullptr,     DeleteLight,  meta_functions::Nothing,
                                                  CopyNothing, DestroyLight, nullptr};

} // namespace

// The agent pointer is listed but never stored: its type is the pointer that streams leave out.
template <> struct MetaTypeTable<LightInstance> {
    static constexpr const char* kName = "LightInstance";
    static constexpr const MetaObjectFunctionTable* kFunctions = &kLightFunctions;
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&LightInstance::mpAgent, Ptr<PtrBase>>("mpAgent"),
        MetaMember<&LightInstance::mColor>("mColor"),
        MetaMember<&LightInstance::mIntensity>("mIntensity"),
        MetaMember<&LightInstance::mDiffuseIntensity>("mDiffuseIntensity"),
        MetaMember<&LightInstance::mSpecularIntensity>("mSpecularIntensity"),
        MetaMember<&LightInstance::mMaxDistance>("mMaxDistance"),
        MetaMember<&LightInstance::mDimmer>("mDimmer"),
        MetaMember<&LightInstance::mColorCorrection>("mColorCorrection"),
        MetaMember<&LightInstance::mLightType>("mLightType"),
        MetaMember<&LightInstance::mGroups>("mGroups"),
        MetaMember<&LightInstance::mbDynamicOnLightMap>("mbDynamicOnLightMap"),
    };
};

template <> MetaClassDescription* GetMetaClassDescription<LightInstance>() {
    return MetaClassDescriptionFromTable<LightInstance>();
}

void RegisterLightMetaClassDescriptions() {
    GetMetaClassDescription<LightInstance>();
    GetMetaClassDescription<LightType>();
    GetMetaClassDescription<Set<Symbol>>();
    GetMetaClassDescription<Handle<C3Texture>>();
    GetMetaClassDescription<Vector2>();
    GetMetaClassDescription<Color>();
}
