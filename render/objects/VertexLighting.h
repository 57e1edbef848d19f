// Processor vertex lighting of meshes: up to four chosen lights (one per lane) and the ambient terms of a
// lighting block evaluated per vertex into colour bytes, stored at 63/255 of their value so that a
// vertex can carry up to about four times full brightness (the shaders scale them back by 4).
#pragma once
#include <cstdint>

#include "foundation/Vector.h"

struct CpuLightingRecord;

// Lanes per vector: one key light each.
inline constexpr int32_t kVertexLightLanes = 4;
// The integer scale the triangle-set loop stores colours with.
inline constexpr int32_t kVertexLightScale = 63;

// The four lights and the ambient terms a vertex is lit with (16-byte aligned for four-lane work).
struct alignas(16) VertexLightSetup {
    float mRangeStart[kVertexLightLanes];
    float mRangeScale[kVertexLightLanes];
    float mWrapScale[kVertexLightLanes];
    float mWrapBias[kVertexLightLanes];
    float mPositionX[kVertexLightLanes];
    float mPositionY[kVertexLightLanes];
    float mPositionZ[kVertexLightLanes];
    Vector4 mLightColors[kVertexLightLanes];
    Vector4 mSH[9];

    // Colours and ambient terms start at (0, 0, 0, 1); the lane values are filled before use.
    VertexLightSetup();
    // From a lighting block's exported lights (empty slots give zero lanes and no colour).
    void Fill(const CpuLightingRecord& record);
};

// Lights one vertex: `normal` and `position` in the object's space, `source` the vertex's own colour
// bytes; writes four bytes. With keepAlpha the source alpha stays.
void LightVertex(const VertexLightSetup& setup, const Vector3& normal, uint8_t out[4],
                 const Vector3& position, const uint8_t source[4], int32_t scale, bool keepAlpha);
