// ShaderParams: the material values of one triangle set as the parameter blocks read them: the stored
// members and the run-time spherical-normal pivot the set keeps beside them.
#pragma once
#include <cstdint>

#include "foundation/Vector.h"
#include "render/D3DMesh.h"

struct ShaderParams {
    // The light map's texture slot, and the slot whose presence makes the specular scale grey.
    static constexpr int kLightMapSlot = 1;
    static constexpr int kSpecularMaskSlot = 6;

    const D3DMesh::TriangleSet& mTriangleSet;

    bool HasFlag(uint32_t flag) const { return (mTriangleSet.mFlags.mFlags & flag) != 0; }
    bool HasTexture(int slot) const { return mTriangleSet.mTxIndex[slot] >= 0; }
    bool HasLightMap() const { return HasTexture(kLightMapSlot); }
    const Vector3& GetSphericalNormalPivot() const { return mTriangleSet.mSphericalNormalPivot; }
};
