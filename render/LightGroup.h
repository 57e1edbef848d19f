// LightGroup: the lights that light a set of render objects together, with a summary of the light kinds
// it holds (recomputed when dirty) and listeners told of every change. The scene owns its groups; the
// shadow passes ask them whether they receive shadows.
#pragma once
#include <cstdint>

#include "foundation/DCArray.h"
#include "foundation/List.h"

struct MeshRenderValues;
struct RenderLight;
struct Vector3;

class LightGroup {
public:
    // Listeners hear (event, light): membership changes are event 3 (no light for a group emptied).
    using Listener = void (*)(void* user, int32_t event, const RenderLight* light);
    static constexpr int32_t kEventLightsChanged = 3;
    // Told to the listeners while the group dies: they must forget it (no light is given).
    static constexpr int32_t kEventGroupDestroyed = -1;
    // Events above this one change what the group holds: they make the summary dirty.
    static constexpr int32_t kLastKeepingEvent = 2;
    // Every instance bound to the group is to choose its lights again; what the group holds is unchanged.
    static constexpr int32_t kEventInstancesInvalidated = 1;

    // Summary bits.
    enum : uint32_t {
        eSummaryOther = 0x2,
        eSummaryDirectional = 0x4,
        eSummaryLocalAmbient = 0x8,
        eSummaryShadow = 0x10,
        eSummaryShadowTurnedOn = 0x20,
        eSummarySpot = 0x40,
    };

    // One light ranked for one object: the light, its score (higher is better) and its "Light Key Light".
    struct SortedLightEntry {
        const RenderLight* mpLight = nullptr;
        float mScore = 0.0f;
        bool mbKeyLight = false;
    };
    using SortedLights = List<SortedLightEntry>;

    LightGroup() = default;
    LightGroup(const LightGroup&) = delete;
    LightGroup& operator=(const LightGroup&) = delete;
    // Tells every listener that the group goes (kEventGroupDestroyed).
    ~LightGroup();

    void AddLight(const RenderLight* light);
    // Nothing (no event either) when the group does not hold the light.
    void RemoveLight(const RenderLight* light);
    void RemoveAllLights();
    bool ContainsLight(const RenderLight* light) const { return mLights.Find(light) >= 0; }
    const DCArray<const RenderLight*>& GetLights() const { return mLights; }
    // Passes the event to every listener; events above 2 make the summary dirty.
    void Notify(int32_t event, const RenderLight* light);
    // Tells every listener kEventInstancesInvalidated, with no light.
    void InvalidateInstances() { Notify(kEventInstancesInvalidated, nullptr); }
    // The light values changed in place (kind or "Light Turned On"): the summary is recomputed on demand.
    void SetDirty() { mbDirty = true; }

    void AddListener(Listener listener, void* user);
    void RemoveListener(Listener listener, void* user);

    // Ranks the group's lights for an object (bounding sphere: centre, radius) and appends them to the
    // three lists (point lights, directional lights, simple lights), best first; `nearestAmbient` gets
    // the local ambient light nearest the centre, or null. Off or black lights, shadow and spot kinds
    // are left out. With the legacy limits at most three point lights and one directional light are
    // appended, and no simple light. The preferred light scores ten times higher. No heap allocation
    // on the main thread. The first form takes the renderer's "Legacy Light Limits".
    void SelectLights(const Vector3& centre, float radius, const RenderLight* preferred, SortedLights& points,
                      SortedLights& directionals, SortedLights& simples,
                      const RenderLight*& nearestAmbient) const;
    void SelectLights(const Vector3& centre, float radius, const RenderLight* preferred, SortedLights& points,
                      SortedLights& directionals, SortedLights& simples, const RenderLight*& nearestAmbient,
                      bool legacyLimits) const;
    // Empties `out`, then lists the spot lights in the group's order, turned on or not.
    void GetSpotLights(DCArray<const RenderLight*>& out) const;

    void AddRenderObject(const MeshRenderValues* object);
    void RemoveRenderObject(const MeshRenderValues* object);

    uint32_t GetSummary();
    bool HasSpotLights() { return GetSummary() & eSummarySpot; }
    // Lights of the kinds that are neither directional, ambient, shadow nor spot (the point lights).
    bool HasPointLights() { return GetSummary() & eSummaryOther; }
    bool HasShadowLights() { return GetSummary() & eSummaryShadow; }
    bool HasTurnedOnShadowLights() { return GetSummary() & eSummaryShadowTurnedOn; }
    bool HasOtherLights() { return GetSummary() & eSummaryOther; }
    // It has turned-on shadow lights and one of its render objects receives shadows.
    bool ReceivesShadows();
    const DCArray<const MeshRenderValues*>& GetRenderObjects() const { return mObjects; }

    // The scene's shadow-layer assignment: the layer index (-1: none) and the stencil code its meshes
    // write while the scene is drawn (0: none).
    int32_t GetShadowLayerIndex() const { return mShadowLayerIndex; }
    uint32_t GetShadowStencilCode() const { return mShadowStencilCode; }
    void SetShadowLayer(int32_t index, uint32_t stencilCode) {
        mShadowLayerIndex = index;
        mShadowStencilCode = stencilCode;
    }

private:
    struct ListenerEntry {
        Listener mListener = nullptr;
        void* mpUser = nullptr;
        bool operator==(const ListenerEntry&) const = default;
    };

    DCArray<const RenderLight*> mLights;
    DCArray<const MeshRenderValues*> mObjects;
    DCArray<ListenerEntry> mListeners;
    uint32_t mSummary = 0;
    bool mbDirty = true;
    int32_t mShadowLayerIndex = -1;
    uint32_t mShadowStencilCode = 0;
};
