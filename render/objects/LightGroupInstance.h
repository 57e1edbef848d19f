// LightGroupInstance: a mesh's private view of one named light group of its scene: the lights its light
// choice picked (four key lights lit per pixel with their weights, further and directional lights lit as
// spherical harmonics, the nearest local ambient light) with a settle timer each, the bounds of the
// geometry that uses the group, and the flags merged from those materials. Bound, it listens to the
// group: a light change wakes that light and asks for a new choice; the group's end unbinds it.
#pragma once
#include <cstdint>

#include "foundation/BoundingBox.h"
#include "foundation/DCArray.h"
#include "foundation/Symbol.h"
#include "foundation/Vector.h"
#include "object/MetaClassGetter.h"
#include "render/effects/LightParameterBlock.h"

class LightGroup;
struct MeshLightSet;
struct MeshRenderValues;
struct RenderLight;

class LightGroupInstance {
public:
    static constexpr int kKeyLightCount = 4;
    // A light that changes stays awake at least this many seconds.
    static constexpr float kWakeSettleTime = 5.0f;
    static constexpr float kEmptyExtent = 3.402823e38f;

    // One of the four per-pixel light places.
    struct KeyLightSlot {
        const RenderLight* mpLight = nullptr;
        float mWeight = 0.0f; // at most 1
        float mSettleTime = 0.0f;
        bool mbSettled = false;
    };
    // A light lit as spherical harmonics.
    struct SHLightEntry {
        const RenderLight* mpLight = nullptr;
        float mSettleTime = 0.0f;
        bool mbSettled = false;
    };

    LightGroupInstance() = default;
    // A copy has every value but starts unbound: only the bound instance is in its group.
    LightGroupInstance(const LightGroupInstance& other);
    LightGroupInstance& operator=(const LightGroupInstance& other);
    // A move (an array's growth) hands the binding over.
    LightGroupInstance(LightGroupInstance&& other) noexcept;
    // Leaves the group when bound.
    virtual ~LightGroupInstance();

    // Leaves the bound group (forgetting its lights), then binds `group` (null: none) and registers the
    // mesh's values with it.
    void SetLightGroup(LightGroup* group, const MeshRenderValues* values);
    // Leaves the bound group and forgets its lights; nothing when unbound.
    void DetachLightGroup() { SetLightGroup(nullptr, nullptr); }
    // The group is going: forget it without touching it, and forget its lights.
    void OnGroupDestroyed();
    // The same, for a group its scene has deleted already.
    void ForgetLightGroup() { OnGroupDestroyed(); }
    LightGroup* GetLightGroup() const { return mpLightGroup; }
    const Symbol& GetName() const { return mGroupName; }
    void SetName(const Symbol& name) { mGroupName = name; }

    // Empties the key slots, both lists and the ambient light, and asks for a new choice.
    void Reset();
    // A light of the group changed (null: all of them may have): choose again and wake the light(s).
    void Invalidate(int32_t change, const RenderLight* light);
    // The light's entry (key slots, then further, then directional lights; first match) stays awake for at
    // least kWakeSettleTime seconds and is no longer settled.
    void WakeLight(const RenderLight* light);
    void WakeAllLights();
    // Copies out and empties the first key slot holding the light.
    bool TakeKeyLight(const RenderLight* light, KeyLightSlot& out);
    // Copies out and removes the first entry of the light from mLights (TakeLight) or mDirectionalLights;
    // later entries move up in order.
    bool TakeLight(const RenderLight* light, SHLightEntry& out);
    bool TakeDirectionalLight(const RenderLight* light, SHLightEntry& out);
    bool HasSettledLight() const;
    // Takes `keyCount` (at most 4) key slots, emptying the others, and replaces both lists.
    void SetLights(const KeyLightSlot* keys, int32_t keyCount, const SHLightEntry* lights, int32_t lightCount,
                   const SHLightEntry* directionals, int32_t directionalCount);
    // Counts the settle timers of bakeable lights down by `elapsed` seconds, settling those that reach 0.
    // `translucentConstantAlpha` is the mesh's own alpha state. Nothing with mbNoFalloff.
    void UpdateSettleTimers(bool translucentConstantAlpha, float elapsed);
    // The renderer's light set of the choice: the key slots with their weights, the further and directional
    // lights (written into the two arrays, which must outlive the set), the ambient light and the
    // geometry's sphere, every light tagged with `groupId`.
    void FillLightSet(MeshLightSet& set, DCArray<MeshLightSet::GroupedLight>& further,
                      DCArray<MeshLightSet::GroupedLight>& directionals, int32_t groupId) const;
    // Not null and, for an alpha-sensitive material, without colour correction.
    static bool IsBakeableLight(const RenderLight* light, bool alphaSensitive);

    KeyLightSlot mKeyLights[kKeyLightCount];
    DCArray<SHLightEntry> mLights;
    DCArray<SHLightEntry> mDirectionalLights;
    const RenderLight* mpLocalAmbientLight = nullptr;
    Vector3 mCenter;
    float mRadius = 0.0f;
    // Empty: each minimum above each maximum.
    BoundingBox mBoundingBox{Vector3{kEmptyExtent, kEmptyExtent, kEmptyExtent},
                             Vector3{-kEmptyExtent, -kEmptyExtent, -kEmptyExtent}};
    uint32_t mDirty = 0;
    bool mbSettleChanged = false;
    bool mbChooseAgain = true;
    // Merged from the materials that use the group.
    bool mbHasLightmap = false;
    bool mbHasNonLightmap = false;
    bool mbKeyLightNoFalloff = false; // the first key light keeps weight 1 when it is a key light itself
    bool mbHasSpecular = false;
    bool mbNoFalloff = false; // no light is weighted below 1 or settles
    bool mbAlphaSensitive = false;

private:
    static void OnGroupEvent(void* user, int32_t event, const RenderLight* light);
    void Bind(LightGroup* group, const MeshRenderValues* values);
    void Unbind();

    LightGroup* mpLightGroup = nullptr; // not counted: the scene owns its groups
    const MeshRenderValues* mpRegistered = nullptr;
    Symbol mGroupName{"default"};
};

// How much a light's fall-off varies across an object (centre, radius) and how large the object looks from
// it, in [0, 1]: objects larger than 3 units always get 1; a small object far away gets 0.
float ComputeLightKeyWeight(const RenderLight& light, const Vector3& centre, float radius);

template <> MetaClassDescription* GetMetaClassDescription<LightGroupInstance>();
template <> MetaClassDescription* GetMetaClassDescription<LightGroupInstance::SHLightEntry>();
