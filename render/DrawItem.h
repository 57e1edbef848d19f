// DrawItem: what one draw hands the effect that draws it: its render states, its vertex array, its
// primitive ranges, the range of vertex indices they use and one parameter block per parameter group.
// The draw lists fill items; the effect runtime (C3HlslEffect_D3D::Draw) reads them.
#pragma once
#include <cstdint>

#include "render/DrawPrimitiveRanges.h"
#include "render/C3RenderStateBlock.h"
#include "render/effects/EffectParameterGroups.h"

class C3VertexArray;

struct DrawItem {
    C3RenderStateBlock mStateBlock = C3RenderStateBlock::GetDefault();
    C3VertexArray* mpVertexArray = nullptr;
    DrawPrimitiveRanges mPrimitives;
    // The vertices the indices reach: 32 bits, since 32-bit index buffers reach past 65535.
    uint32_t mMinIndex = 0;
    uint32_t mMaxIndex = 0;
    ParameterBlockRef mBlocks[kParameterGroupCount];
};
