// LightType: its names, its reading from text and its type description (value names and reading from
// text).
#include "scene/LightType.h"

#include "foundation/String.h"
#include "object/MetaClassTable.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaOperation.h"
#include "render/effects/RenderInputs.h"

namespace {

struct LightTypeText {
    const char* mpText;
    int32_t mValue;
};

// In the order the texts are tried. The texts of 3 and 4 are not their value names: "Directional
// shadows" and "Point shadows" read as no light kind.
constexpr LightTypeText kLightTypeTexts[] = {
    {"Directional", eLightType_Directional},
    {"Point Light", eLightType_PointLight},
    {"Local Ambient Light", eLightType_LocalAmbient},
    {"Directional casting shadows", eLightType_DirectionalShadows},
    {"Directional scene shadows", eLightType_DirectionalSceneShadows},
    {"Point casting shadows", eLightType_PointShadows},
    {"Spot Light", eLightType_SpotLight},
    {"Spot Light Multiply", eLightType_SpotLightMultiply},
    {"Point Light Simple", eLightType_PointLightSimple},
    {"Local Ambient Falloff", eLightType_LocalAmbientFalloff},
};

constexpr MetaValueEntry kLightTypeNames[] = {
    {"Directional", eLightType_Directional},
    {"Point Light", eLightType_PointLight},
    {"Local Ambient Light", eLightType_LocalAmbient},
    {"Directional shadows", eLightType_DirectionalShadows},
    {"Point shadows", eLightType_PointShadows},
    {"Spot Light", eLightType_SpotLight},
    {"Spot Light Multiply", eLightType_SpotLightMultiply},
    {"Point Light Simple", eLightType_PointLightSimple},
    {"Local Ambient Falloff", eLightType_LocalAmbientFalloff},
    {"Directional scene shadows", eLightType_DirectionalSceneShadows},
};

int LightTypeFromString(void* obj, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    const auto* text = static_cast<const String*>(userData);
    if (!obj || !text)
        return eMetaOp_Fail;
    return LightType::FromString(static_cast<LightType*>(obj)->mLightType, *text) ? eMetaOp_Succeed
                                                                                  : eMetaOp_Fail;
}

} // namespace

bool LightType::FromString(int32_t& out, const String& text) {
    for (const LightTypeText& entry : kLightTypeTexts) {
        if (text.EqualsIgnoreCase(entry.mpText)) {
            out = entry.mValue;
            return true;
        }
    }
    return false;
}

// Made as 0 and copied like an int; the value names are for display, the one operation reads text.
template <> struct MetaTypeTable<LightType> {
    static constexpr const char* kName = "LightType";
    static constexpr const MetaObjectFunctionTable* kFunctions = &MetaPlainValueFunctions<LightType>::kTable;
    static constexpr MetaOperationEntry kOperations[] = {{eMetaOp_FromString, LightTypeFromString}};
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&LightType::mLightType>("mLightType").EnumValues(kLightTypeNames)};
};

template <> MetaClassDescription* GetMetaClassDescription<LightType>() {
    return MetaClassDescriptionFromTable<LightType>();
}
