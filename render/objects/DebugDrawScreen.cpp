// The screen-space debug shapes: a pixel-sized orthographic camera from the frame heap, the quad's
// placement, colour and texture blocks, and one item of the unit quad.
#include "foundation/LinearHeap.h"
#include "foundation/Matrix4.h"
#include "foundation/Quaternion.h"
#include "foundation/Vector.h"
#include "object/Handle.h"
#include "platform/graphics/GraphicsCodes.h"
#include "render/effects/C3EffectBinary.h"
#include "render/effects/C3HlslEffect_D3D.h"
#include "render/effects/EffectTypeTable.h"
#include "render/effects/LightParameterBlock.h"
#include "render/effects/TextureParameterBlock.h"
#include "render/effects/ViewParameterBlock.h"
#include "render/objects/BuiltInDrawResources.h"
#include "render/objects/DebugDraw.h"
#include "scene/Camera.h"
#include "scene/SceneDrawItem.h"
#include "scene/SceneDrawLists.h"

namespace {

// The unit quad: a fan of two triangles over its four corners.
constexpr uint32_t kQuadTriangles = 2;
constexpr uint32_t kQuadLastVertex = 3;
// The pixel camera's depth range.
constexpr float kScreenNear = 0.0f;
constexpr float kScreenFar = 1.0f;

} // namespace

uint32_t NextDebugPlacementVersion() {
    static uint32_t version = 0;
    version = version + 1 == 0 ? 1 : version + 1;
    return version;
}

C3RenderStateBlock DebugDrawRenderStates() {
    C3RenderStateBlock states = C3RenderStateBlock::GetDefault();
    C3RenderStateBlock::SetPreset(states, eRSPreset_AlphaBlend);
    C3RenderStateBlock::SetField(states, eRS_CullMode, eCull_None);
    return states;
}

bool DrawBillboad(SceneDrawLists& lists, const DebugDrawScreenObject& object, const Vector2& position,
                  const Vector2& size) {
    if (object.mPass < 0 || object.mPass >= SceneDrawLists::kPassKindCount)
        return false;
    const Handle<C3EffectBinary> binary =
        GetEffectForType(eEffect_SceneSimple_Texture, object.mEffectFeatures);
    C3EffectBinary* const loaded = binary.GetObject();
    C3HlslEffect_D3D* const effect = loaded ? static_cast<C3HlslEffect_D3D*>(loaded->GetEffect(0)) : nullptr;
    if (!effect)
        return false;

    LinearHeap& heap = LinearHeap::GetFrameRenderingHeap();
    Camera* const camera = heap.New<Camera>();
    SceneDrawItem* const item = SceneDrawLists::NewItem();
    ViewParameterBlock* const view = heap.New<ViewParameterBlock>();
    TextureParameterBlock* const textures = heap.New<TextureParameterBlock>();
    LightParameterBlock* const lighting = heap.New<LightParameterBlock>();
    if (!camera || !item || !view || !textures || !lighting)
        return false;
    // Pixel coordinates, y downwards.
    Matrix4 projection;
    Matrix4::OrthoOffCenterLH(projection, 0.0f, float(object.mScreenWidth), float(object.mScreenHeight), 0.0f,
                              kScreenNear, kScreenFar);
    camera->InitWithProjection(projection);

    const Vector3 corner(float(object.mScreenWidth) * position.x, float(object.mScreenHeight) * position.y,
                         0.0f);
    view->SetWorldScaled(corner, Quaternion(), Vector3(size.x, size.y, 1.0f));
    view->mpCamera = camera;
    view->ComputeVariantBits();
    textures->SetDiffuseTexture(object.mpTexture);
    textures->ComputeKey();
    lighting->Reset(object.mColor);
    lighting->ComputeKey();

    item->mBlocks[eParamGroup_View] = {view, NextDebugPlacementVersion()};
    item->mBlocks[eParamGroup_Textures] = {textures, textures->mKey};
    item->mBlocks[eParamGroup_Lights] = {lighting, lighting->mKey};
    item->mStateBlock = object.mRenderStates;
    item->mSortKey = object.mSortKey;
    item->mpEffect = effect;
    item->mpVertexArray = BuiltInDrawResources::GetVertexArray(BuiltInDrawResources::eArray_UnitQuad);
    item->mMinIndex = 0;
    item->mMaxIndex = kQuadLastVertex;
    item->mPrimitives.PushBack({int32_t(platform::D3DPT_TRIANGLEFAN), 0, kQuadTriangles});
    return lists.AddItem(object.mPass, item);
}
