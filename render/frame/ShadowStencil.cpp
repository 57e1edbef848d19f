// Stencil marking states of the shadow passes.
#include "render/frame/ShadowStencil.h"

#include "render/frame/ShadowLayer.h"

namespace {

using RS = C3RenderStateBlock;

// The state shared by all marking passes: no colour or depth writes, and a passing pixel has its
// receiver bit replaced from the reference. The write mask protects the layer bits, which later
// lights still have to read.
RS MarkingBase(float maxDepth) {
    RS block = RS::GetDefault();
    RS::SetField(block, eRS_ColorWriteMask, 0);
    RS::SetField(block, eRS_DepthWrite, 0);
    RS::SetField(block, eRS_StencilTest, 1);
    RS::SetField(block, eRS_StencilPass, eStencilOp_Replace);
    RS::SetField(block, eRS_StencilWriteMask, kShadowReceiverStencilBit);
    // The quad's depth must be greater than or equal to the stored one, so pixels behind maxDepth
    // fail and take the depth-fail operation.
    if (maxDepth > 0.0f) {
        RS::SetField(block, eRS_DepthTest, 1);
        RS::SetField(block, eRS_DepthCompare, eCompare_GreaterEqual);
    }
    return block;
}

// A pixel failing either the stencil or the depth test gets the same operation, so both kinds of
// failure clear or keep the mark alike.
RS Pass(const RS& base, uint32_t compare, uint32_t readMask, uint32_t reference, uint32_t failOp) {
    RS block = base;
    RS::SetField(block, eRS_StencilCompare, compare);
    RS::SetField(block, eRS_StencilReadMask, readMask);
    RS::SetField(block, eRS_StencilReference, reference);
    RS::SetField(block, eRS_StencilFail, failOp);
    RS::SetField(block, eRS_StencilDepthFail, failOp);
    return block;
}

} // namespace

void BuildShadowStencilPasses(const SceneShadowLayers& layers, const RenderLight* light, float maxDepth,
                              DCArray<C3RenderStateBlock>& passes) {
    passes.Clear();
    const RS base = MarkingBase(maxDepth);
    const DCArray<ShadowLayer>& all = layers.GetLayers();
    const int32_t n = all.GetSize();
    const int32_t b = n < layers.GetSingleBitLayerCount() ? n : layers.GetSingleBitLayerCount();
    uint32_t mask = 0;
    for (int32_t k = 0; k < b; ++k)
        if (all[k].ContainsLight(light))
            mask |= 1u << k;
    // One pass covers all single-bit layers. Layers 0 and 2 give mask 5; the reference has none of
    // these bits, so a pixel holding 4 differs from it and is marked.
    if (mask != 0)
        passes.PushBack(Pass(base, eCompare_NotEqual, mask, kShadowReceiverStencilBit, eStencilOp_Zero));
    // Drops the single-bit layers' bits: with b = 2 the low bits 3 are removed, so they can't
    // disturb the comparison of codes.
    const uint32_t numberedMask = kShadowLayerCodeMask & ~((1u << b) - 1u);
    for (int32_t i = b; i < n; ++i) {
        // A layer past the numbers six bits hold has no code: its meshes write 0 like non-receivers.
        const uint32_t code = ComputeShadowStencilCode(i, b);
        if (code == 0 || !all[i].ContainsLight(light))
            continue;
        // The code part is compared, while the receiver bit is what the replace operation writes.
        const uint32_t reference = code | kShadowReceiverStencilBit;
        // Only the first pass may clear; a later one doing so would erase the marks of earlier
        // layers.
        passes.PushBack(Pass(base, eCompare_Equal, numberedMask, reference,
                             passes.IsEmpty() ? eStencilOp_Zero : eStencilOp_Keep));
    }
    // The test fails everywhere, so the fail operation clears every pixel's mark.
    if (passes.IsEmpty())
        passes.PushBack(Pass(base, eCompare_Never, 0, 0, eStencilOp_Zero));
}

C3RenderStateBlock GetShadowApplyState() {
    RS block = RS::GetDefault();
    RS::SetField(block, eRS_StencilTest, 1);
    RS::SetField(block, eRS_StencilCompare, eCompare_NotEqual);
    RS::SetField(block, eRS_StencilReadMask, kShadowReceiverStencilBit);
    RS::SetField(block, eRS_StencilReference, 0);
    RS::SetField(block, eRS_StencilWriteMask, 0);
    return block;
}
