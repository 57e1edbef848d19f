// Shadow layers, their stencil codes and a scene's layer rebuild.
#include "render/frame/ShadowLayer.h"

#include "foundation/Console.h"
#include "render/LightGroup.h"
#include "render/effects/RenderInputs.h"

namespace {

// Six code bits number at most 63 layers.
constexpr int32_t kMaxNumberedLayers = 63;

// A linear search before each append; MatchesLightGroup relies on the uniqueness this gives
// mLights.
template <class T> void AddOnce(DCArray<T>& array, const T& value) {
    if (array.Find(value) < 0)
        array.PushBack(value);
}

} // namespace

bool IsTurnedOnShadowLight(const RenderLight& light) {
    return light.mbTurnedOn && (light.mLightType == eLightType_DirectionalShadows ||
                                light.mLightType == eLightType_PointShadows ||
                                light.mLightType == eLightType_DirectionalSceneShadows);
}

// Compares two sets without sorting: each shadow light of the group must be in the layer, and
// since the layer holds no light twice, equal counts then mean equal sets. A layer of A and B
// rejects a group with only A, as 1 is not 2. The group must list a light once for the count to
// hold.
bool ShadowLayer::MatchesLightGroup(const LightGroup& group) const {
    int32_t met = 0;
    for (const RenderLight* light : group.GetLights()) {
        if (!light || !IsTurnedOnShadowLight(*light))
            continue;
        if (!ContainsLight(light))
            return false;
        ++met;
    }
    return met == mLights.GetSize();
}

void ShadowLayer::AddLightGroup(const LightGroup& group) {
    for (const RenderLight* light : group.GetLights())
        if (light && IsTurnedOnShadowLight(*light))
            AddOnce(mLights, light);
    for (const MeshRenderValues* mesh : group.GetRenderObjects())
        if (mesh && mesh->mbReceiveShadowsNew)
            AddOnce(mMeshes, mesh);
}

int32_t ComputeSingleBitLayerCount(int32_t layerCount) {
    if (layerCount >= kMaxNumberedLayers)
        return 0;
    int32_t b = kShadowLayerCodeBits;
    // For 7 layers, b = 6 and b = 5 both hold only 6, while b = 4 holds 4 + 3 = 7, so the loop
    // stops at 4.
    while (b > 0 && layerCount > b + (1 << (kShadowLayerCodeBits - b)) - 1)
        --b;
    return b;
}

uint32_t ComputeShadowStencilCode(int32_t index, int32_t singleBitLayers) {
    if (index < 0)
        return 0;
    if (index < singleBitLayers)
        return 1u << index;
    // The + 1 keeps a numbered layer's code from being 0, which means no layer. With b = 4,
    // indices 4 to 6 give 16, 32 and 48; index 7 would give 64, past the mask, and gets 0.
    const uint32_t code = uint32_t(index - singleBitLayers + 1) << singleBitLayers;
    return code <= kShadowLayerCodeMask ? code : 0u;
}

void SceneShadowLayers::Rebuild(LightGroup* const* groups, int32_t groupCount) {
    mLayers.Clear();
    bool warned = false;
    for (int32_t g = 0; g < groupCount; ++g) {
        LightGroup* const group = groups[g];
        if (!group)
            continue;
        if (!group->ReceivesShadows()) {
            group->SetShadowLayer(-1, 0);
            continue;
        }
        int32_t index = 0;
        while (index < mLayers.GetSize() && !mLayers[index].MatchesLightGroup(*group))
            ++index;
        if (index == mLayers.GetSize()) {
            // Six stencil bits number 63 layers: a group that needs another receives no shadow.
            if (index >= kMaxNumberedLayers) {
                if (!warned)
                    ConsoleLine(eConsoleError, "Render")
                        << "more than " << kMaxNumberedLayers << " shadow layers: further groups get none";
                warned = true;
                group->SetShadowLayer(-1, 0);
                continue;
            }
            mLayers.PushBackDefault();
        }
        mLayers[index].AddLightGroup(*group);
        // The code stays 0 for now: it depends on the single-bit count, known only once all layers
        // exist.
        group->SetShadowLayer(index, 0);
    }
    mSingleBitLayers = ComputeSingleBitLayerCount(mLayers.GetSize());
    // Second pass, with the layer count final. Groups left at index -1 get code 0 again.
    for (int32_t g = 0; g < groupCount; ++g)
        if (LightGroup* const group = groups[g])
            group->SetShadowLayer(group->GetShadowLayerIndex(),
                                  ComputeShadowStencilCode(group->GetShadowLayerIndex(), mSingleBitLayers));
    mbStale = false;
}
