// The light keys: their binding to a light (in the light's own order), the module file with their
// defaults (in the file's order), and the setters with their change rules.
#include "foundation/Callbacks.h"
#include "object/MetaContainers.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaHandle.h"
#include "object/ModulePropertyFile.h"
#include "object/PropertySet.h"
#include "render/C3Texture.h"
#include "render/RenderMetaTypes.h"
#include "scene/LightInstance.h"

#include <cmath>

namespace {

// The lowest wrap-around: -1 would divide the shaders' wrap terms by zero.
constexpr float kMinWrapAround = -0.999999f;
// SetShadowCascades holds the count between these two, both included: 0 is stored as 1 and 12 as
// 10.
constexpr int32_t kMinShadowCascades = 1;
constexpr int32_t kMaxShadowCascades = 10;

constexpr const char* kDefaultGroupName = "default";

// The kind picks the value type CreateModuleProps writes for a key. Its switch has no default
// case, so a new kind needs a case there, or its keys would be missing from the defaults.
enum class LightKeyKind { eColor, eFloat, eInt, eBool, eLightType, eGroups, eTexture, eVector2 };

// One light key: its name, kind, default and the light's setter.
struct LightKey {
    const char* mpName;
    LightKeyKind mKind;
    float mX;
    float mY;
    // Makes a callback for one given light. The table is shared by all lights, so it holds this
    // maker and not a finished callback.
    FunctionBase* (*mpBind)(LightInstance* light);
};

// The setter is a template argument, so each setter gets its own plain function of one signature,
// whatever type the setter takes. That lets setters of colours, floats and sets share one table
// column.
template <auto Method> FunctionBase* Bind(LightInstance* light) {
    return NewCallback(light, Method);
}

constexpr LightKeyKind kColorKind = LightKeyKind::eColor;
constexpr LightKeyKind kFloatKind = LightKeyKind::eFloat;
constexpr LightKeyKind kIntKind = LightKeyKind::eInt;
constexpr LightKeyKind kBoolKind = LightKeyKind::eBool;
constexpr LightKeyKind kVector2Kind = LightKeyKind::eVector2;

using L = LightInstance;

// In the order "module_light.prop" defines them. Colours default to opaque white; a bool's default is
// mX != 0; a Vector2's (mX, mY).
const LightKey kLightKeys[] = {
    {"Light Color", kColorKind, 1.0f, 0.0f, &Bind<&L::SetColor>},
    {"Light Intensity", kFloatKind, 1.0f, 0.0f, &Bind<&L::SetIntensity>},
    {"Light Intensity Diffuse", kFloatKind, 1.0f, 0.0f, &Bind<&L::SetDiffuseIntensity>},
    {"Light Intensity Specular", kFloatKind, 1.0f, 0.0f, &Bind<&L::SetSpecularIntensity>},
    {"Light Max Distance", kFloatKind, 2.0f, 0.0f, &Bind<&L::SetMaxDistance>},
    {"Light Min Distance", kFloatKind, 0.01f, 0.0f, &Bind<&L::SetMinDistance>},
    {"Light Shadow Max Distance", kFloatKind, 100.0f, 0.0f, &Bind<&L::SetShadowMaxDistance>},
    {"Light Shadow Distance Falloff", kFloatKind, 0.05f, 0.0f, &Bind<&L::SetShadowDistanceFalloff>},
    {"Light Shadow Cascades", kIntKind, 1.0f, 0.0f, &Bind<&L::SetShadowCascades>},
    {"Light Dimmer", kFloatKind, 1.0f, 0.0f, &Bind<&L::SetDimmer>},
    {"Light Color Correction", kFloatKind, 0.0f, 0.0f, &Bind<&L::SetColorCorrection>},
    {"Light Type", LightKeyKind::eLightType, 1.0f, 0.0f, &Bind<&L::SetLightType>},
    {"Light Key Light", kBoolKind, 0.0f, 0.0f, &Bind<&L::SetKeyLight>},
    {"Light Groups", LightKeyKind::eGroups, 0.0f, 0.0f, &Bind<&L::SetGroups>},
    {"Dynamic on LightMap", kBoolKind, 0.0f, 0.0f, &Bind<&L::SetDynamicOnLightMap>},
    {"Light Turned On", kBoolKind, 1.0f, 0.0f, &Bind<&L::SetTurnedOn>},
    {"Light Wrap Around", kFloatKind, 0.0f, 0.0f, &Bind<&L::SetWrapAround>},
    {"Light Spot Inner Radius", kFloatKind, 0.2f, 0.0f, &Bind<&L::SetSpotInnerRadius>},
    {"Light Spot Outer Radius", kFloatKind, 0.9f, 0.0f, &Bind<&L::SetSpotOuterRadius>},
    {"Light Spot Texture", LightKeyKind::eTexture, 0.0f, 0.0f, &Bind<&L::SetSpotTexture>},
    {"Light Spot Texture Translate", kVector2Kind, 0.0f, 0.0f, &Bind<&L::SetSpotTextureTranslate>},
    {"Light Spot Texture Scale", kVector2Kind, 1.0f, 1.0f, &Bind<&L::SetSpotTextureScale>},
    {"Light Spot Texture Shear", kVector2Kind, 0.0f, 0.0f, &Bind<&L::SetSpotTextureShear>},
    {"Light Spot Texture Shear Origin", kVector2Kind, 1.0f, 1.0f, &Bind<&L::SetSpotTextureShearOrigin>},
    {"Light Spot Texture Rotate", kFloatKind, 0.0f, 0.0f, &Bind<&L::SetSpotTextureRotate>},
    {"Light Spot Texture Rotate Origin", kVector2Kind, 1.0f, 1.0f, &Bind<&L::SetSpotTextureRotateOrigin>},
    {"Light Ambient Occlusion", kFloatKind, 0.0f, 0.0f, &Bind<&L::SetAmbientOcclusion>},
    {"Light Static", kBoolKind, 0.0f, 0.0f, &Bind<&L::SetStatic>},
};
// Taken from the table, so a new row raises it by itself; the 28 rows give 28.
constexpr int32_t kLightKeyCount = static_cast<int32_t>(sizeof kLightKeys / sizeof kLightKeys[0]);

// The light binds the keys in this order (indices into kLightKeys).
constexpr int32_t kBindingOrder[] = {0,  12, 1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 13,
                                     15, 16, 14, 17, 18, 26, 19, 20, 21, 22, 23, 24, 25, 27};
// Only the lengths are compared. A row put into the middle of kLightKeys moves the later ones, so
// their indices in kBindingOrder must be raised by hand: a new row at 5 makes "Light Min Distance"
// 6.
static_assert(sizeof kBindingOrder / sizeof kBindingOrder[0] == sizeof kLightKeys / sizeof kLightKeys[0],
              "every key is bound once");

// Built on the first call and then kept. The text must match the "Light Groups" row of kLightKeys,
// or BindKeys would look for a key that the module defaults do not write.
const Symbol& GroupsKey() {
    static const Symbol key("Light Groups");
    return key;
}

// Used both for the module's defaults and for BindKeys' fallback, so the two cannot drift apart.
Set<Symbol> DefaultGroups() {
    Set<Symbol> groups;
    groups.insert(Symbol(kDefaultGroupName));
    return groups;
}

} // namespace

int32_t LightInstance::GetModuleKeyCount() {
    return kLightKeyCount;
}

// The set's callbacks hold this light's address, since each is made with `this`.
void LightInstance::BindKeys(PropertySet& props) {
    for (const int32_t index : kBindingOrder)
        props.AddKeyCallback(Symbol(kLightKeys[index].mpName), kLightKeys[index].mpBind(this));
    // Runs after the loop, so that every key has its callback by the time the light takes the
    // set's present values.
    props.CallAllCallbacks(this);
    // The key's default holds for a set that lacks it: the light lights with the scene's "default" group.
    Set<Symbol> groups;
    // Only the answer counts: the groups read here are dropped.
    if (!props.GetSymbolSetValue(GroupsKey(), groups, true))
        SetGroups(DefaultGroups());
}

// Walks kLightKeys from top to bottom, so the row order is the order in which the keys enter the
// set. The answer is that of the file write.
bool LightInstance::CreateModuleProps() {
    PropertySet defaults;
    for (const LightKey& key : kLightKeys) {
        const Symbol name(key.mpName);
        switch (key.mKind) {
        case LightKeyKind::eColor:
            // mX fills red, green and blue alike and alpha is fixed at 1, so a row can only give a
            // grey: 1.0 becomes (1, 1, 1, 1).
            defaults.SetKeyValue(name, Color{key.mX, key.mX, key.mX, 1.0f});
            break;
        case LightKeyKind::eFloat:
            defaults.SetKeyValue(name, key.mX);
            break;
        case LightKeyKind::eInt:
            // The table keeps whole numbers as floats; the cast drops any fraction. "Light Shadow
            // Cascades" goes from 1.0 to 1.
            defaults.SetKeyValue(name, static_cast<int32_t>(key.mX));
            break;
        case LightKeyKind::eBool:
            defaults.SetKeyValue(name, key.mX != 0.0f);
            break;
        case LightKeyKind::eLightType:
            // "Light Type" holds 1.0, which becomes 1, the point light.
            defaults.SetKeyValue(name, LightType{static_cast<int32_t>(key.mX)});
            break;
        case LightKeyKind::eGroups:
            // The row's mX and mY play no part for this kind or for a texture.
            defaults.SetKeyValue(name, DefaultGroups());
            break;
        case LightKeyKind::eTexture:
            // An empty handle still puts the key into the set with its type, though there is no
            // texture to name.
            defaults.SetKeyValue(name, Handle<C3Texture>());
            break;
        case LightKeyKind::eVector2:
            // The one kind that reads mY: the scale row gives (1, 1), the translate row (0, 0).
            defaults.SetKeyValue(name, Vector2{key.mX, key.mY});
            break;
        }
    }
    return WriteModulePropertyFile(kModulePropsName, defaults);
}

// ---- setters ----

void LightInstance::SetColor(const Color& value) {
    // An unchanged colour costs neither a render light update nor a notice to the groups.
    if (value == mColor)
        return;
    mColor = value;
    // The render light is brought up to date before the groups hear of the change; the other
    // setters that do both keep this order.
    UpdateRenderLight();
    NotifyGroups(eChange_Appearance);
}

// The common part of most float setters: `field` is the light's own member, and the answer tells
// the caller whether its groups need a notice. Since 0.0 equals -0.0, going from one to the other
// is no change.
bool LightInstance::StoreFloat(float& field, float value) {
    // A NaN always counts as a new value.
    if (field == value)
        return false;
    // Stored before the update, which takes no argument and so can only find the new value in the
    // member.
    field = value;
    UpdateRenderLight();
    return true;
}

void LightInstance::SetIntensity(float value) {
    if (StoreFloat(mIntensity, value))
        NotifyGroups(eChange_Appearance);
}

void LightInstance::SetDiffuseIntensity(float value) {
    if (StoreFloat(mDiffuseIntensity, value))
        NotifyGroups(eChange_Appearance);
}

void LightInstance::SetSpecularIntensity(float value) {
    if (StoreFloat(mSpecularIntensity, value))
        NotifyGroups(eChange_Appearance);
}

// The two distances report a change of placement, where intensities, dimmer and spot radii report
// one of appearance.
void LightInstance::SetMaxDistance(float value) {
    if (StoreFloat(mMaxDistance, value))
        NotifyGroups(eChange_Placement);
}

void LightInstance::SetMinDistance(float value) {
    if (StoreFloat(mMinDistance, value))
        NotifyGroups(eChange_Placement);
}

void LightInstance::SetDimmer(float value) {
    if (StoreFloat(mDimmer, value))
        NotifyGroups(eChange_Appearance);
}

void LightInstance::SetColorCorrection(float value) {
    if (StoreFloat(mColorCorrection, value))
        NotifyGroups(eChange_Appearance);
}

void LightInstance::SetSpotInnerRadius(float value) {
    if (StoreFloat(mSpotInnerRadius, value))
        NotifyGroups(eChange_Appearance);
}

void LightInstance::SetSpotOuterRadius(float value) {
    if (StoreFloat(mSpotOuterRadius, value))
        NotifyGroups(eChange_Appearance);
}

void LightInstance::SetAmbientOcclusion(float value) {
    if (StoreFloat(mAmbientOcclusion, value))
        NotifyGroups(eChange_Appearance);
}

// StoreFloat's answer is dropped on purpose of the key: a new shadow distance or falloff updates
// the render light but sends the groups no notice.
void LightInstance::SetShadowMaxDistance(float value) {
    StoreFloat(mShadowMaxDistance, value);
}

void LightInstance::SetShadowDistanceFalloff(float value) {
    StoreFloat(mShadowDistanceFalloff, value);
}

// Unlike the float setters this makes no comparison with the old count, so each call updates the
// render light, even with the same value. The groups are not told.
void LightInstance::SetShadowCascades(int value) {
    mShadowCascades = value <= kMinShadowCascades   ? kMinShadowCascades
                      : value >= kMaxShadowCascades ? kMaxShadowCascades
                                                    : value;
    UpdateRenderLight();
}

void LightInstance::SetLightType(LightType value) {
    if (value == mLightType)
        return;
    mLightType = value;
    UpdateRenderLight();
    // The shadow layers are reset before the groups hear of the new type; SetTurnedOn does these
    // two steps the other way round.
    ResetSceneShadowLayers();
    NotifyGroups(eChange_Membership);
}

void LightInstance::SetKeyLight(bool value) {
    if (value == mbKeyLight)
        return;
    mbKeyLight = value;
    UpdateRenderLight();
    // Becoming or ceasing to be the key light counts as a change of placement, not of appearance.
    NotifyGroups(eChange_Placement);
}

void LightInstance::SetDynamicOnLightMap(bool value) {
    if (value == mbDynamicOnLightMap)
        return;
    mbDynamicOnLightMap = value;
    UpdateRenderLight();
    NotifyGroups(eChange_Appearance);
}

void LightInstance::SetTurnedOn(bool value) {
    if (value == mbTurnedOn)
        return;
    mbTurnedOn = value;
    UpdateRenderLight();
    // Switching a light on or off is reported as a change of membership, like a change of its
    // type.
    NotifyGroups(eChange_Membership);
    ResetSceneShadowLayers();
}

// The limit is applied before the comparison with the stored value: after -1 has been stored as
// -0.999999, a call with -5 changes nothing and tells no one. A value such as -0.5 passes as it
// is.
void LightInstance::SetWrapAround(float value) {
    // A NaN is raised too.
    if (!(value >= kMinWrapAround))
        value = kMinWrapAround;
    if (StoreFloat(mWrapAround, value))
        NotifyGroups(eChange_Appearance);
}

// This and the spot texture setters below only store: they neither update the render light nor
// tell the groups, so a new value shows only where the member is next read.
void LightInstance::SetSpotTexture(Handle<C3Texture> value) {
    mhSpotTexture = value;
}

void LightInstance::SetSpotTextureTranslate(Vector2 value) {
    mSpotTextureTranslate = value;
}

void LightInstance::SetSpotTextureScale(Vector2 value) {
    mSpotTextureScale = value;
}

void LightInstance::SetSpotTextureShear(Vector2 value) {
    mSpotTextureShear = value;
}

void LightInstance::SetSpotTextureShearOrigin(Vector2 value) {
    mSpotTextureShearOrigin = value;
}

// A float, yet it does not go through StoreFloat, which would update the render light.
void LightInstance::SetSpotTextureRotate(float value) {
    mSpotTextureRotate = value;
}

void LightInstance::SetSpotTextureRotateOrigin(Vector2 value) {
    mSpotTextureRotateOrigin = value;
}

// Tells the groups without updating the render light, the reverse of the shadow distance setters.
void LightInstance::SetStatic(bool value) {
    if (value == mbStatic)
        return;
    mbStatic = value;
    NotifyGroups(eChange_Placement);
}
