// The mesh object's side of its light-group instances: their bounds and material flags, the dirty bits
// they hand to the triangle sets, finding and binding them by group name, and letting them all go.
#include "render/LightGroup.h"
#include "render/objects/RenderObject_Mesh.h"
#include "scene/Scene.h"
#include "scene/SceneLightGroup.h"

#include <algorithm>

namespace {

// The texture flags in the order of TextureInstance::mTextureFlags.
enum TextureFlag : int {
    eTextureFlag_HasLightmap,
    eTextureFlag_HasNonLightmap,
    eTextureFlag_KeyLightNoFalloff,
    eTextureFlag_HasSpecular,
    eTextureFlag_NoFalloff,
    eTextureFlag_AlphaSensitive,
};

// Blend modes that always make a material alpha-sensitive: "Alpha", "Alpha Alpha Test", "Alpha Test",
// "Inverse Alpha Test", "Alpha Add", "Alpha Subtract", and any mode past the known ones.
bool IsAlphaSensitiveMode(int32_t mode) {
    switch (mode) {
    case eBlendModeAlpha:
    case eBlendModeAlphaAlphaTest:
    case eBlendModeAlphaTest:
    case eBlendModeInvAlphaTest:
    case eBlendModeAlphaAdd:
    case eBlendModeAlphaSubtract:
        return true;
    default:
        return mode > eBlendModeAlphaSubtract;
    }
}

void GrowBox(BoundingBox& box, const BoundingBox& other) {
    box.mMin = {std::min(box.mMin.x, other.mMin.x), std::min(box.mMin.y, other.mMin.y),
                std::min(box.mMin.z, other.mMin.z)};
    box.mMax = {std::max(box.mMax.x, other.mMax.x), std::max(box.mMax.y, other.mMax.y),
                std::max(box.mMax.z, other.mMax.z)};
}

} // namespace

void RenderObject_Mesh::RebuildLightGroupBounds() {
    for (LightGroupInstance& group : mLightGroupInstances) {
        group.mCenter = Vector3{};
        group.mRadius = 0.0f;
        group.mBoundingBox = BoundingBox{Vector3{}, Vector3{}};
        group.mbHasLightmap = group.mbHasNonLightmap = group.mbKeyLightNoFalloff = false;
        group.mbHasSpecular = group.mbNoFalloff = group.mbAlphaSensitive = false;
    }
    for (const TextureInstance& texture : mTextureInstances[kDiffuseSlot]) {
        const int32_t index = texture.mLightGroupIndex;
        if (index >= 0 && index < mLightGroupInstances.GetSize())
            MergeIntoLightGroup(mLightGroupInstances[index], texture);
    }
    ClearRenderDirty(eRenderDirty_LightGroups);
}

void RenderObject_Mesh::MergeIntoLightGroup(LightGroupInstance& group, const TextureInstance& texture) {
    GrowBox(group.mBoundingBox, texture.mBoundingBox);
    Sphere sphere(group.mCenter, group.mRadius);
    sphere.Merge(texture.mBoundingSphere);
    group.mCenter = sphere.mCenter;
    group.mRadius = sphere.mRadius;
    const bool* const flags = texture.mTextureFlags;
    group.mbHasLightmap |= flags[eTextureFlag_HasLightmap];
    group.mbHasNonLightmap |= flags[eTextureFlag_HasNonLightmap];
    group.mbKeyLightNoFalloff |= flags[eTextureFlag_KeyLightNoFalloff];
    group.mbHasSpecular |= flags[eTextureFlag_HasSpecular];
    group.mbNoFalloff |= flags[eTextureFlag_NoFalloff];
    if (IsAlphaSensitiveMode(texture.mAlphaMode.mVal) || flags[eTextureFlag_AlphaSensitive])
        group.mbAlphaSensitive = true;
}

void RenderObject_Mesh::PropagateRenderDirty() {
    const uint32_t dirty = GetRenderDirty();
    ForEachMeshInstance([&](MeshInstance& instance) {
        for (TriangleSetInstance& set : instance.mTriangleSets) {
            set.mDirty |= dirty;
            const int32_t index = set.mLightGroupInstanceIndex;
            if (index >= 0 && index < mLightGroupInstances.GetSize())
                set.mDirty |= mLightGroupInstances[index].mDirty;
        }
    });
}

void RenderObject_Mesh::DetachLightGroups() {
    // Groups the scene has deleted already are forgotten rather than left; an unbound instance has nothing
    // to leave (no group is made for it on the way out).
    ForgetDeletedLightGroups();
    for (LightGroupInstance& instance : mLightGroupInstances)
        instance.DetachLightGroup();
    mLightGroupInstances.Clear();
}

LightGroupInstance* RenderObject_Mesh::FindLightGroupInstance(const Symbol& name, int32_t& index) {
    for (index = 0; index < mLightGroupInstances.GetSize(); ++index)
        if (mLightGroupInstances[index].GetName() == name)
            return &mLightGroupInstances[index];
    return nullptr;
}

int32_t RenderObject_Mesh::FindLightGroupInstanceIndex(const Symbol& name) {
    int32_t index = -1;
    return FindLightGroupInstance(name, index) ? index : -1;
}

LightGroup* RenderObject_Mesh::GetLightGroup(LightGroupInstance& instance) {
    if (!instance.GetLightGroup())
        if (Scene* const scene = GetScene())
            instance.SetLightGroup(scene->GetLightGroup(instance.GetName(), true), &mRenderValues);
    return instance.GetLightGroup();
}
