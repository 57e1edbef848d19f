// LightGroupInstance: a mesh's binding to one named light group of its scene: the group's name, the
// group it is bound to (which then holds the mesh's renderer values), the material flags of the textures
// that use it, and the light entries its light choice keeps. The light choice itself comes later; until
// then the entries stay empty.
#pragma once
#include <cstdint>

#include "foundation/DCArray.h"
#include "foundation/Symbol.h"
#include "object/MetaClassGetter.h"

class LightGroup;
struct MeshRenderValues;

class LightGroupInstance {
public:
    // One light kept by the light choice: its index, its weight and whether it is in use.
    struct SHLightEntry {
        int32_t mLightIndex = 0;
        float mWeight = 0.0f;
        bool mbActive = false;
    };
    // The texture flags merged from every texture instance that uses the group (the order of
    // RenderObject_Mesh::TextureInstance::mTextureFlags).
    static constexpr int kMaterialFlagCount = 6;

    LightGroupInstance() = default;
    // A copy starts unbound: only the bound instance is in its group.
    LightGroupInstance(const LightGroupInstance& other);
    LightGroupInstance& operator=(const LightGroupInstance& other);
    // A move (an array's growth) hands the binding over.
    LightGroupInstance(LightGroupInstance&& other) noexcept;
    // Leaves the group when bound.
    virtual ~LightGroupInstance();

    // Binds the group (null unbinds) and registers the values with it; the old group lets them go.
    void SetLightGroup(LightGroup* group, const MeshRenderValues* values);
    LightGroup* GetLightGroup() const { return mpLightGroup; }
    // Drops the binding without touching the group: for a group its scene has deleted already.
    void ForgetLightGroup() {
        mpLightGroup = nullptr;
        mpRegistered = nullptr;
    }
    const Symbol& GetName() const { return mName; }
    void SetName(const Symbol& name) { mName = name; }
    // ORs a texture instance's flags into the material flags.
    void MergeMaterialFlags(const bool (&flags)[kMaterialFlagCount]);
    bool GetMaterialFlag(int index) const { return mMaterialFlags[index]; }

    DCArray<SHLightEntry> mSHLights;
    DCArray<SHLightEntry> mVertexLights;

private:
    LightGroup* mpLightGroup = nullptr; // not counted: the scene owns its groups
    const MeshRenderValues* mpRegistered = nullptr;
    Symbol mName{"default"};
    bool mMaterialFlags[kMaterialFlagCount] = {};
};

template <> MetaClassDescription* GetMetaClassDescription<LightGroupInstance>();
template <> MetaClassDescription* GetMetaClassDescription<LightGroupInstance::SHLightEntry>();
