// Light group membership, listeners and the light-kind summary.
#include "render/LightGroup.h"

#include "render/effects/RenderInputs.h"

namespace {

// Holds a group's lights and render objects as plain pointers it does not delete, and folds the
// light kinds into a bit mask. Changes to the lights go through Notify, which marks the mask stale
// and then calls the listeners; GetSummary rebuilds it when next asked. ReceivesShadows tests that
// mask before it walks the objects.
uint32_t SummaryOf(const RenderLight& light) {
    switch (light.mLightType) {
    case eLightType_Directional:
        return LightGroup::eSummaryDirectional;
    case eLightType_LocalAmbient:
        return LightGroup::eSummaryLocalAmbient;
    case eLightType_DirectionalShadows:
    case eLightType_PointShadows:
    case eLightType_DirectionalSceneShadows:
        // A shadow light gives 0x10 while off and 0x30 while on.
        return LightGroup::eSummaryShadow | (light.mbTurnedOn ? LightGroup::eSummaryShadowTurnedOn : 0u);
    case eLightType_SpotLight:
    case eLightType_SpotLightMultiply:
        return LightGroup::eSummarySpot;
    default:
        return LightGroup::eSummaryOther;
    }
}

template <class T> void RemoveFirst(DCArray<T>& array, const T& value) {
    const int index = array.Find(value);
    if (index >= 0)
        array.RemoveElement(index);
}

} // namespace

LightGroup::~LightGroup() {
    // Runs before the members are destroyed, so listeners can still read the group during this
    // call.
    Notify(kEventGroupDestroyed, nullptr);
}

void LightGroup::AddLight(const RenderLight* light) {
    // Duplicates are not filtered: a light added twice needs two removals.
    mLights.PushBack(light);
    Notify(kEventLightsChanged, light);
}

void LightGroup::RemoveLight(const RenderLight* light) {
    const int index = mLights.Find(light);
    if (index < 0)
        return;
    mLights.RemoveElement(index);
    Notify(kEventLightsChanged, light);
}

void LightGroup::RemoveAllLights() {
    mLights.Clear();
    Notify(kEventLightsChanged, nullptr);
}

void LightGroup::Notify(int32_t event, const RenderLight* light) {
    // Event 3 marks the summary stale, 1 and -1 do not. Marking comes before the calls, so a
    // listener that asks for the summary gets the new one.
    if (event > kLastKeepingEvent)
        mbDirty = true;
    // A listener may remove itself: walk a copy.
    const DCArray<ListenerEntry> listeners = mListeners;
    for (const ListenerEntry& entry : listeners)
        entry.mListener(entry.mpUser, event, light);
}

void LightGroup::AddListener(Listener listener, void* user) {
    if (listener)
        mListeners.PushBack({listener, user});
}

void LightGroup::RemoveListener(Listener listener, void* user) {
    // Both the function and the user pointer must match those given to AddListener.
    RemoveFirst(mListeners, ListenerEntry{listener, user});
}

void LightGroup::AddRenderObject(const MeshRenderValues* object) {
    mObjects.PushBack(object);
}

void LightGroup::RemoveRenderObject(const MeshRenderValues* object) {
    // No event is sent, since the summary depends on the lights alone.
    RemoveFirst(mObjects, object);
}

uint32_t LightGroup::GetSummary() {
    if (mbDirty) {
        mSummary = 0;
        for (const RenderLight* light : mLights)
            if (light)
                mSummary |= SummaryOf(*light);
        mbDirty = false;
    }
    return mSummary;
}

bool LightGroup::ReceivesShadows() {
    if (!HasTurnedOnShadowLights())
        return false;
    for (const MeshRenderValues* object : mObjects)
        if (object && object->mbReceiveShadowsNew)
            return true;
    return false;
}
