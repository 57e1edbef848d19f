// RenderObject_Text's draw: the anchor projected through the scene camera into a virtual screen of the
// reference size, an orthographic overlay camera, and the background, shadow and glyph items of the
// current page in the overlay pass of the scene's draw lists.
#include <algorithm>

#include "app/window/GameWindow.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/Console.h"
#include "foundation/LinearHeap.h"
#include "foundation/Matrix4.h"
#include "foundation/Quaternion.h"
#include "foundation/Transform.h"
#include "object/Handle.h"
#include "platform/graphics/GraphicsCodes.h"
#include "render/BuiltInTextures.h"
#include "render/effects/C3EffectBinary.h"
#include "render/effects/C3HlslEffect_D3D.h"
#include "render/effects/EffectTypeTable.h"
#include "render/effects/LightParameterBlock.h"
#include "render/effects/TextureParameterBlock.h"
#include "render/effects/ViewParameterBlock.h"
#include "render/objects/BuiltInDrawResources.h"
#include "render/objects/RenderObject_Text.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/SceneDrawItem.h"
#include "scene/SceneDrawLists.h"

namespace {

// The pass kind of overlay items, and its bit in a pass mask.
constexpr int32_t kOverlayPassKind = 3;
constexpr uint32_t kOverlayPassBit = 1u << kOverlayPassKind;
// Blend class of every text item's sort key.
constexpr uint32_t kTextBlendClass = 2;
// Below this a colour's alpha or a minimum size counts as nothing.
constexpr float kTinyValue = 0.000001f;
// Confined text keeps this share of the screen free at every edge.
constexpr float kConfineMargin = 0.025f;
// Line width and text height reach the confine test in thousandths of the screen per font unit.
constexpr float kConfineUnitsToScreen = 0.001f;
// The overlay's depth range when the text draws in front of everything.
constexpr float kOverlayNear = 0.0f;
constexpr float kOverlayFar = 100.0f;
// Colour writes to red, green and blue only.
constexpr uint32_t kColorWriteRGB = 0x7;
// The background's corner points and triangles.
constexpr uint32_t kBackgroundLastVertex = 11;
constexpr uint32_t kBackgroundTriangles = 14;
// Triangles per glyph quad.
// Font texture pages the draw walks.
constexpr int32_t kTexturePageSlots = 4;

// Every view block a text draws gets a version of its own, so the effect applies each one.
uint32_t NextViewVersion() {
    static uint32_t version = 0;
    version = version + 1 == 0 ? 1 : version + 1;
    return version;
}

C3RenderStateBlock TextRenderStates() {
    C3RenderStateBlock states = C3RenderStateBlock::GetDefault();
    C3RenderStateBlock::SetPreset(states, eRSPreset_AlphaBlend);
    C3RenderStateBlock::SetField(states, eRS_DepthTest, 1);
    C3RenderStateBlock::SetField(states, eRS_DepthCompare, eCompare_LessEqual);
    C3RenderStateBlock::SetField(states, eRS_DepthWrite, 0);
    C3RenderStateBlock::SetField(states, eRS_CullMode, eCull_None);
    C3RenderStateBlock::SetField(states, eRS_ColorWriteMask, kColorWriteRGB);
    return states;
}

C3HlslEffect_D3D* EffectOf(const Handle<C3EffectBinary>& binary) {
    C3EffectBinary* const loaded = binary.GetObject();
    return loaded ? static_cast<C3HlslEffect_D3D*>(loaded->GetEffect(0)) : nullptr;
}

// What one text item needs besides its vertex range.
struct TextItemSetup {
    Camera* mpCamera = nullptr;
    Vector3 mScale;
    int32_t mLayer = 0;
    C3RenderStateBlock mStates;
};

// One item with its three blocks from the frame heap; null when the heap has no room.
SceneDrawItem* MakeItem(const TextItemSetup& setup, const Vector3& translation, C3Texture* texture,
                        const Color& colour, int32_t order) {
    LinearHeap& heap = LinearHeap::GetFrameRenderingHeap();
    SceneDrawItem* const item = SceneDrawLists::NewItem();
    ViewParameterBlock* const view = heap.New<ViewParameterBlock>();
    TextureParameterBlock* const textures = heap.New<TextureParameterBlock>();
    LightParameterBlock* const lighting = heap.New<LightParameterBlock>();
    if (!item || !view || !textures || !lighting)
        return nullptr;
    view->SetWorldScaled(translation, Quaternion(), setup.mScale);
    view->mpCamera = setup.mpCamera;
    view->ComputeVariantBits();
    textures->SetDiffuseTexture(texture);
    textures->ComputeKey();
    lighting->Reset(colour);
    lighting->ComputeKey();
    item->mBlocks[eParamGroup_View] = {view, NextViewVersion()};
    item->mBlocks[eParamGroup_Textures] = {textures, textures->mKey};
    item->mBlocks[eParamGroup_Lights] = {lighting, lighting->mKey};
    item->mStateBlock = setup.mStates;
    item->SetSortKeyOverlay(kTextBlendClass, setup.mLayer, order);
    return item;
}

Color WithAlpha(const Color& colour, float alpha) {
    return Color(colour.r, colour.g, colour.b, alpha);
}

} // namespace

void RenderObject_Text::Draw(DrawContext& context) {
    if (!mbDraw || !context.mpCamera || !context.mpLists || !(context.mPassMask & kOverlayPassBit))
        return;
    if (!(mTextAlphaScale * mColor.a >= kTinyValue) && !(mFlags & TextFlags::kBackground))
        return;
    if (!GameWindow::Get())
        return;
    const std::unique_ptr<TextLayoutFont> font = MakeFontView();
    if (font)
        DrawText(context, *font);
}

void RenderObject_Text::DrawText(DrawContext& context, const TextLayoutFont& font) {
    Agent* const agent = GetAgent();
    if (!agent)
        return;
    // 1. The layout of the page to show.
    const String text = GetDisplayText();
    // A font read again under the handle has other glyphs: the geometry of the old ones goes.
    if (font.GetFontSerial() != mLayoutFontSerial)
        mbLayoutDirty = true;
    const int32_t page = GetPageFromPlayback(text);
    if (mbLayoutDirty || (mpController && page != mCurPage) || mLayoutFrame < GetRefreshFrame())
        Layout(text);
    const bool background = (mFlags & TextFlags::kBackground) != 0;
    // 2. An empty text shows only a background of some size.
    if (text.empty() && !(background && (mMinWidth >= kTinyValue || mMinHeight >= kTinyValue)))
        return;

    // 3. The anchor's offset, moved onto the agent's selection box when the alignment asks for it.
    Vector3 offset = mOffset;
    Vector3 boxMin, boxMax;
    const bool hasBox =
        gTextObjectHooks.GetSelectionBox && gTextObjectHooks.GetSelectionBox(*agent, boxMin, boxMax);
    if (hasBox && (mFlags & TextFlags::kVerticalMask)) {
        offset.y += (boxMax.y + boxMin.y) / 2.0f;
        if (mFlags & TextFlags::kTop)
            offset.y += (boxMax.y - boxMin.y) / 2.0f;
        else if (mFlags & TextFlags::kBottom)
            offset.y -= (boxMax.y - boxMin.y) / 2.0f;
    }
    if (hasBox && (mFlags & TextFlags::kConfine)) {
        offset.x += (boxMin.x + boxMax.x) / 2.0f;
        offset.z += (boxMin.z + boxMax.z) / 2.0f;
        if (mFlags & TextFlags::kLeft)
            offset.x -= (boxMax.x - boxMin.x) / 2.0f;
        else if (mFlags & TextFlags::kRight)
            offset.x += (boxMax.x - boxMin.x) / 2.0f;
    }

    // 4. The anchor on the screen; a point behind the camera would come out mirrored: not drawn.
    const Transform world = agent->GetWorldTransform();
    const Vector3 anchor = world.mTrans + world.mRot.Rotate(offset);
    Camera* const camera = context.mpCamera;
    const Vector3 screen = camera->WorldPosToScreenPos(anchor);
    if (screen.z < 0.0f)
        return;
    float sx = screen.x;
    float sy = 1.0f - screen.y;

    // 5. Confined text stays inside the screen.
    if (mFlags & TextFlags::kConfine) {
        const float w = GetLineWidth(text) * kConfineUnitsToScreen;
        const float h = GetTextHeight() * kConfineUnitsToScreen * 0.5f;
        if (mFlags & TextFlags::kLeft) {
            sx = std::min(std::max(sx, kConfineMargin), 1.0f - kConfineMargin - w);
        } else if (mFlags & TextFlags::kCentred) {
            sx = std::min(std::max(sx, w / 2.0f + kConfineMargin), 1.0f - kConfineMargin - w / 2.0f);
        } else {
            sx = std::min(std::max(sx, w + kConfineMargin), 1.0f - kConfineMargin);
        }
        sy = std::min(std::max(sy, h + kConfineMargin), 1.0f - kConfineMargin - h);
    }

    // 6. The virtual screen: the reference height, the width widened to the viewport's aspect.
    int32_t viewportWidth = 0, viewportHeight = 0;
    GetRenderViewportSize(viewportWidth, viewportHeight);
    const float refWidth = mReferenceScreenSize.x, refHeight = mReferenceScreenSize.y;
    if (viewportHeight <= 0 || !(refHeight > 0.0f) || !(refWidth > 0.0f))
        return;
    const float W = (float(viewportWidth) / float(viewportHeight)) / (refWidth / refHeight) * refWidth;
    const float R = refHeight;

    // 7. and 8. The overlay projection and the text's depth.
    Matrix4 projection;
    float pz = 0.0f;
    if (mbWorldSpaceZ) {
        Matrix4::OrthoOffCenterLH(projection, 0.0f, W, 0.0f, R, camera->GetNearClip(), camera->GetFarClip());
        projection.m[2][2] = 1.0f;
        projection.m[3][2] = 0.0f;
        const Vector4 clip = Vector4(anchor.x, anchor.y, anchor.z, 1.0f) * camera->GetViewMatrix() *
                             camera->GetProjectionMatrix();
        pz = clip.w != 0.0f ? clip.z / clip.w : 0.0f;
    } else {
        Matrix4::OrthoOffCenterLH(projection, 0.0f, W, 0.0f, R, kOverlayNear, kOverlayFar);
    }

    // 9. Position and scale.
    const float px = W * sx, py = R * sy;
    const float fontScale = mScale * font.GetFontScale();
    const Vector3 scale(fontScale * mScaleNonProportional.x, fontScale * mScaleNonProportional.y,
                        mbWorldSpaceZ ? 1.0f : fontScale * mScaleNonProportional.z);

    // 10. Nothing of it on the screen: nothing drawn.
    const bool shadow = (mFlags & TextFlags::kShadow) != 0;
    const float shadowShift = shadow ? mShadowHeight : 0.0f;
    const float right = mBounds[2] * scale.x + px + shadowShift;
    const float bottom = mBounds[1] * scale.y + py - shadowShift;
    if (right < 0.0f || mBounds[0] * scale.x + px >= W || mBounds[3] * scale.y + py < 0.0f || bottom >= R)
        return;

    // 11. Both effects or nothing.
    const Handle<C3EffectBinary> glyphEffect = GetEffectForType(eEffect_SceneSimple_Texture, 0);
    const Handle<C3EffectBinary> backgroundEffect = GetEffectForType(eEffect_SceneSimple, 0);
    C3HlslEffect_D3D* const glyphs = EffectOf(glyphEffect);
    C3HlslEffect_D3D* const plain = EffectOf(backgroundEffect);
    if (!glyphs || !plain)
        return;
    Camera* const overlay = LinearHeap::GetFrameRenderingHeap().New<Camera>();
    if (!overlay)
        return;
    overlay->InitWithProjection(projection);

    TextItemSetup setup;
    setup.mpCamera = overlay;
    setup.mScale = scale;
    setup.mLayer = GetRenderLayer();
    setup.mStates = TextRenderStates();
    SceneDrawLists& lists = *context.mpLists;
    int32_t order = 0;

    // 12. The background.
    if (background) {
        const Color colour = WithAlpha(mBackgroundColor, mBackgroundColor.a * mBackgroundAlphaScale);
        SceneDrawItem* const item =
            MakeItem(setup, Vector3(px, py, pz), BuiltInDrawResources::GetTexture(eBuiltInTexture_White),
                     colour, order);
        if (item) {
            item->mpEffect = plain;
            item->mpVertexArray = &mBackgroundVertexArray;
            item->mMinIndex = 0;
            item->mMaxIndex = kBackgroundLastVertex;
            item->mPrimitives.PushBack({platform::D3DPT_TRIANGLELIST, 0, kBackgroundTriangles});
            lists.AddItem(kOverlayPassKind, item);
        }
        order = 1;
    }

    // 13. The glyphs, one item per font texture page, after their shadow when it is on.
    int32_t quads = 0;
    if (!text.empty() && mGlyphVertexCount > 0) {
        // Counted once with the font at hand, not once per page and pass.
        const TextLayoutSettings settings = GetLayoutSettings();
        const int32_t characters =
            TextLayout(font, settings, std::string_view(text.c_str(), text.size())).CountChars();
        const int32_t passes = shadow ? 2 : 1;
        for (int32_t pass = 0; pass < passes; ++pass) {
            const bool shadowPass = shadow && pass == 0;
            const Vector3 translation =
                shadowPass ? Vector3(px + mShadowHeight, py - mShadowHeight, pz) : Vector3(px, py, pz);
            const Color colour = shadowPass
                                     ? WithAlpha(mShadowColor, mColor.a * mShadowColor.a * mTextAlphaScale)
                                     : WithAlpha(mColor, mColor.a * mTextAlphaScale);
            int32_t start = 0;
            for (int32_t t = 0; t < kTexturePageSlots; ++t) {
                const int32_t end = mPageIndexEnd[size_t(t)];
                if (start < end) {
                    const int32_t visible = CountVisibleGlyphs(characters, t);
                    if (visible > 0) {
                        SceneDrawItem* const item =
                            MakeItem(setup, translation, font.GetPageTexture(t), colour, order);
                        ++order;
                        if (item) {
                            quads += visible;
                            item->mpEffect = glyphs;
                            item->mpVertexArray = &mGlyphVertexArray;
                            item->mMinIndex = 0;
                            item->mMaxIndex = uint32_t(mGlyphVertexCount - 1);
                            item->mPrimitives.PushBack(
                                {platform::D3DPT_TRIANGLELIST, uint32_t(start),
                                 BuiltInDrawResources::kQuadTriangles * uint32_t(visible)});
                            lists.AddItem(kOverlayPassKind, item);
                        }
                    }
                }
                start = std::max(start, end);
            }
        }
    }
    if (!mbDrawReported) {
        mbDrawReported = true;
        ConsoleLine(eConsoleInfo, "Render")
            << "text of " << agent->GetName().c_str() << " draws \"" << text.c_str() << "\": " << quads
            << " glyph quads, " << order << " items";
    }
}
