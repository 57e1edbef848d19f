// LightGroupInstance: binding to a scene's light group, copies and moves, and the type descriptions.
#include "render/objects/LightGroupInstance.h"

#include "object/MetaClassTable.h"
#include "render/LightGroup.h"

LightGroupInstance::LightGroupInstance(const LightGroupInstance& other)
    : mSHLights(other.mSHLights), mVertexLights(other.mVertexLights), mName(other.mName) {
    for (int i = 0; i < kMaterialFlagCount; ++i)
        mMaterialFlags[i] = other.mMaterialFlags[i];
}

LightGroupInstance& LightGroupInstance::operator=(const LightGroupInstance& other) {
    if (this == &other)
        return *this;
    SetLightGroup(nullptr, nullptr);
    mSHLights = other.mSHLights;
    mVertexLights = other.mVertexLights;
    mName = other.mName;
    for (int i = 0; i < kMaterialFlagCount; ++i)
        mMaterialFlags[i] = other.mMaterialFlags[i];
    return *this;
}

LightGroupInstance::LightGroupInstance(LightGroupInstance&& other) noexcept
    : LightGroupInstance(static_cast<const LightGroupInstance&>(other)) {
    mpLightGroup = other.mpLightGroup;
    mpRegistered = other.mpRegistered;
    other.mpLightGroup = nullptr;
    other.mpRegistered = nullptr;
}

LightGroupInstance::~LightGroupInstance() {
    SetLightGroup(nullptr, nullptr);
}

void LightGroupInstance::SetLightGroup(LightGroup* group, const MeshRenderValues* values) {
    if (mpLightGroup && mpRegistered)
        mpLightGroup->RemoveRenderObject(mpRegistered);
    mpLightGroup = group;
    mpRegistered = group ? values : nullptr;
    if (mpLightGroup && mpRegistered)
        mpLightGroup->AddRenderObject(mpRegistered);
}

void LightGroupInstance::MergeMaterialFlags(const bool (&flags)[kMaterialFlagCount]) {
    for (int i = 0; i < kMaterialFlagCount; ++i)
        mMaterialFlags[i] = mMaterialFlags[i] || flags[i];
}

// Records of the mesh render object: described by name and object functions only, so that an array of
// them is written as its count.
template <> struct MetaTypeTable<LightGroupInstance> {
    static constexpr const char* kName = "class LightGroupInstance";
};
template <> struct MetaTypeTable<LightGroupInstance::SHLightEntry> {
    static constexpr const char* kName = "struct LightGroupInstance::SHLightEntry";
    static constexpr const MetaObjectFunctionTable* kFunctions =
        &MetaPlainValueFunctions<LightGroupInstance::SHLightEntry>::kTable;
};

template <> MetaClassDescription* GetMetaClassDescription<LightGroupInstance>() {
    return MetaClassDescriptionFromTable<LightGroupInstance>();
}
template <> MetaClassDescription* GetMetaClassDescription<LightGroupInstance::SHLightEntry>() {
    return MetaClassDescriptionFromTable<LightGroupInstance::SHLightEntry>();
}
