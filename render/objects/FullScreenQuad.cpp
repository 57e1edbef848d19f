// The full-screen quad: one item on the stack with its view, post-effect and shadow blocks, drawn pass by
// pass with the block cache emptied around each pass (the blocks do not outlive the call).
#include "render/objects/FullScreenQuad.h"

#include "foundation/Matrix4.h"
#include "platform/graphics/GraphicsCodes.h"
#include "render/DrawItem.h"
#include "render/effects/C3EffectBinary.h"
#include "render/effects/C3HlslEffect_D3D.h"
#include "render/effects/EffectParameterGroups.h"
#include "render/effects/PostEffectParameters.h"
#include "render/effects/ViewParameterBlock.h"
#include "render/frame/FrameSeams.h"
#include "render/frame/ShadowParameters.h"
#include "render/objects/BuiltInDrawResources.h"
#include "scene/Camera.h"

namespace {

// The cache is emptied first because the item's blocks reuse one fixed version: without it, a
// block remembered from an earlier draw could be taken for this one. The draw must lie between
// BeginPass and EndPass.
void DrawPass(C3HlslEffect_D3D& effect, int32_t pass, const DrawItem& item) {
    ResetParameterGroupCache();
    effect.BeginPass(pass);
    effect.Draw(item);
    effect.EndPass();
}

} // namespace

bool DrawFullScreenQuad(const Handle<C3EffectBinary>& binary, RenderCamera* camera, int32_t pass,
                        const FullScreenDrawParameters* parameters) {
    C3EffectBinary* const loaded = binary.GetObject();
    C3HlslEffect_D3D* const effect = loaded ? static_cast<C3HlslEffect_D3D*>(loaded->GetEffect(0)) : nullptr;
    if (!effect)
        return false;
    const FullScreenDrawParameters defaults;
    // A null `parameters` falls back to a default-constructed set, so the code below needs no
    // further null tests.
    const FullScreenDrawParameters& p = parameters ? *parameters : defaults;

    // Declared outside the branch because the view block keeps its address until the last pass is
    // drawn.
    Camera local;
    if (!camera) {
        Matrix4 identity;
        identity.SetIdentity();
        // An identity projection leaves the quad's positions as they are.
        local.InitWithProjection(identity);
        camera = &local;
    }
    ViewParameterBlock view;
    view.mpCamera = camera;
    view.ComputeVariantBits();
    PostEffectParameterBlock post;
    post.mScreenSpaceDepth = p.mQuadDepth;
    post.ComputeKey();

    DrawItem item;
    // The states are copied so that switching culling off does not change the caller's parameters.
    item.mStateBlock = p.mStates;
    C3RenderStateBlock::SetField(item.mStateBlock, eRS_CullMode, eCull_None);
    item.mpVertexArray = BuiltInDrawResources::GetVertexArray(BuiltInDrawResources::eArray_FullScreenQuad);
    item.mPrimitives.PushBack(
        {int32_t(platform::D3DPT_TRIANGLEFAN), 0, BuiltInDrawResources::kQuadTriangles});
    item.mMaxIndex = BuiltInDrawResources::kQuadLastVertex;
    item.mBlocks[eParamGroup_View] = {&view, kFullScreenItemBlockVersion};
    item.mBlocks[eParamGroup_PostEffects] = {&post, kFullScreenItemBlockVersion};
    // The shadow block belongs to the caller and only has to live through this call, as drawing
    // happens at once.
    if (p.mpShadow)
        item.mBlocks[eParamGroup_Shadow] = {p.mpShadow, kFullScreenItemBlockVersion};

    // A pass number outside the effect's range draws nothing, yet the answer is still true: false
    // is kept for an effect that could not be had.
    if (pass == kAllEffectPasses) {
        for (int32_t i = 0; i < effect->GetPassCount(); ++i)
            DrawPass(*effect, i, item);
    } else if (pass >= 0 && pass < effect->GetPassCount()) {
        DrawPass(*effect, pass, item);
    }
    // The blocks live on this stack: nothing may remember them.
    ResetParameterGroupCache();
    return true;
}
