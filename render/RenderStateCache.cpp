// The render-state cache: the device applies a render-state block by setting only the render states
// whose fields differ from the last block it applied (all of them after a creation or reset).
#include "render/RenderDevice.h"

#include "app/window/RenderSurfaceMetrics.h"
#include "platform/graphics/GraphicsDevice.h"
#include "render/C3RenderStateBlock.h"
#include "render/RenderCapabilities.h"

#include <bit>

using namespace platform;

namespace {

// The last block applied; the "unknown" pattern until the first application after a reset.
C3RenderStateBlock gCachedBlock = C3RenderStateBlock::Unknown();

// What a polygon that is not filled solid is pushed towards the viewer by, so that wireframes and
// points drawn over a solid pass win the depth test.
constexpr float kNonSolidDepthBias = -0.001f;
constexpr uint32_t kFloatOne = std::bit_cast<uint32_t>(1.0f);

// Engine values to the graphics layer's. Values the tables do not name (a 2-bit cull mode of 3, blend
// operations above 4, blend factors above 10) take the general rule, engine value + 1: the device
// decides what they mean, as it would for any value a block carries.
uint32_t ByRule(uint32_t value) {
    return value + 1;
}

uint32_t BlendFactor(uint32_t value) {
    constexpr uint32_t kGraphicsBlendFactor = 14; // D3DBLEND_BLENDFACTOR
    return value == eBlend_BlendFactor ? kGraphicsBlendFactor : value + 1;
}

// A fill value outside the table (the 2-bit field's 3) is drawn solid.
bool IsSolid(uint32_t fill) {
    return fill != eFill_Wireframe && fill != eFill_Point;
}

uint32_t FillMode(uint32_t fill) {
    constexpr uint32_t kWireframe = 2; // D3DFILL_WIREFRAME
    constexpr uint32_t kPoint = 1;     // D3DFILL_POINT
    return fill == eFill_Wireframe ? kWireframe : fill == eFill_Point ? kPoint : uint32_t(D3DFILL_SOLID);
}

uint32_t CullMode(uint32_t cull, bool flip) {
    if (flip && cull == eCull_CW)
        cull = eCull_CCW;
    else if (flip && cull == eCull_CCW)
        cull = eCull_CW;
    return ByRule(cull);
}

// One render state fed by one field (converted), or by several fields together.
struct StateGroup {
    uint32_t mState;
    int32_t mFields[2];
    int32_t mFieldCount;
    uint32_t (*mValue)(const C3RenderStateBlock& block);
};

template <int32_t Field> uint32_t AsIs(const C3RenderStateBlock& b) {
    return C3RenderStateBlock::GetField(b, Field);
}
template <int32_t Field> uint32_t Converted(const C3RenderStateBlock& b) {
    return ByRule(C3RenderStateBlock::GetField(b, Field));
}
template <int32_t Field> uint32_t Factor(const C3RenderStateBlock& b) {
    return BlendFactor(C3RenderStateBlock::GetField(b, Field));
}

uint32_t Cull(const C3RenderStateBlock& b) {
    return CullMode(C3RenderStateBlock::GetField(b, eRS_CullMode),
                    C3RenderStateBlock::GetField(b, eRS_FlipCulling) != 0);
}
uint32_t SlopeBias(const C3RenderStateBlock& b) {
    return C3RenderStateBlock::GetField(b, eRS_SlopeScaledDepthBias) ? kFloatOne : 0u;
}

// The order the device receives changed states in; the fill mode and the depth-bounds test follow.
const StateGroup kGroups[] = {
    {D3DRS_ALPHABLENDENABLE, {eRS_Blending}, 1, &AsIs<eRS_Blending>},
    {D3DRS_BLENDOP, {eRS_BlendOp}, 1, &Converted<eRS_BlendOp>},
    {D3DRS_SRCBLEND, {eRS_SourceFactor}, 1, &Factor<eRS_SourceFactor>},
    {D3DRS_DESTBLEND, {eRS_DestFactor}, 1, &Factor<eRS_DestFactor>},
    {D3DRS_SEPARATEALPHABLENDENABLE, {eRS_SeparateAlphaBlend}, 1, &AsIs<eRS_SeparateAlphaBlend>},
    {D3DRS_BLENDOPALPHA, {eRS_AlphaBlendOp}, 1, &Converted<eRS_AlphaBlendOp>},
    {D3DRS_SRCBLENDALPHA, {eRS_AlphaSourceFactor}, 1, &Factor<eRS_AlphaSourceFactor>},
    {D3DRS_DESTBLENDALPHA, {eRS_AlphaDestFactor}, 1, &Factor<eRS_AlphaDestFactor>},
    {D3DRS_ZENABLE, {eRS_DepthTest}, 1, &AsIs<eRS_DepthTest>},
    {D3DRS_ZFUNC, {eRS_DepthCompare}, 1, &Converted<eRS_DepthCompare>},
    {D3DRS_ZWRITEENABLE, {eRS_DepthWrite}, 1, &AsIs<eRS_DepthWrite>},
    {D3DRS_COLORWRITEENABLE, {eRS_ColorWriteMask}, 1, &AsIs<eRS_ColorWriteMask>},
    {D3DRS_CULLMODE, {eRS_CullMode, eRS_FlipCulling}, 2, &Cull},
    {D3DRS_ALPHATESTENABLE, {eRS_AlphaTest}, 1, &AsIs<eRS_AlphaTest>},
    {D3DRS_ALPHAFUNC, {eRS_AlphaCompare}, 1, &Converted<eRS_AlphaCompare>},
    {D3DRS_ALPHAREF, {eRS_AlphaReference}, 1, &AsIs<eRS_AlphaReference>},
    {D3DRS_STENCILENABLE, {eRS_StencilTest}, 1, &AsIs<eRS_StencilTest>},
    {D3DRS_STENCILFAIL, {eRS_StencilFail}, 1, &Converted<eRS_StencilFail>},
    {D3DRS_STENCILZFAIL, {eRS_StencilDepthFail}, 1, &Converted<eRS_StencilDepthFail>},
    {D3DRS_STENCILPASS, {eRS_StencilPass}, 1, &Converted<eRS_StencilPass>},
    {D3DRS_STENCILFUNC, {eRS_StencilCompare}, 1, &Converted<eRS_StencilCompare>},
    {D3DRS_STENCILREF, {eRS_StencilReference}, 1, &AsIs<eRS_StencilReference>},
    {D3DRS_STENCILMASK, {eRS_StencilReadMask}, 1, &AsIs<eRS_StencilReadMask>},
    {D3DRS_STENCILWRITEMASK, {eRS_StencilWriteMask}, 1, &AsIs<eRS_StencilWriteMask>},
    {D3DRS_SLOPESCALEDEPTHBIAS, {eRS_SlopeScaledDepthBias}, 1, &SlopeBias},
};

bool Differs(const C3RenderStateBlock& a, const C3RenderStateBlock& b, int32_t field) {
    return C3RenderStateBlock::GetField(a, field) != C3RenderStateBlock::GetField(b, field);
}

} // namespace

void RenderDevice::ApplyRenderStates(const C3RenderStateBlock& block) {
    GraphicsDevice* const device = GetDevice();
    if (!device)
        return;
    const C3RenderStateBlock& cached = gCachedBlock;
    const bool all = cached == C3RenderStateBlock::Unknown();
    if (!all && block == cached)
        return;
    for (const StateGroup& group : kGroups) {
        bool changed = all;
        for (int32_t i = 0; i < group.mFieldCount && !changed; ++i)
            changed = Differs(block, cached, group.mFields[i]);
        if (changed)
            device->SetRenderState(group.mState, group.mValue(block));
    }
    const uint32_t fill = C3RenderStateBlock::GetField(block, eRS_FillMode);
    if (all || Differs(block, cached, eRS_FillMode)) {
        device->SetRenderState(D3DRS_FILLMODE, FillMode(fill));
        device->SetRenderState(D3DRS_DEPTHBIAS,
                               IsSolid(fill) ? 0u : std::bit_cast<uint32_t>(kNonSolidDepthBias));
    }
    if ((all || Differs(block, cached, eRS_DepthBounds)) && HasRenderCapability(eRenderCap_DepthBounds))
        device->SetRenderState(D3DRS_ADAPTIVETESS_X, C3RenderStateBlock::GetField(block, eRS_DepthBounds)
                                                         ? uint32_t(D3DFMT_NVDB)
                                                         : 0u);
    gCachedBlock = block;
}

void RenderDevice::ResetRenderStateCache() {
    gCachedBlock = C3RenderStateBlock::Unknown();
}
