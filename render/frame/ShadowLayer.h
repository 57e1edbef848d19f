// Shadow layers: the light groups of a scene that receive shadows from exactly the same turned-on
// shadow lights share a layer, and each layer has a stencil code the group's meshes write while the
// scene is drawn. The shadow passes mark in the stencil buffer the pixels whose layer lists a light.
//
// Stencil bits 0..5 hold the code: the first b layers a bit each (b <= 6, chosen from the layer count),
// further layers the number (index - b + 1) in bits b..5. Bit 7 is the shadow passes' own mark.
//
//   SceneShadowLayers& layers = scene's;  layers.MarkStale();  ...
//   layers.Rebuild(groups, groupCount);   // each group now has its layer index and stencil code
#pragma once
#include <cstdint>

#include "foundation/DCArray.h"

class LightGroup;
struct MeshRenderValues;
struct RenderLight;

// The stencil bits the layer codes may use, and the bit the shadow passes mark receivers with.
inline constexpr uint32_t kShadowLayerCodeMask = 0x3F;
inline constexpr int32_t kShadowLayerCodeBits = 6;
inline constexpr uint32_t kShadowReceiverStencilBit = 0x80;

// A light of kind "Directional shadows", "Point shadows" or "Directional scene shadows" that is turned on.
bool IsTurnedOnShadowLight(const RenderLight& light);

class ShadowLayer {
public:
    // The group's turned-on shadow lights are exactly this layer's lights (other lights do not count).
    bool MatchesLightGroup(const LightGroup& group) const;
    // Takes the group's turned-on shadow lights and its meshes that receive shadows; no element twice.
    void AddLightGroup(const LightGroup& group);
    bool ContainsLight(const RenderLight* light) const { return mLights.Find(light) >= 0; }
    const DCArray<const RenderLight*>& GetLights() const { return mLights; }
    const DCArray<const MeshRenderValues*>& GetMeshes() const { return mMeshes; }

private:
    DCArray<const RenderLight*> mLights;
    DCArray<const MeshRenderValues*> mMeshes;
};

// The number b of layers that take a bit each, for n layers: the largest b <= 6 that leaves room for the
// other layers' numbers in bits b..5 (n up to 6: 6; 7: 4; 8-10: 3; 11-17: 2; 18-32: 1; 33 or more: 0).
int32_t ComputeSingleBitLayerCount(int32_t layerCount);
// The code of layer `index` (-1: none, code 0) with b single-bit layers. A layer past the 63 that six
// bits can number gets 0: its meshes receive no dynamic shadow rather than a code that reaches bit 7.
uint32_t ComputeShadowStencilCode(int32_t index, int32_t singleBitLayers);

// A scene's layers with its number of single-bit layers; stale from the start and whenever the scene
// gains or loses a light or render object, or a light or mesh changes what decides its layer.
class SceneShadowLayers {
public:
    void MarkStale() {
        mLayers.Clear();
        mbStale = true;
        ++mStaleMarks;
    }
    bool IsStale() const { return mbStale; }
    // How often the layers were marked stale (a light's group change marks them once).
    uint32_t GetStaleMarkCount() const { return mStaleMarks; }
    // Visits the groups in order: a group that receives shadows joins the first layer that matches it or a
    // new one at the end; every group gets its layer index and stencil code.
    void Rebuild(LightGroup* const* groups, int32_t groupCount);
    // Rebuilds first when stale; whether at least one group receives shadows (one layer exists).
    bool HasShadowLights(LightGroup* const* groups, int32_t groupCount) {
        if (mbStale)
            Rebuild(groups, groupCount);
        return !mLayers.IsEmpty();
    }
    const DCArray<ShadowLayer>& GetLayers() const { return mLayers; }
    int32_t GetSingleBitLayerCount() const { return mSingleBitLayers; }

private:
    DCArray<ShadowLayer> mLayers;
    int32_t mSingleBitLayers = 0;
    bool mbStale = true;
    uint32_t mStaleMarks = 0;
};
