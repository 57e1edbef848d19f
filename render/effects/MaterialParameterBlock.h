// MaterialParameterBlock: the material values of one triangle-set instance (parameter group 2), taken
// from the triangle set, the mesh render object and the scene's effect settings; it also contributes the
// ambient-occlusion variant bit of the draw.
//
//   block.Fill(params, vertexValue, alpha, ambientOcclusion, mesh);   // when material or scene change
//   block.ComputeKey();
#pragma once
#include <cstdint>

#include "foundation/Color.h"
#include "foundation/Vector.h"

struct MeshRenderValues;
class RenderCamera;
struct ShaderParams;

// The fit of x^a on [0, 1] by (s x + t)^b with t = 1 - s: the shader raises to a small fixed power
// instead of an arbitrary one. (1, 0) when a < b.
struct SpecularFit {
    float mScale = 1.0f;
    float mBias = 0.0f;
};
SpecularFit FitSpecularPower(float a, float b);

struct MaterialParameterBlock {
    uint32_t mKey = 0;
    uint32_t mVariantBits = 0;
    // Keyed, in key order: vertex parameter w .. subsurface radius.
    float mVertexParamW = 0.0f;
    float mPixelParamW = 1.0f;
    float mSpecularBase = 0.0f;
    float mSpecularFresnel = 0.0f;
    float mReflectivity = 0.0f;
    float mBumpScale = 0.0f;
    float mDetailBumpScale = 0.0f;
    float mReceiveShadowIntensity = 0.0f;
    float mGlowIntensity = 0.0f;
    Color mOutlineColor{0.0f, 0.0f, 0.0f, 1.0f};
    Color mOutlineInvertColor{0.0f, 0.0f, 0.0f, 1.0f};
    float mOutlineScale = 0.0f;
    float mOutlineA = 0.0f;
    float mOutlineB = 0.0f;
    float mSpecularOnAlpha = 0.0f;
    float mSphericalNormals = 0.0f;
    Vector3 mPivotPoint;
    float mSubsurfaceRadius = 0.0f;
    // Not keyed: the shadow colour follows the scene and does not select an effect.
    Color mShadowColor{0.0f, 0.0f, 0.0f, 1.0f};
    // Keyed: colour plane colour .. vertex parameter x.
    Color mColorPlaneColor{0.0f, 0.0f, 0.0f, 1.0f};
    float mAmbientOcclusionIntensity = 1.0f;
    float mAmbientOcclusionFalloff = 1.0f;
    float mAmbientOcclusionLightmap = 0.0f;
    float mAlpha = 0.5f;
    float mTonemapIntensity = 0.0f;
    float mTonemapWhitePoint = 0.0f;
    float mTonemapBlackPoint = 0.0f;
    float mVertexParamX = 0.0f;
    // Not keyed: derived from the specular base.
    float mSpecularPower = 0.0f;
    float mSpecularFitScale = 0.0f;
    float mSpecularFitBias = 0.0f;

    void Init() { *this = MaterialParameterBlock{}; }
    // `ambientOcclusion`: the mesh's ambient-occlusion values apply.
    void Fill(const ShaderParams& params, float vertexValue, float alpha, bool ambientOcclusion,
              const MeshRenderValues& mesh);
    // Outline scale from the camera's pixel scale at a world point (depth limited by the triangle set).
    void SetOutlineScale(const ShaderParams& params, const Vector3& worldPoint, RenderCamera& camera);
    void SetSilhouetteParams(float scale, float a, float b) {
        mOutlineScale = scale;
        mOutlineA = a;
        mOutlineB = b;
    }
    // FNV-1 over the keyed values; the variant bits are "_AO" while the light-map occlusion is in use.
    void ComputeKey();
};
