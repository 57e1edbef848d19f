// The screen-space debug shapes: a pixel-sized orthographic camera from the frame heap, the placement,
// colour and texture blocks, and one item of the unit quad (billboards) or of the glyph quads written
// into a dynamic buffer (strings in the default font).
#include <climits>
#include <cstring>

#include "foundation/LinearHeap.h"
#include "foundation/Matrix4.h"
#include "foundation/Quaternion.h"
#include "foundation/String.h"
#include "foundation/Vector.h"
#include "object/Handle.h"
#include "platform/graphics/GraphicsCodes.h"
#include "render/DynamicDrawData.h"
#include "render/effects/C3EffectBinary.h"
#include "render/effects/C3HlslEffect_D3D.h"
#include "render/effects/EffectTypeTable.h"
#include "render/effects/LightParameterBlock.h"
#include "render/effects/TextureParameterBlock.h"
#include "render/effects/ViewParameterBlock.h"
#include "render/objects/BuiltInDrawResources.h"
#include "render/objects/DebugDraw.h"
#include "render/objects/TextLayout.h"
#include "scene/Camera.h"
#include "scene/SceneDrawItem.h"
#include "scene/SceneDrawLists.h"

namespace {

// The pixel camera's depth range.
constexpr float kScreenNear = 0.0f;
constexpr float kScreenFar = 1.0f;

} // namespace

// Hooks shared by the debug drawing; DrawString tests GetDefaultFont before calling it, so text is
// simply not drawn while that hook is unset.
DebugDrawHooks gDebugDrawHooks;

// One counter serves the screen and the world items. A view block has no content key here, so each
// draw takes a new number and its placement cannot pass for that of the draw before it. The
// counter is a plain static without a lock, so calls must not overlap.
uint32_t NextDebugPlacementVersion() {
    static uint32_t version = 0;
    // The first call answers 1. After 0xFFFFFFFF the sum wraps to 0, which is skipped, so 0 is
    // never handed out.
    version = version + 1 == 0 ? 1 : version + 1;
    return version;
}

// Starts from the default block, then applies the preset, then the single field, so that the cull
// setting has the last word. With culling off, flat shapes show from both sides, and the screen
// shapes survive the pixel camera's downward y, which reverses their winding.
C3RenderStateBlock DebugDrawRenderStates() {
    C3RenderStateBlock states = C3RenderStateBlock::GetDefault();
    C3RenderStateBlock::SetPreset(states, eRSPreset_AlphaBlend);
    C3RenderStateBlock::SetField(states, eRS_CullMode, eCull_None);
    return states;
}

namespace {

// An item of the screen object through "SceneSimple_Texture": a pixel camera from the frame heap (y
// downwards), the placement at `corner` with `scale`, the colour and the texture; null (nothing to queue)
// without the effect, with a full frame heap or a pass kind outside the lists'.
SceneDrawItem* MakeScreenItem(const DebugDrawScreenObject& object, const Vector3& corner,
                              const Vector3& scale, C3Texture* texture) {
    // Tested before anything is allocated, because the callers pass the same mPass on to AddItem
    // as the list to use.
    if (object.mPass < 0 || object.mPass >= SceneDrawLists::kPassKindCount)
        return nullptr;
    const Handle<C3EffectBinary> binary =
        GetEffectForType(eEffect_SceneSimple_Texture, object.mEffectFeatures);
    C3EffectBinary* const loaded = binary.GetObject();
    C3HlslEffect_D3D* const effect = loaded ? static_cast<C3HlslEffect_D3D*>(loaded->GetEffect(0)) : nullptr;
    if (!effect)
        return nullptr;

    // The item is drawn after this function has returned, so the camera and blocks it points to
    // come from the frame heap and not from the stack.
    LinearHeap& heap = LinearHeap::GetFrameRenderingHeap();
    Camera* const camera = heap.New<Camera>();
    SceneDrawItem* const item = SceneDrawLists::NewItem();
    ViewParameterBlock* const view = heap.New<ViewParameterBlock>();
    TextureParameterBlock* const textures = heap.New<TextureParameterBlock>();
    LightParameterBlock* const lighting = heap.New<LightParameterBlock>();
    // One test covers all five allocations. It must come before the first use of any of them, as
    // each may fail by itself.
    if (!camera || !item || !view || !textures || !lighting)
        return nullptr;
    // Pixel coordinates, y downwards.
    Matrix4 projection;
    // The height goes in as the bottom and 0 as the top, which turns y downwards. On a 1280 x 720
    // screen the pixel (640, 180) lands at (0, 0.5) in clip space.
    Matrix4::OrthoOffCenterLH(projection, 0.0f, float(object.mScreenWidth), float(object.mScreenHeight), 0.0f,
                              kScreenNear, kScreenFar);
    camera->InitWithProjection(projection);

    // The scale is in pixels. The unit quad with scale (200, 100) at corner (640, 180) covers x
    // 640 to 840 and y 180 to 280; strings pass scale 1 because their vertices are in pixels
    // already.
    view->SetWorldScaled(corner, Quaternion(), scale);
    view->mpCamera = camera;
    // Derived bits and keys are computed only after the block's inputs are set; a later change to
    // a block would need them computed again.
    view->ComputeVariantBits();
    textures->SetDiffuseTexture(texture);
    textures->ComputeKey();
    lighting->Reset(object.mColor);
    lighting->ComputeKey();

    // The view gets a fresh version, while textures and lighting use their computed keys, so equal
    // contents can share a key between draws.
    item->mBlocks[eParamGroup_View] = {view, NextDebugPlacementVersion()};
    item->mBlocks[eParamGroup_Textures] = {textures, textures->mKey};
    item->mBlocks[eParamGroup_Lights] = {lighting, lighting->mKey};
    item->mStateBlock = object.mRenderStates;
    item->mSortKey = object.mSortKey;
    item->mpEffect = effect;
    return item;
}

// Positions are fractions of the screen: (0.5, 0.25) on 1280 x 720 gives the pixel (640, 180).
Vector3 ScreenCorner(const DebugDrawScreenObject& object, const Vector2& position) {
    return Vector3(float(object.mScreenWidth) * position.x, float(object.mScreenHeight) * position.y, 0.0f);
}

// One vertex of a string's quads (dynamic format 5).
struct GlyphVertex {
    float mX, mY, mU, mV;
};
// The vertices are written straight into raw buffer memory, so the struct must stay four packed
// floats.
static_assert(sizeof(GlyphVertex) == 16);

// Writes the text's quads from the pen at (0, 0) into `out` (room for `capacity` quads); answers how many.
int32_t WriteGlyphQuads(const TextLayoutFont& font, const char* text, int32_t length, int32_t capacity,
                        GlyphVertex* out) {
    // The pen is in pixels relative to the string's corner, which the item's placement adds later.
    float x = 0.0f, y = 0.0f;
    int32_t quads = 0;
    for (int32_t i = 0; i < length && quads < capacity; ++i) {
        // Going through uint8_t keeps bytes above 127 positive where char is signed, so they look
        // up glyphs 128 to 255.
        const uint8_t c = static_cast<uint8_t>(text[i]);
        if (c == '\n' || c == '\r') {
            x = 0.0f;
            y += font.GetHeight();
            continue;
        }
        // A character the font lacks leaves no quad and does not move the pen.
        const TextGlyph* const g = font.GetGlyph(c);
        if (!g)
            continue;
        // Spaces and glyphs without width make no quad but still advance the pen below, so the
        // quad count can be smaller than the length.
        if (c != ' ' && g->mWidth > 0.0f) {
            const float left = x + g->mXOffset, top = y + g->mYOffset;
            const float right = left + g->mWidth, bottom = top + g->mHeight;
            GlyphVertex* const v = out + size_t(quads) * BuiltInDrawResources::kQuadVertices;
            // The corners run top left, bottom left, bottom right, top right. With the pen at (10,
            // 0), offsets (1, 2) and a glyph of 8 x 12, they span x 11 to 19 and y 2 to 14.
            v[0] = {left, top, g->mLeft, g->mTop};
            v[1] = {left, bottom, g->mLeft, g->mBottom};
            v[2] = {right, bottom, g->mRight, g->mBottom};
            v[3] = {right, top, g->mRight, g->mTop};
            ++quads;
        }
        x += g->mXAdvance;
    }
    return quads;
}

} // namespace

// The position is a fraction of the screen, but the size is in pixels. False means nothing was
// queued.
bool DrawBillboad(SceneDrawLists& lists, const DebugDrawScreenObject& object, const Vector2& position,
                  const Vector2& size) {
    SceneDrawItem* const item = MakeScreenItem(object, ScreenCorner(object, position),
                                               Vector3(size.x, size.y, 1.0f), object.mpTexture);
    if (!item)
        return false;
    item->mpVertexArray = BuiltInDrawResources::GetVertexArray(BuiltInDrawResources::eArray_UnitQuad);
    item->mMinIndex = 0;
    item->mMaxIndex = BuiltInDrawResources::kQuadLastVertex;
    item->mPrimitives.PushBack(
        {int32_t(platform::D3DPT_TRIANGLEFAN), 0, BuiltInDrawResources::kQuadTriangles});
    return lists.AddItem(object.mPass, item);
}

bool DrawString(SceneDrawLists& lists, const DebugDrawScreenObject& object, const Vector2& position,
                const char* text, int32_t length) {
    if (!text || length <= 0)
        return false;
    const TextLayoutFont* const font =
        gDebugDrawHooks.GetDefaultFont ? gDebugDrawHooks.GetDefaultFont() : nullptr;
    if (!font)
        return false;
    // The shared quad index buffer indexes this many quads.
    const int32_t capacity = length < DynamicDrawData::kQuadCount ? length : DynamicDrawData::kQuadCount;
    // Only the font's page 0 is bound, as the whole string is one item with one texture.
    SceneDrawItem* const item = MakeScreenItem(object, ScreenCorner(object, position),
                                               Vector3(1.0f, 1.0f, 1.0f), font->GetPageTexture(0));
    if (!item)
        return false;
    DynamicDrawData* record = nullptr;
    GlyphVertex* const vertices = static_cast<GlyphVertex*>(DynamicDrawData::GetBuffer(
        record, eDynamicFormat_Position2TexCoord, capacity * BuiltInDrawResources::kQuadVertices,
        DynamicDrawData::kIndexModeQuads));
    // Finish is called on this path too, so every GetBuffer is paired with a Finish.
    if (!vertices) {
        DynamicDrawData::Finish(record);
        return false;
    }
    const int32_t quads = WriteGlyphQuads(*font, text, length, capacity, vertices);
    // The vertices of characters without a quad are left zero.
    std::memset(vertices + size_t(quads) * BuiltInDrawResources::kQuadVertices, 0,
                size_t(capacity - quads) * BuiltInDrawResources::kQuadVertices * sizeof(GlyphVertex));
    // All writes to the vertices, the zero fill included, must come before Finish. A text of
    // spaces alone is given up only after it, so the buffer is still closed.
    item->mpVertexArray = DynamicDrawData::Finish(record);
    if (quads == 0 || !item->mpVertexArray)
        return false;
    item->mMinIndex = 0;
    // Three quads of four vertices give a highest index of 11. Only the quads written are drawn,
    // not the whole capacity.
    item->mMaxIndex = uint32_t(quads * BuiltInDrawResources::kQuadVertices - 1);
    item->mPrimitives.PushBack(
        {int32_t(platform::D3DPT_TRIANGLELIST), 0, BuiltInDrawResources::kQuadTriangles * uint32_t(quads)});
    return lists.AddItem(object.mPass, item);
}

bool DrawString(SceneDrawLists& lists, const DebugDrawScreenObject& object, const Vector2& position,
                const String& text) {
    // The size is capped before narrowing, since a larger one could turn negative and be refused
    // as empty. An empty string does end there and answers false.
    return DrawString(lists, object, position, text.c_str(),
                      text.size() > size_t(INT32_MAX) ? INT32_MAX : int32_t(text.size()));
}
