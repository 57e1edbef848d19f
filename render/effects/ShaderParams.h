// ShaderParams: the material values of one triangle set as the parameter blocks read them: the stored
// members and the run-time spherical-normal pivot the set keeps beside them.
#pragma once
#include <cstdint>

#include "foundation/Color.h"
#include "foundation/Vector.h"
#include "render/D3DMesh.h"

struct ShaderParams {
    using Set = D3DMesh::TriangleSet;
    // The light map's texture slot, and the slot whose presence makes the specular scale grey.
    static constexpr int kLightMapSlot = 1;
    static constexpr int kSpecularMaskSlot = 6;
    // The stored outline size is a diameter; the shaders take half of it.
    static constexpr float kOutlineSizeShare = 0.5f;

    const D3DMesh::TriangleSet& mTriangleSet;

    bool HasFlag(uint32_t flag) const { return (mTriangleSet.mFlags.mFlags & flag) != 0; }
    bool HasTexture(int slot) const { return mTriangleSet.mTxIndex[slot] >= 0; }
    bool HasLightMap() const { return HasTexture(kLightMapSlot); }
    const Vector3& GetSphericalNormalPivot() const { return mTriangleSet.mSphericalNormalPivot; }

    // The queries of the drawing code, each answered by one member, one flag bit or one texture slot.
    float GetBumpHeight() const { return mTriangleSet.mfBumpHeight; }
    float GetDetailBumpHeight() const { return mTriangleSet.mfDetailBumpHeight; }
    float GetEccentricity() const { return mTriangleSet.mfEccentricity; }
    Color GetSpecularColor() const { return mTriangleSet.mSpecularColor; }
    Color GetAmbientColor() const { return mTriangleSet.mAmbientColor; }
    bool IsSelfIlluminated() const { return HasFlag(Set::eFlagSelfIlluminated); }
    int32_t GetAlphaMode() const { return mTriangleSet.mAlphaMode; }
    float GetReflectivity() const { return mTriangleSet.mfReflectivity; }
    bool UsesSphericalNormalEnvLight() const { return HasFlag(Set::eFlagEnvLightUseSphericalNormal); }
    Vector3 GetSphericalNormalVector() const { return mTriangleSet.mSphericalNormalPivot; }
    bool HasExtraMap6() const { return HasTexture(kSpecularMaskSlot); }
    // -1: the set has no intensity of its own (the mesh's or the scene's applies).
    float GetReceiveShadowIntensity() const { return mTriangleSet.mReceiveShadowIntensity; }
    bool ReceivesShadows() const { return HasFlag(Set::eFlagReceiveShadows); }
    Color GetToonOutlineColor() const { return mTriangleSet.mToonOutlineColor; }
    Color GetToonOutlineInvertColor() const { return mTriangleSet.mToonOutlineInvertColor; }
    float GetToonOutlineSize() const { return mTriangleSet.mToonOutlineSize * kOutlineSizeShare; }
    float GetToonMaxZConstOutlineSize() const { return mTriangleSet.mToonMaxZConstOutlineSize; }
    float GetToonMinZConstOutlineSize() const { return mTriangleSet.mToonMinZConstOutlineSize; }
    bool IsToonRendering() const { return HasFlag(Set::eFlagToonRendering); }
    float GetSubsurfaceScatteringRadius() const { return mTriangleSet.mSubsurfaceScateringRadius; }
    float GetGlowIntensity() const { return mTriangleSet.mGlowIntensity; }
    bool IsBumpAsNormalMap() const { return HasFlag(Set::eFlagBumpAsNormalMap); }
    float GetSpecularOnAlpha() const { return mTriangleSet.mSpecularOnAlpha; }
};
