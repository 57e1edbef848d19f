// LightParameterBlock: the lighting of one triangle-set instance (parameter group 4). Up to four lights
// are evaluated per pixel by the shader; every other light is folded on the CPU into nine
// spherical-harmonics coefficients and an ambient term, and lights with specular intensity become
// specular entries. The fill also decides the light-related variant bits of the draw (ComputeKey), so
// the compiled effect matches what the block holds.
//
//   block.Fill(params);         // mesh lighting, whenever the object, its lights or the scene change
//   block.ComputeKey();         // after every fill or reset
//   item.mBlocks[eParamGroup_Lights] = {&block, block.mKey};
#pragma once
#include <cstdint>

#include "foundation/Color.h"
#include "foundation/Matrix4.h"
#include "foundation/Vector.h"

struct MeshLightSet;
class RenderCamera;
struct RenderLight;
struct SceneRenderValues;
struct ShaderParams;

inline constexpr int32_t kPerPixelLightCount = 4;
inline constexpr int32_t kSphericalHarmonicsCount = 9;

// The light set mesh lighting gives a triangle-set instance.
struct MeshLightSet {
    struct Candidate {
        const RenderLight* mpLight = nullptr;
        float mFactor = 0.0f; // the light's weight for this object
        int32_t mGroupId = 0;
    };
    struct GroupedLight {
        const RenderLight* mpLight = nullptr;
        int32_t mGroupId = 0;
    };
    Candidate mCandidates[kPerPixelLightCount];
    const GroupedLight* mpFurtherLights = nullptr;
    int32_t mFurtherLightCount = 0;
    const GroupedLight* mpDirectionalLights = nullptr;
    int32_t mDirectionalLightCount = 0;
    const RenderLight* mpAmbientLight = nullptr;
    Vector3 mCentre; // in object space
    float mRadius = 0.0f;
};

// The arguments of a fill.
struct LightFillParams {
    const SceneRenderValues* mpScene = nullptr; // the agent's scene; none: no scene ambient or multipliers
    const ShaderParams* mpShaderParams = nullptr;
    const MeshLightSet* mpLightSet = nullptr;
    Matrix4 mWorldMatrix; // uniform scale only
    Color mExtraColor{0.0f, 0.0f, 0.0f, 0.0f};
    float mIntensity = 1.0f;
    Color mColor{1.0f, 1.0f, 1.0f, 1.0f};
    float mSpecularStrength = 1.0f;
    float mLightmapIntensity = 1.0f;
    bool mbFirstFlag = false;  // flag bit 7: the draw takes the dynamic-shadow variant
    bool mbSecondFlag = false; // flag bit 1: the ambient-occlusion term may be used
    int32_t mGroupId = 0;
    // The renderer's effect quality (GetEffectQuality) and "Extended Specular" setting.
    int32_t mEffectQuality = 0;
    bool mbExtendedSpecular = false;
};

// The light entries' values as the shader receives them, for CPU lighting of the same object.
struct CpuLightingRecord {
    Vector3 mPosition[kPerPixelLightCount]; // object space
    float mMinDistance[kPerPixelLightCount] = {};
    float mInvDeltaDistance[kPerPixelLightCount] = {};
    float mWrapAroundA[kPerPixelLightCount] = {};
    float mWrapAroundB[kPerPixelLightCount] = {};
    Vector4 mColor[kPerPixelLightCount];
    float mSphericalHarmonics[kSphericalHarmonicsCount * 4] = {};
};

struct LightParameterBlock {
    enum : uint32_t {
        eFlagHasLightMap = 0x1,
        eFlagSecond = 0x2,
        eFlagPerPixelDiffuse = 0x4,
        eFlagPerPixelSpecular = 0x8,
        eFlagSphericalHarmonics = 0x10,
        eFlagSpecularEntries = 0x20,
        eFlagAmbientParam = 0x40,
        eFlagFirst = 0x80,
    };
    struct LightEntry {
        const RenderLight* mpLight = nullptr;
        float mFactor = 0.0f;
    };

    uint32_t mKey = 0;
    uint32_t mVariantBits = 0;
    Matrix4 mObjectMatrix; // world to object space
    LightEntry mLights[kPerPixelLightCount];
    Vector4 mSphericalHarmonics[kSphericalHarmonicsCount];
    Vector3 mSpecularDirections[kPerPixelLightCount];
    Vector4 mSpecularColors[3]; // red, green, blue of the four specular entries
    Vector4 mLightColorScale;
    Vector4 mSpecularColorScale;
    Vector4 mVertexColorParams;
    float mAmbientParam = 0.0f;
    float mLightmapIntensity = 0.0f;
    RenderCamera* mpCamera = nullptr;
    uint32_t mFlags = 0;

    LightParameterBlock() { Init(); }
    void Init();
    // Debug drawing and text: no lights, the ambient colour in coefficient 0; key, variant bits, camera
    // and flags stay.
    void Reset(const Color& ambient);
    // Nothing without shader parameters or a light set.
    void Fill(const LightFillParams& params);
    void SetVertexColorParams(const Vector4& params) { mVertexColorParams = params; }
    void ExportLights(CpuLightingRecord& record) const;
    // FNV-1 over the values the shader sees; sets mKey and mVariantBits.
    void ComputeKey();
};

// The per-light values of the shader's fall and wrap-around terms, as the handler packs them and the CPU
// lighting record copies them.
struct LightFalloffTerms {
    float mMinDistance = 0.0f;
    float mInvDeltaDistance = 0.0f; // 1 / max(far - near, 0.001)
    float mWrapAroundA = 0.0f;      // 1 / (wrap + 1)
    float mWrapAroundB = 0.0f;      // wrap / (wrap + 1)
};
// A wrap-around of -1 divides by a tiny signed value instead of zero: the terms stay finite.
LightFalloffTerms ComputeLightFalloffTerms(const RenderLight& light);

// The attenuation of a light for an object (centre in object space, radius), light position already in
// object space: a smooth fall from the near to the far distance, averaged over the object's extent.
float ComputeLightAttenuation(const RenderLight& light, const Vector3& lightPosition, const Vector3& centre,
                              float radius);
