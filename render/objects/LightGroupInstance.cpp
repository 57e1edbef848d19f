// LightGroupInstance: binding to a scene's light group, copies and moves, the chosen lights with their
// settle timers, the key weight of a light, and the type descriptions.
#include "render/objects/LightGroupInstance.h"

#include "object/MetaClassTable.h"
#include "render/LightGroup.h"
#include "render/effects/RenderInputs.h"

#include <algorithm>
#include <cmath>

namespace {

// Below this a settle time has run out, and a colour correction counts as none.
constexpr float kSettledEpsilon = 1e-6f;
// Objects larger than this always take a light as a key light in full.
constexpr float kLargeObjectRadius = 3.0f;
// Floor for the fall-off range, so that the division in ComputeLightKeyWeight stays finite when a
// light's far distance equals its near distance or lies below it.
constexpr float kMinKeyWeightSpan = 0.001f;
// Floor for the distance given to atan2: an object centred on the light then spans an angle of
// almost 90 degrees.
constexpr double kMinKeyWeightDistance = 1e-6;
// How strongly the fall-off's variation across the object counts.
constexpr float kFalloffVariationFactor = 10.0f;
// 180 / pi / 10: one unit per ten degrees of apparent size.
constexpr float kApparentSizeFactor = 5.7295775f;

// Only ever lengthens the timer: 2 seconds left become 5, while 7 stay 7. The change flag is
// raised only when a settled light wakes, so waking a light that is already awake does not report
// a change.
void Wake(float& settleTime, bool& settled, bool& settleChanged) {
    settleTime = std::max(settleTime, LightGroupInstance::kWakeSettleTime);
    if (settled) {
        settled = false;
        settleChanged = true;
    }
}

// Stops at the first match, because the removal shifts the indices the loop runs on. When the
// light is not in the list, `out` keeps what it held.
bool TakeFrom(DCArray<LightGroupInstance::SHLightEntry>& list, const RenderLight* light,
              LightGroupInstance::SHLightEntry& out) {
    for (int32_t i = 0; i < list.GetSize(); ++i) {
        if (list[i].mpLight == light) {
            // The entry is copied out before the removal, which gives its place to the next one.
            out = list[i];
            list.RemoveElement(i);
            return true;
        }
    }
    return false;
}

// `entries` must not point into `list`, which is emptied before anything is read. With a count of
// zero or less the list just ends up empty and `entries` is not touched.
void CopyInto(DCArray<LightGroupInstance::SHLightEntry>& list,
              const LightGroupInstance::SHLightEntry* entries, int32_t count) {
    list.Clear();
    if (count > 0)
        list.Reserve(count);
    for (int32_t i = 0; i < count; ++i)
        list.PushBack(entries[i]);
}

void CountDown(float& settleTime, bool& settled, bool& settleChanged, float elapsed) {
    settleTime = std::max(settleTime - elapsed, 0.0f);
    if (settleTime < kSettledEpsilon && !settled) {
        settled = true;
        settleChanged = true;
    }
}

float Clamp01(float value) {
    return std::min(std::max(value, 0.0f), 1.0f);
}

} // namespace

// mpLightGroup and mpRegistered are missing from this list and so take their null initialisers,
// which makes Unbind return at once in the copy's destructor. A new field has to be added both
// here and in operator=, or copies silently get its default.
LightGroupInstance::LightGroupInstance(const LightGroupInstance& other)
    : mLights(other.mLights), mDirectionalLights(other.mDirectionalLights),
      mpLocalAmbientLight(other.mpLocalAmbientLight), mCenter(other.mCenter), mRadius(other.mRadius),
      mBoundingBox(other.mBoundingBox), mDirty(other.mDirty), mbSettleChanged(other.mbSettleChanged),
      mbChooseAgain(other.mbChooseAgain), mbHasLightmap(other.mbHasLightmap),
      mbHasNonLightmap(other.mbHasNonLightmap), mbKeyLightNoFalloff(other.mbKeyLightNoFalloff),
      mbHasSpecular(other.mbHasSpecular), mbNoFalloff(other.mbNoFalloff),
      mbAlphaSensitive(other.mbAlphaSensitive), mGroupName(other.mGroupName) {
    for (int i = 0; i < kKeyLightCount; ++i)
        mKeyLights[i] = other.mKeyLights[i];
}

// The target leaves its own group first and stays unbound afterwards, even if it was bound before;
// whoever assigns has to call SetLightGroup again. No Reset is needed after Unbind, because every
// light and list is overwritten below.
LightGroupInstance& LightGroupInstance::operator=(const LightGroupInstance& other) {
    if (this == &other)
        return *this;
    Unbind();
    LightGroupInstance copy(other);
    for (int i = 0; i < kKeyLightCount; ++i)
        mKeyLights[i] = copy.mKeyLights[i];
    mLights = copy.mLights;
    mDirectionalLights = copy.mDirectionalLights;
    mpLocalAmbientLight = copy.mpLocalAmbientLight;
    mCenter = copy.mCenter;
    mRadius = copy.mRadius;
    mBoundingBox = copy.mBoundingBox;
    mDirty = copy.mDirty;
    mbSettleChanged = copy.mbSettleChanged;
    mbChooseAgain = copy.mbChooseAgain;
    mbHasLightmap = copy.mbHasLightmap;
    mbHasNonLightmap = copy.mbHasNonLightmap;
    mbKeyLightNoFalloff = copy.mbKeyLightNoFalloff;
    mbHasSpecular = copy.mbHasSpecular;
    mbNoFalloff = copy.mbNoFalloff;
    mbAlphaSensitive = copy.mbAlphaSensitive;
    mGroupName = copy.mGroupName;
    return *this;
}

// Copies the values first, then takes over the binding. The source keeps its lights and lists and
// loses only its group.
LightGroupInstance::LightGroupInstance(LightGroupInstance&& other) noexcept
    : LightGroupInstance(static_cast<const LightGroupInstance&>(other)) {
    LightGroup* const group = other.mpLightGroup;
    const MeshRenderValues* const values = other.mpRegistered;
    if (group) {
        // The group keeps the mesh's values; only the listener moves.
        group->RemoveListener(&OnGroupEvent, &other);
        // With these cleared, the source's destructor finds nothing to unbind. Otherwise it would
        // take the mesh's values out of the group that this instance now depends on.
        other.mpLightGroup = nullptr;
        other.mpRegistered = nullptr;
        mpLightGroup = group;
        mpRegistered = values;
        // The group calls back with the pointer it was given, so the new address has to be
        // registered in place of the old one.
        group->AddListener(&OnGroupEvent, this);
    }
}

LightGroupInstance::~LightGroupInstance() {
    Unbind();
}

// `user` is the instance address passed to AddListener. Each event other than the group's
// destruction counts as a light change.
void LightGroupInstance::OnGroupEvent(void* user, int32_t event, const RenderLight* light) {
    LightGroupInstance* const instance = static_cast<LightGroupInstance*>(user);
    if (event == LightGroup::kEventGroupDestroyed)
        instance->OnGroupDestroyed();
    else
        instance->Invalidate(event, light);
}

// Leaves the chosen lights alone; SetLightGroup follows it with Reset, since those pointers belong
// to the group just left. A second call does nothing.
void LightGroupInstance::Unbind() {
    if (!mpLightGroup)
        return;
    mpLightGroup->RemoveListener(&OnGroupEvent, this);
    // A group can be bound without mesh values, in which case the instance only listens and has
    // nothing to take out.
    if (mpRegistered)
        mpLightGroup->RemoveRenderObject(mpRegistered);
    mpLightGroup = nullptr;
    mpRegistered = nullptr;
}

// Overwrites the binding without leaving the old one, so the instance must be unbound on entry.
// Values given with a null group are dropped, which keeps mpRegistered null whenever mpLightGroup
// is.
void LightGroupInstance::Bind(LightGroup* group, const MeshRenderValues* values) {
    mpLightGroup = group;
    mpRegistered = group ? values : nullptr;
    if (!mpLightGroup)
        return;
    mpLightGroup->AddListener(&OnGroupEvent, this);
    if (mpRegistered)
        mpLightGroup->AddRenderObject(mpRegistered);
}

// Lights are forgotten only if a group was bound: an unbound copy keeps its copied lights through
// its first binding. Passing the group that is already bound still leaves it, clears the lights
// and joins again.
void LightGroupInstance::SetLightGroup(LightGroup* group, const MeshRenderValues* values) {
    if (mpLightGroup) {
        Unbind();
        Reset();
    }
    Bind(group, values);
}

// Clears the pointers directly instead of calling Unbind, which would call into the group while it
// is being destroyed.
void LightGroupInstance::OnGroupDestroyed() {
    mpLightGroup = nullptr;
    mpRegistered = nullptr;
    Reset();
}

// The settle timers go with their lights. Bounds, name, material flags and mbSettleChanged stay as
// they are.
void LightGroupInstance::Reset() {
    for (KeyLightSlot& slot : mKeyLights)
        slot = KeyLightSlot{};
    mLights.Clear();
    mDirectionalLights.Clear();
    mpLocalAmbientLight = nullptr;
    mbChooseAgain = true;
}

// The kind of change is ignored. A new choice is requested even when the changed light is not
// among those held here.
void LightGroupInstance::Invalidate(int32_t, const RenderLight* light) {
    mbChooseAgain = true;
    if (light)
        WakeLight(light);
    else
        WakeAllLights();
}

// `light` must not be null, as it would match an empty key slot; Invalidate sends null to
// WakeAllLights instead. A light that is not held changes nothing.
void LightGroupInstance::WakeLight(const RenderLight* light) {
    for (KeyLightSlot& slot : mKeyLights) {
        if (slot.mpLight == light) {
            Wake(slot.mSettleTime, slot.mbSettled, mbSettleChanged);
            return;
        }
    }
    for (DCArray<SHLightEntry>* list : {&mLights, &mDirectionalLights}) {
        for (SHLightEntry& entry : *list) {
            if (entry.mpLight == light) {
                Wake(entry.mSettleTime, entry.mbSettled, mbSettleChanged);
                return;
            }
        }
    }
}

// Empty key slots get the wake time too. It has no effect there, since the countdown skips slots
// without a light and SetLights replaces slots whole.
void LightGroupInstance::WakeAllLights() {
    for (KeyLightSlot& slot : mKeyLights)
        Wake(slot.mSettleTime, slot.mbSettled, mbSettleChanged);
    for (DCArray<SHLightEntry>* list : {&mLights, &mDirectionalLights})
        for (SHLightEntry& entry : *list)
            Wake(entry.mSettleTime, entry.mbSettled, mbSettleChanged);
}

// The slot leaves with its timer and settled state, so handing it back through SetLights continues
// the countdown. The other slots keep their places, and `out` is untouched when nothing matches.
bool LightGroupInstance::TakeKeyLight(const RenderLight* light, KeyLightSlot& out) {
    for (KeyLightSlot& slot : mKeyLights) {
        if (slot.mpLight == light) {
            out = slot;
            slot = KeyLightSlot{};
            return true;
        }
    }
    return false;
}

bool LightGroupInstance::TakeLight(const RenderLight* light, SHLightEntry& out) {
    return TakeFrom(mLights, light, out);
}

bool LightGroupInstance::TakeDirectionalLight(const RenderLight* light, SHLightEntry& out) {
    return TakeFrom(mDirectionalLights, light, out);
}

// Looks at the flags alone: a timer at zero does not count until CountDown has marked its light as
// settled.
bool LightGroupInstance::HasSettledLight() const {
    for (const KeyLightSlot& slot : mKeyLights)
        if (slot.mbSettled)
            return true;
    for (const DCArray<SHLightEntry>* list : {&mLights, &mDirectionalLights})
        for (const SHLightEntry& entry : *list)
            if (entry.mbSettled)
                return true;
    return false;
}

// The list arguments must not point into this instance's own lists, which are cleared before the
// copy. The ambient light, mbChooseAgain and mbSettleChanged are not touched and remain the
// caller's to set.
void LightGroupInstance::SetLights(const KeyLightSlot* keys, int32_t keyCount, const SHLightEntry* lights,
                                   int32_t lightCount, const SHLightEntry* directionals,
                                   int32_t directionalCount) {
    // Keeps the reads from `keys` within the slots: 6 becomes 4, and a negative count empties all
    // of them.
    keyCount = std::clamp(keyCount, 0, kKeyLightCount);
    for (int32_t i = 0; i < kKeyLightCount; ++i)
        mKeyLights[i] = i < keyCount ? keys[i] : KeyLightSlot{};
    CopyInto(mLights, lights, lightCount);
    CopyInto(mDirectionalLights, directionals, directionalCount);
}

void LightGroupInstance::FillLightSet(MeshLightSet& set, DCArray<MeshLightSet::GroupedLight>& further,
                                      DCArray<MeshLightSet::GroupedLight>& directionals,
                                      int32_t groupId) const {
    static_assert(kKeyLightCount == kPerPixelLightCount, "every key light is lit per pixel");
    for (int32_t i = 0; i < kKeyLightCount; ++i)
        set.mCandidates[i] = {mKeyLights[i].mpLight, mKeyLights[i].mWeight, groupId};
    further.Clear();
    for (const SHLightEntry& entry : mLights)
        further.PushBack({entry.mpLight, groupId});
    directionals.Clear();
    for (const SHLightEntry& entry : mDirectionalLights)
        directionals.PushBack({entry.mpLight, groupId});
    // The pointers are taken only after both arrays are full, because growing an array can move
    // its data.
    set.mpFurtherLights = further.GetData();
    set.mFurtherLightCount = further.GetSize();
    set.mpDirectionalLights = directionals.GetData();
    set.mDirectionalLightCount = directionals.GetSize();
    set.mpAmbientLight = mpLocalAmbientLight;
    set.mCentre = mCenter;
    set.mRadius = mRadius;
}

// A light with a colour correction of 0.5 passes for an ordinary material but not for an
// alpha-sensitive one.
bool LightGroupInstance::IsBakeableLight(const RenderLight* light, bool alphaSensitive) {
    return light && (!alphaSensitive || light->mColorCorrection < kSettledEpsilon);
}

// A light woken to 5 s settles on the tenth call with 0.5 s elapsed. Lights that do not qualify
// are skipped: their timers stand still, and one that has already settled is not woken here.
void LightGroupInstance::UpdateSettleTimers(bool translucentConstantAlpha, float elapsed) {
    if (mbNoFalloff)
        return;
    const bool alphaSensitive = mbAlphaSensitive || translucentConstantAlpha;
    for (int32_t i = 0; i < kKeyLightCount; ++i) {
        KeyLightSlot& slot = mKeyLights[i];
        // Also rejects empty slots, which the read of mSpecularIntensity below relies on.
        if (!IsBakeableLight(slot.mpLight, alphaSensitive))
            continue;
        // The first key light counts only when it may fall off and shows no highlight.
        if (i == 0 &&
            (mbKeyLightNoFalloff || (mbHasSpecular && !(slot.mpLight->mSpecularIntensity < kSettledEpsilon))))
            continue;
        CountDown(slot.mSettleTime, slot.mbSettled, mbSettleChanged, elapsed);
    }
    // The exception for the first key light has no counterpart here; being bakeable is enough for
    // the entries of both lists.
    for (DCArray<SHLightEntry>* list : {&mLights, &mDirectionalLights})
        for (SHLightEntry& entry : *list)
            if (IsBakeableLight(entry.mpLight, alphaSensitive))
                CountDown(entry.mSettleTime, entry.mbSettled, mbSettleChanged, elapsed);
}

// Compares the squared fall-off at the object's nearest and farthest points and adds its apparent
// size. With near 0, far 10, distance 5 and radius 0.4, the fall-offs are 0.54 and 0.46, giving 10
// * 0.08 = 0.8; the angle of about 4.6 degrees adds 0.46, and subtracting 1 leaves about 0.26.
float ComputeLightKeyWeight(const RenderLight& light, const Vector3& centre, float radius) {
    if (radius > kLargeObjectRadius)
        return 1.0f;
    const float distance = (light.mPosition - centre).Length();
    const float minDistance = light.mNearDistance;
    const float span = std::max(light.mFarDistance - minDistance, kMinKeyWeightSpan);
    // Zero when the light is inside the object's sphere, for instance at distance 0.5 from the
    // centre with radius 1.
    const float nearest = std::max(distance - radius, 0.0f);
    // Linear: 1 up to the near distance, 0 from the far distance on.
    const float nearFalloff = Clamp01(1.0f - std::max(nearest - minDistance, 0.0f) / span);
    const float farFalloff = Clamp01(1.0f - std::max(distance + radius - minDistance, 0.0f) / span);
    const double angle = std::atan2(static_cast<double>(radius),
                                    std::max(static_cast<double>(distance), kMinKeyWeightDistance));
    // Beyond the light's range both fall-offs are 0 and only the size counts: the weight then
    // rises from 0 at 10 degrees to 1 at 20.
    const float weight =
        kFalloffVariationFactor * std::fabs(farFalloff * farFalloff - nearFalloff * nearFalloff) +
        kApparentSizeFactor * static_cast<float>(angle) - 1.0f;
    return Clamp01(weight);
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

// Has to follow the table above: a specialisation must be declared before the use that would
// otherwise instantiate the general template.
template <> MetaClassDescription* GetMetaClassDescription<LightGroupInstance>() {
    return MetaClassDescriptionFromTable<LightGroupInstance>();
}
template <> MetaClassDescription* GetMetaClassDescription<LightGroupInstance::SHLightEntry>() {
    return MetaClassDescriptionFromTable<LightGroupInstance::SHLightEntry>();
}
