// The full-screen texture draw: an orthographic camera over the unit quad, the view, texture and
// lighting blocks of one item, and every pass of the effect at once.
#include "render/objects/FullScreenTexture.h"

#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/Color.h"
#include "foundation/Matrix4.h"
#include "object/Handle.h"
#include "render/DrawItem.h"
#include "render/effects/C3EffectBinary.h"
#include "render/effects/C3HlslEffect_D3D.h"
#include "render/effects/EffectParameterGroups.h"
#include "render/effects/EffectTypeTable.h"
#include "render/effects/LightParameterBlock.h"
#include "render/effects/TextureParameterBlock.h"
#include "render/effects/ViewParameterBlock.h"
#include "render/objects/BuiltInDrawResources.h"
#include "platform/graphics/GraphicsCodes.h"
#include "render/objects/FullScreenQuad.h"
#include "scene/Camera.h"

// Looks up the plain textured effect and leaves the drawing to DrawFullScreenTextureWith. The
// local handle stays in scope until that call returns.
bool DrawFullScreenTexture(C3Texture* texture, const Color& colour, bool keepAspect, bool flip) {
    const Handle<C3EffectBinary> binary = GetEffectForType(eEffect_SceneSimple_Texture, 0);
    C3EffectBinary* const loaded = binary.GetObject();
    if (!loaded)
        return false;
    return DrawFullScreenTextureWith(static_cast<C3HlslEffect_D3D*>(loaded->GetEffect(0)), texture, colour,
                                     keepAspect, flip);
}

bool DrawFullScreenTextureWith(C3HlslEffect_D3D* effect, C3Texture* texture, const Color& colour,
                               bool keepAspect, bool flip) {
    // This also covers the call above, which hands over the result of GetEffect(0) untested.
    if (!effect)
        return false;
    // The quad spans 0..1 in both directions; the projection shows the part [left, right] x [0, 1].
    const float width = keepAspect ? GetRenderViewportAspect() / kFullScreenPictureAspect : 1.0f;
    // Centres the visible range on the quad. If the viewport is 1.5 times as wide as the picture's
    // aspect, the range is -0.25 to 1.25 and the picture fills the middle two thirds. At 0.75 it
    // is 0.125 to 0.875, which cuts off the sides.
    const float left = (1.0f - width) / 2.0f;
    // Normally the bottom is 1 and the top 0, so y runs downwards; `flip` swaps them and turns the
    // picture over vertically.
    const float bottom = flip ? 0.0f : 1.0f;
    Matrix4 projection;
    Matrix4::OrthoOffCenterLH(projection, left, left + width, bottom, 1.0f - bottom, 0.0f, 1.0f);
    // The camera and blocks can stay on the stack because every pass is drawn before the return.
    Camera camera;
    camera.InitWithProjection(projection);

    ViewParameterBlock view;
    view.mpCamera = &camera;
    view.ComputeVariantBits();
    TextureParameterBlock textures;
    textures.SetDiffuseTexture(texture);
    textures.ComputeKey();
    LightParameterBlock lighting;
    lighting.Reset(colour);
    lighting.ComputeKey();

    DrawItem item;
    // The preset comes first, so that the single fields after it have the last word: the quad is
    // neither culled nor tested against depth, and leaves the depth buffer unchanged.
    C3RenderStateBlock::SetPreset(item.mStateBlock, eRSPreset_Opaque);
    C3RenderStateBlock::SetField(item.mStateBlock, eRS_CullMode, eCull_None);
    C3RenderStateBlock::SetField(item.mStateBlock, eRS_DepthTest, 0);
    C3RenderStateBlock::SetField(item.mStateBlock, eRS_DepthWrite, 0);
    C3RenderStateBlock::SetField(item.mStateBlock, eRS_DepthCompare, eCompare_LessEqual);
    item.mpVertexArray = BuiltInDrawResources::GetVertexArray(BuiltInDrawResources::eArray_UnitQuad);
    item.mPrimitives.PushBack(
        {int32_t(platform::D3DPT_TRIANGLEFAN), 0, BuiltInDrawResources::kQuadTriangles});
    item.mMaxIndex = BuiltInDrawResources::kQuadLastVertex;
    // A fixed version is enough for all three blocks, since the cache is emptied before each pass
    // and holds nothing to compare with.
    item.mBlocks[eParamGroup_View] = {&view, kFullScreenItemBlockVersion};
    item.mBlocks[eParamGroup_Textures] = {&textures, kFullScreenItemBlockVersion};
    item.mBlocks[eParamGroup_Lights] = {&lighting, kFullScreenItemBlockVersion};

    // An effect without passes draws nothing and still answers true.
    for (int32_t pass = 0; pass < effect->GetPassCount(); ++pass) {
        ResetParameterGroupCache();
        effect->BeginPass(pass);
        effect->Draw(item);
        effect->EndPass();
    }
    // The blocks live on this stack: nothing may remember them.
    ResetParameterGroupCache();
    return true;
}
