// The light choice of a mesh's light-group instance: the group ranks its lights for the geometry's
// sphere; the best (at most four) become key lights with their weights, the fourth fading out as the
// next-ranked light comes near, and the rest are lit as spherical harmonics. A light that keeps its kind
// of place keeps its settle timer.
#include "foundation/ScratchBuffer.h"
#include "render/LightGroup.h"
#include "render/effects/RenderInputs.h"
#include "render/objects/RenderObject_Mesh.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/SceneLightGroup.h"

#include <algorithm>
#include <new>

namespace {

using KeyLightSlot = LightGroupInstance::KeyLightSlot;
using SHLightEntry = LightGroupInstance::SHLightEntry;
using SortedLights = LightGroup::SortedLights;

// A light new to its place starts awake this long.
constexpr float kNewLightSettleTime = 2.0f;
// The selection sphere of a deformable mesh is this much larger than its geometry's.
constexpr float kLargerRadiusFactor = 1.1f;
// The score the first key light is compared against, and the margin given to a lone fourth light.
constexpr float kFirstPreviousScore = 100000.0f;
constexpr float kFadeScoreMargin = 0.1f;
// A key light's weight must exceed this, else it is lit as spherical harmonics.
constexpr float kMinKeyWeight = 0.000001f;

// Scratch records of one choice, from the main thread's scratch memory.
template <class T> class ScratchArray {
public:
    explicit ScratchArray(int32_t count)
        : mBuffer(static_cast<int>(sizeof(T)) * std::max(count, 1), alignof(T)),
          mpItems(mBuffer.Get() ? new (mBuffer.Get()) T[std::max(count, 1)] : nullptr) {}
    T* Get() const { return mpItems; }

private:
    ScopedTempBuffer mBuffer;
    T* mpItems;
};

SHLightEntry Carried(LightGroupInstance& instance, const RenderLight* light, bool directional) {
    SHLightEntry entry;
    const bool kept =
        directional ? instance.TakeDirectionalLight(light, entry) : instance.TakeLight(light, entry);
    if (!kept)
        entry = SHLightEntry{light, kNewLightSettleTime, false};
    return entry;
}

} // namespace

void RenderObject_Mesh::ChooseLights(LightGroupInstance& instance, bool largerRadius) {
    Transform world;
    if (Agent* const agent = GetAgent())
        if (Node* const node = agent->GetNode())
            world = node->GetGlobalTransform();
    const Vector3 centre = world.mRot.Rotate(instance.mCenter) + world.mTrans;
    const float falloffRadius = instance.mRadius;
    const float selectionRadius = largerRadius ? instance.mRadius * kLargerRadiusFactor : instance.mRadius;

    if (!instance.GetLightGroup())
        if (Scene* const scene = GetScene())
            instance.SetLightGroup(scene->GetLightGroup(instance.GetName(), false), &mRenderValues);

    SortedLights points, directionals, simples;
    const RenderLight* nearestAmbient = nullptr;
    if (const LightGroup* const group = instance.GetLightGroup())
        group->SelectLights(centre, selectionRadius, instance.mKeyLights[0].mpLight, points, directionals,
                            simples, nearestAmbient);

    KeyLightSlot keys[LightGroupInstance::kKeyLightCount];
    const int32_t furtherCapacity = static_cast<int32_t>(points.size() + simples.size());
    ScratchArray<SHLightEntry> further(furtherCapacity);
    ScratchArray<SHLightEntry> directional(static_cast<int32_t>(directionals.size()));
    if (!further.Get() || !directional.Get())
        return;
    int32_t keyCount = 0, furtherCount = 0, directionalCount = 0;

    float previousScore = kFirstPreviousScore;
    bool previousKey = true;
    while (!points.empty() && keyCount < LightGroupInstance::kKeyLightCount) {
        const LightGroup::SortedLightEntry entry = points.front();
        points.pop_front();
        float weight = 1.0f;
        const bool fullFirstKeyLight = entry.mbKeyLight && keyCount == 0 && instance.mbKeyLightNoFalloff;
        if (mShadingMode != 0 && !instance.mbNoFalloff && !fullFirstKeyLight)
            weight = ComputeLightKeyWeight(*entry.mpLight, centre, falloffRadius);
        // The fourth key light fades out as the next light of its kind scores close to it.
        if (keyCount == LightGroupInstance::kKeyLightCount - 1 && !points.empty() &&
            points.front().mbKeyLight == entry.mbKeyLight) {
            const float next = points.front().mScore;
            const float top =
                previousKey == entry.mbKeyLight ? previousScore : entry.mScore + kFadeScoreMargin;
            const float span = top - next;
            if (span > 0.0f) {
                const float fade = (entry.mScore - next) / span;
                if (weight >= fade)
                    weight = fade;
            }
        }
        if (weight > kMinKeyWeight) {
            KeyLightSlot slot;
            if (!instance.TakeKeyLight(entry.mpLight, slot))
                slot = KeyLightSlot{entry.mpLight, 0.0f, kNewLightSettleTime, false};
            slot.mWeight = std::min(weight, 1.0f);
            keys[keyCount++] = slot;
        } else {
            further.Get()[furtherCount++] = Carried(instance, entry.mpLight, false);
        }
        previousKey = entry.mbKeyLight;
        previousScore = entry.mScore;
    }
    for (const SortedLights* list : {&points, &simples})
        for (const LightGroup::SortedLightEntry& entry : *list)
            further.Get()[furtherCount++] = Carried(instance, entry.mpLight, false);
    for (const LightGroup::SortedLightEntry& entry : directionals)
        directional.Get()[directionalCount++] = Carried(instance, entry.mpLight, true);

    // Slots 2 to 4 go by their lights' agent names, so a light keeps its slot while the ranking shifts.
    for (int32_t i = 2; i < keyCount; ++i) {
        const KeyLightSlot moving = keys[i];
        int32_t j = i;
        for (; j > 1 && moving.mpLight->mAgentNameCrc < keys[j - 1].mpLight->mAgentNameCrc; --j)
            keys[j] = keys[j - 1];
        keys[j] = moving;
    }

    // What is left in the old places lost them; a settled one among them changes the settled set.
    if (instance.HasSettledLight())
        instance.mbSettleChanged = true;
    instance.SetLights(keys, keyCount, further.Get(), furtherCount, directional.Get(), directionalCount);
    instance.mpLocalAmbientLight = nearestAmbient;
}
